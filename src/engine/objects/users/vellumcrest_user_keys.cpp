// The user's key sets: accessors, checks of key sets from outside, new key
// generations and the rules for accepting updated key sets.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"

// Turns a key index that names no key set into a fatal error under the calling accessor's name. It
// guards accessors that dereference the slot, so they may only be given an index already known to
// be good; test a doubtful one with is_valid_key_index.
void vellumcrest_user::check_key_index(std::int32_t key_index, const char* function) const
{
    if (!is_valid_key_index(key_index))
        VC_FATAL(function);
}

// Key sets are stored oldest first, so the newest is at the count less one: 3 key sets give 2. An
// empty list is fatal here, as it would otherwise yield -1.
std::int32_t vellumcrest_user::newest_key_index(const char* function) const
{
    if (key_sets_.empty())
        VC_FATAL(function);
    return get_key_set_count() - 1;
}

bool vellumcrest_user::is_valid_key_index(std::int32_t key_index) const
{
    // The range is tested before the slot is read, and a negative index is turned away before the
    // cast to size_t would make it huge. A null slot within the range counts as invalid too.
    return key_index >= 0 && key_index < get_key_set_count() &&
           key_sets_[static_cast<std::size_t>(key_index)];
}

vellumcrest_key_set& vellumcrest_user::get_key_set(std::int32_t key_index)
{
    check_key_index(key_index, "vellumcrest_user::get_key_set");
    return *key_sets_[static_cast<std::size_t>(key_index)];
}

const vellumcrest_key_set& vellumcrest_user::get_key_set(std::int32_t key_index) const
{
    check_key_index(key_index, "vellumcrest_user::get_key_set");
    return *key_sets_[static_cast<std::size_t>(key_index)];
}

std::int32_t vellumcrest_user::get_key_index() const
{
    return newest_key_index("vellumcrest_user::get_key_index");
}

std::int64_t vellumcrest_user::get_key_timestamp(std::int32_t key_index) const
{
    check_key_index(key_index, "vellumcrest_user::get_key_timestamp");
    return key_sets_[static_cast<std::size_t>(key_index)]->timestamp;
}

const vellumcrest_user::asymmetric_key& vellumcrest_user::get_signing_key(vellumcrest_crypto_manager& crypto)
{
    return get_signing_key(crypto, newest_key_index("vellumcrest_user::get_signing_key"));
}

const vellumcrest_user::asymmetric_key& vellumcrest_user::get_signing_key(vellumcrest_crypto_manager& crypto,
                                                                          std::int32_t key_index)
{
    check_key_index(key_index, "vellumcrest_user::get_signing_key");
    // The key set opens its signing key under master_keys_, so those must be the master keys it
    // was last wrapped for; make_key_set rewraps the existing key sets when it replaces them.
    return key_sets_[static_cast<std::size_t>(key_index)]->get_signing_key(crypto, master_keys_);
}

const vellumcrest_user::asymmetric_key&
vellumcrest_user::get_encryption_key(vellumcrest_crypto_manager& crypto, std::int32_t key_index)
{
    check_key_index(key_index, "vellumcrest_user::get_encryption_key");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_encryption_key(crypto, master_keys_);
}

const ClearBuffer& vellumcrest_user::get_signing_public_key(std::int32_t key_index) const
{
    check_key_index(key_index, "vellumcrest_user::get_signing_public_key");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_signing_public_key();
}

const ClearBuffer& vellumcrest_user::get_encryption_public_key(std::int32_t key_index) const
{
    check_key_index(key_index, "vellumcrest_user::get_encryption_public_key");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_encryption_public_key();
}

const vellumcrest_user::symmetric_key&
vellumcrest_user::get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto)
{
    return get_private_data_symmetric_key(
        crypto, newest_key_index("vellumcrest_user::get_private_data_symmetric_key"));
}

const vellumcrest_user::symmetric_key&
vellumcrest_user::get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto, std::int32_t key_index)
{
    check_key_index(key_index, "vellumcrest_user::get_private_data_symmetric_key");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_private_data_symmetric_key(crypto,
                                                                                          master_keys_);
}

const vellumcrest_user::symmetric_key&
vellumcrest_user::get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto)
{
    return get_local_database_symmetric_key(
        crypto, newest_key_index("vellumcrest_user::get_local_database_symmetric_key"));
}

const vellumcrest_user::symmetric_key&
vellumcrest_user::get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto, std::int32_t key_index)
{
    check_key_index(key_index, "vellumcrest_user::get_local_database_symmetric_key");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_local_database_symmetric_key(crypto,
                                                                                            master_keys_);
}

const vellumcrest_user::symmetric_key&
vellumcrest_user::get_cached_verification_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                        std::int32_t key_index)
{
    check_key_index(key_index, "vellumcrest_user::get_cached_verification_symmetric_key");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_cached_verification_symmetric_key(
        crypto, master_keys_);
}

bool vellumcrest_user::find_encryption_public_key_by_timestamp(std::int64_t timestamp,
                                                               std::int32_t& key_index) const
{
    // Key sets not yet stamped by the server (timestamp 0) were never
    // announced to the others, so nothing may be encrypted for them.
    for (std::int32_t index = get_key_set_count() - 1; index >= 0; --index) {
        const std::int64_t stamped = key_sets_[static_cast<std::size_t>(index)]->timestamp;
        // The scan runs from the newest key set down, so the first hit is the latest one stamped
        // no later than the given time. With stamps 100, 200 and 0, time 250 gives index 1, 150
        // gives index 0, and 50 gives false with key_index left as it was.
        if (stamped != 0 && stamped <= timestamp) {
            key_index = index;
            return true;
        }
    }
    return false;
}

const ClearBuffer& vellumcrest_user::get_encryption_public_key_by_timestamp(std::int64_t timestamp,
                                                                            std::int32_t& key_index) const
{
    if (!find_encryption_public_key_by_timestamp(timestamp, key_index))
        VC_FATAL("vellumcrest_user::get_encryption_public_key_by_timestamp");
    return key_sets_[static_cast<std::size_t>(key_index)]->get_encryption_public_key();
}

// Opens the private parts of a key set as a trial and keeps none of the results, so the user is
// left unchanged. Failures come back as a refused status rather than ending the process, and the
// first one found decides the message.
vc::Status vellumcrest_user::check_key_set_opens(vellumcrest_crypto_manager& crypto,
                                                 std::int32_t key_index) const
{
    static constexpr const char* kFunction = "vellumcrest_user::check_key_set_opens";
    if (!is_valid_key_index(key_index))
        return vc::refuse(kFunction, "invalid key index");
    const vellumcrest_key_set& key_set = *key_sets_[static_cast<std::size_t>(key_index)];
    // Keys of another curve than the master keys' would open into key
    // records that every later operation takes for the wrong curve.
    if (key_set.get_curve_index() != security_level_ ||
        vellumcrest_crypto_manager::curve_of_public_value(key_set.signing_public_key) != security_level_)
        return vc::refuse(kFunction, "invalid curve");
    asymmetric_key opened;
    // A key set marked as having lost its signing key skips this step but must still open its
    // encryption key below. One not so marked cannot be opened when the signing master key itself
    // is lost, so it is refused.
    if (!key_set.signing_key_lost) {
        if (master_keys_.is_signing_key_lost())
            return vc::refuse(kFunction, "signing master key lost");
        if (!crypto.set_asymmetric_key(master_keys_.get_signing_master_key(), key_set.signing_public_key,
                                       key_set.signing_private_key, opened))
            return vc::refuse(kFunction, "invalid signing key");
    }
    // Filled by opening the encryption key and then needed to unwrap the three symmetric keys, so
    // the loop must come after that call.
    symmetric_key key_set_key;
    if (!crypto.set_asymmetric_key(master_keys_.get_encryption_master_key(), key_set.encryption_public_key,
                                   key_set.encryption_private_key, key_set.key_set_key, key_set_key, opened))
        return vc::refuse(kFunction, "invalid encryption key");
    for (const ClearBuffer* wrapped :
         {&key_set.private_data_key, &key_set.local_database_key, &key_set.cached_verification_key}) {
        symmetric_key unwrapped;
        if (!crypto.decrypt_symmetric_key_with_symmetric_key(*wrapped, key_set_key, unwrapped))
            return vc::refuse(kFunction, "invalid symmetric key");
    }
    return vc::Status::ok();
}

bool vellumcrest_user::has_valid_key(std::int32_t maximum_months) const
{
    if (key_sets_.empty())
        return false;
    const vellumcrest_key_set& newest = *key_sets_.back();
    return !newest.signing_key_lost && !newest.is_expired(maximum_months);
}

bool vellumcrest_user::has_expired_key(std::int32_t maximum_months) const
{
    // Not the opposite of has_valid_key: a user without key sets gets false from both, and so does
    // one whose newest key set is in date but has lost its signing key.
    return !key_sets_.empty() && key_sets_.back()->is_expired(maximum_months);
}

bool vellumcrest_user::key_sets_differ(const vellumcrest_user& other) const
{
    if (key_sets_.size() != other.key_sets_.size())
        return true;
    for (std::size_t i = 0; i < key_sets_.size(); ++i) {
        const vellumcrest_key_set& mine = *key_sets_[i];
        const vellumcrest_key_set& theirs = *other.key_sets_[i];
        if (!mine.equals(theirs) || mine.signing_key_lost != theirs.signing_key_lost)
            return true;
    }
    return false;
}

// True means the update breaks the rules. This record is the updated one: it must repeat the
// public parts of the stored key sets at the same positions and may only append new ones after
// them.
bool vellumcrest_user::has_invalid_key_timestamps(const vellumcrest_user& stored, bool local) const
{
    if (key_sets_.size() < stored.key_sets_.size())
        return true;
    for (std::size_t i = 0; i < stored.key_sets_.size(); ++i)
        if (!key_sets_[i]->equals_public_part(*stored.key_sets_[i]))
            return true;
    // Without stored key sets there is nothing to compare with, so the new ones pass with whatever
    // stamps they have.
    if (stored.key_sets_.empty())
        return false;
    const std::int64_t stored_newest = stored.key_sets_.back()->timestamp;
    for (std::size_t i = stored.key_sets_.size(); i < key_sets_.size(); ++i) {
        const std::int64_t stamped = key_sets_[i]->timestamp;
        // A key set appended locally must still carry 0, the mark of one the server has not
        // stamped. Otherwise its stamp must lie between the larger of the stored record's
        // timestamp and newest key stamp, and this record's timestamp, bounds included: with 500,
        // 400 and 700, a stamp of 600 passes while 450 and 750 fail.
        if (local) {
            if (stamped != 0)
                return true;
        } else if (stamped == 0 || stamped < stored.timestamp_ || stamped < stored_newest ||
                   stamped > timestamp_) {
            return true;
        }
    }
    return false;
}

void vellumcrest_user::make_key_set(vellumcrest_crypto_manager& crypto, std::int32_t expiry_months)
{
    if (security_level_ < 0 || security_level_ > 2)
        VC_FATAL("vellumcrest_user::make_key_set");
    vellumcrest_master_keys new_keys;
    new_keys.make_master_keys(crypto, security_level_, passphrase_key_);
    // Rewraps the older key sets while master_keys_ still holds the old keys, since each must be
    // opened with those before it can be closed under the new ones.
    for (const auto& key_set : key_sets_)
        key_set->change_master_key(crypto, master_keys_, new_keys);
    auto made = std::make_unique<vellumcrest_key_set>();
    // The count is read before push_back and so equals the new key set's index: with 2 key sets
    // present it is 2.
    made->make(new_keys, crypto, username_, officename_, get_key_set_count(), expiry_months);
    key_sets_.push_back(std::move(made));
    // Replaced before the self-signature, which opens the new signing key
    // under them should its cached handle be gone.
    master_keys_ = new_keys;
    sign_user_key_set(*this, crypto, true);
}
