// Master keys: 32-byte secrets kept wrapped under a key derived from the
// pass-phrase key, and the symmetric keys derived from them.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

using namespace vc::key_calls;

// Creates a random secret and returns it in two forms: wrapped, for keeping, and as a record for
// use in this session. The curve index is not passed to the wrapping, so the caller has to
// remember it and give the same one to set_master_key.
void vellumcrest_crypto_manager::make_master_key(const reference<passphrase_key_data>& key,
                                                 std::int32_t curve_index, ClearBuffer& wrapped,
                                                 reference<master_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_master_key";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    check_curve_index(curve_index, kFunction);
    ClearBuffer secret;
    make_pseudorandom_bytes(kMasterKeyLength, true, secret);
    // The wrapped form is made from the same clear bytes that go into the record, so opening it
    // later yields the same master key.
    wrap_with_passphrase_key(key, false, false, secret, wrapped);
    // The record receives the secret as a ProtectedBuffer; the clear copy lasts only for this
    // call.
    const ProtectedBuffer protected_secret(secret);
    out = reference<master_key_data>(new_master_key_data(curve_index, protected_secret), this, session_id_);
}

// Restores the record from the bytes make_master_key returned. A null or foreign key reference or
// a bad curve index is the program's mistake and handled by the checks, while wrapped bytes that
// do not open are an ordinary refusal.
vc::Status vellumcrest_crypto_manager::set_master_key(const reference<passphrase_key_data>& key,
                                                      std::int32_t curve_index, const ClearBuffer& wrapped,
                                                      reference<master_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::set_master_key";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    check_curve_index(curve_index, kFunction);
    ClearBuffer secret;
    // The reason for the failure is replaced by one general message, and out is left as it was.
    if (!unwrap_with_passphrase_key(key, wrapped, secret))
        return vc::refuse(kFunction, "can't open master key");
    const ProtectedBuffer protected_secret(secret);
    out = reference<master_key_data>(new_master_key_data(curve_index, protected_secret), this, session_id_);
    return vc::Status::ok();
}

// Wraps the secret of an existing master key under a passphrase key, which need not be the one it
// was first wrapped with. The master key record itself does not change.
void vellumcrest_crypto_manager::wrap_master_key(const reference<passphrase_key_data>& key,
                                                 const reference<master_key_data>& master, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::wrap_master_key";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    ClearBuffer secret;
    check_reference(master, kFunction)->key.GetClearBuffer(secret);
    wrap_with_passphrase_key(key, false, false, secret, out);
}

// Works from the wrapped bytes alone, so no master key record is needed. The two strings name the
// operation and the kind of secret for the shared rewrap routine.
vc::Status vellumcrest_crypto_manager::rewrap_master_key(const reference<passphrase_key_data>& old_key,
                                                         const reference<passphrase_key_data>& new_key,
                                                         const ClearBuffer& wrapped, ClearBuffer& out)
{
    return rewrap_with_passphrase_keys(old_key, new_key, wrapped, out,
                                       "vellumcrest_crypto_manager::rewrap_master_key", "master key");
}

// Uses the common key of the curve index stored in the master record as parent. This is where the
// index given to make_master_key or set_master_key takes effect.
void vellumcrest_crypto_manager::make_master_symmetric_key(const reference<master_key_data>& master,
                                                           reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_master_symmetric_key";
    CriticalSectionLock hold(&lock_);
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(check_reference(master, kFunction)->curve_index, common);
    make_master_symmetric_key(common, master, out);
}

// Places the derived key in the context of an existing symmetric key, so that the two can be used
// together in one library call. Here the parent comes from context_key, and the curve index stored
// in the master record plays no part.
void vellumcrest_crypto_manager::make_master_symmetric_key(const reference<symmetric_key_data>& context_key,
                                                           const reference<master_key_data>& master,
                                                           reference<symmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    const reference<asymmetric_key_data> parent =
        check_reference(context_key, "vellumcrest_crypto_manager::make_master_symmetric_key")->parent;
    make_master_symmetric_key(parent, master, out);
}

// The other two forms end here once they have found a parent. The parent is not checked in this
// body; it goes straight to derive_key.
void vellumcrest_crypto_manager::make_master_symmetric_key(const reference<asymmetric_key_data>& parent,
                                                           const reference<master_key_data>& master,
                                                           reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_master_symmetric_key";
    CriticalSectionLock hold(&lock_);
    ClearBuffer secret;
    // Takes the secret out of its protected form into a local buffer just for the derivation.
    check_reference(master, kFunction)->key.GetClearBuffer(secret);
    // The salt is the same on every call, so it does not set one derived key apart from another;
    // only the master secret and the parent vary.
    const std::uint8_t zeros[kMasterKeyLength] = {};
    const ClearBuffer zero_salt(kMasterKeyLength, zeros);
    derive_key(parent, secret, zero_salt, out, kFunction);
}
