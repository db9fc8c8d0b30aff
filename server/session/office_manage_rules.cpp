/*
 * Judges the records of a manage-users request and builds the record to keep for a new user. The
 * refusal functions return the first reason they meet, or an empty string, so the order of their
 * tests decides which reason is reported. Two of them look at a single sent record, while
 * officers_kept_refusal lays the listed records over the stored users and looks at the office as
 * it would then stand.
 */
#include "server/session/office_manage_rules.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "server/session/office_printable.h"
#include "server/store/office_store.h"

#include <algorithm>

namespace vc::office {

namespace {

// Where a user stands after the request, as the office's rule sees him.
struct placed_user
{
    std::string name;
    bool enabled = false;
    bool officer = false;
    std::string section;
    std::string subsection;
};

// The name is folded here, while the summary's name below is taken as it is; officers_kept_refusal
// matches the two by exact comparison.
placed_user placed(const vellumcrest_user& user)
{
    return {fold_name(user.get_username()), user.is_enabled(), user.is_security_officer(), user.get_section(),
            user.get_subsection()};
}

placed_user placed(const user_summary& user)
{
    return {user.user_name, user.enabled, user.security_officer, user.section, user.subsection};
}

// Whether the user stands in the officer's own part of the office: at office
// level for an officer there; in the officer's section (and subsection,
// for a subsection officer) otherwise. A path with an empty section is at
// office level, as get_level_count reads it.
bool in_part_of(const vellumcrest_user& officer, const placed_user& user)
{
    // An officer of section A with one level counts users in all subsections of A; one placed in
    // A/B counts those in A/B alone. For an officer at office level, users inside sections do not
    // count.
    const std::int32_t levels = officer.get_level_count();
    if (levels == 0)
        return user.section.empty();
    if (user.section != officer.get_section())
        return false;
    return levels < 2 || user.subsection == officer.get_subsection();
}

// Leftover halves or splits count as enrolment even when the enrolled flag is off.
bool has_recovery_enrolment(const vellumcrest_user& user)
{
    const vellumcrest_master_keys& keys = user.master_keys();
    return keys.password_reset.enrolled || !keys.password_reset.distributed_other_halves.empty() ||
           keys.account_recovery.enrolled || !keys.account_recovery.splits.empty();
}

} // namespace

std::string manage_names_refusal(const vellumcrest_user& sent, const vellumcrest_user* stored)
{
    const std::string name = printable(fold_name(sent.get_username()));
    if (stored == nullptr) {
        if (std::string refusal = vc::users::user_name_refusal(sent.get_username()); !refusal.empty())
            return name + " (" + refusal + ")";
    }
    // Tested even when the path is unchanged, unlike the full name and e-mail address below.
    if (std::string refusal = vc::users::section_path_refusal(sent.get_section_path()); !refusal.empty())
        return name + " (" + refusal + ")";
    // A user the office program added, or one from an older store, may hold
    // no full name or e-mail address: fields left as they are stay takeable.
    if (stored == nullptr || sent.get_full_name() != stored->get_full_name()) {
        if (std::string refusal = vc::users::full_name_refusal(sent.get_full_name()); !refusal.empty())
            return name + " (" + refusal + ")";
    }
    if (stored == nullptr || sent.get_email() != stored->get_email()) {
        if (std::string refusal = vc::users::email_address_refusal(sent.get_email()); !refusal.empty())
            return name + " (" + refusal + ")";
    }
    return {};
}

std::string new_user_refusal(const vellumcrest_user& sent)
{
    const std::string name = printable(fold_name(sent.get_username()));
    if (sent.has_key_sets())
        return name + " (a new user's key sets are made at the first login)";
    // Asked before the general master-key test, so that a record with recovery data is refused
    // with the more exact reason.
    if (has_recovery_enrolment(sent))
        return name + " (a new user is enrolled in no recovery)";
    if (sent.master_keys().is_set())
        return name + " (a new user's master keys are made at the first login)";
    if (sent.get_security_level() != vellumcrest_user::kNoSecurityLevel)
        return name + " (a new user's security level is set at the first login)";
    // Both fields must be blank; a key index without a data number is refused too.
    if (sent.get_private_data_number() != 0 ||
        sent.get_private_data_key_index() != vellumcrest_user::kNoKeyIndex)
        return name + " (a new user has no private data)";
    return {};
}

std::unique_ptr<vellumcrest_user> new_user_record(const vellumcrest_user& sent)
{
    // Beyond what clone_public copies, just the pass-phrase fields assigned below are carried
    // over; another field it leaves out would have to be added here to be stored.
    std::unique_ptr<vellumcrest_user> record = sent.clone_public();
    record->hashed_passphrase() = sent.hashed_passphrase();
    record->passphrase_key() = sent.passphrase_key();
    record->passphrase_history() = sent.passphrase_history();
    record->passphrase_history_times() = sent.passphrase_history_times();
    return record;
}

// The officer's part is read from `officer` as passed in, so it must show his place before the
// request; with the changed record, a move would be judged against the new section.
std::string officers_kept_refusal(const vellumcrest_user& officer, const std::vector<user_summary>& stored,
                                  const std::vector<const vellumcrest_user*>& listed)
{
    std::vector<placed_user> after;
    after.reserve(stored.size() + listed.size());
    for (const user_summary& user : stored)
        after.push_back(placed(user));
    for (const vellumcrest_user* user : listed) {
        if (user == nullptr)
            continue;
        placed_user now = placed(*user);
        const auto same = std::find_if(after.begin(), after.end(),
                                       [&](const placed_user& known) { return known.name == now.name; });
        // A listed user replaces the stored entry of the same name or is appended. Appended
        // entries are searched as well, so if a name is listed twice the later record counts.
        if (same == after.end())
            after.push_back(std::move(now));
        else
            *same = std::move(now);
    }
    // If the one enabled officer of section A moves to B, nobody in A passes this test and the
    // request is refused; a second enabled officer in A would let it through.
    const bool kept = std::any_of(after.begin(), after.end(), [&](const placed_user& user) {
        return user.enabled && user.officer && in_part_of(officer, user);
    });
    if (kept)
        return {};
    const std::string part =
        officer.get_level_count() == 0 ? std::string("the office")
        : officer.get_level_count() == 1
            ? "section " + printable(officer.get_section())
            : "subsection " + printable(officer.get_section()) + "/" + printable(officer.get_subsection());
    return printable(fold_name(officer.get_username())) + " (" + part +
           " would have no enabled security officer left)";
}

} // namespace vc::office
