// The tray icon's clicks through a recording menu runner: the default item
// in bold by position or by command, the default command sent on a double
// click, nothing for a missing menu; and no icon without a notification area.
#include "ui/components/commands/command_target.h"
#include "ui/components/menus/menu_resources.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/tray/system_tray.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr int kTrayMenu = 7101;
constexpr int kMenuWithoutPopup = 7102;
constexpr int kMissingMenu = 7199;

class RecordingRunner : public TrayMenuRunner
{
public:
    void Run(OwMenu& menu, const QPoint&, QWidget* main_window) override
    {
        ++runs;
        default_command =
            menu.defaultAction() ? std::optional(OwMenu::CommandIdOf(menu.defaultAction())) : std::nullopt;
        owner = main_window;
    }

    int runs = 0;
    std::optional<std::uint32_t> default_command;
    QWidget* owner = nullptr;
};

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
        CSystemTray tray(&window, "Vellumcrest", QIcon(), c.menu_id, &runner, true);
        tray.SetDefaultMenuItem(c.default_item, c.by_position);

        EXPECT_EQ(tray.OnTrayNotification(QSystemTrayIcon::Context), c.handled);
        EXPECT_EQ(runner.runs, c.handled ? 1 : 0);
        EXPECT_EQ(runner.default_command, c.bold_command);
        EXPECT_EQ(runner.owner, c.handled ? &window : nullptr);

        EXPECT_EQ(tray.OnTrayNotification(QSystemTrayIcon::DoubleClick), c.handled);
        EXPECT_EQ(window.commands, c.sent);
    }
}

TEST(SystemTray, TipKeepsAtMostSixtyThreeCharacters)
{
    MainWindow window;
    CSystemTray tray(&window, QString(80, 'a'), QIcon(), kTrayMenu, nullptr, true);
    EXPECT_EQ(tray.tip().size(), CSystemTray::kMaxTipLength);
    EXPECT_TRUE(tray.SetTooltipText("Vellumcrest: 2 new"));
    EXPECT_EQ(tray.tip(), "Vellumcrest: 2 new");
}

TEST(SystemTray, WithoutNotificationAreaNothingShows)
{
    MainWindow window;
    CSystemTray tray(&window, "Vellumcrest", QIcon(), kTrayMenu, nullptr, false);
    EXPECT_FALSE(tray.IsShown());
    EXPECT_FALSE(tray.SetIcon(QIcon()));
    EXPECT_FALSE(tray.SetTooltipText("changed"));
}

} // namespace
