/*
 * Keeps a user's signing and encryption master keys as wrapped packages, together with the
 * password reset and account recovery data made for them. The packages are the lasting form; the
 * two handles are a cache, filled by make_master_keys or on demand by open_key, and count only
 * while their manager's session is open. Getters that take a pass-phrase key can fill the cache,
 * while the const getters need it filled already. The getters and change_passphrase_key are fatal
 * until set_ is true, which comes from make_master_keys, a copy or a read.
 */
#include "engine/crypto/vellumcrest_master_keys.h"

#include "engine/foundation/vellumcrest_fatal_error.h"
#include "engine/foundation/vellumcrest_serialization.h"

namespace {

// Session ids are not reused within a process, so comparing them is enough: a handle made in
// session 3 fails once session 4 is open. The null test must come before the manager is asked for
// its id.
bool is_current(const vellumcrest_master_keys::master_key_reference& handle)
{
    return handle.is_set() && handle.get_manager() != nullptr &&
           handle.get_session() == handle.get_manager()->get_session_id();
}

// Clones each element and keeps a null as a null, so positions stay the same. The list is built
// aside and moved in last, which leaves the target unchanged if a copy throws.
template <class T> void deep_copy(const std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to)
{
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(from.size());
    for (const auto& element : from)
        copy.push_back(element ? std::make_unique<T>(*element) : nullptr);
    to = std::move(copy);
}

// A handle of a closed session no longer counts in anything; let go of the
// record only while its session is open.
void copy_handle(const vellumcrest_master_keys::master_key_reference& from,
                 vellumcrest_master_keys::master_key_reference& to)
{
    // With a stale source the target ends up empty, and its owner opens the key again from the
    // wrapped package when asked for it.
    to.reset();
    if (is_current(from))
        to = from;
}

} // namespace

// The same calls serve writing and reading, so their order is the stored layout; reordering them
// would misread data written earlier.
void vellumcrest_master_keys::distributed_other_half::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(coordinator_name);
    serializer.bufferize(key_index);
    serializer.bufferize(encrypted_coordinator_key);
}

// The disclosures are held by unique_ptr and can't be copied as a list, so each one is cloned and
// the two splits share none.
vellumcrest_master_keys::split::split(const split& other)
    : vellumcrest_serialized_object(other), name(other.name), key_index(other.key_index),
      encrypted_share(other.encrypted_share)
{
    deep_copy(other.disclosures, disclosures);
}

vellumcrest_master_keys::split& vellumcrest_master_keys::split::operator=(const split& other)
{
    if (this != &other) {
        name = other.name;
        key_index = other.key_index;
        encrypted_share = other.encrypted_share;
        deep_copy(other.disclosures, disclosures);
    }
    return *this;
}

void vellumcrest_master_keys::split::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(name);
    serializer.bufferize(key_index);
    serializer.bufferize(encrypted_share);
    serializer.bufferize(disclosures);
}

// Hands over to operator= so that the fields to copy are listed in one place.
vellumcrest_master_keys::vellumcrest_master_keys(const vellumcrest_master_keys& other)
    : vellumcrest_serialized_object(other)
{
    *this = other;
}

vellumcrest_master_keys& vellumcrest_master_keys::operator=(const vellumcrest_master_keys& other)
{
    // Self-assignment must stop here: copy_handle resets its target first and would drop the very
    // key it is about to copy.
    if (this == &other)
        return *this;
    set_ = other.set_;
    signing_key_lost_ = other.signing_key_lost_;
    wrapped_signing_key_ = other.wrapped_signing_key_;
    wrapped_encryption_key_ = other.wrapped_encryption_key_;
    password_reset_enrolled = other.password_reset_enrolled;
    answers_check_salt = other.answers_check_salt;
    answers_check_round_count = other.answers_check_round_count;
    answers_check_digest = other.answers_check_digest;
    answers_package = other.answers_package;
    questions_package = other.questions_package;
    answers_key_salt = other.answers_key_salt;
    answers_key_round_count = other.answers_key_round_count;
    wrapped_user_half = other.wrapped_user_half;
    wrapped_coordinator_key = other.wrapped_coordinator_key;
    wrapped_other_half = other.wrapped_other_half;
    coordinator_questions_package = other.coordinator_questions_package;
    reset_copy_of_encryption_key = other.reset_copy_of_encryption_key;
    deep_copy(other.distributed_other_halves, distributed_other_halves);
    account_recovery_enrolled = other.account_recovery_enrolled;
    threshold = other.threshold;
    agent_count = other.agent_count;
    recovery_copy_of_encryption_key = other.recovery_copy_of_encryption_key;
    deep_copy(other.splits, splits);
    copy_handle(other.signing_key_, signing_key_);
    copy_handle(other.encryption_key_, encryption_key_);
    return *this;
}

vellumcrest_master_keys::~vellumcrest_master_keys()
{
    distributed_other_halves.clear();
    splits.clear();
    signing_key_.reset();
    encryption_key_.reset();
}

// A new stored field belongs here, in operator= and, if it is part of an enrolment, in the
// matching clear method. The cached handles are left out because they mean nothing outside their
// session.
void vellumcrest_master_keys::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(set_);
    serializer.bufferize(signing_key_lost_);
    serializer.bufferize(wrapped_signing_key_);
    serializer.bufferize(wrapped_encryption_key_);
    serializer.bufferize(password_reset_enrolled);
    serializer.bufferize(answers_check_salt);
    serializer.bufferize(answers_check_round_count);
    serializer.bufferize(answers_check_digest);
    serializer.bufferize(answers_package);
    serializer.bufferize(questions_package);
    serializer.bufferize(answers_key_salt);
    serializer.bufferize(answers_key_round_count);
    serializer.bufferize(wrapped_user_half);
    serializer.bufferize(wrapped_coordinator_key);
    serializer.bufferize(wrapped_other_half);
    serializer.bufferize(coordinator_questions_package);
    serializer.bufferize(reset_copy_of_encryption_key);
    serializer.bufferize(distributed_other_halves);
    serializer.bufferize(account_recovery_enrolled);
    serializer.bufferize(threshold);
    serializer.bufferize(agent_count);
    serializer.bufferize(recovery_copy_of_encryption_key);
    serializer.bufferize(splits);
    // After a read the cached handles still belong to the keys held before. Without the reset,
    // open_key would find them current and return the old keys instead of opening the packages
    // just read.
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

// Makes two independent secrets on one curve under one pass-phrase key. Everything goes to locals
// first, so the members change only once both keys exist.
void vellumcrest_master_keys::make_master_keys(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                               const vellumcrest_passphrase_key& passphrase_key)
{
    const auto& key = passphrase_key.get_key();
    master_key_reference signing;
    master_key_reference encryption;
    ClearBuffer wrapped_signing;
    ClearBuffer wrapped_encryption;
    crypto.make_master_key(key, curve_index, wrapped_signing, signing);
    crypto.make_master_key(key, curve_index, wrapped_encryption, encryption);
    set_ = true;
    // A fresh signing key replaces a lost one, so the signing getters work again.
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

// Changes both packages or neither: if the signing key re-wraps but the encryption key does not
// open, the result is false and both packages remain under the old key. Cached handles and
// enrolment data stay, because the master secrets themselves are the same.
bool vellumcrest_master_keys::change_passphrase_key(vellumcrest_crypto_manager& crypto,
                                                    const vellumcrest_passphrase_key& old_key,
                                                    const vellumcrest_passphrase_key& new_key)
{
    check_set("vellumcrest_master_keys::change_passphrase_key");
    ClearBuffer signing;
    ClearBuffer encryption;
    // A lost signing key has no package to open, so it is passed over here and must not make the
    // change fail.
    if (!signing_key_lost_ &&
        !crypto.rewrap_master_key(old_key.get_key(), new_key.get_key(), wrapped_signing_key_, signing))
        return false;
    if (!crypto.rewrap_master_key(old_key.get_key(), new_key.get_key(), wrapped_encryption_key_, encryption))
        return false;
    if (!signing_key_lost_)
        wrapped_signing_key_ = signing;
    wrapped_encryption_key_ = encryption;
    return true;
}

// On a cache hit neither the pass-phrase key nor the package is looked at, so true shows that the
// pass-phrase key fits only when the package had to be opened. On false, the cache and out are
// unchanged.
bool vellumcrest_master_keys::open_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                       const vellumcrest_passphrase_key& passphrase_key, const ClearBuffer& wrapped,
                                       master_key_reference& cache, master_key_reference& out)
{
    // A record lives in the tables of one manager, so a handle that is current in another manager
    // is no use here and the package is opened again.
    if (!is_current(cache) || cache.get_manager() != &crypto) {
        master_key_reference opened;
        if (!crypto.set_master_key(passphrase_key.get_key(), curve_index, wrapped, opened))
            return false;
        cache.reset();
        cache = opened;
    }
    out = cache;
    return true;
}

bool vellumcrest_master_keys::get_signing_master_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                                     const vellumcrest_passphrase_key& passphrase_key,
                                                     master_key_reference& out)
{
    static constexpr const char* kFunction = "vellumcrest_master_keys::get_signing_master_key";
    check_set(kFunction);
    // Asking for a lost key is fatal, not false; false is kept for a package that does not open.
    if (signing_key_lost_)
        VC_FATAL(kFunction);
    return open_key(crypto, curve_index, passphrase_key, wrapped_signing_key_, signing_key_, out);
}

bool vellumcrest_master_keys::get_encryption_master_key(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                                        const vellumcrest_passphrase_key& passphrase_key,
                                                        master_key_reference& out)
{
    check_set("vellumcrest_master_keys::get_encryption_master_key");
    return open_key(crypto, curve_index, passphrase_key, wrapped_encryption_key_, encryption_key_, out);
}

// Can't open anything, as it has no pass-phrase key, so an earlier call in this session must have
// filled the cache. The result refers to the member itself and changes with it when keys are made,
// assigned or read.
const vellumcrest_master_keys::master_key_reference& vellumcrest_master_keys::get_signing_master_key() const
{
    static constexpr const char* kFunction = "vellumcrest_master_keys::get_signing_master_key";
    check_set(kFunction);
    if (signing_key_lost_ || !is_current(signing_key_))
        VC_FATAL(kFunction);
    return signing_key_;
}

const vellumcrest_master_keys::master_key_reference& vellumcrest_master_keys::get_encryption_master_key() const
{
    static constexpr const char* kFunction = "vellumcrest_master_keys::get_encryption_master_key";
    check_set(kFunction);
    // There is no lost state for the encryption key, so a current handle is the only condition
    // besides set_.
    if (!is_current(encryption_key_))
        VC_FATAL(kFunction);
    return encryption_key_;
}

// Ends only the password reset enrolment; the master keys, their cached handles and the account
// recovery data stay, so the user can enrol again with the same keys.
void vellumcrest_master_keys::clear_password_reset_data()
{
    password_reset_enrolled = false;
    answers_check_salt.Empty();
    answers_check_round_count = -1;
    answers_check_digest.Empty();
    answers_package.Empty();
    questions_package.Empty();
    answers_key_salt.Empty();
    answers_key_round_count = -1;
    wrapped_user_half.Empty();
    wrapped_coordinator_key.Empty();
    wrapped_other_half.Empty();
    coordinator_questions_package.Empty();
    reset_copy_of_encryption_key.Empty();
    distributed_other_halves.clear();
}

void vellumcrest_master_keys::clear_account_recovery_data()
{
    account_recovery_enrolled = false;
    // -1 lies outside the range a split accepts, 0 < threshold <= agent_count <= 255, so cleared
    // values can't pass for an enrolment.
    threshold = -1;
    agent_count = -1;
    recovery_copy_of_encryption_key.Empty();
    splits.clear();
}
