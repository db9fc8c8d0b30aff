// The tray icon's clicks through a recording menu runner: the default item
// in bold by position or by command, the default command sent on a double
// click, nothing for a missing menu; every click posted to an owner that
// asks for a callback message instead; and no icon without a notification area.
#include "support/ui/message_recorder.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/menus/menu_resources.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/tray/system_tray.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The first id is registered with a popup, the second with a bare command and no popup, and the
// third is left unregistered, so that looking it up fails.
constexpr int kTrayMenu = 7101;
constexpr int kMenuWithoutPopup = 7102;
constexpr int kMissingMenu = 7199;

// Takes the place of the runner that would open the menu, and notes what the tray hands over.
// Nothing is shown, so a test does not wait for a user to close a popup.
class RecordingRunner : public TrayMenuRunner
{
public:
    void Run(OwMenu& menu, const QPoint&, QWidget* main_window) override
    {
        ++runs;
        // The command id is read while the menu is at hand and kept as a number, so the checks do
        // not touch the menu after Run has returned. A menu without a default item gives nullopt.
        default_command =
            menu.defaultAction() ? std::optional(OwMenu::CommandIdOf(menu.defaultAction())) : std::nullopt;
        owner = main_window;
    }

    int runs = 0;
    std::optional<std::uint32_t> default_command;
    // Stays null until Run is called, so a null owner also tells that no menu was run.
    QWidget* owner = nullptr;
};

// Both the tray's owner widget and the receiver of its commands. It notes the ids in the order
// they come and reports each one as handled.
class MainWindow : public QWidget, public CommandTarget
{
public:
    bool OnCommand(std::uint32_t command_id) override
    {
        commands.push_back(command_id);
        return true;
    }
    std::vector<std::uint32_t> commands;
};

// The popup's positions are Open 0, separator 1, Lock 2 and Exit 3; the cases below rely on the
// separator taking a position.
void RegisterMenus()
{
    RegisterMenu(kTrayMenu, {MenuPopup("Tray", {MenuCommand("&Open", 501), MenuSeparator(),
                                                MenuCommand("&Lock", 502), MenuCommand("E&xit", 503)})});
    RegisterMenu(kMenuWithoutPopup, {MenuCommand("Plain", 601)});
}

struct ClickCase
{
    const char* name;
    int menu_id;
    // Read as a position in the popup when by_position is set, otherwise as a command id: 2 by
    // position is Lock, 503 by command is Exit.
    std::uint32_t default_item;
    bool by_position;
    bool handled;
    std::optional<std::uint32_t> bold_command; // after a right click
    std::vector<std::uint32_t> sent;           // after a double click
};

TEST(SystemTray, ClicksShowTheMenuAndSendTheDefaultCommand)
{
    RegisterMenus();
    const ClickCase cases[] = {
        {"first by position", kTrayMenu, 0, true, true, 501, {501}},
        {"position past a separator", kTrayMenu, 2, true, true, 502, {502}},
        {"by command", kTrayMenu, 503, false, true, 503, {503}},
        {"missing menu", kMissingMenu, 0, true, false, std::nullopt, {}},
        {"menu without submenu", kMenuWithoutPopup, 0, true, false, std::nullopt, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        RecordingRunner runner;
        // The last argument says that there is a notification area, so the test does not depend on
        // the desktop it runs on.
        CSystemTray tray(&window, "Vellumcrest", QIcon(), c.menu_id, &runner, true);
        tray.SetDefaultMenuItem(c.default_item, c.by_position);

        EXPECT_EQ(tray.OnTrayNotification(QSystemTrayIcon::Context), c.handled);
        // When the menu is missing or has no popup, the right click must return false and leave
        // the runner uncalled, which keeps its owner null and its default command empty.
        EXPECT_EQ(runner.runs, c.handled ? 1 : 0);
        EXPECT_EQ(runner.default_command, c.bold_command);
        EXPECT_EQ(runner.owner, c.handled ? &window : nullptr);

        EXPECT_EQ(tray.OnTrayNotification(QSystemTrayIcon::DoubleClick), c.handled);
        // The list covers both clicks, so one entry proves that the double click sent the default
        // command and that the right click before it sent none.
        EXPECT_EQ(window.commands, c.sent);
    }
}

TEST(SystemTray, WithACallbackMessageEveryClickGoesToTheOwner)
{
    RegisterMenus();
    MainWindow window;
    RecordingRunner runner;
    vc::test::MessageRecorder owner;
    CSystemTray tray(&window, "Vellumcrest", QIcon(), kTrayMenu, &runner, true);
    tray.SetCallbackMessage(owner.target(), 2025);

    // Pairs the reason Qt gives for a click with the number the owner must find in the message's
    // second value.
    const std::pair<QSystemTrayIcon::ActivationReason, std::intptr_t> clicks[] = {
        {QSystemTrayIcon::DoubleClick, 0x0203},
        {QSystemTrayIcon::Context, 0x0205},
        {QSystemTrayIcon::Trigger, 0x0202},
    };
    for (const auto& [reason, mouse_message] : clicks)
        tray.OnActivated(reason);
    // The messages are posted and arrive later, so the test waits for all three before it reads
    // them by index. They must come in the order of the clicks.
    ASSERT_TRUE(owner.WaitForCount(std::size(clicks)));
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        EXPECT_EQ(owner.messages()[i].number, 2025u);
        // The first value carries the menu id the tray was made with.
        EXPECT_EQ(owner.messages()[i].first, static_cast<std::uintptr_t>(kTrayMenu));
        EXPECT_EQ(owner.messages()[i].second, clicks[i].second);
    }
    EXPECT_EQ(runner.runs, 0) << "the owner decides, the tray shows no menu";
    EXPECT_TRUE(window.commands.empty());

    // A null target gives the clicks back to the tray. No default item was set here, so the double
    // click sends the popup's first command, 501.
    tray.SetCallbackMessage(nullptr, 0);
    tray.OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(window.commands, (std::vector<std::uint32_t>{501}));
}

TEST(SystemTray, TipKeepsAtMostSixtyThreeCharacters)
{
    MainWindow window;
    CSystemTray tray(&window, QString(80, 'a'), QIcon(), kTrayMenu, nullptr, true);
    // Of the 80 characters given to the constructor the tip keeps kMaxTipLength; the shorter text
    // set next is kept whole.
    EXPECT_EQ(tray.tip().size(), CSystemTray::kMaxTipLength);
    EXPECT_TRUE(tray.SetTooltipText("Vellumcrest: 2 new"));
    EXPECT_EQ(tray.tip(), "Vellumcrest: 2 new");
}

TEST(SystemTray, WithoutNotificationAreaNothingShows)
{
    MainWindow window;
    CSystemTray tray(&window, "Vellumcrest", QIcon(), kTrayMenu, nullptr, false);
    EXPECT_FALSE(tray.IsShown());
    // Without an icon on show both setters report false, so a caller can tell that nothing changed
    // on the screen.
    EXPECT_FALSE(tray.SetIcon(QIcon()));
    EXPECT_FALSE(tray.SetTooltipText("changed"));
}

} // namespace
