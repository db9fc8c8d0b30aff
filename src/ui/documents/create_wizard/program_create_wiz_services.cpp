/*
 * Answers the wizard's requests by passing each on to one of the program's ports: the session, the
 * documents, the local folders, the central interface or the main frame. No answer is kept here,
 * so each call asks the port anew.
 */
#include "ui/documents/create_wizard/program_create_wiz_services.h"

#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/security/security_session.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/main_frame_port.h"

// The list comes back through the share_list reference; the bool is the documents port's own
// result, passed on unchanged.
bool ProgramCreateWizServices::SetShareListFromUsers(vellumcrest_object_share_list& share_list,
                                                     const QStringList& folder_names)
{
    return ports_.documents.SetShareListFromUsers(share_list, folder_names);
}

QString ProgramCreateWizServices::GetCurrentUserName() const
{
    return ports_.session.GetCurrentUserName();
}

QString ProgramCreateWizServices::GetOfficeName() const
{
    return ports_.session.GetOfficeName();
}

void ProgramCreateWizServices::ShowDebugMessage(const QString& text)
{
    ports_.session.ShowDebugMessage(text);
}

UsersTreeServices ProgramCreateWizServices::GetUsersTreeServices()
{
    return ports_.session.GetUsersTreeServices();
}

Prompter& ProgramCreateWizServices::GetPrompter()
{
    return ports_.session.GetPrompter();
}

WaitIndicator& ProgramCreateWizServices::GetWaitIndicator()
{
    return ports_.session.GetWaitIndicator();
}

QStringList ProgramCreateWizServices::GetStatusTexts()
{
    return ports_.documents.GetStatusTexts();
}

QString ProgramCreateWizServices::CreateTempFileName(const QString& file_name)
{
    return ports_.folders.CreateTempFileName(file_name);
}

QString ProgramCreateWizServices::GetTempFolder()
{
    return ports_.folders.GetTempFolder(false);
}

bool ProgramCreateWizServices::SecureDeleteImportsByDefault()
{
    // Read from the options at each call, so a changed option counts the next time a page is set
    // up.
    return ports_.central.GetUserOptions().Items().delete_source_after_import;
}

bool ProgramCreateWizServices::IsSessionReady()
{
    // Either state will do. The offline test runs only when the online one fails, as || stops at
    // the first true.
    return ports_.frame.IsOnline(true) || ports_.frame.IsOffline(true);
}

void ProgramCreateWizServices::DoWarning(int warning_kind, QWidget* parent)
{
    ports_.session.DoWarning(warning_kind, parent);
}
