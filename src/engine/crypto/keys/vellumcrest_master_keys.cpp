/*
 * Holds a user's signing and encryption master keys as wrapped bytes, which are serialized, beside
 * handles that are valid only for one session of a crypto manager. Keys get their handles either
 * when they are made or when a getter taking a passphrase key unwraps them; the getters without
 * arguments only return a handle that is already open. Changing the passphrase key rewraps the
 * stored bytes and leaves the handles alone. A signing key marked as lost is skipped by the rewrap
 * and refused by its getters, while the encryption key goes on working.
 */
#include "engine/crypto/keys/vellumcrest_master_keys.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

namespace {

// A handle counts only while its session number equals the manager's present one: a handle from
// session 7 is stale once the manager reports session 8. The null test must stay ahead of the
// get_session_id call, which goes through the manager pointer.
bool is_current(const vellumcrest_master_keys::master_key_reference& handle)
{
    return handle.is_set() && handle.get_manager() != nullptr &&
           handle.get_session() == handle.get_manager()->get_session_id();
}

// A handle of a closed session no longer counts in anything; let go of the
// record only while its session is open.
void copy_handle(const vellumcrest_master_keys::master_key_reference& from,
                 vellumcrest_master_keys::master_key_reference& to)
{
    to.reset();
    if (is_current(from))
        to = from;
}

} // namespace

// Delegates to the assignment so that the rule of copying only current handles is kept in one
// place.
vellumcrest_master_keys::vellumcrest_master_keys(const vellumcrest_master_keys& other)
    : vellumcrest_serialized_object(other)
{
    *this = other;
}

vellumcrest_master_keys& vellumcrest_master_keys::operator=(const vellumcrest_master_keys& other)
{
    // Needed for more than speed: copy_handle resets its target before reading the source, so a
    // self-assignment would lose both open handles.
    if (this == &other)
        return *this;
    set_ = other.set_;
    signing_key_lost_ = other.signing_key_lost_;
    wrapped_signing_key_ = other.wrapped_signing_key_;
    wrapped_encryption_key_ = other.wrapped_encryption_key_;
    password_reset = other.password_reset;
    account_recovery = other.account_recovery;
    copy_handle(other.signing_key_, signing_key_);
    copy_handle(other.encryption_key_, encryption_key_);
    return *this;
}

vellumcrest_master_keys::~vellumcrest_master_keys()
{
    signing_key_.reset();
    encryption_key_.reset();
}

void vellumcrest_master_keys::bufferize(vellumcrest_serializer& serializer)
{
    // The same sequence of calls serves reading and writing, so the order of the fields is the
    // record's format and must not change on its own.
    serializer.bufferize(set_);
    serializer.bufferize(signing_key_lost_);
    serializer.bufferize(wrapped_signing_key_);
    serializer.bufferize(wrapped_encryption_key_);
    password_reset.bufferize_fields(serializer);
    account_recovery.bufferize_fields(serializer);
    // After a read the wrapped bytes may belong to other keys. A handle left in place would still
    // be current, and open_key would return it without looking at the new bytes.
    if (!serializer.is_writing()) {
        signing_key_.reset();
        encryption_key_.reset();
    }
}

void vellumcrest_master_keys::check_set(const char* function) const
{
    if (!set_)
        FatalError(__FILE__, function, __LINE__);
}

void vellumcrest_master_keys::make_master_keys(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                               const vellumcrest_passphrase_key& passphrase_key)
{
    const auto& key = passphrase_key.get_key();
    // Both keys are made into locals, and the members are replaced only after the two calls have
    // returned, so wrapped bytes and handles change together.
    master_key_reference signing;
    master_key_reference encryption;
    ClearBuffer wrapped_signing;
    ClearBuffer wrapped_encryption;
    crypto.make_master_key(key, curve_index, wrapped_signing, signing);
    crypto.make_master_key(key, curve_index, wrapped_encryption, encryption);
    set_ = true;
    signing_key_lost_ = false;
    wrapped_signing_key_ = wrapped_signing;
    wrapped_encryption_key_ = wrapped_encryption;
    signing_key_.reset();
    signing_key_ = signing;
    encryption_key_.reset();
    encryption_key_ = encryption;
    // New master keys void every earlier enrolment.
    clear_password_reset_data();
    clear_account_recovery_data();
}

// Rewraps into locals and stores them only when every step has succeeded. If the signing key
// rewraps but the encryption key fails, neither result is kept and both stay under old_key, so the
// record never needs two different passphrase keys.
vc::Status vellumcrest_master_keys::change_passphrase_key(vellumcrest_crypto_manager& crypto,
                                                          const vellumcrest_passphrase_key& old_key,
                                                          const vellumcrest_passphrase_key& new_key)
{
    check_set("vellumcrest_master_keys::change_passphrase_key");
    ClearBuffer signing;
    ClearBuffer encryption;
    if (!signing_key_lost_) {
        if (vc::Status status =
                crypto.rewrap_master_key(old_key.get_key(), new_key.get_key(), wrapped_signing_key_, signing);
            !status)
            return status;
    }
    if (vc::Status status = crypto.rewrap_master_key(old_key.get_key(), new_key.get_key(),
                                                     wrapped_encryption_key_, encryption);
        !status)
        return status;
    if (!signing_key_lost_)
        wrapped_signing_key_ = signing;
    wrapped_encryption_key_ = encryption;
    return vc::Status::ok();
}

vc::Status vellumcrest_master_keys::open_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                             const vellumcrest_passphrase_key& passphrase_key,
                                             const ClearBuffer& wrapped, master_key_reference& cache,
                                             master_key_reference& out)
{
    // A handle is reused only if it is current and belongs to this very manager, as session
    // numbers of another manager say nothing about this one. On reuse neither passphrase_key nor
    // curve_index is consulted, so an ok status then does not show that the passphrase key fits.
    if (!is_current(cache) || cache.get_manager() != &crypto) {
        master_key_reference opened;
        if (vc::Status status = crypto.set_master_key(passphrase_key.get_key(), curve_index, wrapped, opened);
            !status)
            return status;
        // Reached only after a successful unwrap; on failure the cache and out keep what they had.
        cache.reset();
        cache = opened;
    }
    out = cache;
    return vc::Status::ok();
}

vc::Status vellumcrest_master_keys::get_signing_master_key(vellumcrest_crypto_manager& crypto,
                                                           std::int32_t curve_index,
                                                           const vellumcrest_passphrase_key& passphrase_key,
                                                           master_key_reference& out)
{
    static constexpr const char* kFunction = "vellumcrest_master_keys::get_signing_master_key";
    check_set(kFunction);
    // A lost key is a caller's error, not a status, so callers must ask is_signing_key_lost
    // beforehand.
    if (signing_key_lost_)
        VC_FATAL(kFunction);
    return open_key(crypto, curve_index, passphrase_key, wrapped_signing_key_, signing_key_, out);
}

vc::Status vellumcrest_master_keys::get_encryption_master_key(
    vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
    const vellumcrest_passphrase_key& passphrase_key, master_key_reference& out)
{
    check_set("vellumcrest_master_keys::get_encryption_master_key");
    return open_key(crypto, curve_index, passphrase_key, wrapped_encryption_key_, encryption_key_, out);
}

// Without a crypto manager or passphrase key it cannot open anything, so the key must have been
// made or opened earlier in the same session. The result refers to the member itself and changes
// when the record is remade, read or assigned.
const vellumcrest_master_keys::master_key_reference& vellumcrest_master_keys::get_signing_master_key() const
{
    static constexpr const char* kFunction = "vellumcrest_master_keys::get_signing_master_key";
    check_set(kFunction);
    if (signing_key_lost_ || !is_current(signing_key_))
        VC_FATAL(kFunction);
    return signing_key_;
}

const vellumcrest_master_keys::master_key_reference&
vellumcrest_master_keys::get_encryption_master_key() const
{
    static constexpr const char* kFunction = "vellumcrest_master_keys::get_encryption_master_key";
    check_set(kFunction);
    // Signing_key_lost_ plays no part here, so this key stays usable after the signing key is
    // lost.
    if (!is_current(encryption_key_))
        VC_FATAL(kFunction);
    return encryption_key_;
}

void vellumcrest_master_keys::clear_password_reset_data()
{
    password_reset.clear();
}

void vellumcrest_master_keys::clear_account_recovery_data()
{
    account_recovery.clear();
}
