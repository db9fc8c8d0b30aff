// Master keys: 32-byte secrets kept wrapped under a key derived from the
// pass-phrase key, and the symmetric keys derived from them.
#include "engine/crypto/vellumcrest_crypto_manager.h"
#include "engine/crypto/vellumcrest_crypto_manager_key_calls.h"
#include "engine/foundation/vellumcrest_trace_log.h"

using namespace vc::key_calls;

// Draws a random secret and delivers it in two forms: wrapped, the package to keep, and out, a
// handle to a record holding the same secret in protected memory. The handle ends with the
// session, after which set_master_key makes a new one from the package.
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
    reference<symmetric_key_data> wrapping;
    make_passphrase_symmetric_key(key, wrapping);
    // The sequence number 0 is authenticated but not stored in the package, so set_master_key and
    // rewrap_master_key must pass the same 0 to open it.
    wrap_package(wrapping, false, false, 0, secret.GetData(), secret.GetSize(), wrapped);
    const ProtectedBuffer protected_secret(secret);
    // check_reference has already ensured that a session is open, so session_id_ is a live id
    // here.
    out = reference<master_key_data>(new_master_key_data(curve_index, protected_secret), this, session_id_);
}

// Opens a package from make_master_key, wrap_master_key or rewrap_master_key. The package holds
// only the secret, so the curve index comes from the caller and must be the one the key was made
// with. Each successful call adds a new record; on false, out is left as it was.
bool vellumcrest_crypto_manager::set_master_key(const reference<passphrase_key_data>& key,
                                                std::int32_t curve_index, const ClearBuffer& wrapped,
                                                reference<master_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::set_master_key";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    check_curve_index(curve_index, kFunction);
    reference<symmetric_key_data> wrapping;
    make_passphrase_symmetric_key(key, wrapping);
    ClearBuffer secret;
    if (!unwrap_package(wrapping, 0, wrapped.GetData(), wrapped.GetSize(), secret)) {
        LogMessageFormat("%s: can't open master key", kFunction);
        return false;
    }
    const ProtectedBuffer protected_secret(secret);
    out = reference<master_key_data>(new_master_key_data(curve_index, protected_secret), this, session_id_);
    return true;
}

// Takes the secret from the open record, not from an earlier package, so a master key can be put
// under a pass-phrase key without the one that wrapped it before.
void vellumcrest_crypto_manager::wrap_master_key(const reference<passphrase_key_data>& key,
                                                 const reference<master_key_data>& master, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::wrap_master_key";
    CriticalSectionLock hold(&lock_);
    check_reference(key, kFunction);
    ClearBuffer secret;
    check_reference(master, kFunction)->key.GetClearBuffer(secret);
    reference<symmetric_key_data> wrapping;
    make_passphrase_symmetric_key(key, wrapping);
    wrap_package(wrapping, false, false, 0, secret.GetData(), secret.GetSize(), out);
}

// Goes from package to package without adding a master key record, so handles already open stay
// valid and the secret itself does not change. On false, out is left as it was.
bool vellumcrest_crypto_manager::rewrap_master_key(const reference<passphrase_key_data>& old_key,
                                                   const reference<passphrase_key_data>& new_key,
                                                   const ClearBuffer& wrapped, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::rewrap_master_key";
    CriticalSectionLock hold(&lock_);
    check_reference(old_key, kFunction);
    check_reference(new_key, kFunction);
    reference<symmetric_key_data> old_wrapping;
    make_passphrase_symmetric_key(old_key, old_wrapping);
    ClearBuffer secret;
    if (!unwrap_package(old_wrapping, 0, wrapped.GetData(), wrapped.GetSize(), secret)) {
        LogMessageFormat("%s: can't open master key", kFunction);
        return false;
    }
    reference<symmetric_key_data> new_wrapping;
    make_passphrase_symmetric_key(new_key, new_wrapping);
    // The old package has been read completely by now, so out may be the same buffer as wrapped.
    wrap_package(new_wrapping, false, false, 0, secret.GetData(), secret.GetSize(), out);
    return true;
}

// For callers without a key to build on: the session's common key pair of the master key's curve
// becomes the parent of the derived key.
void vellumcrest_crypto_manager::make_master_symmetric_key(const reference<master_key_data>& master,
                                                           reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_master_symmetric_key";
    // The overload called below takes the same lock again, so this relies on the lock being
    // re-entrant.
    CriticalSectionLock hold(&lock_);
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(check_reference(master, kFunction)->curve_index, common);
    make_master_symmetric_key(common, master, out);
}

// Derives the key under the same parent as context_key, so that both symmetric keys belong to one
// key pair.
void vellumcrest_crypto_manager::make_master_symmetric_key(const reference<symmetric_key_data>& context_key,
                                                           const reference<master_key_data>& master,
                                                           reference<symmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    // A copy of the handle, not a C++ reference to it, keeps the parent counted even when out is
    // the same handle as context_key and gets replaced.
    const reference<asymmetric_key_data> parent =
        check_reference(context_key, "vellumcrest_crypto_manager::make_master_symmetric_key")->parent;
    make_master_symmetric_key(parent, master, out);
}

// The other two overloads only choose a parent and end here, where the derivation is done.
void vellumcrest_crypto_manager::make_master_symmetric_key(const reference<asymmetric_key_data>& parent,
                                                           const reference<master_key_data>& master,
                                                           reference<symmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_master_symmetric_key";
    CriticalSectionLock hold(&lock_);
    ClearBuffer secret;
    check_reference(master, kFunction)->key.GetClearBuffer(secret);
    // The salt is a constant, so nothing besides the master key has to be stored to derive the key
    // again.
    const std::uint8_t zeros[kMasterKeyLength] = {};
    const ClearBuffer zero_salt(kMasterKeyLength, zeros);
    derive_key(parent, secret, zero_salt, out, kFunction);
}
