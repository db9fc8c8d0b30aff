// What the engine asks about one stored user before and after login: its
// pass phrase, its keys and its recovery enrolments.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"

// Turns a missing user into a fatal error, so callers here dereference the result without a null
// check. The function argument is the caller's own name, used in the error text. It takes no lock
// itself: the questions below take it first.
std::unique_ptr<vellumcrest_user> vellumcrest_database::fetch_known_user(const std::string& name,
                                                                         const char* function)
{
    auto stored = fetch_user(name);
    if (!stored)
        VC_FATAL_TEXT(function, "user not found");
    return stored;
}

// Prefers the local user already loaded and falls back to fetch_username() when none is.
std::string vellumcrest_database::current_user_name() const
{
    return current_local_user_ ? current_local_user_->get_username() : fetch_username();
}

// Unlike the yes-or-no questions below, an unknown user is no error here and gives an empty
// string.
std::string vellumcrest_database::fetch_user_full_name(const std::string& name)
{
    // Declared before the fetched user, so the user object is destroyed while the lock is still
    // held.
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_user(name);
    return stored ? stored->get_full_name() : std::string();
}

std::uint32_t vellumcrest_database::fetch_user_sync_counter(const std::string& name)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_user(name);
    // Zero also stands for an unknown user, so a caller cannot tell that case from a stored
    // counter of zero.
    return stored ? stored->get_private_data_number() : 0;
}

bool vellumcrest_database::check_user_passphrase(const std::string& name, vellumcrest_crypto_manager& crypto,
                                                 const ObfuscatedString& passphrase)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_known_user(name, "vellumcrest_database::check_user_passphrase");
    // False means only that validate refused the pass phrase. An unknown name never gets this far.
    return stored->hashed_passphrase().validate(crypto, passphrase);
}

bool vellumcrest_database::user_has_null_key(const std::string& name)
{
    CriticalSectionLock held(&critical_section_);
    // The fetched user is a temporary that lives until the end of the full expression, so calling
    // through it is valid.
    return !fetch_known_user(name, "vellumcrest_database::user_has_null_key")->has_key_sets();
}

bool vellumcrest_database::user_has_recovered_key(const std::string& name)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_known_user(name, "vellumcrest_database::user_has_recovered_key");
    // has_key_sets() comes first because without key sets there is none for the key index to
    // select. A user without keys therefore answers false here and true in user_has_null_key.
    return stored->has_key_sets() && stored->get_key_set(stored->get_key_index()).signing_key_lost;
}

bool vellumcrest_database::user_has_expired_key(const std::string& name, std::int32_t key_lifetime_months)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_known_user(name, "vellumcrest_database::user_has_expired_key");
    // The same guard as in user_has_recovered_key: having no key does not count as having an
    // expired one.
    return stored->has_key_sets() &&
           stored->get_key_set(stored->get_key_index()).is_expired(key_lifetime_months);
}

bool vellumcrest_database::user_has_obsolete_passphrase(const std::string& name,
                                                        vellumcrest_crypto_manager& crypto,
                                                        const ClearBuffer& policy)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_known_user(name, "vellumcrest_database::user_has_obsolete_passphrase");
    // Judges the stored hash against the given policy, so the pass phrase itself is not needed, as
    // it is in check_user_passphrase.
    return stored->hashed_passphrase().is_obsolete(crypto, policy);
}

bool vellumcrest_database::user_has_expired_passphrase(const std::string& name, std::int32_t maximum_age_days)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_known_user(name, "vellumcrest_database::user_has_expired_passphrase");
    return stored->hashed_passphrase().is_expired(maximum_age_days);
}

bool vellumcrest_database::user_requires_password_reset_enrollment(const std::string& name, bool required)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored =
        fetch_known_user(name, "vellumcrest_database::user_requires_password_reset_enrollment");
    // True when the wish and the stored state differ, in either direction: required and not
    // enrolled gives true, and so does not required but still enrolled. When the two agree the
    // answer is false.
    return required != stored->is_enrolled_in_password_reset();
}

bool vellumcrest_database::user_requires_account_recovery_enrollment(const std::string& name, bool required,
                                                                     std::int32_t threshold,
                                                                     std::int32_t agent_count)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored =
        fetch_known_user(name, "vellumcrest_database::user_requires_account_recovery_enrollment");
    // The user object decides, with the database's user collection at hand, so the lock has to
    // cover the whole call and not just the fetch.
    return stored->requires_account_recovery_enrollment(users(), required, threshold, agent_count);
}

bool vellumcrest_database::is_user_account_recovery_threshold_exceeded(const std::string& name)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored =
        fetch_known_user(name, "vellumcrest_database::is_user_account_recovery_threshold_exceeded");
    // A user who is not enrolled answers false without the master keys being consulted.
    return stored->is_enrolled_in_account_recovery() &&
           stored->master_keys().count_account_recovery_disclosures();
}
