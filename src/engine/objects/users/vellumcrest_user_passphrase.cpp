// The user's pass phrase: opening the master keys, changing the pass phrase
// (and applying it again to the record the server sends back), the policy
// snapshot and the encrypted history of earlier pass phrases.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "platform/vc_clock.h"

vc::Status vellumcrest_user::unlock_master_keys(vellumcrest_crypto_manager& crypto,
                                                const ObfuscatedString& passphrase)
{
    static constexpr const char* kFunction = "vellumcrest_user::unlock_master_keys";
    // Worked on copies, so that a pass phrase that does not open the keys
    // leaves no key of it cached in the record. The key is derived from the
    // given pass phrase even when one is cached: a cached key would open the
    // master keys whatever pass phrase came with it.
    vellumcrest_passphrase_key key = passphrase_key_;
    key.forget_key();
    vellumcrest_passphrase_key::key_reference derived;
    if (vc::Status status = key.get_key(crypto, passphrase, derived); !status)
        return status;
    if (!master_keys_.is_set()) {
        passphrase_key_ = key;
        return vc::Status::ok();
    }
    if (security_level_ < 0 || security_level_ > 2)
        return vc::refuse(kFunction, "master keys without a security level");
    // The pass phrase is checked with the key just derived: the record's
    // cached master keys would be handed out whatever pass phrase came.
    vellumcrest_master_keys::master_key_reference opened;
    if (vc::Status status = crypto.set_master_key(derived, security_level_,
                                                  master_keys_.get_wrapped_encryption_key(), opened);
        !status)
        return status;
    vellumcrest_master_keys keys = master_keys_;
    if (!keys.is_signing_key_lost()) {
        if (vc::Status status = keys.get_signing_master_key(crypto, security_level_, key, opened); !status)
            return status;
    }
    if (vc::Status status = keys.get_encryption_master_key(crypto, security_level_, key, opened); !status)
        return status;
    passphrase_key_ = key;
    master_keys_ = keys;
    return vc::Status::ok();
}

vc::Status vellumcrest_user::change_passphrase(vellumcrest_crypto_manager& crypto,
                                               std::int32_t maximum_age_days, std::uint32_t policy_snapshot,
                                               const ObfuscatedString& new_passphrase)
{
    return replace_passphrase(crypto, new_passphrase, maximum_age_days, policy_snapshot,
                              vc::platform::unix_time_seconds(), true);
}

vc::Status vellumcrest_user::reapply_passphrase(vellumcrest_crypto_manager& crypto,
                                                const ObfuscatedString& passphrase)
{
    // Kept as they are: re-hashing must not restart the pass phrase's life.
    const std::uint32_t policy_snapshot = hashed_passphrase_.get_passphrase_policy_snapshot();
    const std::int32_t maximum_age_days = hashed_passphrase_.get_expiry_days();
    const std::int64_t creation_time = hashed_passphrase_.get_creation_time();
    return replace_passphrase(crypto, passphrase, maximum_age_days, policy_snapshot, creation_time, false);
}

vc::Status vellumcrest_user::replace_passphrase(vellumcrest_crypto_manager& crypto,
                                                const ObfuscatedString& passphrase,
                                                std::int32_t maximum_age_days, std::uint32_t policy_snapshot,
                                                std::int64_t creation_time, bool append_always)
{
    static constexpr const char* kFunction = "vellumcrest_user::change_passphrase";
    // Everything is made aside and taken over at the end: stored data that
    // does not open leaves the record as it was.
    vellumcrest_passphrase_key new_key;
    new_key.make_key(crypto, passphrase);

    vellumcrest_master_keys keys = master_keys_;
    if (keys.is_set()) {
        if (vc::Status status = keys.change_passphrase_key(crypto, passphrase_key_, new_key); !status)
            return status;
    }

    passphrase_list history;
    std::vector<std::uint64_t> times = passphrase_history_times_;
    if (!(passphrase_history_.GetSize() == 0)) {
        if (vc::Status status =
                crypto.get_passphrase_history(passphrase_key_.get_key(), passphrase_history_, history);
            !status)
            return status;
    }
    if (history.size() != times.size())
        return vc::refuse(kFunction, "pass-phrase history and times differ in count");
    if (append_always || history.empty() || history.back().Compare(passphrase) != 0) {
        history.push_back(passphrase);
        times.push_back(static_cast<std::uint64_t>(vc::platform::unix_time_seconds()));
    }
    ClearBuffer history_buffer;
    crypto.set_passphrase_history(new_key.get_key(), history, history_buffer);

    vellumcrest_hashed_passphrase hashed = hashed_passphrase_;
    hashed.set_passphrase(crypto, maximum_age_days, creation_time, policy_snapshot, passphrase,
                          new_key.get_key());

    passphrase_key_ = new_key;
    master_keys_ = keys;
    passphrase_history_ = history_buffer;
    passphrase_history_times_ = times;
    hashed_passphrase_ = hashed;
    return vc::Status::ok();
}

void vellumcrest_user::set_passphrase_policy_snapshot(vellumcrest_crypto_manager& crypto,
                                                      const ClearBuffer& policy)
{
    const auto& key = passphrase_key_.get_key();
    hashed_passphrase_.change_passphrase_policy_snapshot(crypto,
                                                         crypto.make_passphrase_policy_snapshot(policy), key);
}

vc::Status vellumcrest_user::get_passphrase_history(vellumcrest_crypto_manager& crypto,
                                                    passphrase_list& passphrases,
                                                    std::vector<std::uint64_t>& times) const
{
    passphrases.clear();
    times.clear();
    if ((passphrase_history_.GetSize() == 0))
        return vc::Status::ok();
    passphrase_list opened;
    if (vc::Status status =
            crypto.get_passphrase_history(passphrase_key_.get_key(), passphrase_history_, opened);
        !status)
        return status;
    if (opened.size() != passphrase_history_times_.size())
        return vc::refuse("vellumcrest_user::get_passphrase_history",
                          "pass-phrase history and times differ in count");
    passphrases = std::move(opened);
    times = passphrase_history_times_;
    return vc::Status::ok();
}
