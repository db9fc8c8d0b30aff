// Where each routed command goes, with which arguments, and when it does
// nothing: the guard taken, locked out, the area's test false, nothing selected.
#include "commands_fixture.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vc::test {
namespace {

using vc::shell::AreaType;
using vc::shell::FrameSessionState;

// Three different numbers, so a logged id shows which list's selection reached the call: "(7" can
// only come from the Documents row, "(8" from Messages, "(9" from Backup.
constexpr std::int64_t kDocumentObject = 7;
constexpr std::int64_t kMessage = 8;
constexpr std::int64_t kJob = 9;

// Where a call shows: the argument log, or an area fake's call names.
enum class Where { Log, Documents, Messages, Backup, Users };

// One expected route. The call is compared as a whole string, so its text must match what the log
// or the fake records, arguments included.
struct RouteCase
{
    int id;
    Where where;
    const char* call;
};

// Both table-driven tests below walk this table, so a new row is checked for running as well as
// for being refused. Commands whose target depends on the active area, such as 32789 (Delete) and
// 32786 (Select All), are left out and have tests of their own. A Log row needs an override in
// commands_fixture.h that writes the same text.
const RouteCase kRoutes[] = {
    // documents
    {32778, Where::Documents, "CreateFolderDocument()"},
    {32794, Where::Documents, "ImportFilesCommand"},
    {32841, Where::Documents, "ImportDirectoryCommand"},
    {32776, Where::Documents, "MoveDocumentsCommand"},
    {32889, Where::Documents, "CopyDocumentsCommand"},
    {32795, Where::Documents, "EditDocumentProperties"},
    {32822, Where::Documents, "EditDocumentShareListCommand"},
    {32824, Where::Log, "steps.EditDocumentVersions(7)"},
    {32823, Where::Documents, "ShowAudit(7)"},
    {32825, Where::Log, "steps.EditDocumentProperties(7,2)"},
    {32826, Where::Log, "steps.EditDocumentProperties(7,1)"},
    {32839, Where::Documents, "FlagDocumentsCommand"},
    {32805, Where::Documents, "MarkAsReadCommand"},
    {32804, Where::Documents, "MarkAsReadAll"},
    {32788, Where::Log, "steps.EditDocument(7,false,false)"},
    {32811, Where::Log, "steps.EditDocument(7,true,false)"},
    {32785, Where::Log, "steps.ViewDocument(7,false,false)"},
    {32812, Where::Log, "steps.ViewDocument(7,true,false)"},
    {32802, Where::Documents, "WorkWithLatestCommand"},
    {32867, Where::Documents, "RemoveLocalCopyCommand"},
    {32849, Where::Documents, "DetectNewWorkFiles"},
    {32850, Where::Documents, "ClearWorkFilesCommand"},
    {32851, Where::Documents, "ClearAllWorkFiles"},
    {32809, Where::Documents, "DownloadCommand"},
    {32810, Where::Documents, "DownloadAll"},
    {32790, Where::Documents, "CheckOutCommand"},
    {32791, Where::Documents, "CheckInCommand"},
    {32816, Where::Documents, "CheckInAll"},
    {32787, Where::Documents, "UndoCheckOutCommand"},
    {32817, Where::Documents, "UndoCheckOutAll"},
    {32865, Where::Documents, "OverrideCheckOutCommand"},
    {32828, Where::Documents, "ShowLockInformation"},
    {32873, Where::Documents, "JumpToFolder()"},
    {32871, Where::Documents, "ExploreWorkFiles"},
    {32909, Where::Log, "steps.CompareChanges(7)"},
    {32815, Where::Documents, "SendEmailNotification"},
    {32897, Where::Documents, "RestoreDeletedDocument"},
    {32847, Where::Documents, "EmptyDeletedFilter"},
    {32807, Where::Documents, "ExportCommandIDs"},
    {32808, Where::Documents, "ArchiveCommand"},
    {32781, Where::Documents, "EmailDocumentsCommand"},
    // messages
    {32818, Where::Log, "messages.ViewMessage(8)"},
    {32819, Where::Log, "messages.NewMessageTo()"},
    {32820, Where::Log, "messages.ReplyMessage(8,false)"},
    {32835, Where::Log, "messages.ReplyMessage(8,true)"},
    {32821, Where::Messages, "ForwardMessage"},
    {61213, Where::Messages, "LaunchArchive"},
    {32846, Where::Messages, "EmptyDeletedFilter"},
    {32896, Where::Messages, "RestoreSelection"},
    {32832, Where::Messages, "MarkSelectionAsRead"},
    {32833, Where::Messages, "MarkAllAsRead"},
    {32843, Where::Messages, "AuditSelection"},
    {32834, Where::Messages, "FlagSelection"},
    {32859, Where::Messages, "SendEmailNotification"},
    {32782, Where::Messages, "ArchiveMessages"},
    {32857, Where::Log, "messages.SelectAll()"},
    {32866, Where::Messages, "RemoveLocalCopiesOfSelection"},
    {32830, Where::Messages, "DownloadSelectedMessages"},
    {32831, Where::Messages, "DownloadAllMessages"},
    // backup jobs
    {32868, Where::Backup, "OnCreateJob"},
    {32829, Where::Log, "backup.EditJob(9)"},
    {32869, Where::Log, "backup.OnDeleteJobs()"},
    {32772, Where::Backup, "OnViewReport"},
    // user directory and chat
    {32861, Where::Users, "OnSignKey"},
    {32862, Where::Users, "FingerprintSelected"},
    {32780, Where::Log, "chat.StartNewChat()"},
};

// Starts from a state in which the routed commands can run: online, codes enabled, one row
// selected in three lists. A test then takes away the one condition it is about, so a call that
// stays out can be put down to that condition.
class RoutingFixture : public CommandsFixture
{
public:
    RoutingFixture()
    {
        harness.frame.session_state = FrameSessionState::Online;
        // Both ends are included, so 77 codes go into the sets of all five areas. A routed command
        // with a code outside 15 to 91 needs these bounds widened, or its row may fail for want of
        // permission rather than for a wrong route.
        for (int code = 15; code <= 91; ++code)
            EnableAll(code);
        // The user directory gets no row here. Its selection is a list of names in CommandUsers,
        // which starts out empty, and this is why the table expects "messages.NewMessageTo()" and
        // "chat.StartNewChat()" without arguments.
        window.selected_rows = {
            {AreaType::Documents, kDocumentObject}, {AreaType::Messages, kMessage}, {AreaType::Backup, kJob}};
        // Called for its side effect: it hands the central interface to the command handler.
        // Without it the handler has no active area to ask, which the death test below provokes on
        // purpose.
        Commands();
    }

    // Looks up a call where its row says it is recorded. It tells that the call was made at least
    // once, not how often or in which order; tests that care about those compare log.calls
    // directly.
    bool Happened(Where where, const std::string& call) const
    {
        switch (where) {
        case Where::Log:
            return std::find(log.calls.begin(), log.calls.end(), call) != log.calls.end();
        case Where::Documents:
            return documents.Called(call);
        case Where::Messages:
            return messages.Called(call);
        case Where::Backup:
            return backup.Called(call);
        case Where::Users:
            return users.Called(call);
        }
        // Reached only by a value outside the enum, since each enumerator returns above. Leaving
        // out a default label lets a compiler warn when a new Where value has no case.
        return false;
    }
};

// Gives the code under which the areas enable a command. If the lookup leaves the output untouched
// the result is -1, which the fixture's loop never inserts, so erasing it takes none of the loop's
// codes away.
int CodeOf(int id)
{
    int code = -1;
    vc::shell::CommandIdToCode(id, code);
    return code;
}

TEST(MainFrameRouting, EachCommandCallsItsAreaOperationWithItsArguments)
{
    for (const RouteCase& c : kRoutes) {
        // A new fixture for each row, because the log, the fakes' call names and the guard would
        // otherwise carry over, and an earlier row's call could satisfy a later check.
        RoutingFixture f;
        EXPECT_TRUE(f.commands.OnCommand(c.id)) << c.id;
        EXPECT_TRUE(f.Happened(c.where, c.call)) << c.id << " " << c.call;
        // The guard must be free again once the command returns; while it is taken, further
        // commands do nothing.
        EXPECT_FALSE(f.commands.CommandGuard()) << c.id << " left the guard taken";
    }
}

// Takes one condition away at a time, in separate scopes with separate fixtures, and expects the
// row's call to be missing. The return value of OnCommand is not checked here, only the effect.
TEST(MainFrameRouting, NothingRunsWhenGuardedLockedOutRefusedOrNothingSelected)
{
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.id);
        {
            RoutingFixture f;
            // CommandGuard() gives access to the flag itself, so this assignment stands for
            // another command that is still running.
            f.commands.CommandGuard() = true;
            f.commands.OnCommand(c.id);
            EXPECT_FALSE(f.Happened(c.where, c.call)) << "guard taken";
            // A command turned away by the guard must not clear it on its way out, or a third
            // command could run while the first is still busy.
            EXPECT_TRUE(f.commands.CommandGuard()) << "another command's guard was released";
        }
        {
            RoutingFixture f;
            f.harness.frame.locked_out = true;
            f.commands.OnCommand(c.id);
            EXPECT_FALSE(f.Happened(c.where, c.call)) << "locked out";
        }
        {
            RoutingFixture f;
            // The code is taken from all five areas, so the test need not know which area a
            // command asks. For 32829, for example, the code goes from the documents, messages,
            // users and chat sets as well as from the backup one.
            f.documents.enabled_commands.erase(CodeOf(c.id));
            f.messages.enabled_commands.erase(CodeOf(c.id));
            f.backup.enabled_commands.erase(CodeOf(c.id));
            f.users.enabled_commands.erase(CodeOf(c.id));
            f.chat.enabled_commands.erase(CodeOf(c.id));
            f.commands.OnCommand(c.id);
            EXPECT_FALSE(f.Happened(c.where, c.call)) << "the area's test refused";
        }
        // Rows that need no selection are skipped, as an empty list does not stop them. The result
        // of FindCommandRow is used without a null check, so each id in kRoutes must have a
        // command row.
        const vc::shell::Selection selection = vc::shell::FindCommandRow(c.id)->selection;
        if (selection != vc::shell::Selection::None) {
            RoutingFixture f;
            // With the map empty, the fake window answers 0 for each list, which stands for no
            // selected row.
            f.window.selected_rows.clear();
            f.commands.OnCommand(c.id);
            EXPECT_FALSE(f.Happened(c.where, c.call)) << "nothing selected";
        }
    }
}

// Uses a negative id to tell two kinds of check apart: "not zero" lets -3 through, "above zero"
// does not. The first three commands must stop at -3, the last two must run with it.
TEST(MainFrameRouting, AuditNotesAndTasksNeedAnIdAboveZero)
{
    struct SignCase
    {
        int id;
        bool runs_for_negative;
    };
    for (const SignCase& c : {SignCase{32823, false}, SignCase{32825, false}, SignCase{32826, false},
                              SignCase{32788, true}, SignCase{32909, true}}) {
        RoutingFixture f;
        f.window.selected_rows[AreaType::Documents] = -3;
        f.commands.OnCommand(c.id);
        // Asking the documents area for permission is itself recorded, so those entries are
        // discounted. If 32788 logs one step and the area was asked n times, 1 + n > n gives true;
        // if 32823 stops after the questions, n > n gives false.
        const bool ran = f.log.calls.size() + f.documents.calls().size() >
                         static_cast<std::size_t>(std::count(f.documents.calls().begin(),
                                                             f.documents.calls().end(), "IsCommandEnabled"));
        EXPECT_EQ(ran, c.runs_for_negative) << c.id;
    }
}

TEST(MainFrameRouting, ASecondCommandFromTheFirstCommandsModalLoopDoesNothing)
{
    RoutingFixture f;
    // The callback runs inside ImportFilesCommand, so the outer command still holds the guard
    // while these three arrive, as they could from a dialog's message loop.
    f.documents.while_importing = [&f] {
        f.commands.OnCommand(32790);                            // Check Out
        f.commands.OnDropFiles({f.harness.data_folder.path()}); // a drop
        f.commands.OnCommand(32789);                            // Delete
    };
    f.commands.OnCommand(32794);
    // Check Out would show among the fake's call names, while the drop and Delete would show in
    // the log, so both places are checked.
    EXPECT_FALSE(f.documents.Called("CheckOutCommand"));
    // The streamed front() is evaluated only when the check fails, and then the log has at least
    // one entry.
    EXPECT_TRUE(f.log.calls.empty()) << f.log.calls.front();

    // The same command runs once the import has returned. This shows that it was the guard that
    // held it back before, and not some other condition.
    f.commands.OnCommand(32790);
    EXPECT_TRUE(f.documents.Called("CheckOutCommand")) << "the guard was released after the first";
}

TEST(MainFrameRouting, UserNamesGoToNewMessageAndChatInTheUserDirectoryOnly)
{
    RoutingFixture f;
    f.users.selected = {QStringLiteral("bob"), QStringLiteral("carol")};
    // The user directory has to be the active area before the commands are sent, as its selected
    // names are what both calls should carry. Two names also show that the whole selection is
    // passed on, in order.
    f.Activate(AreaType::Users);
    f.commands.OnCommand(32819);
    f.commands.OnCommand(32780);
    EXPECT_EQ(f.log.calls,
              (std::vector<std::string>{"messages.NewMessageTo(bob|carol)", "chat.StartNewChat(bob|carol)"}));
}

TEST(MainFrameRouting, ExportTakesTheFolderWhenTheTreeHasItsDocumentFolderSelected)
{
    RoutingFixture f;
    // Only this answer differs from the plain fixture, where the table expects the same command to
    // reach ExportCommandIDs. Both checks are needed, since calling the two exports together would
    // be wrong too.
    f.documents.answers["IsDocumentTreeSelection"] = true;
    f.commands.OnCommand(32807);
    EXPECT_TRUE(f.documents.Called("ExportCommand"));
    EXPECT_FALSE(f.documents.Called("ExportCommandIDs"));
}

// The proposed name is "New ", the menu text and the extension: "New " + "Text Document" + ".txt".
// Drawing has neither extension nor template in the maps, so its name ends after the menu text and
// the path stays empty. Command 32797 carries no type, so both arguments are empty.
TEST(MainFrameRouting, NewDocumentProposesTheTypesNameWithItsTemplate)
{
    RoutingFixture f;
    f.window.menu_texts[50002] = QStringLiteral("Text Document");
    f.window.extensions[QStringLiteral("Text Document")] = QStringLiteral(".txt");
    f.window.templates[QStringLiteral("Text Document")] = QStringLiteral("/templates/text.txt");
    f.window.menu_texts[50003] = QStringLiteral("Drawing");
    f.commands.OnCommand(50002);
    f.commands.OnCommand(50003);
    f.commands.OnCommand(32797);
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{
                               "documents.CreateDocWizard(New Text Document.txt,/templates/text.txt)",
                               "documents.CreateDocWizard(New Drawing,)", "documents.CreateDocWizard(,)"}));
    // Cleared so that the last check sees only what happens after code 15 is withdrawn, which must
    // stop the typed and the plain form alike.
    f.log.calls.clear();
    f.documents.enabled_commands.erase(15);
    f.commands.OnCommand(50002);
    f.commands.OnCommand(32797);
    EXPECT_TRUE(f.log.calls.empty());
}

// --- the handlers that pick the active area ---

struct AreaCase
{
    AreaType area;
    std::vector<std::string> delete_calls; // with Shift held
};

// The Edit menu's Delete.
TEST(MainFrameRouting, DeleteActsOnTheActiveArea)
{
    // The backup call takes no Shift argument, and the user directory has nothing to delete, so
    // its expected list is empty. Comparing whole lists also catches a Delete that reaches a
    // second area.
    const AreaCase cases[] = {
        {AreaType::Documents, {"documents.DeleteCommand(true)"}},
        {AreaType::Messages, {"messages.DeleteSelectedMessages(true)"}},
        {AreaType::Backup, {"backup.OnDeleteJobs()"}},
        {AreaType::Users, {}},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.area));
        RoutingFixture f;
        f.Activate(c.area);
        f.window.shift_held = true;
        f.commands.OnCommand(32789);
        EXPECT_EQ(f.log.calls, c.delete_calls);
    }
}

// Delete of the Documents menu deletes documents, that of the Messages menu
// messages, whichever area fills the right pane.
TEST(MainFrameRouting, EachMenusDeleteActsOnItsOwnAreaWhicheverIsActive)
{
    for (const AreaType active :
         {AreaType::Documents, AreaType::Messages, AreaType::Backup, AreaType::Users}) {
        // Each of the two commands is tried under each of the four areas, eight fixtures in all.
        // Shift is held so that the logged "true" also proves that the key is passed along.
        for (const auto& [id, call] : {std::pair{32852, "documents.DeleteCommand(true)"},
                                       std::pair{32827, "messages.DeleteSelectedMessages(true)"}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(active)) + " active, " + std::to_string(id));
            RoutingFixture f;
            f.Activate(active);
            f.window.shift_held = true;
            f.commands.OnCommand(id);
            EXPECT_EQ(f.log.calls, std::vector<std::string>{call});
        }
    }
}

// Download and Download All of the Documents menu download documents, those
// of the Messages menu messages, whichever area fills the right pane.
TEST(MainFrameRouting, EachMenusDownloadsActOnItsOwnAreaWhicheverIsActive)
{
    struct MenuCase
    {
        int download;
        int download_all;
        bool documents; // else the messages
    };
    for (const AreaType active :
         {AreaType::Documents, AreaType::Messages, AreaType::Backup, AreaType::Users}) {
        // One fixture handles both downloads of a menu, and all four calls are then checked. For
        // the documents pair the two document calls must be present and the two message calls
        // absent; for the messages pair it is the reverse.
        for (const MenuCase& menu : {MenuCase{32809, 32810, true}, MenuCase{32830, 32831, false}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(active)) + " active, " +
                         std::to_string(menu.download));
            RoutingFixture f;
            f.Activate(active);
            f.commands.OnCommand(menu.download);
            f.commands.OnCommand(menu.download_all);
            EXPECT_EQ(f.documents.Called("DownloadCommand"), menu.documents);
            EXPECT_EQ(f.documents.Called("DownloadAll"), menu.documents);
            EXPECT_EQ(f.messages.Called("DownloadSelectedMessages"), !menu.documents);
            EXPECT_EQ(f.messages.Called("DownloadAllMessages"), !menu.documents);
        }
    }
}

TEST(MainFrameRouting, CheckInPassesTheShiftKeyAsHeldWhenChosen)
{
    // Both key states are tried, so a handler that passes a fixed value fails in one of the two
    // rounds.
    for (const bool shift : {false, true}) {
        RoutingFixture f;
        f.Activate(AreaType::Documents);
        f.window.shift_held = shift;
        f.commands.OnCommand(32791);
        f.commands.OnCommand(32816);
        const std::string held = shift ? "true" : "false";
        EXPECT_EQ(f.log.calls, (std::vector<std::string>{"documents.CheckInCommand(" + held + ")",
                                                         "documents.CheckInAll(" + held + ")"}));
    }
}

TEST(MainFrameRouting, DeleteTestsOnlyTheDocumentsAreaAndDownloadsTheirCodes)
{
    RoutingFixture f;
    // Codes 51 and 37 are withdrawn from the documents area alone. They stay enabled in the other
    // four, so asking the wrong area would let a call through.
    f.documents.enabled_commands.erase(51);
    f.documents.enabled_commands.erase(37);
    f.commands.OnCommand(32789);
    f.commands.OnCommand(32809);
    EXPECT_TRUE(f.log.calls.empty());
    EXPECT_FALSE(f.documents.Called("DownloadCommand"));

    // The opposite case: with Messages active, Delete is expected to go through although the
    // area's set is empty and the frame is locked out. Shift is not held here, hence "false".
    f.Activate(AreaType::Messages);
    f.messages.enabled_commands.clear();
    f.harness.frame.locked_out = true;
    f.commands.OnCommand(32789);
    EXPECT_EQ(f.log.calls, std::vector<std::string>{"messages.DeleteSelectedMessages(false)"});
}

TEST(MainFrameRouting, SelectAllAndSearchFollowTheActiveArea)
{
    RoutingFixture f;
    // The session and the central interface are started first because this test also reads which
    // view becomes active and with which filter. ASSERT ends the test at once if either start
    // fails.
    ASSERT_TRUE(f.harness.StartOnline() && f.central->Start({}));
    f.Activate(AreaType::Documents);
    f.commands.OnCommand(32786);
    f.Activate(AreaType::Messages);
    f.commands.OnCommand(32786);
    f.Activate(AreaType::Users);
    f.commands.OnCommand(32786);
    f.Activate(AreaType::Backup);
    f.commands.OnCommand(32786);
    // Messages is absent from the window's list because its Select All goes to the area itself,
    // which is the single log entry checked next. The others are listed in the order they were
    // activated.
    EXPECT_EQ(f.window.selected_all,
              (std::vector<AreaType>{AreaType::Documents, AreaType::Users, AreaType::Backup}));
    EXPECT_EQ(f.log.calls, std::vector<std::string>{"messages.SelectAll()"});

    // Backup is still active from the step above, so Search has to switch to Documents, with
    // filter 103. When Messages is active it stays there and uses filter 205 instead.
    f.commands.OnCommand(32900);
    EXPECT_EQ(f.views.active, AreaType::Documents);
    EXPECT_EQ(f.views.filters[AreaType::Documents], 103u);
    f.Activate(AreaType::Messages);
    f.commands.OnCommand(32900);
    EXPECT_EQ(f.views.active, AreaType::Messages);
    EXPECT_EQ(f.views.filters[AreaType::Messages], 205u);
}

TEST(MainFrameRoutingDeathTest, SelectAllWithoutAnActiveAreaIsFatal)
{
    RoutingFixture f;
    // Takes the central interface away again after the fixture's constructor has set it.
    f.Commands(false);
    // The block runs in a child process, so the hook set inside it does not leak into other tests.
    // The hook writes to stderr because that is where the expected text is looked for. On
    // platforms without death tests the block is not run.
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook([](const char* text) { std::fputs(text, stderr); });
            f.commands.OnCommand(32786);
        },
        "CMainFrame::OnSelectAll");
}

TEST(MainFrameRouting, TheErrorLogOpensThroughTheLauncherAndHelpThroughTheLinkOpener)
{
    RoutingFixture f;
    // The log path is still empty at this point, so there is nothing to hand to the launcher.
    f.commands.OnCommand(32792);
    EXPECT_TRUE(f.harness.launcher.opened().empty()) << "no log yet";
    f.window.log_path = f.harness.data_folder.path() + "/trace.log";
    QFile log(f.window.log_path);
    // Opening for writing creates the file; an empty log is enough for the command to open it.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    f.commands.OnCommand(32792);
    ASSERT_EQ(f.harness.launcher.opened().size(), 1u);
    EXPECT_EQ(f.harness.launcher.opened()[0], QUrl::fromLocalFile(f.window.log_path));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

TEST(MainFrameRouting, EachHelpCommandHandsItsAddressToTheLinkOpener)
{
    // Help Topics shows the index page whether or not a web guide is set. User's Guide opens the
    // guide's address if it is a web address, and falls back to the index page when it is empty
    // or, as in the last case, a mailto address.
    const struct
    {
        const char* name;
        int command_id;
        const char* guide;
        // Empty: the help index page.
        const char* opened;
    } cases[] = {
        {"Help Topics with a web guide", vc::shell::kHelpTopicsCommand, "https://example.org/guide.pdf", ""},
        {"Help Topics without one", vc::shell::kHelpTopicsCommand, "", ""},
        {"User's Guide with a web guide", vc::shell::kUsersGuideCommand, "https://example.org/guide.pdf",
         "https://example.org/guide.pdf"},
        {"User's Guide without one", vc::shell::kUsersGuideCommand, "", ""},
        {"User's Guide with a mail address", vc::shell::kUsersGuideCommand, "mailto:help@example.org", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoutingFixture f;
        // The fixture's own guide has a fixed address, so each case builds its own guide and a
        // handler bound to it. This handler is never given the central interface; the help
        // commands have to work without one.
        const UsersGuide guide(QString::fromUtf8(c.guide), f.help.path(), &f.links);
        vc::shell::CMainFrameCommands commands{{f.harness.frame, f.window, f.harness.engine, f.documents,
                                                f.messages, f.backup, f.users, f.chat, f.steps,
                                                f.harness.prompter, f.harness.launcher, guide}};
        EXPECT_TRUE(commands.OnCommand(c.command_id));
        const QUrl expected = *c.opened != 0 ? QUrl(QString::fromUtf8(c.opened))
                                             : QUrl::fromLocalFile(f.help.PagePath(HelpTopic::Index));
        // Comparing the whole list shows that exactly one address was opened. The launcher and the
        // prompter must stay unused.
        EXPECT_EQ(f.links.opened(), std::vector<QUrl>{expected});
        EXPECT_TRUE(f.harness.launcher.opened().empty());
        EXPECT_TRUE(f.harness.prompter.asked().empty());
    }
}

TEST(MainFrameRouting, AnErrorLogThatNothingShowsIsNamedWithItsFullPath)
{
    RoutingFixture f;
    f.window.log_path = f.harness.data_folder.path() + "/vellumcrest_log.txt";
    QFile log(f.window.log_path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    // No default application, and no chooser either.
    LaunchRecorder nothing_shows(false, false);
    // The launcher is fixed when the handler is made, so the failing one needs a second handler.
    // The rest is shared with the fixture.
    vc::shell::CMainFrameCommands commands{{f.harness.frame, f.window, f.harness.engine, f.documents,
                                            f.messages, f.backup, f.users, f.chat, f.steps,
                                            f.harness.prompter, nothing_shows, f.guide}};
    // Queued before the command, because the prompt is shown and answered inside OnCommand.
    f.harness.prompter.Answer(PromptAnswer::Ok);
    commands.OnCommand(32792);
    ASSERT_EQ(nothing_shows.opened().size(), 1u);
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    const QString text = f.harness.prompter.asked()[0].text;
    // The message must carry the absolute path, so that the user can find a file that no program
    // would show.
    EXPECT_TRUE(text.contains(QFileInfo(f.window.log_path).absoluteFilePath())) << text.toStdString();
    EXPECT_TRUE(text.contains("error log")) << text.toStdString();
}

TEST(MainFrameRouting, TheWindowsOwnCommandsAreLeftToTheirHandlers)
{
    // False tells the caller that the command was not handled here. The fixture permits everything
    // else, so the result depends on the id alone.
    RoutingFixture f;
    for (const int id : {32773, 32774, 32860, 32872, 32779, 32798, 32858, 57665})
        EXPECT_FALSE(f.commands.OnCommand(id)) << id;
}

TEST(MainFrameRouting, NewChatNeedsAnOnlineUserOtherThanOneselfWhileOnline)
{
    struct ChatCase
    {
        const char* name;
        std::vector<const char*> selected;
        FrameSessionState state;
        bool runs;
    };
    // An offline user is passed over, so dave before bob still starts the chat. An unknown name
    // ends the search instead: nobody before bob starts none, although bob is online.
    const ChatCase cases[] = {
        {"an online user", {"bob"}, FrameSessionState::Online, true},
        {"after an offline one", {"dave", "bob"}, FrameSessionState::Online, true},
        {"oneself only", {"alice"}, FrameSessionState::Online, false},
        {"nobody online", {"dave"}, FrameSessionState::Online, false},
        {"an unknown user first", {"nobody", "bob"}, FrameSessionState::Online, false},
        {"offline", {"bob"}, FrameSessionState::Offline, false},
    };
    for (const ChatCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoutingFixture f;
        ASSERT_TRUE(f.harness.StartOnline());
        // Set after StartOnline, so that the case's own state is the one in force when the command
        // runs.
        f.harness.frame.session_state = c.state;
        // Replaces the engine's user lookup: a null pointer for "nobody", an offline user for
        // "dave", an online one for other names.
        f.harness.engine.script.local_user = [](const std::string& name) {
            if (name == "nobody")
                return std::unique_ptr<vellumcrest_user>();
            auto user = std::make_unique<vellumcrest_user>();
            user->set_username(name);
            user->online = name != "dave";
            return user;
        };
        for (const char* name : c.selected)
            f.users.selected << QString::fromLatin1(name);
        f.Activate(AreaType::Users);
        f.commands.OnCommand(61214);
        // The whole selection is expected, not just the user who qualified: for dave and bob it is
        // "chat.StartNewChat(dave|bob)".
        const std::string expected = "chat.StartNewChat(" + Arg(f.users.selected) + ")";
        EXPECT_EQ(f.log.calls, c.runs ? std::vector<std::string>{expected} : std::vector<std::string>{});
    }
    RoutingFixture busy;
    ASSERT_TRUE(busy.harness.StartOnline());
    busy.harness.frame.transaction = true;
    busy.users.selected = {QStringLiteral("bob")};
    // Each name resolves to an online user here, so an offline or unknown user cannot be the
    // reason why no chat starts.
    busy.harness.engine.script.local_user = [](const std::string&) {
        auto user = std::make_unique<vellumcrest_user>();
        user->online = true;
        return user;
    };
    busy.commands.OnCommand(61214);
    EXPECT_TRUE(busy.log.calls.empty()) << "during a transaction";
}

} // namespace
} // namespace vc::test
