// Pass phrases, key sets, password reset and account recovery on the engine
// facade. Only the engine holds the crypto manager and the session pass
// phrase, so the user interface prepares user records through these; the
// records are sent by the requests, never from here.
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_client.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace {

// Equal-length copies of both texts, so the comparison's time does not tell
// how many leading characters match; the lengths are compared separately.
bool equal_in_constant_time(const ObfuscatedString& given, const ObfuscatedString& expected)
{
    // Both buffers take the longer length, and the shorter text is filled up with zeros: "abc"
    // against "abcd" becomes a b c 0 against a b c d. Neither GetAt is called past its own text.
    const std::int32_t length = std::max(given.GetLength(), expected.GetLength());
    ClearBuffer left;
    ClearBuffer right;
    left.SetSize(static_cast<std::uint32_t>(length));
    right.SetSize(static_cast<std::uint32_t>(length));
    for (std::int32_t i = 0; i < length; ++i) {
        left[static_cast<std::uint32_t>(i)] =
            i < given.GetLength() ? static_cast<std::uint8_t>(given.GetAt(i)) : std::uint8_t{0};
        right[static_cast<std::uint32_t>(i)] =
            i < expected.GetLength() ? static_cast<std::uint8_t>(expected.GetAt(i)) : std::uint8_t{0};
    }
    // CRYPTO_memcmp runs through the whole length wherever the first difference lies. Two empty
    // texts skip the call and count as equal, so a caller for whom empty must not match has to
    // rule that out first.
    const bool same_bytes =
        length == 0 || CRYPTO_memcmp(left.GetData(), right.GetData(), static_cast<std::size_t>(length)) == 0;
    // The padding makes "ab" and "ab" followed by a zero character look the same byte for byte;
    // the length test tells them apart.
    return same_bytes && given.GetLength() == expected.GetLength();
}

} // namespace

// The raw pointer carries no size, so the caller answers for room for count bytes. False means
// that the session was not ready and nothing was written.
bool vellumcrest_client::generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out)
{
    return when_ready([&] { get_crypto_manager().make_pseudorandom_bytes(count, non_zero, out); });
}

bool vellumcrest_client::make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out)
{
    return when_ready([&] {
        // Zero passes this check; only a negative count fails it.
        VC_CHECK(count >= 0, "vellumcrest_client::make_pseudorandom_permutation");
        get_crypto_manager().make_pseudorandom_permutation(out, count);
    });
}

bool vellumcrest_client::set_security_level()
{
    return when_ready([&] {
        if (get_office_data_parameters().office_security_level != -1)
            VC_FATAL("vellumcrest_client::set_security_level");
    });
}

// The answer is in equal, not in the return value: false means only that the session was not
// ready, and equal is then left as it was.
bool vellumcrest_client::check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal)
{
    return when_ready([&] {
        ObfuscatedString session_passphrase;
        session_passphrase.GetFromProtectedBuffer(passphrase_);
        // Without this test an empty session pass phrase would match an empty given one, since
        // equal_in_constant_time finds two empty texts the same.
        if (session_passphrase.IsEmpty())
            VC_FATAL("vellumcrest_client::check_current_user_passphrase");
        equal = equal_in_constant_time(passphrase, session_passphrase);
    });
}

bool vellumcrest_client::get_current_user_passphrase(ObfuscatedString& out)
{
    return when_ready([&] {
        ObfuscatedString session_passphrase;
        session_passphrase.GetFromProtectedBuffer(passphrase_);
        if (session_passphrase.IsEmpty())
            VC_FATAL("vellumcrest_client::get_current_user_passphrase");
        out.Set(session_passphrase);
    });
}

bool vellumcrest_client::make_temporary_passphrase(ObfuscatedString& out)
{
    return when_ready([&] {
        ObfuscatedString made;
        get_crypto_manager().make_temporary_passphrase(made);
        if (made.IsEmpty())
            VC_FATAL("vellumcrest_client::make_temporary_passphrase");
        out.Set(made);
    });
}

bool vellumcrest_client::set_user_passphrase(vellumcrest_user& user, std::int32_t maximum_age_days,
                                             const ClearBuffer& policy,
                                             const ObfuscatedString& new_passphrase)
{
    return when_ready([&] {
        if (new_passphrase.IsEmpty())
            VC_FATAL("vellumcrest_client::set_user_passphrase");
        vellumcrest_crypto_manager& crypto = get_crypto_manager();
        // The number of this policy's snapshot goes into change_passphrase with the new pass
        // phrase, so it has to exist first.
        const std::uint32_t snapshot = crypto.make_passphrase_policy_snapshot(policy);
        static_cast<void>(user.change_passphrase(crypto, maximum_age_days, snapshot, new_passphrase));
        // The session pass phrase stays: the modify-user response takes the new
        // one from the record once the server has accepted it.
        user.set_protected_passphrase(new_passphrase);
    });
}

bool vellumcrest_client::change_user_passphrase_policy_snapshot(vellumcrest_user& user,
                                                                const ClearBuffer& policy)
{
    return when_ready([&] { user.set_passphrase_policy_snapshot(get_crypto_manager(), policy); });
}

bool vellumcrest_client::make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                                           std::int32_t key_expiry_months)
{
    return when_ready([&] {
        // make_key_set is given no security level, so the record is brought to the wanted level
        // beforehand; an equal level is not written again.
        if (user.get_security_level() != security_level)
            user.set_security_level(security_level);
        user.make_key_set(get_crypto_manager(), key_expiry_months);
    });
}

// False has two causes, a session that is not ready and an office without a usable security level;
// only the second is logged. Both texts are then left as they were.
bool vellumcrest_client::get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                                 std::string& word_text)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    const std::int32_t security_level = get_office_data_parameters().office_security_level;
    // An office whose first officer has not set its security level yet (or
    // whose policy names no known level) has no curve to hash with.
    if (!vellumcrest_crypto_manager::is_curve_index(security_level)) {
        LogMessage("vellumcrest_client::get_key_set_fingerprint: the office has no security level yet");
        return false;
    }
    key_set.get_fingerprint(get_crypto_manager(), security_level, hex_text, word_text);
    return true;
}

bool vellumcrest_client::get_user_passphrase_history(const vellumcrest_user& user,
                                                     std::vector<ObfuscatedString>& passphrases,
                                                     std::vector<std::uint64_t>& times)
{
    return when_ready([&] {
        // A history that cannot be read comes back as two empty lists and still true, never as
        // lists of which only a part was filled.
        if (!user.get_passphrase_history(get_crypto_manager(), passphrases, times)) {
            passphrases.clear();
            times.clear();
        }
    });
}

bool vellumcrest_client::split_user_encryption_master_key_for_password_reset(
    vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers)
{
    return when_ready([&] {
        user.master_keys().split_encryption_master_key_for_password_reset(get_crypto_manager(), questions,
                                                                          answers);
    });
}

bool vellumcrest_client::get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                                  std::vector<ObfuscatedString>& questions,
                                                                  std::vector<ObfuscatedString>& answers)
{
    return when_ready([&] {
        // Enrolment is a precondition: callers test is_enrolled_in_password_reset first, since
        // asking for an unenrolled user is fatal and not a false return.
        if (!user.is_enrolled_in_password_reset())
            VC_FATAL("vellumcrest_client::get_password_reset_questions_and_answers");
        static_cast<void>(user.master_keys().get_password_reset_questions_and_answers(get_crypto_manager(),
                                                                                      questions, answers));
    });
}

// Wrong answers still return true, with correct set to false; a false return means that no check
// took place.
bool vellumcrest_client::check_password_reset_questions_and_answers(
    const vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers, bool& correct)
{
    return when_ready([&] {
        if (!user.is_enrolled_in_password_reset())
            VC_FATAL("vellumcrest_client::check_password_reset_questions_and_answers");
        correct = user.master_keys().check_password_reset_questions_and_answers(get_crypto_manager(),
                                                                                questions, answers);
    });
}

bool vellumcrest_client::get_password_reset_questions(const vellumcrest_user& target,
                                                      std::vector<ObfuscatedString>& questions)
{
    return when_ready([&] {
        // The current local user acts as the coordinator, through a copy owned here that goes away
        // when the lambda ends.
        const std::unique_ptr<vellumcrest_user> coordinator = database().clone_current_local_user();
        static_cast<void>(target.get_password_reset_questions(get_crypto_manager(), *coordinator, questions));
    });
}

// Brings the holders of the user's password reset data into line with the current security
// officers. For each other local user it compares wanted (is an officer for this user) with
// present (is already a coordinator in the record) and acts only where the two differ. Only the
// given record is altered; sending it is left to the caller.
bool vellumcrest_client::redistribute_password_reset_data(vellumcrest_user& user, bool& changed)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // Set only after the ready check: on a false return changed keeps the caller's value.
    changed = false;
    vellumcrest_user_info snapshot;
    database().get_local_user_info(snapshot, true);
    if (snapshot.get_count() == 0)
        return true;

    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const std::string user_name = user.get_username();
    for (const auto& officer : snapshot.get_users()) {
        const std::string officer_name = officer->get_username();
        // The user never counts as a coordinator of their own record.
        if (officer_name == user_name)
            continue;
        const bool wanted = officer->is_security_officer_for(user);
        std::int32_t key_index = -1;
        // The enrolment test comes first and short-circuits, so the master keys of an unenrolled
        // user are not asked and present is false.
        const bool present = user.is_enrolled_in_password_reset() &&
                             user.master_keys().is_password_reset_coordinator(officer_name, key_index);
        const std::int32_t key_expiry_months = get_office_data_parameters().key_expiry_months;
        // has_key_sets guards the look-up of the current key set after it. An officer with a lost
        // signing key or an expired key is not given data.
        const bool usable = officer->has_key_sets() &&
                            !officer->get_key_set(officer->get_key_index()).signing_key_lost &&
                            !officer->has_expired_key(key_expiry_months);
        // An officer who is wanted and present is left alone even if the key has expired
        // meanwhile, because usable counts only for a new distribution. A removal needs no usable
        // key either.
        if (wanted && !present && usable) {
            static_cast<void>(user.distribute_password_reset_data(crypto, database().users(), officer_name,
                                                                  snapshot.get_newest_user_timestamp()));
            changed = true;
        } else if (!wanted && present) {
            if (!user.is_enrolled_in_password_reset())
                VC_FATAL("vellumcrest_client::redistribute_password_reset_data");
            user.master_keys().undistribute_other_half_for_password_reset(officer_name);
            changed = true;
        }
    }
    return true;
}

vc::Status vellumcrest_client::recover_user_encryption_master_key_by_password_reset(
    vellumcrest_user& target, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers, const ObfuscatedString& new_passphrase)
{
    static constexpr const char* kFunction =
        "vellumcrest_client::recover_user_encryption_master_key_by_password_reset";
    vc::Status recovered;
    // Two outcomes are kept apart: a session that is not ready gives the refusal below, while a
    // recovery that ran hands back the status it set, with its own reason.
    if (!when_ready([&] {
            if (new_passphrase.IsEmpty())
                VC_FATAL(kFunction);
            const std::unique_ptr<vellumcrest_user> coordinator = database().clone_current_local_user();
            recovered = target.recover_encryption_master_key_by_password_reset(
                get_crypto_manager(), *coordinator, new_passphrase, questions, answers);
        }))
        return vc::refuse(kFunction, "the session is not ready");
    return recovered;
}

bool vellumcrest_client::clear_password_reset_data(vellumcrest_user& user)
{
    return when_ready([&] { user.master_keys().clear_password_reset_data(); });
}

bool vellumcrest_client::enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold,
                                                    std::int32_t agent_count,
                                                    const std::vector<std::string>& agent_names,
                                                    std::int64_t key_timestamp)
{
    // A refusal (an agent without a key set at the time) leaves the record
    // as it was and must not pass for an enrolment.
    bool enrolled = false;
    // The left side of && runs the lambda before enrolled is read, so the result is true only if
    // the session was ready and the enrolment took place.
    return when_ready([&] {
               // The threshold must lie between 1 and the number of agents, with one name for each
               // agent: 2 of 3 with three names passes; 0 of 3, 4 of 3, or 2 of 3 with two names
               // does not.
               if (threshold <= 0 || threshold > agent_count ||
                   agent_names.size() != static_cast<std::size_t>(agent_count))
                   VC_FATAL("vellumcrest_client::enroll_in_account_recovery");
               enrolled = static_cast<bool>(
                   user.enroll_in_account_recovery(get_crypto_manager(), database().users(), threshold,
                                                   agent_count, agent_names, key_timestamp));
           }) &&
           enrolled;
}

bool vellumcrest_client::disclose_account_recovery_split(vellumcrest_user& target,
                                                         const std::vector<std::string>& coordinator_names,
                                                         std::int64_t coordinator_key_timestamp)
{
    // Starts false, so a refused disclosure comes back as false, just like a session that is not
    // ready.
    bool disclosed = false;
    return when_ready([&] {
               // The current local user takes the agent's part here, whereas in the recovery
               // functions the same user takes the coordinator's.
               const std::unique_ptr<vellumcrest_user> agent = database().clone_current_local_user();
               disclosed = static_cast<bool>(target.disclose_account_recovery_splits(
                   *agent, get_crypto_manager(), database().users(), coordinator_names,
                   coordinator_key_timestamp, get_office_data_parameters().key_expiry_months));
           }) &&
           disclosed;
}

// Takes back the splits disclosed to local users who are not security officers for this user. It
// only removes; new disclosures go through disclose_account_recovery_split.
bool vellumcrest_client::remove_disclosed_account_recovery_splits(vellumcrest_user& user, bool& changed)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    changed = false;
    vellumcrest_user_info snapshot;
    database().get_local_user_info(snapshot, true);
    if (snapshot.get_count() == 0)
        return true;

    const std::string user_name = user.get_username();
    for (const auto& coordinator : snapshot.get_users()) {
        const std::string coordinator_name = coordinator->get_username();
        if (coordinator_name == user_name)
            continue;
        // Enrolment is a precondition here, and it is tested before the master keys are asked
        // about splits.
        if (!user.is_enrolled_in_account_recovery())
            VC_FATAL("vellumcrest_client::remove_disclosed_account_recovery_splits");
        if (coordinator->is_security_officer_for(user))
            continue;
        if (!user.master_keys().has_disclosed_account_recovery_split(coordinator_name))
            continue;
        user.master_keys().remove_disclosed_account_recovery_splits_by_coordinator(coordinator_name);
        changed = true;
    }
    return true;
}

vc::Status vellumcrest_client::recover_user_encryption_master_key_by_account_recovery(
    vellumcrest_user& target, const ObfuscatedString& new_passphrase,
    vellumcrest_account_recovery_outcome& outcome)
{
    static constexpr const char* kFunction =
        "vellumcrest_client::recover_user_encryption_master_key_by_account_recovery";
    vc::Status recovered;
    if (!when_ready([&] {
            if (new_passphrase.IsEmpty())
                VC_FATAL(kFunction);
            const std::unique_ptr<vellumcrest_user> coordinator = database().clone_current_local_user();
            // outcome is handed to the recovery itself, so after a refusal for want of a session
            // it holds whatever the caller put there.
            recovered = target.recover_encryption_master_key_by_account_recovery(
                get_crypto_manager(), *coordinator, new_passphrase, outcome);
        }))
        return vc::refuse(kFunction, "the session is not ready");
    return recovered;
}
