/*
 * Decides from the row that FindCommandRow returns whether a command is shown enabled and what
 * runs when it is chosen. Enabling asks the central interface by numeric code, while running asks
 * the owning area again, so an outdated menu state starts nothing. OnCommand calls shared rows
 * directly and sends area rows through RouteCommand, which adds guard, lockout test and selection.
 * Handlers share command_guard_, so one that passes work on to another guarded handler has to
 * release it first, as OnSelectAll does.
 */
#include "ui/shell/commands/main_frame_commands.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/shell/launch_native_app.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/commands/command_window_port.h"
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/messages_area.h"
#include "ui/shell/ports/user_directory_area.h"

#include <QAction>
#include <QFileInfo>

namespace vc::shell {
namespace {

// A dropped path whose attributes cannot be read counts as a directory.
bool IsDirectoryOrUnreadable(const QString& path)
{
    // QFileInfo follows symbolic links: a link to a folder counts as a directory, and so does a
    // link whose target is gone, because exists() is false for it.
    const QFileInfo info(path);
    return !info.exists() || info.isDir();
}

} // namespace

const QString CMainFrameCommands::kErrorLogNotShownText =
    QStringLiteral("No program on this computer could show the error log.\n\nIt is the text file:\n%1");

const QString CMainFrameCommands::kMixedDropText = QStringLiteral(
    "You have dropped a mix of files and directories.\n\nVellumcrest cannot import files and directories at "
    "the same time.\n\nThe directories have been removed from the selection, and only the files will be "
    "imported.\n\nTo import a directory, either drop a single directory,\nor choose \"Import Directory\" "
    "from "
    "the menu.");

CMainFrameCommands::CMainFrameCommands(const MainFrameCommandsPorts& ports)
    : frame_(ports.frame), window_(ports.window), engine_(ports.engine), documents_(ports.documents),
      messages_(ports.messages), backup_(ports.backup), users_(ports.users), chat_(ports.chat),
      document_steps_(ports.document_steps), prompter_(ports.prompter), launcher_(ports.launcher),
      users_guide_(ports.users_guide)
{}

// --- areas ---

bool CMainFrameCommands::IsAreaActive(AreaType area) const
{
    return central_ != nullptr && central_->GetActiveType() == static_cast<std::int32_t>(area);
}

bool CMainFrameCommands::HasActiveArea() const
{
    return IsAreaActive(AreaType::Documents) || IsAreaActive(AreaType::Messages) ||
           IsAreaActive(AreaType::Backup) || IsAreaActive(AreaType::Users);
}

QStringList CMainFrameCommands::SelectedUserNamesOfActiveArea() const
{
    return IsAreaActive(AreaType::Users) ? users_.GetSelectedUserNames() : QStringList();
}

void CMainFrameCommands::ShowSearchFilter(AreaType area, std::uint32_t filter)
{
    // Before login, or while there is no central interface, the request is dropped without a
    // message.
    if (central_ != nullptr && central_->IsLoggedIn())
        central_->SetActiveType(area, filter);
}

bool CMainFrameCommands::IsLockedOut() const
{
    return frame_.IsLockedOut();
}

bool CMainFrameCommands::IsCodeEnabled(int code) const
{
    return central_ != nullptr && central_->IsCommandEnabled(code);
}

// --- enabling ---

int CMainFrameCommands::ActiveAreaCode(int command_id) const
{
    // The areas are asked in this order: documents, messages, backup, user directory.
    struct AreaCodes
    {
        AreaType area;
        int delete_code;
        int select_all_code;
        int search_code;
    };
    // With Messages active, Delete gives 62, Select All 63 and the toolbar Search 81. The -1 for
    // Users means that area has no Delete, so IsCommandIdEnabled reports it disabled without
    // asking further.
    static constexpr AreaCodes kCodes[] = {{AreaType::Documents, 51, 54, 61},
                                           {AreaType::Messages, 62, 63, 81},
                                           {AreaType::Backup, 85, 82, 61},
                                           {AreaType::Users, -1, 87, 61}};
    for (const AreaCodes& codes : kCodes) {
        if (!IsAreaActive(codes.area))
            continue;
        if (command_id == kDeleteCommand)
            return codes.delete_code;
        if (command_id == kSelectAllCommand)
            return codes.select_all_code;
        return codes.search_code;
    }
    // With none of the four areas active the toolbar Search still has the code 61, matching
    // OnToolbarSearch, which runs the document search whenever Messages is not active. Delete and
    // Select All are disabled.
    return command_id == kToolbarSearchCommand ? 61 : -1;
}

bool CMainFrameCommands::IsCommandIdEnabled(int command_id) const
{
    const CommandRow* row = FindCommandRow(command_id);
    if (row == nullptr)
        VC_FATAL_TEXT("CMainFrame::OnUpdateCommand", "illegal/unknown command ID");
    // These rules need no central interface and are answered before the null test below, so the
    // log and help items can be enabled before SetCentral was called.
    switch (row->update) {
    case UpdateRule::AlwaysEnabled:
        return true;
    case UpdateRule::WhenLogPath:
        return !window_.GetLogFilePath().isEmpty();
    case UpdateRule::WhenUsersGuide:
        // The help pages, or for the User's Guide also a guide on the web.
        return users_guide_.IsAvailable() || (command_id == kUsersGuideCommand && users_guide_.HasWebGuide());
    default:
        break;
    }
    if (central_ == nullptr)
        return false;
    switch (row->update) {
    case UpdateRule::ByActiveArea: {
        // The code depends on the area at this moment, not on the table row; a negative one must
        // not reach the central interface.
        const int code = ActiveAreaCode(command_id);
        return code >= 0 && central_->IsCommandEnabled(code);
    }
    default:
        return central_->IsCommandEnabled(row->code);
    }
}

void CMainFrameCommands::OnUpdateCommand(QAction& action) const
{
    // An action whose id is not in the table ends in the fatal error of IsCommandIdEnabled, so
    // pass in just actions that carry a table id.
    action.setEnabled(IsCommandIdEnabled(static_cast<int>(OwMenu::CommandIdOf(&action))));
}

// --- routing ---

bool CMainFrameCommands::OnCommand(int command_id)
{
    const CommandRow* row = FindCommandRow(command_id);
    if (row == nullptr)
        VC_FATAL_TEXT("CMainFrame::OnCommand", "illegal/unknown command ID");
    // Rows are compared, not ids: whatever id FindCommandRow maps to this row is a new-document
    // command, and the id itself then picks the file type.
    if (row == FindCommandRow(kFirstNewDocumentCommand)) {
        OnNewDocument(command_id);
        return true;
    }
    // A row without an action is known but handled elsewhere; false lets the caller pass the id
    // on.
    if (row->action == nullptr)
        return false;
    // Shared actions get no guard, lockout test or selected id here, just 0; a handler behind them
    // checks what it needs itself.
    if (row->owner == CommandOwner::Shared) {
        row->action(*this, 0);
        return true;
    }
    RouteCommand(*row);
    return true;
}

bool CMainFrameCommands::OwnerAllows(const CommandRow& row) const
{
    switch (row.owner) {
    case CommandOwner::Documents:
        return documents_.IsCommandEnabled(row.code);
    case CommandOwner::Messages:
        return messages_.IsCommandEnabled(row.code);
    case CommandOwner::Backup:
        return backup_.IsCommandEnabled(row.code);
    case CommandOwner::Users:
        return users_.IsCommandEnabled(row.code);
    case CommandOwner::Chat:
        return chat_.IsCommandEnabled(row.code);
    default:
        // OnCommand keeps shared rows away from here, so this is reached when RouteCommand, which
        // is public, is handed a row without an owning area.
        VC_FATAL_TEXT("CMainFrame::RouteCommand", "a command without an area's test");
    }
}

std::int64_t CMainFrameCommands::SelectedObject(Selection selection) const
{
    switch (selection) {
    case Selection::FirstDocument:
    case Selection::FirstDocumentPositive:
        return window_.GetSelectedRowUserData(AreaType::Documents);
    case Selection::FirstMessage:
        return window_.GetSelectedRowUserData(AreaType::Messages);
    case Selection::FirstJob:
        return window_.GetSelectedRowUserData(AreaType::Backup);
    case Selection::None:
        break;
    }
    // 0 stands for no selection; RouteCommand relies on it to refuse a command that needs an
    // object.
    return 0;
}

void CMainFrameCommands::RouteCommand(const CommandRow& row)
{
    // Held until the action returns, so a guarded command arriving meanwhile, say from the event
    // loop of a dialog the action opened, does not start.
    const AccessControl guard(command_guard_);
    if (!guard.Acquired() || IsLockedOut() || !OwnerAllows(row))
        return;
    const std::int64_t selected = SelectedObject(row.selection);
    // A selected id of -5 runs a FirstDocument command but not a FirstDocumentPositive one; 0 is
    // refused for both.
    if (row.selection == Selection::FirstDocumentPositive && selected <= 0)
        return;
    if (row.selection != Selection::None && selected == 0)
        return;
    row.action(*this, selected);
}

void CMainFrameCommands::OnNewDocument(int command_id)
{
    const AccessControl guard(command_guard_);
    // New-document commands bypass RouteCommand, so its three tests are repeated here, with 15 as
    // the code the documents area is asked for.
    if (!guard.Acquired() || IsLockedOut() || !documents_.IsCommandEnabled(15))
        return;
    QString proposed_name;
    QString template_path;
    // For -1 both strings stay empty, and the wizard starts without a proposed name or template.
    if (command_id != -1) {
        const QString type_text = window_.GetMenuText(command_id);
        // The parts are joined without a separator, so the extension has to bring its own dot.
        proposed_name = QStringLiteral("New ") + type_text + window_.NewTypeExtension(type_text);
        template_path = window_.NewTypeTemplate(type_text);
    }
    documents_.CreateDocWizard(proposed_name, template_path);
}

void CMainFrameCommands::OnDelete()
{
    // With the user directory or no area active nothing matches and nothing is deleted, in line
    // with the -1 of ActiveAreaCode.
    for (const AreaType area : {AreaType::Documents, AreaType::Messages, AreaType::Backup}) {
        if (IsAreaActive(area)) {
            OnDeleteIn(area);
            return;
        }
    }
}

void CMainFrameCommands::OnDeleteIn(AreaType area)
{
    const AccessControl guard(command_guard_);
    if (!guard.Acquired())
        return;
    const bool shift_held = window_.IsShiftHeld();
    // 51 and 85 are the Delete codes of ActiveAreaCode, asked here of the area itself. Shift is
    // passed on for documents and messages; deleting backup jobs does not use it.
    if (area == AreaType::Documents) {
        if (!IsLockedOut() && documents_.IsCommandEnabled(51))
            documents_.DeleteCommand(shift_held);
    } else if (area == AreaType::Messages) {
        // The message operation checks its selection itself.
        messages_.DeleteSelectedMessages(shift_held);
    } else if (area == AreaType::Backup) {
        if (!IsLockedOut() && backup_.IsCommandEnabled(85))
            backup_.OnDeleteJobs();
    }
}

void CMainFrameCommands::OnSelectAll()
{
    AccessControl guard(command_guard_);
    if (!guard.Acquired())
        return;
    if (IsAreaActive(AreaType::Documents)) {
        // The command run next may take the same guard in RouteCommand; still held here, it would
        // make that command return without selecting anything.
        guard.Release();
        OnCommand(kDocumentSelectAllCommand);
    } else if (IsAreaActive(AreaType::Messages)) {
        guard.Release();
        OnCommand(kMessageSelectAllCommand);
    } else if (IsAreaActive(AreaType::Users)) {
        window_.SelectAllListItems(AreaType::Users);
    } else if (IsAreaActive(AreaType::Backup)) {
        window_.SelectAllListItems(AreaType::Backup);
    } else {
        VC_FATAL("CMainFrame::OnSelectAll");
    }
}

void CMainFrameCommands::OnToolbarSearch()
{
    OnCommand(IsAreaActive(AreaType::Messages) ? kMessageSearchCommand : kDocumentSearchCommand);
}

void CMainFrameCommands::OnNewChatWithUsers()
{
    const AccessControl guard(command_guard_);
    if (!guard.Acquired() || IsLockedOut() || frame_.IsTransactionRunning())
        return;
    bool online_user_found = false;
    for (const QString& name : users_.GetSelectedUserNames()) {
        std::unique_ptr<vellumcrest_user> user;
        // A name the engine cannot resolve ends the whole command, even if an earlier one was
        // offline and a later one might be online.
        if (!engine_.get_local_user_info(name.toStdString(), user) || user == nullptr)
            return;
        // One's own entry does not count: a selection of oneself, online, and a colleague who is
        // offline starts no chat.
        if (user->online && name != frame_.GetUserName()) {
            online_user_found = true;
            break;
        }
    }
    if (!online_user_found || central_ == nullptr || central_->IsShuttingDown() ||
        frame_.GetSessionState() != FrameSessionState::Online)
        return;
    // The whole selection is passed on, not just the user who was found online.
    chat_.StartNewChat(SelectedUserNamesOfActiveArea());
}

void CMainFrameCommands::OnErrorLog()
{
    const QString path = window_.GetLogFilePath();
    // LaunchNativeApp's result decides: true ends the command quietly, false leads to the message
    // with the full path.
    if (path.isEmpty() || LaunchNativeApp(path, nullptr, false, QString(), launcher_))
        return;
    // The log is still worth reading with any program the user has.
    prompter_.Prompt(nullptr, kErrorLogNotShownText.arg(QFileInfo(path).absoluteFilePath()),
                     QStringLiteral("Vellumcrest"), PromptIcon::Information, PromptButtons::Ok);
}

void CMainFrameCommands::OnHelpTopics()
{
    if (IsCommandIdEnabled(kHelpTopicsCommand))
        OpenHelpTopic(nullptr, users_guide_, HelpTopic::Index, &prompter_);
}

void CMainFrameCommands::OnUsersGuide()
{
    // The enabling test is repeated because this can be called without going through a menu item;
    // a guide on the web is enough here even if the help pages are absent.
    if (IsCommandIdEnabled(kUsersGuideCommand))
        OpenUsersGuide(nullptr, users_guide_, &prompter_);
}

// --- dropped files ---

void CMainFrameCommands::OnDropFiles(const QStringList& dropped)
{
    const AccessControl guard(command_guard_);
    if (!guard.Acquired() || IsLockedOut() || !documents_.IsCommandEnabled(17))
        return;
    QStringList paths = dropped;
    bool directory_removed = false;
    // A single path is kept even if it is a directory, which selects the directory import at the
    // end.
    if (paths.size() > 1) {
        // Runs from the back so that removeAt does not shift entries still to be looked at. A drop
        // of a.txt, a folder and b.txt leaves a.txt and b.txt in that order.
        for (qsizetype index = paths.size() - 1; index >= 0; --index) {
            if (IsDirectoryOrUnreadable(paths[index])) {
                paths.removeAt(index);
                directory_removed = true;
            }
        }
    }
    // Comes before the message: a drop of two folders leaves nothing, and the text promising that
    // files will be imported would not fit.
    if (paths.isEmpty())
        return;
    if (directory_removed)
        prompter_.Prompt(nullptr, kMixedDropText, QString(), PromptIcon::None, PromptButtons::Ok);
    // Only a single dropped path can still be a directory here.
    if (IsDirectoryOrUnreadable(paths.front()))
        documents_.ImportDirectory(paths.front());
    else
        documents_.ImportFiles(paths);
}

} // namespace vc::shell
