// The main window's commands composed over the shell harness: each group
// of menu commands reaches its handler, the menus show their items enabled
// by the session's rules when they open, the status bar's connection pane
// opens the status menu, and the user manager the pump reopens gets the
// users the server refused.
#include "app/main_frame.h"
#include "app/main_frame_commanding.h"
#include "ui/shell/account/account_fixture.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/frame_parts/client_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vc::app {
namespace {

constexpr int kConnect = 32773;
constexpr int kDisconnect = 32774;
constexpr int kBusy = 32876;
constexpr int kViewPolicy = 32887;
constexpr int kEditPolicy = 32888;
constexpr int kFolder = 32778;

class CommandingFixture : public test::AccountFixture
{
public:
    MainFrameCommandingPorts Ports()
    {
        return {*window,   harness.frame, harness.engine,   *central,         session, harness.panes,
                documents, messages,      backup,           harness.users,    chat,    document_steps,
                security,  accounts,      harness.prompter, harness.launcher, nullptr, nullptr};
    }
    static std::unique_ptr<CMainFrame> MakeWindow(std::function<void(int)> run)
    {
        auto made = std::make_unique<CMainFrame>(std::move(run));
        made->MyLoadFrame(QString());
        return made;
    }
    // Opens and closes the menu that holds the command, as the user would.
    bool ShownEnabled(int command_id)
    {
        QAction* action = window->CommandAction(command_id);
        EXPECT_NE(action, nullptr) << command_id;
        if (action == nullptr)
            return false;
        for (QObject* owner : action->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner)) {
                menu->popup(QPoint(10, 10));
                menu->close();
            }
        }
        return action->isEnabled();
    }

    std::unique_ptr<CMainFrame> window = MakeWindow([this](int id) { commanding.RunCommand(id); });
    int lockouts = 0;
    MainFrameCommanding commanding{Ports()};
};

TEST(MainFrameCommanding, ACommandOfEachGroupReachesItsHandler)
{
    struct Case
    {
        const char* group;
        int command_id;
        std::function<void(CommandingFixture&)> arrange;
        std::function<bool(CommandingFixture&)> reached;
    };
    const auto online = [](CommandingFixture& f) { f.Online(); };
    const Case cases[] = {
        {"session", kConnect, [](CommandingFixture& f) { f.dialogs.connect_answers = {kIdCancel}; },
         [](CommandingFixture& f) { return f.dialogs.connect_dialogs_shown == 1; }},
        {"status item", kBusy, online,
         [](CommandingFixture& f) {
             const std::vector<std::string> queued = f.Queued();
             return std::find(queued.begin(), queued.end(), "1:Busy") != queued.end();
         }},
        {"account", kViewPolicy,
         [](CommandingFixture& f) {
             f.Online();
             f.security.Then(shell::kResultCancel);
         },
         [](CommandingFixture& f) { return f.security.Called("ViewOfficeOptions"); }},
        {"area", kFolder,
         [](CommandingFixture& f) {
             f.Online();
             f.documents.enabled_commands = {16};
         },
         [](CommandingFixture& f) { return f.documents.Called("CreateFolderDocument()"); }},
        {"shared handler", shell::kUsersGuideCommand, nullptr,
         [](CommandingFixture& f) { return f.harness.launcher.opened().size() == 1; }},
        {"back", shell::kBackCommand,
         [](CommandingFixture& f) {
             f.Online();
             f.central->SetFilter(201);
         },
         [](CommandingFixture& f) { return f.central->History().Position() == 0; }},
        {"forward", shell::kForwardCommand,
         [](CommandingFixture& f) {
             f.Online();
             f.central->SetFilter(201);
             f.central->GoBack();
         },
         [](CommandingFixture& f) { return f.central->History().Position() == 1; }},
        {"lockout", MainFrameCommanding::kLockoutCommand,
         [](CommandingFixture& f) {
             f.Online();
             f.commanding.SetLockout({[&f] { ++f.lockouts; }, {}, {}});
         },
         [](CommandingFixture& f) { return f.lockouts == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        CommandingFixture f;
        if (c.arrange)
            c.arrange(f);
        QAction* action = f.window->CommandAction(c.command_id);
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_TRUE(c.reached(f));
    }
}

TEST(MainFrameCommanding, CommandsWithoutAComposedHandlerAreLeftToTheCaller)
{
    CommandingFixture f;
    for (const int id : {57664, shell::kStatusWindowCommand, 57670}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(f.commanding.RunCommand(id));
    }
}

TEST(MainFrameCommanding, MenusShowTheirItemsEnabledByTheSessionWhenTheyOpen)
{
    struct Case
    {
        int command_id;
        bool before_session;
        bool online;
    };
    // A user who is no security officer.
    const Case cases[] = {
        {kConnect, true, false},    {kDisconnect, false, true},  {kBusy, false, true},
        {kViewPolicy, false, true}, {kEditPolicy, false, false}, {shell::kBackCommand, false, false},
    };
    CommandingFixture f;
    for (const Case& c : cases)
        EXPECT_EQ(f.ShownEnabled(c.command_id), c.before_session) << c.command_id;
    f.Online(-1);
    for (const Case& c : cases)
        EXPECT_EQ(f.ShownEnabled(c.command_id), c.online) << c.command_id;
}

TEST(MainFrameCommanding, EitherButtonOnTheConnectionPaneOpensTheStatusMenuWithTheCurrentStatusTicked)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        CommandingFixture f;
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->WindowHooks().update_status_menu(QStringLiteral("Busy"));
        shell::CClientStatusBar* bar = f.window->StatusBar();
        QTest::mouseClick(bar, button, {}, bar->PaneRect(shell::CClientStatusBar::kConnectionPane).center());

        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, f.window->StatusMenu());
        std::vector<int> items;
        std::vector<int> ticked;
        for (const QAction* action : shown->actions()) {
            items.push_back(action->data().toInt());
            if (action->isChecked())
                ticked.push_back(action->data().toInt());
        }
        EXPECT_EQ(items, (std::vector<int>{32875, 32876, 32878, 32877, 32879, 32880}));
        EXPECT_EQ(ticked, std::vector<int>{kBusy});
        shown->close();
    }
}

TEST(MainFrameCommanding, TheUserManagerThePumpReopensGetsTheRefusedUsersTextAndMode)
{
    CommandingFixture f;
    f.Online(0);
    f.accounts.Then(shell::kResultCancel);
    f.harness.frame.user_manager = [&f](Action& refused) { f.commanding.Account().DoUserManager(&refused); };
    auto refused = std::make_unique<Action>();
    refused->type = 34;
    refused->users.push_back(test::MakeUser("dave", 400, kTrustFull));
    refused->error_text = QStringLiteral("dave: the name is taken");
    refused->new_user_email_mode = 2;
    f.pump().EnqueueAction(std::move(refused), false);
    f.pump().PumpActionsMessageHandler();

    EXPECT_EQ(f.accounts.seen_users, (std::vector<std::string>{"alice", "bob", "carol", "dave"}));
    EXPECT_EQ(f.accounts.seen_text, "dave: the name is taken");
    EXPECT_EQ(f.accounts.seen_mode, shell::NewUserEmailMode::WithTemporaryPassphrases);
    EXPECT_TRUE(f.accounts.seen_reopened);
}

} // namespace
} // namespace vc::app
