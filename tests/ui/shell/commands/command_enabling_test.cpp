// The central enabling test of the window's own command codes, the hand-over
// of the area codes, and the update handler's answers per command id.
#include "commands_fixture.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace vc::test {
namespace {

using vc::shell::AreaType;
using vc::shell::FrameSessionState;

// A death test matches its pattern against the standard error of the child process, so the fatal
// report has to be written there.
void ToStderr(const char* text)
{
    std::fputs(text, stderr);
}

// One state of the window with the complete set of codes it enables. A code of the window that is
// missing from the set must be disabled, so a new command has to be added to each row where it
// applies.
struct SessionCase
{
    const char* name;
    FrameSessionState state;
    bool transaction;
    std::int32_t officer_level;
    std::int32_t reset_mode;
    std::int32_t recovery_mode;
    std::set<int> enabled; // of the codes 0 to 14 and 92 to 96
};

// The three officer rows differ only in the codes tied to the level: level 0 has 12, 13, 14, 92
// and 94, level 1 keeps 13, 92 and 94, and level -1 has none of them. With both policy modes at 0
// the codes 92 to 96 disappear even for level 0. Code 4, Forward, is in no row because the history
// stands on its last view.
const SessionCase kSessionCases[] = {
    {"disconnected", FrameSessionState::Disconnected, false, 0, 1, 1, {0}},
    // A connection attempt: a transaction with the window neither online nor offline.
    {"connecting", FrameSessionState::Connecting, true, 0, 1, 1, {1}},
    {"offline", FrameSessionState::Offline, false, 0, 1, 1, {1, 2, 3, 11}},
    {"offline in a transaction", FrameSessionState::Offline, true, 0, 1, 1, {1, 3}},
    {"online, office-wide officer",
     FrameSessionState::Online,
     false,
     0,
     1,
     2,
     {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 92, 93, 94, 95, 96}},
    {"online, section officer",
     FrameSessionState::Online,
     false,
     1,
     1,
     1,
     {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 92, 93, 94, 95, 96}},
    {"online, no officer",
     FrameSessionState::Online,
     false,
     -1,
     2,
     1,
     {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 93, 95, 96}},
    {"online, reset and recovery disabled",
     FrameSessionState::Online,
     false,
     0,
     0,
     0,
     {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {"online in a transaction", FrameSessionState::Online, true, 0, 1, 1, {1, 3}},
};

// The 20 codes the window decides itself. Those between, 15 to 91, are answered by the areas and
// have their own test below.
std::vector<int> FrameCodes()
{
    std::vector<int> codes;
    for (int code = 0; code <= 14; ++code)
        codes.push_back(code);
    for (int code = 92; code <= 96; ++code)
        codes.push_back(code);
    return codes;
}

// Two views in the history, standing on the second: Back allowed, Forward not.
void TwoViewsDeep(CommandsFixture& f)
{
    f.Activate(AreaType::Messages);
    f.Activate(AreaType::Documents);
}

TEST(CommandEnabling, FrameCodesFollowSessionTransactionOfficerAndPolicy)
{
    for (const SessionCase& c : kSessionCases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, since the lock-out and the history would otherwise carry
        // over into the next one.
        CommandsFixture f;
        TwoViewsDeep(f);
        f.harness.frame.session_state = c.state;
        f.harness.frame.transaction = c.transaction;
        f.harness.frame.officer_level = c.officer_level;
        f.harness.frame.policy.PasswordResetMode = c.reset_mode;
        f.harness.frame.policy.AccountRecoveryMode = c.recovery_mode;
        for (const int code : FrameCodes())
            EXPECT_EQ(f.central->IsCommandEnabled(code), c.enabled.count(code) == 1) << "code " << code;

        // The lock-out comes before everything else. The areas are told to enable each code first,
        // so a refusal of 15 to 91 cannot be their own answer.
        f.harness.frame.locked_out = true;
        for (int code = 0; code <= 96; ++code) {
            f.EnableAll(code);
            EXPECT_FALSE(f.central->IsCommandEnabled(code)) << "locked out, code " << code;
        }
    }
}

// Back needs a position above 0 and Forward needs a view after the current one. With one view both
// are off, with two views only Back is on.
TEST(CommandEnabling, BackAndForwardFollowTheHistoryPosition)
{
    CommandsFixture f;
    f.harness.frame.session_state = FrameSessionState::Online;
    f.Activate(AreaType::Messages);
    EXPECT_FALSE(f.central->IsCommandEnabled(3)) << "at position 0";
    EXPECT_FALSE(f.central->IsCommandEnabled(4)) << "at the last entry";
    f.Activate(AreaType::Documents);
    EXPECT_TRUE(f.central->IsCommandEnabled(3));
    EXPECT_FALSE(f.central->IsCommandEnabled(4));

    ASSERT_TRUE(f.harness.StartOnline() && f.central->Start({}));
    f.Activate(AreaType::Messages);
    f.Activate(AreaType::Documents);
    // One step back from the newest view leaves one ahead, which is what turns Forward on.
    f.central->GoBack();
    EXPECT_TRUE(f.central->IsCommandEnabled(4)) << "a view ahead";

    // Only the session state changes here. Forward was enabled a moment ago, so its refusal comes
    // from the lost session and not from the history.
    f.harness.frame.session_state = FrameSessionState::Disconnected;
    EXPECT_FALSE(f.central->IsCommandEnabled(3));
    EXPECT_FALSE(f.central->IsCommandEnabled(4));
}

TEST(CommandEnabling, AreaCodesGoToTheirOwnerUnchanged)
{
    // An inclusive range of codes and the area that answers for it. The five ranges join without a
    // gap and cover 15 to 91.
    struct OwnerCase
    {
        int first;
        int last;
        CallLog* owner;
    };
    CommandsFixture f;
    const OwnerCase owners[] = {{15, 61, &f.documents},
                                {62, 81, &f.messages},
                                {82, 86, &f.backup},
                                {87, 90, &f.users},
                                {91, 91, &f.chat}};
    // The area's answer stands even offline and with no session at all.
    for (const OwnerCase& o : owners) {
        for (int code = o.first; code <= o.last; ++code) {
            // Enables the code in the areas alike, so the positive answer alone does not tell
            // which of them was asked. The count of calls below settles that.
            f.EnableAll(code);
            EXPECT_TRUE(f.central->IsCommandEnabled(code)) << code;
        }
    }
    for (const OwnerCase& o : owners) {
        // The count must equal the width of the range, 47 for the codes 15 to 61. A code sent to
        // the wrong area would leave one count short and raise another.
        const auto asked = std::count(o.owner->calls().begin(), o.owner->calls().end(), "IsCommandEnabled");
        EXPECT_EQ(asked, o.last - o.first + 1) << "owner of " << o.first;
    }
    // Taken from the documents only, so the refusal shows that their answer is the one that
    // counts.
    f.documents.enabled_commands.erase(20);
    EXPECT_FALSE(f.central->IsCommandEnabled(20));
}

// 97 is the first code past the last valid one, 96. The statement runs in a child process, so the
// hook set there does not affect the other tests.
TEST(CommandEnablingDeathTest, ACodeAboveTheTableIsFatal)
{
    CommandsFixture f;
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook(ToStderr);
            f.central->IsCommandEnabled(97);
        },
        "CCentralInterface::IsCommandEnabled.*illegal/unknown command");
}

// --- the window's update handler ---

TEST(CommandUpdate, EveryCommandIsDisabledBeforeTheCentralInterfaceExists)
{
    // The session is online and each code is enabled in the areas, so what remains disabled is so
    // only because the central interface is absent.
    CommandsFixture f;
    f.harness.frame.session_state = FrameSessionState::Online;
    for (int code = 0; code <= 96; ++code)
        f.EnableAll(code);
    // The ids the window answers without the central interface. One of them, 32792 for the Error
    // Log, also needs a log, hence the path set below.
    const std::set<int> own_handlers{32858, 32792, 32902, 57670, 57664, 57665};
    f.window.log_path = QStringLiteral("/tmp/trace.log");
    for (const vc::shell::CommandRow& row : vc::shell::CommandTable())
        EXPECT_EQ(f.Commands(false).IsCommandIdEnabled(row.id), own_handlers.count(row.id) == 1) << row.id;
    // The first id of the new-document range. Its code 15 was enabled above, and it still has to
    // be refused.
    EXPECT_FALSE(f.Commands(false).IsCommandIdEnabled(50001));
}

// Help topics need the local pages, while the guide is content with either the pages or a web
// address. A mail address does not count as a guide.
TEST(CommandUpdate, HelpIsEnabledWhileItsPagesOrAWebGuideAreThere)
{
    const struct
    {
        const char* name;
        bool pages;
        const char* address;
        bool topics_enabled;
        bool guide_enabled;
    } cases[] = {
        {"pages", true, "", true, true},
        {"pages and a guide", true, "https://example.org/guide.pdf", true, true},
        {"a guide alone", false, "https://example.org/guide.pdf", false, true},
        {"nothing", false, "", false, false},
        {"a mail address alone", false, "mailto:help@example.org", false, false},
    };
    CommandsFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because removing the index page is how a case gets to have
        // no pages.
        HelpPagesFolder help;
        if (!c.pages)
            ASSERT_TRUE(QFile::remove(help.PagePath(HelpTopic::Index)));
        // Handed to the guide by address, so it is declared first and outlives it.
        LinkRecorder links;
        const UsersGuide guide(QString::fromUtf8(c.address), help.path(), &links);
        vc::shell::CMainFrameCommands commands{{f.harness.frame, f.window, f.harness.engine, f.documents,
                                                f.messages, f.backup, f.users, f.chat, f.steps,
                                                f.harness.prompter, f.harness.launcher, guide}};
        EXPECT_EQ(commands.IsCommandIdEnabled(vc::shell::kHelpTopicsCommand), c.topics_enabled);
        EXPECT_EQ(commands.IsCommandIdEnabled(vc::shell::kUsersGuideCommand), c.guide_enabled);
        // Both commands are sent whatever their state, to show that a disabled one has no effect
        // even when it arrives. A guide alone therefore opens 0 + 1 = 1 link, and pages open two.
        commands.OnCommand(vc::shell::kHelpTopicsCommand);
        commands.OnCommand(vc::shell::kUsersGuideCommand);
        EXPECT_EQ(links.opened().size(), (c.topics_enabled ? 1u : 0u) + (c.guide_enabled ? 1u : 0u))
            << "a disabled Help opens nothing";
    }
    // Covers the cases together: a Help command without a target is dropped silently and does not
    // prompt.
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

// The new-document ids 50001 to 51001 share code 15. Both ends and a value inside are tried here,
// and the neighbours 50000 and 51002 are tried among the refused ids.
TEST(CommandUpdate, FixedCodesOfTheIdsAndTheNewDocumentRange)
{
    struct IdCase
    {
        int id;
        int code;
    };
    const IdCase cases[] = {{32852, 51}, {32827, 62}, {32809, 37}, {32810, 38}, {32830, 69}, {32831, 70},
                            {32841, 18}, {61213, 80}, {61214, 90}, {50001, 15}, {50500, 15}, {51001, 15},
                            {32773, 0},  {32894, 96}, {32794, 17}, {32818, 64}, {32861, 88}, {32780, 91}};
    for (const IdCase& c : cases) {
        int code = 0;
        EXPECT_TRUE(vc::shell::CommandIdToCode(c.id, code)) << c.id;
        EXPECT_EQ(code, c.code) << c.id;
    }
    // Refused for different reasons: 32789, 32786 and 32900 depend on the active area, 32858 is
    // answered by the window itself, and 50000, 51002 and 12345 lie outside the known ids. In each
    // case the output must become -1 and not keep its earlier 0.
    for (const int id : {32789, 32786, 32900, 32858, 50000, 51002, 12345}) {
        int code = 0;
        EXPECT_FALSE(vc::shell::CommandIdToCode(id, code)) << id;
        EXPECT_EQ(code, -1) << id;
    }
    // Every code 0 to 96 has a command id of the table, but the user
    // directory's Select All (87), reached through the shared Select All only.
    std::set<int> codes;
    for (const vc::shell::CommandRow& row : vc::shell::CommandTable())
        codes.insert(row.code);
    for (int code = 0; code <= 96; ++code)
        EXPECT_EQ(codes.count(code), code == 87 ? 0u : 1u) << "code " << code;
}

// Delete, Select All and Search have one id each, and the active area decides which code is asked.
// Search takes 81 among the messages and 61 in the other areas.
TEST(CommandUpdate, AreaDependentIdsTakeTheActiveAreasCode)
{
    struct AreaCase
    {
        AreaType area;
        int delete_code; // -1: disabled
        int select_all_code;
        int search_code;
    };
    const AreaCase cases[] = {{AreaType::Documents, 51, 54, 61},
                              {AreaType::Messages, 62, 63, 81},
                              {AreaType::Backup, 85, 82, 61},
                              {AreaType::Users, -1, 87, 61}};
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.area));
        struct IdCode
        {
            int id;
            int code;
        };
        for (const IdCode& ic :
             {IdCode{32789, c.delete_code}, IdCode{32786, c.select_all_code}, IdCode{32900, c.search_code}}) {
            // New for each id, since codes enabled for one would still be enabled for the next.
            CommandsFixture f;
            f.Activate(c.area);
            // Everything except the expected code is enabled first, so an id that took another
            // area's code would show up as enabled. Enabling the missing code must then be enough
            // to turn the id on. For -1, Delete among the users, nothing is left out and the id
            // still has to stay disabled.
            for (int code = 15; code <= 91; ++code)
                if (code != ic.code)
                    f.EnableAll(code);
            EXPECT_FALSE(f.Commands().IsCommandIdEnabled(ic.id)) << ic.id << " with its code disabled";
            if (ic.code >= 0) {
                f.EnableAll(ic.code);
                EXPECT_TRUE(f.Commands().IsCommandIdEnabled(ic.id)) << ic.id;
            }
        }
        // The Working menu's downloads follow the documents in every area.
        CommandsFixture f;
        f.Activate(c.area);
        // Replaces the whole set, so 37 is the only code the documents allow: 32809 maps to it,
        // and 32810 maps to 38 and stays off.
        f.documents.enabled_commands = {37};
        EXPECT_TRUE(f.Commands().IsCommandIdEnabled(32809));
        EXPECT_FALSE(f.Commands().IsCommandIdEnabled(32810));
    }
}

TEST(CommandUpdate, BackupJobsByTheirCodesAndTheHelpMenuByItsOwnRules)
{
    CommandsFixture f;
    // The codes add up on one fixture, so each id is first seen disabled while the codes of the
    // earlier jobs are already enabled.
    const std::pair<int, int> jobs[] = {{32870, 82}, {32868, 83}, {32829, 84}, {32869, 85}, {32772, 86}};
    for (const auto& [id, code] : jobs) {
        EXPECT_FALSE(f.Commands().IsCommandIdEnabled(id)) << id;
        f.EnableAll(code);
        EXPECT_TRUE(f.Commands().IsCommandIdEnabled(id)) << id;
    }

    // The lock-out turns off the codes of the central test, but these ids follow their own rules.
    // The Error Log depends on its path alone and becomes available even while locked out.
    f.harness.frame.locked_out = true;
    EXPECT_TRUE(f.Commands().IsCommandIdEnabled(32858)) << "Status Window";
    EXPECT_TRUE(f.Commands().IsCommandIdEnabled(32902)) << "User's Guide";
    EXPECT_FALSE(f.Commands().IsCommandIdEnabled(32792)) << "Error Log without a log";
    f.window.log_path = QStringLiteral("/tmp/trace.log");
    EXPECT_TRUE(f.Commands().IsCommandIdEnabled(32792));
}

TEST(CommandUpdate, TheActionTakesTheStateOfItsId)
{
    CommandsFixture f;
    f.harness.frame.session_state = FrameSessionState::Online;
    QAction action;
    // The handler finds the command id in the action's data, so an action has to carry it there.
    action.setData(32798u); // Options
    // A new action starts out enabled, so this call must really write the state. The second call
    // uses the same action and shows that it is also switched back on.
    f.Commands(false).OnUpdateCommand(action);
    EXPECT_FALSE(action.isEnabled());
    f.Commands().OnUpdateCommand(action);
    EXPECT_TRUE(action.isEnabled());
}

// An id that has neither a code nor a rule of its own ends the program instead of being shown as
// disabled, so a new menu entry has to be made known to the handler.
TEST(CommandUpdateDeathTest, AnIdOutsideTheTableIsFatal)
{
    CommandsFixture f;
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook(ToStderr);
            f.Commands().IsCommandIdEnabled(12345);
        },
        "CMainFrame::OnUpdateCommand.*illegal/unknown command ID");
}

} // namespace
} // namespace vc::test
