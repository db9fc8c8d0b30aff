// The main window before any session: its menus from the command table, the
// new-document types of the templates folder, the placement, the title, and
// what the session and lockout logic ask of it.
#include "app/main_frame.h"
#include "support/shell/shell_harness.h"
#include "support/temp_dir.h"
#include "ui/documents/pane/doc_menu.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/frame_parts/client_status_bar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace vc::app {
namespace {

// Checks the main window without starting the whole program: its menus, its placement, its title
// and the command ids it hands out. CMainFrame takes a callback that receives the id of a chosen
// command, so tests about running commands collect the ids in a vector and the others pass an
// empty lambda. Tests that look at menus call MyLoadFrame first. The last test joins a
// CMainFrameData to the window through WindowHooks and follows session calls to the title, the
// central widget and the status bar panes.
QString Folder(const test::TempDir& dir)
{
    return QString::fromStdString(dir.path().string());
}

// ASSERT_TRUE leaves only this helper when the file can't be opened, so the calling test goes on.
// The QFile destructor flushes and closes the file on return.
void WriteFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(MainFrame, EveryCommandWithATextIsInTheMenusOnceAndRunsItsId)
{
    // Declared before the frame because the callback writes to it by reference: locals are
    // destroyed in reverse order, so the vector outlives the window.
    std::vector<int> ran;
    CMainFrame frame([&ran](int id) { ran.push_back(id); });
    frame.MyLoadFrame({});
    for (const shell::CommandRow& row : shell::CommandTable()) {
        // Rows without a caption have no menu text to compare, and ids from
        // kFirstNewDocumentCommand up belong to the templates folder test. The null test must come
        // before text[0] is read.
        if (row.text == nullptr || row.text[0] == '\0' || row.id >= shell::kFirstNewDocumentCommand)
            continue;
        SCOPED_TRACE(row.id);
        QAction* action = frame.CommandAction(row.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(frame.GetMenuText(row.id).toStdString(), shell::CommandLabelOf(row.text).label);
        EXPECT_EQ(action->data().toInt(), row.id);
    }
    int found = 0;
    for (QAction* menu : frame.menuBar()->actions())
        found += menu->menu() != nullptr ? 1 : 0;
    EXPECT_GE(found, 5);
    EXPECT_TRUE(frame.GetMenuText(12345).isEmpty());

    frame.CommandAction(32773)->trigger();
    frame.CommandAction(shell::kNewOtherCommand)->trigger();
    EXPECT_EQ(ran, (std::vector<int>{32773, shell::kNewOtherCommand}));
    EXPECT_EQ(frame.GetMenuText(shell::kNewOtherCommand), " &Other...");
}

TEST(MainFrame, AMenuShowsTheLabelAndTheStatusBarThePrompt)
{
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    const struct
    {
        int id;
        const char* text;
        const char* status_tip;
    } cases[] = {
        {32870, "Select &All", "Select all backup jobs"},
        {32868, "&Create New Backup Job", "Create new backup job"},
        {32830, "D&ownload", "Download Selected Messages"},
        {32831, "Do&wnload All", "Download All Messages"},
        {32773, "&Connect...", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QAction* action = frame.CommandAction(c.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.text);
        EXPECT_EQ(action->statusTip(), c.status_tip);
    }
    // Highlighting an item puts its prompt on the status bar's message pane.
    frame.show();
    // Qt sends a status tip event to the menu bar, which passes up to the main window and becomes
    // a temporary message, so currentMessage is what holds the prompt.
    frame.CommandAction(32868)->showStatusText(frame.menuBar());
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Create new backup job");
}

TEST(MainFrame, ACommandRoutedToTheWindowRunsAsItsMenuItemDoes)
{
    // The row menu and the filter tree's menu are owned by the window and
    // hand it their chosen items.
    std::vector<int> ran;
    CMainFrame frame([&ran](int id) { ran.push_back(id); });
    frame.MyLoadFrame({});
    for (const int id : {32809, 32790, 32785})
        EXPECT_TRUE(RouteCommand(&frame, static_cast<std::uint32_t>(id))) << id;
    EXPECT_EQ(ran, (std::vector<int>{32809, 32790, 32785}));

    // Every item of the documents' row menu is one of the window's.
    const auto each_item = [&frame](const auto& self, const MenuDescription& items) -> void {
        for (const MenuItemDescription& item : items) {
            if (item.IsPopup())
                self(self, item.popup);
            else if (!item.IsSeparator())
                EXPECT_NE(frame.CommandAction(static_cast<int>(item.command_id)), nullptr) << item.command_id;
        }
    };
    // The lambda is passed to itself because it can't use its own name while its type is being
    // deduced; popups are walked to any depth this way.
    each_item(each_item, documents::DocumentMenuItems());

    // A dialog over the window routes its own ids to its parent first: the
    // window leaves ids it has no item for to the dialog.
    ran.clear();
    for (const std::uint32_t id : {1u, 2u, 1078u, 12345u})
        EXPECT_FALSE(frame.OnCommand(id)) << id;
    EXPECT_TRUE(ran.empty());
}

TEST(MainFrame, TheStatusMenuShowsEachStatusWithItsMnemonic)
{
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    const struct
    {
        int id;
        const char* caption;
    } cases[] = {{32875, "&Online"}, {32876, "&Busy"},         {32878, "Be &Right Back"},
                 {32877, "&Away"},   {32879, "On The &Phone"}, {32880, "Out To &Lunch"}};
    ASSERT_NE(frame.StatusMenu(), nullptr);
    const QList<QAction*> items = frame.StatusMenu()->actions();
    // The sizes must match before the loop, which uses one index for both lists: a longer menu
    // would read past the end of cases.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(cases)));
    for (qsizetype index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(cases[index].caption);
        EXPECT_EQ(items[index]->data().toInt(), cases[index].id);
        EXPECT_EQ(items[index]->text(), cases[index].caption);
    }
}

TEST(MainFrame, TheNewDocumentTypesComeFromTheTemplatesFolderNumberedFrom50001)
{
    // The desktop's templates folder is HOME's "Templates" here.
    test::TempDir home;
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", Folder(home).toUtf8());
    const QString templates = Folder(home) + "/Templates";
    ASSERT_TRUE(QDir().mkpath(templates));
    WriteFile(templates + "/Letter.txt");
    WriteFile(templates + "/Other letter.txt"); // the same type once
    WriteFile(templates + "/no extension");
    CMainFrame frame([](int) {});
    frame.MyLoadFrame(templates);
    qputenv("HOME", old_home);

    QAction* text_type = frame.CommandAction(shell::kFirstNewDocumentCommand);
    ASSERT_NE(text_type, nullptr);
    // Three files give one type: the two .txt files share it and the file without an extension
    // gives none, so the next id has no item.
    EXPECT_EQ(frame.CommandAction(shell::kFirstNewDocumentCommand + 1), nullptr);
    const QString type_name = frame.GetMenuText(shell::kFirstNewDocumentCommand);
    EXPECT_EQ(frame.NewTypeExtension(type_name), ".txt");
    EXPECT_TRUE(frame.NewTypeTemplate(type_name).endsWith(".txt"));
    EXPECT_TRUE(frame.NewTypeExtension("no such type").isEmpty());

    // Folder, a separator, the types, a separator, then Other.
    const QList<QAction*> items =
        text_type->associatedObjects().isEmpty()
            ? QList<QAction*>{}
            : qobject_cast<QMenu*>(text_type->associatedObjects().front())->actions();
    // The menu is found through the objects the action was added to. With none, items is empty and
    // this check ends the test before an index is used.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->data().toInt(), 32778);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], text_type);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->data().toInt(), shell::kNewOtherCommand);
}

TEST(MainFrame, PlacementKeepsTheWindowWideEnoughAndOnTheScreen)
{
    const QRect screen(0, 0, 1280, 1000);
    struct Case
    {
        const char* name;
        QRect stored;
        int show_command;
        QRect placed;
    };
    // The least width is 780, so 500 becomes 780. A window off the right edge moves left until it
    // fits: 1280 - 900 = 380. One that is too tall takes the screen's height of 1000 and starts at
    // the top. A maximised window keeps its stored rectangle, negative corner and narrow width
    // included.
    const Case cases[] = {
        {"fits", QRect(10, 20, 900, 600), CMainFrame::kShowNormal, QRect(10, 20, 900, 600)},
        {"width 500 grows", QRect(10, 20, 500, 600), CMainFrame::kShowNormal, QRect(10, 20, 780, 600)},
        {"off the right", QRect(1000, 20, 900, 600), CMainFrame::kShowNormal, QRect(380, 20, 900, 600)},
        {"off the top left", QRect(-50, -40, 900, 600), CMainFrame::kShowNormal, QRect(0, 0, 900, 600)},
        {"taller than the screen", QRect(0, 100, 900, 1500), CMainFrame::kShowNormal, QRect(0, 0, 900, 1000)},
        {"maximised untouched", QRect(-8, -8, 500, 600), CMainFrame::kShowMaximized, QRect(-8, -8, 500, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMainFrame::PlacedRect(c.stored, screen, c.show_command), c.placed);
    }
}

TEST(MainFrame, AFirstStartTakesMostOfTheScreenCentredAndWideEnoughWhereItFits)
{
    struct Case
    {
        const char* name;
        QRect screen;
        QRect placed;
    };
    // Each side takes 85% of the screen and the rest is split evenly: 1920 gives 1632, and half of
    // the remaining 288 puts left at 144. On the second screen the margin of 96 is added to the
    // screen's own left, 1920, giving 2016. At 800 the share is 680, below the least width, so 780
    // is used. At 640 that doesn't fit either, and the width stops at 640.
    const Case cases[] = {
        {"a large screen", QRect(0, 0, 1920, 1040), QRect(144, 78, 1632, 884)},
        {"a second screen to the right", QRect(1920, 0, 1280, 1000), QRect(2016, 75, 1088, 850)},
        {"a screen where a share is too narrow", QRect(0, 0, 800, 600), QRect(10, 45, 780, 510)},
        {"a screen narrower than the least width", QRect(0, 0, 640, 480), QRect(0, 36, 640, 408)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = CMainFrame::FirstStartRect(c.screen);
        EXPECT_EQ(placed, c.placed);
        EXPECT_TRUE(c.screen.contains(placed));
    }
}

TEST(MainFrame, TitleNamesTheUserAndOfficeWhileOneIsKnown)
{
    CMainFrame frame([](int) {});
    EXPECT_EQ(frame.windowTitle(), "Vellumcrest");
    frame.SetTitleNames("ada", "Local office");
    EXPECT_EQ(frame.windowTitle(), "Vellumcrest - ada - Local office");
    frame.SetTitleNames({}, {});
    EXPECT_EQ(frame.windowTitle(), "Vellumcrest");
}

TEST(MainFrame, TheWindowPortSwapsViewsTicksItemsAndShowsTheOnlineState)
{
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    shell::FrameWindowPort& window = frame;
    EXPECT_EQ(frame.centralWidget(), frame.SplashView());

    auto* session = new QLabel("session", &frame);
    frame.SetSessionView(session);
    // While connecting, the panes show only with the log pane ticked.
    frame.ShowStatusWindow(false);
    // With the log pane hidden this request leaves the splash in place; the same call after
    // ShowStatusWindow(true) brings in the session view.
    window.ShowSessionView();
    EXPECT_EQ(frame.centralWidget(), frame.SplashView());
    frame.ShowStatusWindow(true);
    EXPECT_TRUE(frame.CommandAction(shell::kStatusWindowCommand)->isChecked());
    window.ShowSessionView();
    EXPECT_EQ(frame.centralWidget(), session);
    // QMainWindow::setCentralWidget schedules the widget it replaces for deletion, so a view that
    // is to come back has to be taken out first. The lockout goes to the splash and back to the
    // same session widget, which needs both to survive.
    window.ShowLockoutView(true);
    EXPECT_EQ(frame.centralWidget(), frame.SplashView());
    window.ShowLockoutView(false);
    EXPECT_EQ(frame.centralWidget(), session);
    EXPECT_NE(frame.SplashView(), nullptr); // the splash survives the swaps

    window.ShowOnlineStatusBar("Busy");
    EXPECT_EQ(frame.StatusBar()->PaneText(shell::CClientStatusBar::kConnectionPane), "Online (Busy)");
    window.StartTransactionAnimation();
    EXPECT_EQ(frame.StatusBar()->PaneText(shell::CClientStatusBar::kConnectionPane),
              "Transaction in progress...");
    EXPECT_EQ(window.ShowCommand(), CMainFrame::kShowNormal);
}

} // namespace
} // namespace vc::app

namespace vc::app {
namespace {

TEST(MainFrame, TheSessionDataDrivesTheWindowsTitleViewsAndStatusBar)
{
    test::ShellHarness harness;
    StandInCentralInterface central;
    CMainFrame frame([](int) {});
    frame.MyLoadFrame({});
    auto* session = new QLabel("session", &frame);
    frame.SetSessionView(session);
    // The port test above shows the session view held back while the log pane is off, so the item
    // is ticked before the session starts.
    frame.SetMenuItemChecked(shell::kStatusWindowCommand, true);
    CMainFrameData data(harness.engine, central, harness.prompter, frame.WindowHooks());
    data.SetProfileNames("ada", "Local office", "/data/");
    const auto pane = [&frame](int index) { return frame.StatusBar()->PaneText(index); };

    data.BeginTransaction("Connecting...");
    EXPECT_EQ(pane(0), "Connecting...");
    EXPECT_EQ(pane(shell::CClientStatusBar::kConnectionPane), "Transaction in progress...");
    // Going online shows in three places: the title takes the names given to SetProfileNames, the
    // session view replaces the splash, and the connection pane changes from the transaction text.
    data.SetOnline();
    EXPECT_EQ(frame.windowTitle(), "Vellumcrest - ada - Local office");
    EXPECT_EQ(frame.centralWidget(), session);
    EXPECT_EQ(pane(shell::CClientStatusBar::kConnectionPane), "Online (Logging In)");

    // During a lockout ordinary progress text is held back: pane 0 keeps "Connecting..." from
    // BeginTransaction when "Synchronizing..." is sent. The message about the lockout password
    // does get through.
    data.SetLockedOut(true);
    data.ShowStatusMessage("Synchronizing...", {});
    EXPECT_EQ(pane(0), "Connecting...");
    data.ShowStatusMessage("Lockout password incorrect", {});
    EXPECT_EQ(pane(0), "Lockout password incorrect");
    data.SetLockedOut(false);

    // The reset alone returns the title, the view and the connection pane to their state without a
    // session; the test doesn't clear the names itself.
    data.ResetToDisconnected();
    EXPECT_EQ(frame.windowTitle(), "Vellumcrest");
    EXPECT_EQ(frame.centralWidget(), frame.SplashView());
    EXPECT_EQ(pane(shell::CClientStatusBar::kConnectionPane), "Disconnected");
}

} // namespace
} // namespace vc::app
