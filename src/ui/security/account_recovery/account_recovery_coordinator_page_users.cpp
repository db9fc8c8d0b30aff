/*
 * Collects the users the signed-in officer may recover and hands them to the base page, which
 * shows them as a tree. The constructor gathers the candidates before it builds the tree. They are
 * pointers to the snapshot's own records, not copies, so the candidate list must never free them.
 */
#include "ui/security/account_recovery/account_recovery_coordinator_page_users.h"

#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"
#include "ui/security/account_recovery/recovery_target_page.h"
#include "ui/security/office_options.h"
#include "ui/security/security_session.h"

#include <string>

namespace vc::security {

namespace {

// Asked in this order: the recovery data is only looked at for a usable key.
bool IsCoordinatorTarget(const vellumcrest_user& officer, const vellumcrest_user& user,
                         std::int32_t key_expiry_months)
{
    // The name test keeps the officer out even if the officer's own record passes the first test.
    if (!officer.is_security_officer_for(user) || user.get_username() == officer.get_username())
        return false;
    const auto& key_sets = user.get_key_sets();
    // The last key set is taken as the newest. The empty test has to come first, since back() on
    // an empty vector is undefined; a user without keys is no candidate.
    if (key_sets.empty() || key_sets.back()->is_expired(key_expiry_months))
        return false;
    return user.is_enrolled_in_account_recovery();
}

} // namespace

AccountRecoveryCoordinatorPageUsers::AccountRecoveryCoordinatorPageUsers(SecuritySession& session,
                                                                         const vellumcrest_user_info& users,
                                                                         QString& target_name)
    : RecoveryTargetPage(QString::fromLatin1(kCoordinatorWizardTitle), session, target_name,
                         CandidateRecords::kBorrowed)
{
    setProperty("template", kCoordinatorUsersTemplate);
    CollectCandidates(users);
    BuildTargetTree(
        QStringLiteral("As a Security Officer, you can coordinate account recovery for the users in this "
                       "list.  To coordinate an account recovery, select a target user."));
}

void AccountRecoveryCoordinatorPageUsers::CollectCandidates(const vellumcrest_user_info& users)
{
    const std::string officer_name = Session().GetCurrentUserName().toStdString();
    const vellumcrest_user* officer = users.lookup(officer_name);
    // Without the officer's own record there is nothing to test the others against, so the page
    // comes up without candidates and the log tells why.
    if (officer == nullptr) {
        LogMessage("AccountRecoveryCoordinatorPageUsers::OnInitDialog: " + officer_name +
                   " is not in the users snapshot");
        return;
    }
    // Read once before the loop, so one expiry policy applies to all users of this list.
    const std::int32_t key_expiry_months = Session().GetOfficeOptions().KeyExpiryMonths;
    for (const auto& user : users.get_users()) {
        if (!user || !IsCoordinatorTarget(*officer, *user, key_expiry_months))
            continue;
        // Borrowed, not owned: the destructor forgets the records again. The
        // tree only reads them (no user-manager mode).
        Candidates().add(std::unique_ptr<vellumcrest_user>(const_cast<vellumcrest_user*>(user.get())));
    }
}

} // namespace vc::security
