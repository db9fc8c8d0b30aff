/*
 * Holds the constant table that ties each command id to its menu text, enabling code, owner,
 * selection and action, together with the lookups over it. A row's selection says which object id
 * its action expects, and the action gets that id along with the command object. The actions are
 * lambdas without captures, so they reach the areas, the document steps and the window only
 * through the CMainFrameCommands they are given. The rows themselves hold no state. The
 * new-document ids are kept out of the array and answered by one separate row, so a lookup by id
 * covers more than a walk over the table does.
 */
#include "ui/shell/commands/command_table.h"

#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/command_window_port.h"
#include "ui/shell/commands/main_frame_commands.h"
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/chat_area.h"
#include "ui/shell/ports/documents_area.h"
#include "ui/shell/ports/messages_area.h"
#include "ui/shell/ports/user_directory_area.h"

#include <array>

namespace vc::shell {
namespace {

using C = CMainFrameCommands;
using Id = std::int64_t;
// These short names keep the rows readable as a table. Rows are filled by position, in the order
// id, text, code, update rule, owner, selection, action, so a change to the field order of
// CommandRow must be carried through every row here.
constexpr auto kByCode = UpdateRule::ByCode;
constexpr auto kFrame = CommandOwner::Frame;
constexpr auto kDocs = CommandOwner::Documents;
constexpr auto kMsgs = CommandOwner::Messages;
constexpr auto kJobs = CommandOwner::Backup;
constexpr auto kUsers = CommandOwner::Users;
constexpr auto kChat = CommandOwner::Chat;
constexpr auto kShared = CommandOwner::Shared;
// Actions of kNone rows have no object to work on and leave their id parameter unnamed; they find
// their target through the area, the window or the command object instead.
constexpr auto kNone = Selection::None;
// The two document selections differ for negative ids. With -5 selected, a kDoc row such as Edit
// or Versions still runs, while a kDocPositive row such as Audit, Notes or Tasks does nothing.
// With 0 neither runs.
constexpr auto kDoc = Selection::FirstDocument;
constexpr auto kDocPositive = Selection::FirstDocumentPositive;
constexpr auto kMsg = Selection::FirstMessage;
constexpr auto kJob = Selection::FirstJob;

// The window's own commands: shown by their codes, run by their own handlers.
constexpr CommandRow Frame(int id, const char* text, int code)
{
    // A null action means that the row can be looked up for its text and code but not run from the
    // table, so code that runs rows must test the action first. Codes need not be unique: the five
    // presence commands from Online to Out To Lunch all pass 5 and so share one enabling test.
    return {id, text, code, kByCode, kFrame, kNone, nullptr};
}

// Opens the properties of one document at a given page, for the Notes row (page 2) and the Tasks
// row (page 1). Both rows use kDocPositive, so the id is above 0 when it gets here. The Properties
// row does not come this way; it asks the documents area directly.
void EditProperties(C& c, Id id, int page)
{
    // The command holds no lock of its own to release.
    bool keep_lock = true;
    // The flag is a named local and is not read again after the call, so whatever the step may do
    // with it has no effect on the command.
    c.Steps().EditDocumentProperties(id, page, QString(), false, keep_lock);
}

// Serves both Office export rows: all is false for Export to Office and true for Export All to
// Office. Central() can return null, and the command then does nothing and shows no message.
void ExportToOffice(C& c, bool all)
{
    if (CentralInterface* central = c.Central())
        central->ExportToOffice(all);
}

// The element type and the count are deduced from the rows, so each one must be a full CommandRow
// or come from Frame(); a bare brace list would not compile, and adding a row needs no count
// changed. Keep three rules when editing. Ids must be unique, because the lookup stops at the
// first match. A kByCode row needs a code of 0 or more, while rows with another update rule carry
// -1. A null action goes with the owner kFrame, and every other row in the array has an action.
const std::array kRows{
    // --- the window's own commands (connection, history, account, administration) ---
    Frame(32773, "&Connect...", 0),
    Frame(32774, "&Disconnect", 1),
    Frame(32860, "&Lockout...", 2),
    Frame(kBackCommand, "&Back", 3),
    Frame(kForwardCommand, "&Forward", 4),
    Frame(32875, "&Online", 5),
    Frame(32876, "&Busy", 5),
    Frame(32877, "&Away", 5),
    Frame(32878, "Be &Right Back", 5),
    Frame(32879, "On The &Phone", 5),
    Frame(32880, "Out To &Lunch", 5),
    Frame(32863, "&Edit My Details...", 6),
    Frame(32775, "Change Pass&word...", 7),
    Frame(32813, "Manage &Keys...", 8),
    Frame(32848, "Key &Signing...", 9),
    Frame(32798, "&Options...", 10),
    Frame(32887, "&View Security Policy...", 11),
    Frame(32888, "Edit Security &Policy...", 12),
    Frame(32793, "&User Manager...", 13),
    Frame(32796, "Share &Groups...", 14),
    Frame(32891, "&Coordinate Reset Password...", 92),
    Frame(32890, "E&nroll in Password Reset...", 93),
    Frame(32893, "Coordinate Account &Recovery...", 94),
    Frame(32892, "Enroll in &Account Recovery...", 95),
    Frame(32894, "Par&ticipate in Account Recovery...", 96),
    CommandRow{kStatusWindowCommand, "Status &Window", -1, UpdateRule::AlwaysEnabled, kFrame, kNone, nullptr},
    CommandRow{kHelpTopicsCommand, "&Help Topics...", -1, UpdateRule::WhenUsersGuide, kShared, kNone,
               [](C& c, Id) { c.OnHelpTopics(); }},
    CommandRow{57664, "&About Vellumcrest...", -1, UpdateRule::AlwaysEnabled, kFrame, kNone, nullptr},
    CommandRow{57665, "E&xit", -1, UpdateRule::AlwaysEnabled, kFrame, kNone, nullptr},
    CommandRow{kErrorLogCommand, "&Error Log...", -1, UpdateRule::WhenLogPath, kShared, kNone,
               [](C& c, Id) { c.OnErrorLog(); }},
    CommandRow{kUsersGuideCommand, "&User's Guide", -1, UpdateRule::WhenUsersGuide, kShared, kNone,
               [](C& c, Id) { c.OnUsersGuide(); }},

    // --- documents ---
    CommandRow{32778, "&Folder...", 16, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().CreateFolderDocument(); }},
    CommandRow{kNewOtherCommand, " &Other...", 15, kByCode, kShared, kNone, [](C& c, Id) { c.OnNewDocument(-1); }},
    CommandRow{32794, "&Import...", 17, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().ImportFilesCommand(); }},
    // Import Directory is allowed exactly when Import is.
    CommandRow{32841, "Imp&ort Directory...", 18, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().ImportDirectoryCommand(); }},
    CommandRow{32776, "&Move...", 55, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().MoveDocumentsCommand(); }},
    CommandRow{32889, "&Copy...", 56, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().CopyDocumentsCommand(); }},
    CommandRow{32852, "&Delete", 51, kByCode, kShared, kNone, [](C& c, Id) { c.OnDeleteIn(AreaType::Documents); }},
    CommandRow{32795, "&Properties...", 24, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().EditDocumentProperties(0); }},
    CommandRow{32822, "&Sharing...", 26, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().EditDocumentShareListCommand(); }},
    CommandRow{32824, "&Versions...", 25, kByCode, kDocs, kDoc,
               [](C& c, Id id) {
                   // The command holds no lock of its own to release.
                   bool keep_lock = true;
                   // The id comes from the kDoc selection, so with several documents selected this
                   // opens the versions of the first one only.
                   c.Steps().EditDocumentVersions(id, false, keep_lock);
               }},
    CommandRow{32823, "&Audit...", 27, kByCode, kDocs, kDocPositive, [](C& c, Id id) { c.Documents().ShowAudit(id); }},
    CommandRow{32825, "&Notes...", 28, kByCode, kDocs, kDocPositive, [](C& c, Id id) { EditProperties(c, id, 2); }},
    CommandRow{32826, "&Tasks...", 29, kByCode, kDocs, kDocPositive, [](C& c, Id id) { EditProperties(c, id, 1); }},
    CommandRow{32839, "&Flag...", 50, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().FlagDocumentsCommand(false); }},
    CommandRow{32805, "Mark as &Read", 32, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().MarkAsReadCommand(false); }},
    CommandRow{32804, "Mark A&ll as Read", 31, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().MarkAsReadAll(false); }},
    CommandRow{32788, "&Edit", 23, kByCode, kDocs, kDoc, [](C& c, Id id) { c.Steps().EditDocument(id, false, false); }},
    CommandRow{32811, "Edit Wi&th...", 40, kByCode, kDocs, kDoc,
               [](C& c, Id id) { c.Steps().EditDocument(id, true, false); }},
    CommandRow{32785, "&View", 30, kByCode, kDocs, kDoc, [](C& c, Id id) { c.Steps().ViewDocument(id, false, false); }},
    CommandRow{32812, "View Wit&h...", 41, kByCode, kDocs, kDoc,
               [](C& c, Id id) { c.Steps().ViewDocument(id, true, false); }},
    CommandRow{32802, "&Work with Latest Version", 19, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().WorkWithLatestCommand(); }},
    CommandRow{32867, "&Remove Local Copy", 39, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().RemoveLocalCopyCommand(); }},
    // The documents' own downloads, whichever area fills the right pane.
    CommandRow{32809, "&Download", 37, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().DownloadCommand(); }},
    CommandRow{32810, "Download &All", 38, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().DownloadAll(); }},
    CommandRow{32849, "Detect &New Work Files...", 20, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().DetectNewWorkFiles(false, true); }},
    CommandRow{32850, "&Clear Work Files", 21, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().ClearWorkFilesCommand(); }},
    CommandRow{32851, "Clear All Work &Files", 22, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().ClearAllWorkFiles(); }},
    CommandRow{32790, "Check &Out", 43, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().CheckOutCommand(false); }},
    // Shift held as the command is chosen shows the check-in options.
    CommandRow{32791, "Check &In", 44, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().CheckInCommand(c.Window().IsShiftHeld()); }},
    CommandRow{32816, "Check In &All", 48, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().CheckInAll(c.Window().IsShiftHeld()); }},
    CommandRow{32787, "&Undo Check Out", 45, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().UndoCheckOutCommand(false); }},
    CommandRow{32817, "U&ndo Check Out All", 49, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().UndoCheckOutAll(false); }},
    CommandRow{32865, "O&verride Check Out", 46, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().OverrideCheckOutCommand(false); }},
    CommandRow{32828, "&Lock Information", 47, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().ShowLockInformation(); }},
    CommandRow{kDocumentSearchCommand, "&Search...", 61, kByCode, kDocs, kNone,
               [](C& c, Id) { c.ShowSearchFilter(AreaType::Documents, 103); }},
    CommandRow{32873, "&Jump to Folder", 60, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().JumpToFolder(); }},
    CommandRow{32871, "&Explore Work Folder", 58, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().ExploreWorkFiles(); }},
    CommandRow{32909, "&Compare Changes", 57, kByCode, kDocs, kDoc, [](C& c, Id id) { c.Steps().CompareChanges(id); }},
    CommandRow{32815, "Send E&mail Notification...", 42, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().SendEmailNotification(); }},
    CommandRow{32897, "&Restore Deleted Document", 53, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().RestoreDeletedDocument(); }},
    CommandRow{32847, "Empty &Deleted Filter", 52, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Documents().EmptyDeletedFilter(); }},
    // With the folder tree focused on a document folder: the folder's
    // documents; otherwise the selected ones.
    CommandRow{32807, "E&xport...", 33, kByCode, kDocs, kNone,
               [](C& c, Id) {
                   // The choice is made when the command runs, not when the menu is shown. Both
                   // branches belong to one id and one code (33), so the same enabling test covers
                   // the folder export and the export of selected documents.
                   if (c.Documents().IsDocumentTreeSelection())
                       c.Documents().ExportCommand();
                   else
                       c.Documents().ExportCommandIDs();
               }},
    CommandRow{32808, "&Archive...", 36, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().ArchiveCommand(); }},
    CommandRow{32781, "E&mail...", 59, kByCode, kDocs, kNone, [](C& c, Id) { c.Documents().EmailDocumentsCommand(); }},
    CommandRow{32777, "Export to &Office...", 34, kByCode, kDocs, kNone, [](C& c, Id) { ExportToOffice(c, false); }},
    CommandRow{32895, "Export All to O&ffice...", 35, kByCode, kDocs, kNone, [](C& c, Id) { ExportToOffice(c, true); }},
    CommandRow{kDocumentSelectAllCommand, "Select &All", 54, kByCode, kDocs, kNone,
               [](C& c, Id) { c.Window().SelectAllListItems(AreaType::Documents); }},

    // --- messages ---
    CommandRow{32818, "&View", 64, kByCode, kMsgs, kMsg, [](C& c, Id id) { c.Messages().ViewMessage(id); }},
    CommandRow{32819, "&New", 65, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().NewMessageTo(c.SelectedUserNamesOfActiveArea()); }},
    CommandRow{32820, "&Reply", 66, kByCode, kMsgs, kMsg, [](C& c, Id id) { c.Messages().ReplyMessage(id, false); }},
    CommandRow{32835, "Repl&y All", 67, kByCode, kMsgs, kMsg, [](C& c, Id id) { c.Messages().ReplyMessage(id, true); }},
    CommandRow{32821, "&Forward", 68, kByCode, kMsgs, kMsg, [](C& c, Id id) { c.Messages().ForwardMessage(id); }},
    CommandRow{61213, "&Print...", 80, kByCode, kMsgs, kNone, [](C& c, Id) { c.Messages().LaunchArchive(true); }},
    CommandRow{kMessageSearchCommand, "&Search...", 81, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.ShowSearchFilter(AreaType::Messages, 205); }},
    CommandRow{32827, "&Delete", 62, kByCode, kShared, kNone, [](C& c, Id) { c.OnDeleteIn(AreaType::Messages); }},
    CommandRow{32846, "Empty Deleted F&ilter", 76, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().EmptyDeletedFilter(); }},
    CommandRow{32896, "Res&tore Deleted Message", 78, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().RestoreSelection(); }},
    CommandRow{32832, "&Mark As Read", 72, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().MarkSelectionAsRead(false); }},
    CommandRow{32833, "Mar&k All As Read", 73, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().MarkAllAsRead(false); }},
    CommandRow{32843, "&Audit...", 75, kByCode, kMsgs, kMsg, [](C& c, Id id) { c.Messages().AuditSelection(id); }},
    CommandRow{32834, "Fla&g...", 74, kByCode, kMsgs, kNone, [](C& c, Id) { c.Messages().FlagSelection(false); }},
    CommandRow{32859, "S&end Email Notification...", 77, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().SendEmailNotification(); }},
    CommandRow{32782, "Ar&chive...", 79, kByCode, kMsgs, kNone, [](C& c, Id) { c.Messages().ArchiveMessages(); }},
    CommandRow{kMessageSelectAllCommand, "Select A&ll", 63, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().SelectAll(); }},
    // The messages' own downloads, whichever area fills the right pane.
    CommandRow{32830, "Download Selected Messages\nD&ownload", 69, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().DownloadSelectedMessages(); }},
    CommandRow{32831, "Download All Messages\nDo&wnload All", 70, kByCode, kMsgs, kNone,
               [](C& c, Id) { c.Messages().DownloadAllMessages(); }},
    CommandRow{32866, "", 71, kByCode, kMsgs, kNone, [](C& c, Id) { c.Messages().RemoveLocalCopiesOfSelection(); }},

    // --- backup jobs ---
    CommandRow{32870, "Select all backup jobs\nSelect &All", 82, kByCode, kJobs, kNone,
               [](C& c, Id) { c.Window().SelectAllListItems(AreaType::Backup); }},
    CommandRow{32868, "Create new backup job\n&Create New Backup Job", 83, kByCode, kJobs, kNone,
               [](C& c, Id) { c.Backup().OnCreateJob(); }},
    CommandRow{32829, "&Edit...", 84, kByCode, kJobs, kJob, [](C& c, Id id) { c.Backup().EditJob(id); }},
    CommandRow{32869, "&Delete", 85, kByCode, kJobs, kNone, [](C& c, Id) { c.Backup().OnDeleteJobs(); }},
    CommandRow{32772, "&View Report...", 86, kByCode, kJobs, kJob,
               [](C& c, Id id) { c.Backup().OnViewReport(id); }},

    // --- user directory and chat ---
    CommandRow{32861, "&Sign Key...", 88, kByCode, kUsers, kNone, [](C& c, Id) { c.Users().OnSignKey(); }},
    CommandRow{32862, "&Fingerprint...", 89, kByCode, kUsers, kNone, [](C& c, Id) { c.Users().FingerprintSelected(); }},
    CommandRow{61214, "New &Chat", 90, kByCode, kShared, kNone, [](C& c, Id) { c.OnNewChatWithUsers(); }},
    CommandRow{32780, "&New...", 91, kByCode, kChat, kNone,
               [](C& c, Id) { c.Chat().StartNewChat(c.SelectedUserNamesOfActiveArea()); }},

    // --- commands whose area is the one filling the right pane ---
    CommandRow{kDeleteCommand, "&Delete", -1, UpdateRule::ByActiveArea, kShared, kNone, [](C& c, Id) { c.OnDelete(); }},
    CommandRow{kSelectAllCommand, "Select &All", -1, UpdateRule::ByActiveArea, kShared, kNone,
               [](C& c, Id) { c.OnSelectAll(); }},
    CommandRow{kToolbarSearchCommand, "Search", -1, UpdateRule::ByActiveArea, kShared, kNone,
               [](C& c, Id) { c.OnToolbarSearch(); }},
};

// Every file type of the new-document menu.
constexpr CommandRow kNewDocumentRow{kFirstNewDocumentCommand, "", 15, kByCode, kShared, kNone, nullptr};

} // namespace

// Splits a row's text at its first newline. "Select all backup jobs\nSelect &All" gives the label
// "Select &All" and the prompt "Select all backup jobs"; "&Undo Check Out" has no newline and is
// all label. Both results are views into the text passed in, so they are valid only while it
// lives. The table's texts are string literals and last as long as the program, but a caller that
// passes a temporary buffer must copy the results.
CommandLabel CommandLabelOf(const char* text)
{
    // Building a string_view from a null pointer is undefined, so null is turned into an empty
    // view first and gives an empty label and prompt.
    const std::string_view whole = text == nullptr ? std::string_view() : std::string_view(text);
    const std::size_t split = whole.find('\n');
    if (split == std::string_view::npos)
        return {whole, {}};
    // The label is returned first although it stands second in the text, matching the field order
    // of CommandLabel. The + 1 skips the newline; if the text ends there, substr gets the full
    // length, which is allowed, and the label is empty.
    return {whole.substr(split + 1), whole.substr(0, split)};
}

// The span views the static array, so it stays valid and costs no copy. It leaves out the shared
// new-document row: code that walks it to build menus or check ids must handle 50001 to 51001
// itself or ask FindCommandRow.
std::span<const CommandRow> CommandTable()
{
    return kRows;
}

// The pointer refers to static data; the caller neither owns nor frees it. For an id in the
// new-document range, the row's own id is the first of the range, not the one asked for: 50237
// returns a row whose id is 50001. A caller that needs to know which file type was chosen must
// therefore keep the command id it started with.
const CommandRow* FindCommandRow(int command_id)
{
    // Both ends belong to the range, so 1001 ids share this row. No id in the array may fall
    // within it, since this test comes first and would hide that row.
    if (command_id >= kFirstNewDocumentCommand && command_id <= kLastNewDocumentCommand)
        return &kNewDocumentRow;
    for (const CommandRow& row : kRows) {
        if (row.id == command_id)
            return &row;
    }
    return nullptr;
}

// Always writes code, also when it returns false, so a previous value in the caller's variable is
// lost. Import (32794) gives 17 and true, and any new-document id gives 15 and true. Delete
// (32789) has a row but no fixed code, and an unknown id has no row; both give -1 and false, so
// the result does not tell these two cases apart.
bool CommandIdToCode(int command_id, int& code)
{
    const CommandRow* row = FindCommandRow(command_id);
    code = row == nullptr ? -1 : row->code;
    // Zero is a real code, that of Connect, so the test must be 0 or more rather than nonzero.
    return code >= 0;
}

} // namespace vc::shell
