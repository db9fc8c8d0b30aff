// The main window's commands composed over the shell harness: each group
// of menu commands reaches its handler, the menus show their items enabled
// by the session's rules when they open, the status bar's connection pane
// opens the status menu, the toolbar shares the menus' actions and follows
// the session once the loop is idle, and the user manager the pump reopens
// gets the users the server refused.
#include "app/main_frame.h"
#include "app/main_frame_commanding.h"
#include "ui/components/hyperlink/help_pages_folder.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/shell/account/account_fixture.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/frame_parts/client_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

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

// Joins a real main window and its commanding over the account fixture's fakes. The two refer to
// each other: the window's callback runs commanding.RunCommand, and the commanding's ports hold
// the window.
class CommandingFixture : public test::AccountFixture
{
public:
    MainFrameCommandingPorts Ports()
    {
        // Filled by position, so the order must match the struct's fields. It dereferences window,
        // which therefore has to be built before commanding. The last two ports are left null.
        return {*window,   harness.frame, harness.engine,   *central,         session, harness.panes,
                documents, messages,      backup,           harness.users,    chat,    document_steps,
                security,  accounts,      harness.prompter, harness.launcher, nullptr, nullptr};
    }
    static std::unique_ptr<CMainFrame> MakeWindow(std::function<void(int)> run)
    {
        auto made = std::make_unique<CMainFrame>(std::move(run));
        // The frame is loaded before it is handed out, so the commanding is built over a window
        // that is already set up.
        made->MyLoadFrame(QString());
        return made;
    }
    // Opens and closes the menu that holds the command, as the user would.
    bool ShownEnabled(int command_id)
    {
        QAction* action = window->CommandAction(command_id);
        // The failure is recorded here even where the caller expects false, so a missing action
        // cannot pass as a disabled one.
        EXPECT_NE(action, nullptr) << command_id;
        if (action == nullptr)
            return false;
        // An action knows the widgets it was added to, which may include the toolbar; only its
        // menus are opened.
        for (QObject* owner : action->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner)) {
                // popup() returns at once, unlike exec(), and announces the menu about to be
                // shown, which is the moment its items are brought up to date. Closing it again
                // leaves that enabled state in place.
                menu->popup(QPoint(10, 10));
                menu->close();
            }
        }
        // An action that is in no menu is reported as it stands, without any update.
        return action->isEnabled();
    }
    // Something happens, then the loop rests.
    static void LetTheLoopIdle()
    {
        // The posted event gives the loop something to wake up for. The first pass delivers it,
        // and the second gives work armed during the first, such as a zero-interval timer, its
        // turn.
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::vector<QAction*> ToolBarCommands() const
    {
        std::vector<QAction*> out;
        for (QAction* action : window->ToolBar()->actions()) {
            if (!action->isSeparator())
                out.push_back(action);
        }
        return out;
    }

    test::LinkRecorder links;
    test::HelpPagesFolder help;
    // Built from help and links, and holds a pointer to links, so both must be declared before it.
    UsersGuide guide{QStringLiteral("https://example.org/guide.pdf"), help.path(), &links};
    ScopedUsersGuide program_guide{guide};
    // The callback reaches commanding, which is declared further down and does not exist yet. That
    // is sound as long as no command runs while the fixture is still being built.
    std::unique_ptr<CMainFrame> window = MakeWindow([this](int id) { commanding.RunCommand(id); });
    // Counts the calls of the lockout callback that a test installs with SetLockout.
    int lockouts = 0;
    MainFrameCommanding commanding{Ports()};
};

TEST(MainFrameCommanding, ACommandOfEachGroupReachesItsHandler)
{
    struct Case
    {
        const char* group;
        int command_id;
        // May be empty; such a case runs on the fixture as it was built, without a session.
        std::function<void(CommandingFixture&)> arrange;
        // Looks at the fake behind the group, and so shows that the command arrived there and was
        // not merely accepted.
        std::function<bool(CommandingFixture&)> reached;
    };
    const auto online = [](CommandingFixture& f) { f.Online(); };
    const Case cases[] = {
        {"session", kConnect, [](CommandingFixture& f) { f.dialogs.connect_answers = {kIdCancel}; },
         [](CommandingFixture& f) { return f.dialogs.connect_dialogs_shown == 1; }},
        {"status item", kBusy, online,
         [](CommandingFixture& f) {
             // Looks anywhere in the queue, as going online may have queued actions too.
             const std::vector<std::string> queued = f.Queued();
             return std::find(queued.begin(), queued.end(), "1:Busy") != queued.end();
         }},
        {"account", kViewPolicy,
         [](CommandingFixture& f) {
             f.Online();
             // Scripts the dialog's answer in advance, as nobody is there to close it.
             f.security.Then(shell::kResultCancel);
         },
         [](CommandingFixture& f) { return f.security.Called("ViewOfficeOptions"); }},
        {"area", kFolder,
         [](CommandingFixture& f) {
             f.Online();
             // Area commands are subject to what the area allows, so the fake has to allow this
             // one first.
             f.documents.enabled_commands = {16};
         },
         [](CommandingFixture& f) { return f.documents.Called("CreateFolderDocument()"); }},
        {"shared handler", shell::kUsersGuideCommand, nullptr,
         [](CommandingFixture& f) { return f.links.opened().size() == 1; }},
        {"help", shell::kHelpTopicsCommand, nullptr,
         [](CommandingFixture& f) { return f.links.opened().size() == 1; }},
        {"back", shell::kBackCommand,
         [](CommandingFixture& f) {
             f.Online();
             // Adds a second entry to the history, which puts the position at 1; going back must
             // then bring it to 0.
             f.central->SetFilter(201);
         },
         [](CommandingFixture& f) { return f.central->History().Position() == 0; }},
        {"forward", shell::kForwardCommand,
         [](CommandingFixture& f) {
             f.Online();
             f.central->SetFilter(201);
             // Steps back to position 0 first, since forward needs a later entry to go to; the
             // command must return to 1.
             f.central->GoBack();
         },
         [](CommandingFixture& f) { return f.central->History().Position() == 1; }},
        {"lockout", MainFrameCommanding::kLockoutCommand,
         [](CommandingFixture& f) {
             f.Online();
             // The lockout is handed over after construction. Only the first of the three
             // callbacks is set, and it counts the call.
             f.commanding.SetLockout({[&f] { ++f.lockouts; }, {}, {}});
         },
         [](CommandingFixture& f) { return f.lockouts == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // Each case gets its own fixture, so counters such as the opened links start from zero.
        CommandingFixture f;
        if (c.arrange)
            c.arrange(f);
        QAction* action = f.window->CommandAction(c.command_id);
        ASSERT_NE(action, nullptr);
        // Triggers the menu's own action and does not call RunCommand directly, so the link from
        // the action through the window's callback to the commanding is tested as well.
        action->trigger();
        EXPECT_TRUE(c.reached(f));
    }
}

TEST(MainFrameCommanding, CommandsWithoutAComposedHandlerAreLeftToTheCaller)
{
    CommandingFixture f;
    for (const int id : {57664, shell::kStatusWindowCommand}) {
        SCOPED_TRACE(id);
        // False tells the caller that the command was not handled and is still its to deal with.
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
    // One fixture passes through both states. Nothing refreshes the items explicitly in between,
    // so the second round can only be right if opening a menu evaluates the rules anew.
    CommandingFixture f;
    for (const Case& c : cases)
        EXPECT_EQ(f.ShownEnabled(c.command_id), c.before_session) << c.command_id;
    // The argument differs from the Online(0) with which the user manager test below signs in;
    // here the edit policy command must stay disabled.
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
        // The window has to be on screen and laid out before the pane's rectangle can be used to
        // aim the click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
        // Sets the current status through the window's own hook, so that there is something to
        // tick.
        f.window->WindowHooks().update_status_menu(QStringLiteral("Busy"));
        shell::CClientStatusBar* bar = f.window->StatusBar();
        QTest::mouseClick(bar, button, {}, bar->PaneRect(shell::CClientStatusBar::kConnectionPane).center());

        // The click has returned while the menu is still up, so the menu must not be run modally;
        // otherwise the test would hang in the line above.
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
        // The order is the menu's own and not numeric: 32878 stands before 32877.
        EXPECT_EQ(items, (std::vector<int>{32875, 32876, 32878, 32877, 32879, 32880}));
        EXPECT_EQ(ticked, std::vector<int>{kBusy});
        // Closed by hand so that no popup remains active for the next button's round.
        shown->close();
    }
}

constexpr int kSearch = shell::kToolbarSearchCommand;

TEST(MainFrameCommanding, TheToolbarShowsTheAreaCommandsGroupedWithTheMenusActions)
{
    CommandingFixture f;
    std::vector<int> ids;
    // Separators are written as 0, so the list checks the grouping along with the order.
    for (const QAction* action : f.window->ToolBar()->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{32794, 32788, 32785, 32802, 32790, 32791, 32871, 0, kSearch, 0, 32819,
                                     32820, 32835, 0, 32780}));
    EXPECT_FALSE(f.window->ToolBar()->isMovable());
    for (QAction* action : f.ToolBarCommands()) {
        const int id = action->data().toInt();
        SCOPED_TRACE(id);
        // The same object, not a copy with the same id: enabling or disabling it once then holds
        // for the menu and the toolbar alike.
        EXPECT_EQ(action, f.window->CommandAction(id));
        const QObjectList owners = action->associatedObjects();
        const bool in_a_menu = std::any_of(owners.begin(), owners.end(), [](QObject* owner) {
            return qobject_cast<QMenu*>(owner) != nullptr;
        });
        // Search is the one toolbar command without a menu item; the others must be in a menu.
        EXPECT_EQ(in_a_menu, id != kSearch);
        EXPECT_FALSE(action->icon().isNull());
        // Menu texts mark their access key with an ampersand, which would show up as a plain
        // character in a tool tip.
        EXPECT_FALSE(action->toolTip().contains(QLatin1Char('&')));
        EXPECT_FALSE(action->statusTip().isEmpty());
    }
    EXPECT_EQ(f.window->CommandAction(32820)->toolTip(), QStringLiteral("Reply"));
}

TEST(MainFrameCommanding, PointingAtAToolbarButtonShowsItsFlyByTextInTheStatusBar)
{
    CommandingFixture f;
    QAction* import = f.window->CommandAction(32794);
    QWidget* button = f.window->ToolBar()->widgetForAction(import);
    ASSERT_NE(button, nullptr);
    // Sent straight to the button, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(f.window->StatusBar()->currentMessage(), import->statusTip());
}

TEST(MainFrameCommanding, ToolbarButtonsFollowTheSessionOnceTheLoopIsIdle)
{
    struct Case
    {
        int command_id;
        bool online;
    };
    // Online in the messages area, with these codes allowed by the areas.
    const Case cases[] = {{32794, true},  {32788, false}, {32785, true},  {32802, false},
                          {32790, false}, {32791, false}, {32871, true},  {kSearch, true},
                          {32819, false}, {32820, true},  {32835, false}, {32780, true}};
    CommandingFixture f;
    // Switches everything on by hand first. If the idle update did not run, the buttons would stay
    // enabled and the next check would fail.
    for (QAction* action : f.ToolBarCommands())
        action->setEnabled(true);
    f.LetTheLoopIdle();
    for (const QAction* action : f.ToolBarCommands())
        EXPECT_FALSE(action->isEnabled()) << action->data().toInt();

    // The session, the allowed codes and the active area are all set before the loop idles, since
    // the update works from the state it finds then. No menu is opened, so the idle update alone
    // has to enable the buttons.
    f.Online();
    f.documents.enabled_commands = {17, 30, 58};
    f.messages.enabled_commands = {66, 81};
    f.chat.enabled_commands = {91};
    f.central->SetActiveType(shell::AreaType::Messages, 205);
    f.LetTheLoopIdle();
    for (const Case& c : cases)
        EXPECT_EQ(f.window->CommandAction(c.command_id)->isEnabled(), c.online) << c.command_id;
}

TEST(MainFrameCommanding, TheUserManagerThePumpReopensGetsTheRefusedUsersTextAndMode)
{
    CommandingFixture f;
    f.Online(0);
    // The answer must be scripted before the pump opens the dialog; cancelling ends it without
    // further steps.
    f.accounts.Then(shell::kResultCancel);
    // Takes the place of the main window's hook: the pump calls it with the refused action, and it
    // leads to the real account commands under test.
    f.harness.frame.user_manager = [&f](Action& refused) { f.commanding.Account().DoUserManager(&refused); };
    auto refused = std::make_unique<Action>();
    refused->type = 34;
    refused->users.push_back(test::MakeUser("dave", 400, kTrustFull));
    refused->error_text = QStringLiteral("dave: the name is taken");
    refused->new_user_email_mode = 2;
    // The pump takes ownership here, so refused is empty afterwards and must not be used again.
    f.pump().EnqueueAction(std::move(refused), false);
    // Called directly, so the queued action is handled before the checks without the event loop
    // having to turn.
    f.pump().PumpActionsMessageHandler();

    // The refused user is added behind the three the office already has, so the entry is not lost
    // when the dialog reopens.
    EXPECT_EQ(f.accounts.seen_users, (std::vector<std::string>{"alice", "bob", "carol", "dave"}));
    EXPECT_EQ(f.accounts.seen_text, "dave: the name is taken");
    // The action carries the mode as the plain number 2, and the dialog must get it as this
    // enumerator.
    EXPECT_EQ(f.accounts.seen_mode, shell::NewUserEmailMode::WithTemporaryPassphrases);
    EXPECT_TRUE(f.accounts.seen_reopened);
}

// Counts the zero-interval single-shot timers firing anywhere in the program.
class ZeroTimerCounter : public QObject
{
public:
    // A filter on the application object sees the events of the main thread's objects before they
    // do, so both windows' timers are noticed without access to them.
    ZeroTimerCounter() { qApp->installEventFilter(this); }
    // The filter must go before the counter does, or the application would be left with an object
    // that no longer exists.
    ~ZeroTimerCounter() override { qApp->removeEventFilter(this); }
    ZeroTimerCounter(const ZeroTimerCounter&) = delete;
    ZeroTimerCounter& operator=(const ZeroTimerCounter&) = delete;
    int fired = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Null for objects that are not a QTimer; the condition below tests this before it asks
        // for the interval.
        const auto* timer = qobject_cast<const QTimer*>(watched);
        if (event->type() == QEvent::Timer && timer != nullptr && timer->isSingleShot() &&
            timer->interval() == 0)
            ++fired;
        // Lets the event through, so the timers still do their work and counting does not change
        // what is measured.
        return false;
    }
};

TEST(MainFrameCommanding, TwoWindowsLetTheLoopRestOnceTheirToolbarsAreUpdated)
{
    // Both windows stay alive throughout, because the question is whether one window's update sets
    // off the other's.
    CommandingFixture first;
    CommandingFixture second;
    // Works off the updates due after construction before the counter is installed, so they are
    // not counted.
    CommandingFixture::LetTheLoopIdle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Neither window's update may wake the other's: the loop comes to rest.
    // Another event of the process (a late one of an earlier test, on a
    // loaded machine) may still arm both updates once, so the test looks for
    // a quiet pass rather than for no update at all; two windows waking each
    // other would fire in every pass.
    const ZeroTimerCounter counter;
    int quiet_passes = 0;
    // Stops after two quiet passes in a row, or gives up after sixteen. If the passes fire 1, 0,
    // 1, 0, 0 timers, the count runs 0, 1, 0, 1, 2 and the loop ends after the fifth. Windows that
    // wake each other keep it at 0 to the end.
    for (int pass = 0; pass < 16 && quiet_passes < 2; ++pass) {
        const int before = counter.fired;
        QCoreApplication::processEvents();
        quiet_passes = counter.fired == before ? quiet_passes + 1 : 0;
    }
    EXPECT_EQ(quiet_passes, 2) << counter.fired << " updates fired";
}

} // namespace
} // namespace vc::app
