// The main window's session wiring as the program starts it: the Connect
// command posted at start and the menu's Connect both open the connect
// dialog, and a cancelled dialog leaves the window disconnected. Closing a
// window without a session stores its placement and closes it. The
// indicators read the filter tree's unread messages, and the tree's folder
// menu shows the toolbar's pictures.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/shell/frame_parts/toolbar_icons.h"
#include "ui/shell/indicators/main_frame_indicators.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace vc::app {
namespace {

// Takes the program object through InitInstance and ExitInstance and checks that its parts are
// joined up. The tests reach the session data, the notifier, the filter tree and the indicators
// through Wiring(), act on one part and look for the effect in another. A ModalScript names the
// dialog to expect and the button to press; it has to be set up before the dialog opens, because a
// modal dialog holds its caller until it closes. The prompter is declared before the app so that
// it outlives it.
constexpr const char* kConnectTitle = "Vellumcrest - Connect to Server";

// MainWindow() gives a QMainWindow pointer, and the unchecked static_cast relies on that window
// being a CMainFrame. The tests call this only after InitInstance.
QString ConnectionPane(const CClientApp& app)
{
    return static_cast<CMainFrame*>(app.MainWindow())
        ->StatusBar()
        ->PaneText(shell::CClientStatusBar::kConnectionPane);
}

TEST(MainFrameWiring, TheProgramOpensTheConnectDialogAtStartAndACancelLeavesItDisconnected)
{
    test::ScriptedPrompter prompter;
    // The second argument has the Connect command posted at start; the other tests leave it out
    // and open the dialog themselves or not at all.
    CClientApp app(prompter, true);
    test::ModalScript script;
    script.Expect(kConnectTitle).Press("Cancel");
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.Wiring(), nullptr);
    // The command is posted and not run inside InitInstance, so events have to be processed before
    // the dialog appears and the script can finish.
    EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, 5000));
    EXPECT_EQ(app.Wiring()->Data().GetSessionState(), shell::FrameSessionState::Disconnected);
    EXPECT_EQ(ConnectionPane(app), "Disconnected");
    EXPECT_TRUE(app.Wiring()->Profile().password.IsEmpty());
    app.ExitInstance(0);
}

TEST(MainFrameWiring, TheMenusConnectOpensTheConnectDialogAndNothingStartsWithoutTheCommand)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    auto* window = static_cast<CMainFrame*>(app.MainWindow());
    QAction* connect = window->CommandAction(shell::CMainFrameSession::kConnectCommand);
    ASSERT_NE(connect, nullptr);
    {
        // Without the command posted, the message loop opens nothing.
        test::ModalScript none;
        // A script that expects nothing already counts as finished. The block ends it before the
        // real script below is made, so the two don't overlap.
        QCoreApplication::processEvents();
        EXPECT_TRUE(none.finished());
    }
    test::ModalScript script;
    script.Expect(kConnectTitle).Press("Cancel");
    // The trigger returns only after the modal dialog has closed, so the script can be checked at
    // once, without WaitUntil.
    connect->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(app.Wiring()->Data().GetSessionState(), shell::FrameSessionState::Disconnected);
    EXPECT_EQ(ConnectionPane(app), "Disconnected");
    app.ExitInstance(0);
}

TEST(MainFrameWiring, BalloonsAndTaskbarNotificationsShowInTheSkinnedNotifier)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    CTaskbarNotifier& notifier = app.Wiring()->Notifier();
    EXPECT_FALSE(notifier.skin_region().isEmpty()) << "the corners are cut away";
    EXPECT_FALSE(notifier.isVisible());

    app.Wiring()->Data().ShowBalloon(QStringLiteral("bob connected"), 2026, 2027, 0, 0, 500, 7000, 200);
    EXPECT_EQ(notifier.text(), "bob connected");
    EXPECT_TRUE(notifier.isVisible());

    // The second notice arrives while the first is still showing; both use the same notifier, and
    // the newer text replaces the older.
    app.Wiring()->Data().ShowTaskbarNotification(QStringLiteral("New messages"), 2030, 2031);
    EXPECT_EQ(notifier.text(), "New messages");
    app.ExitInstance(0);
}

TEST(MainFrameWiring, TheUnreadCounterIsTheFilterTreesCountOfUnreadMessages)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    shell::CHostTreeView* tree = app.Wiring()->Panes().HostView()->TreeView();
    shell::CMainFrameIndicators& indicators = app.Wiring()->Background().Indicators();
    tree->AddObjIDtoFilter(shell::kMessageInboxFilter, 9);
    // Each step refreshes the indicator itself, so the check sees the tree as it now stands. One
    // id under the unread filter is enough for a tray icon, and removing it takes the icon away
    // again.
    indicators.UpdateUnreadIndicator();
    EXPECT_FALSE(indicators.HasTrayIcon()) << "a message in the inbox is not an unread one";

    tree->AddObjIDtoFilter(shell::kUnreadMessagesFilter, 7);
    indicators.UpdateUnreadIndicator();
    EXPECT_TRUE(indicators.HasTrayIcon());

    tree->RemoveObjIDfromFilter(shell::kUnreadMessagesFilter, 7);
    indicators.UpdateUnreadIndicator();
    EXPECT_FALSE(indicators.HasTrayIcon()) << "read again";
    app.ExitInstance(0);
}

TEST(MainFrameWiring, TheFolderMenuShowsTheToolbarsPictures)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    const std::unique_ptr<OwMenu> menu = app.Wiring()->Panes().HostView()->TreeView()->MakeFolderMenu();
    const QMenu* popup = menu->actions().first()->menu();
    ASSERT_NE(popup, nullptr);
    int with_picture = 0;
    for (const QAction* action : popup->actions()) {
        const int id = static_cast<int>(OwMenu::CommandIdOf(action));
        const QPixmap toolbar = shell::DrawToolbarIcon(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(action->icon().isNull(), toolbar.isNull());
        if (toolbar.isNull())
            continue;
        ++with_picture;
        // Images of different formats don't compare equal, so both are converted first. Asking the
        // icon for the toolbar picture's size keeps scaling out of the comparison.
        EXPECT_EQ(action->icon().pixmap(toolbar.size()).toImage().convertToFormat(QImage::Format_ARGB32),
                  toolbar.toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Without this count the loop would also pass if no item had a picture.
    EXPECT_EQ(with_picture, 4) << "Work with Latest Version, Check Out, Check In, Explore Work Folder";
    app.ExitInstance(0);
}

TEST(MainFrameWiring, ClosingWithoutASessionStoresThePlacementAndCloses)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    QMainWindow* window = app.MainWindow();
    window->setGeometry(40, 50, 800, 600);
    const QRect placed = window->geometry();
    window->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }, 5000));
    EXPECT_TRUE(app.Wiring()->Session().CloseNow());
    // QRect's bottom and right are inclusive: top + height - 1 and left + width - 1. If the window
    // takes the geometry as set, the stored text starts with "50 40 649 839", followed by the show
    // command.
    EXPECT_EQ(::Profile().GetProfileString(QStringLiteral("Main Window Settings"),
                                           QStringLiteral("Main Window Position")),
              QString::asprintf("%d %d %d %d %d", placed.top(), placed.left(), placed.bottom(),
                                placed.right(), CMainFrame::kShowNormal));
    app.ExitInstance(0);
}

} // namespace
} // namespace vc::app
