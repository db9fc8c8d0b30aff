/*
 * Runs the account dialogs modally and returns their results to the caller. Each call builds its
 * dialog on the stack from the caller's data and the shared security session, so a dialog's state
 * lasts for one call. Where a dialog yields a value of its own, the confirmed list or the e-mail
 * mode, it is copied to the caller after OK and before the dialog is destroyed.
 */
#include "ui/users/qt_account_dialogs.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "ui/security/security_session.h"
#include "ui/shell/platform/qt_sound_player.h"
#include "ui/shell/ports/port_results.h"
#include "ui/users/manager/user_manager_dlg.h"
#include "ui/users/options/options_tab_dlg.h"
#include "ui/users/share_groups/share_groups_dlg.h"
#include "ui/users/share_lists/confirm_share_group_dlg.h"
#include "ui/users/share_lists/share_list_dlg.h"

namespace vc::users {

namespace {

// Shared tail of both ConfirmShareGroup overloads. With a result other than OK the caller's list
// is left as it was, so callers must check the result before reading it.
int ConfirmedResult(const CConfirmShareGroupDlg& dialog, int result, vellumcrest_object_share_list& confirmed)
{
    if (result == vc::shell::kResultOk)
        dialog.GetConfirmedList().copy(confirmed);
    return result;
}

} // namespace

QtAccountDialogs::QtAccountDialogs(vc::security::SecuritySession& session, vc::shell::SoundPlayer& sounds,
                                   QWidget* parent)
    : session_(session), parent_(parent), sounds_(sounds)
{}

int QtAccountDialogs::ShareGroups(const QString& office_name, const vellumcrest_user_info& users,
                                  vellumcrest_share_groups& groups, const QString& user_name)
{
    // The dialog only reads the snapshot: its tree is in share-list mode and
    // shows user details read-only.
    CShareGroupsDlg dialog(office_name, const_cast<vellumcrest_user_info&>(users), groups, user_name,
                           session_, parent());
    return dialog.DoModal();
}

// Binds sounds_ to the object's own silent_ member. silent_ is declared before sounds_, so it
// exists by the time the reference is used.
QtAccountDialogs::QtAccountDialogs(vc::security::SecuritySession& session, QWidget* parent)
    : session_(session), parent_(parent), sounds_(silent_)
{}

int QtAccountDialogs::Options(COptions& options, const COfficeOptions& policy)
{
    // The local services object may go when this call returns: the sheet keeps its own copy, and
    // the prompter and player inside are references to longer-lived objects.
    const OptionsServices services{session_.GetPrompter(), sounds_, &vc::shell::QtSoundPlayer::HasAudio};
    COptionsTabDlg sheet(options, policy, services, parent());
    return sheet.DoModal();
}

int QtAccountDialogs::ShareList(const QString& caption, const QString& prompt,
                                vellumcrest_object_share_list& share_list, vellumcrest_user_info& users,
                                const vellumcrest_share_groups& groups,
                                const std::vector<std::string>* selectable_names, int minimum_count,
                                const QString& user_name)
{
    CShareListDlg dialog(parent(), caption, prompt, share_list, users, groups, session_, selectable_names,
                         minimum_count, user_name);
    return dialog.DoModal();
}

int QtAccountDialogs::ConfirmShareGroup(const vellumcrest_share_groups& groups, std::int32_t group_index,
                                        vellumcrest_user_info& users,
                                        vellumcrest_object_share_list& confirmed)
{
    // Valid indexes run from 0 to the count minus one: with three groups, 2 is accepted and 3 is
    // refused. The caller sees a refusal as a cancel, with confirmed untouched.
    if (group_index < 0 || group_index >= groups.get_share_group_count()) {
        LogMessageFormat("QtAccountDialogs::ConfirmShareGroup: no share group %d", group_index);
        return vc::shell::kResultCancel;
    }
    CConfirmShareGroupDlg dialog(groups, group_index, users, session_, parent());
    // DoModal runs while the arguments are evaluated, so ConfirmedResult reads the list after the
    // dialog has closed.
    return ConfirmedResult(dialog, dialog.DoModal(), confirmed);
}

int QtAccountDialogs::ConfirmShareGroup(const vellumcrest_object_share_list& share_list,
                                        vellumcrest_user_info& users,
                                        vellumcrest_object_share_list& confirmed)
{
    CConfirmShareGroupDlg dialog(share_list, users, session_, parent());
    return ConfirmedResult(dialog, dialog.DoModal(), confirmed);
}

int QtAccountDialogs::UserManager(const QString& office_name, vellumcrest_user_info& users,
                                  const QString& user_name, vc::shell::NewUserEmailMode& email_mode,
                                  bool reopened, const QString& error_text)
{
    CUserManagerDlg dialog(office_name, users, user_name, session_, email_mode, reopened, error_text,
                           parent());
    const int result = dialog.DoModal();
    // The mode is written back before the dialog goes out of scope. After another result this
    // function leaves the caller's value alone.
    if (result == vc::shell::kResultOk)
        email_mode = dialog.GetEmailMode();
    return result;
}

} // namespace vc::users
