#pragma once
// The program's one top-level window: the menus built from the command table
// (with the new-document types of the templates folder), the toolbar over the
// same actions, the status bar, the
// splash picture while no session is shown, the title and the placement. It
// is the window the session, command and lockout logic talk to through
// FrameWindowPort and CommandWindowPort. Activated again, it gives the focus
// back to the control that had it.
#include "app/main_frame_data.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/frame/vellumcrest_frame_wnd.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/commands/command_window_port.h"
#include "ui/shell/frame/frame_window_port.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QAction;
class QCloseEvent;
class QMenu;
class QToolBar;

#include "ui/shell/frame_parts/host_splash_view.h"

namespace vc::shell {
class CClientStatusBar;
class MenuDefaults;
} // namespace vc::shell

namespace vc::app {

class CMainFrame : public VellumcrestFrameWnd,
                   public shell::FrameWindowPort,
                   public shell::CommandWindowPort,
                   public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 780;
    // The share of the screen's available width and height a first start takes.
    static constexpr double kFirstStartScreenShare = 0.85;
    // The height the window is made with, before it knows its screen.
    static constexpr int kFirstStartHeight = 560;
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;
    // Show the window as it is (the placement's default show command).
    static constexpr int kShow = 5;

    // run_command gets every menu command the window does not handle itself.
    explicit CMainFrame(std::function<void(int command_id)> run_command, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the main menu from the command table; the new-document submenu
    // lists the types with a template in templates_folder (ids from 50001),
    // then a separator and " &Other...". Then the toolbar, whose buttons are
    // the menus' own actions (Search is the toolbar's alone).
    void MyLoadFrame(const QString& templates_folder);
    // The stored placement made usable: at least kMinimumWidth wide and moved
    // onto the screen's available area (a maximised window keeps its rectangle).
    static QRect PlacedRect(const QRect& stored, const QRect& screen, int show_command);
    // Where a window with no stored placement starts: most of the screen's
    // available area, centred, at least kMinimumWidth wide where the screen
    // has room for it, so that the tree's, the list's and the status bar's
    // texts read at the default proportions.
    static QRect FirstStartRect(const QRect& screen);
    // "Main Window Position" as the window writes it: top, left, bottom and
    // right (inclusive), then the show command (kShow when missing). False
    // for a text without a rectangle, which leaves both untouched.
    static bool ParseWindowPosition(const QString& text, QRect& rect, int& show_command);
    // Shows the window with the show command. The first call restores what
    // the last session stored: the placement from "Main Window Settings"/
    // "Main Window Position" (its show command replaces the given one) and
    // the bars from "Main Window Settings/Control Bars"/"State"; without a
    // stored position the window takes FirstStartRect of the screen.
    void ShowWindowWithPlacement(int show_command);

    // "Vellumcrest - user - office" while a user is known, else "Vellumcrest".
    void SetTitleNames(const QString& user_name, const QString& office_name);

    QAction* CommandAction(int command_id) const { return actions_.value(command_id); }
    // The top-level menu of an area (Documents, Messages, Backup, Users,
    // Chat, Edit); null for the window's own.
    QMenu* AreaMenuOf(shell::CommandOwner owner) const;
    // The menu or submenu whose item the command is; null when it has none.
    QMenu* MenuHolding(int command_id) const;
    // The documents and messages menus' default items.
    void UpdateMenuDefaults(const shell::MenuDefaults& defaults);
    // The status submenu of the first menu, popped up with its bottom edge at
    // the screen point (the status bar's connection pane asks for it).
    void ShowStatusPopupMenu(const QPoint& global);
    QMenu* StatusMenu() const;
    QToolBar* ToolBar() const { return tool_bar_; }
    shell::CClientStatusBar* StatusBar() const { return status_bar_; }
    shell::CHostSplashView* SplashView() const { return splash_; }

    // --- CommandTarget ---
    // The menus the window owns without having built them (the documents'
    // row menu, the filter tree's menu, the tray's) hand their chosen items
    // here; each runs as the window's own menu item of that id does. Ids the
    // window has no item for are left to the caller (false).
    bool OnCommand(std::uint32_t command_id) override;

    // --- FrameWindowPort ---
    void ShowOnlineStatusBar(const QString& user_status) override;
    void StartTransactionAnimation() override;
    void ShowSessionView() override;
    void SetMenuItemChecked(int command_id, bool checked) override;
    bool IsMinimized() const override;
    QRect WindowRect() const override;
    int ShowCommand() const override;
    QByteArray SaveBarState() const override;
    void ClearClipboard() override;
    void PostClose() override;
    void ShowLockoutView(bool locked) override;
    bool BringToForeground() override;
    void RestoreWindow() override;
    void MinimizeWindow() override;

    // --- CommandWindowPort ---
    std::int64_t GetSelectedRowUserData(shell::AreaType list) const override;
    void SelectAllListItems(shell::AreaType list) override;
    bool IsShiftHeld() const override;
    QString GetMenuText(int command_id) const override;
    QString NewTypeExtension(const QString& type_text) const override;
    QString NewTypeTemplate(const QString& type_text) const override;
    QString GetLogFilePath() const override;

    // The window's share of the session data's hooks: the views, the title,
    // the status bar's connection pane and pane 0, the log pane's visibility,
    // and the log pane's lines when given (log_line). The caller adds the
    // frame operations.
    MainFrameHooks WindowHooks(std::function<void(const QString&, const QStringList&)> log_line = {});

    // The view shown while a session is: set by whoever builds the panes.
    // When it is the host view, "Status Window Visible" is its log pane's.
    void SetSessionView(QWidget* view);

    // Ticks "Status &Window" and shows or hides the session view's log pane.
    void ShowStatusWindow(bool show);
    bool IsStatusWindowVisible() const;

    // Asked on every request to close the window; false keeps it open (a
    // running session closes it itself once its engine has stopped).
    void SetCloseHandler(std::function<bool()> may_close) { may_close_ = std::move(may_close); }
    // The first selected row's document, message or job id of an area's
    // list, read from the panes the session places (0 without one).
    void SetSelectedRowSource(std::function<std::int64_t(shell::AreaType)> source)
    {
        selected_row_ = std::move(source);
    }
    // Selects every row of an area's list (none without one).
    void SetSelectAllRows(std::function<void(shell::AreaType)> select_all)
    {
        select_all_ = std::move(select_all);
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Adds the command's action to a menu or the toolbar, made once per id.
    QAction* AddCommand(QWidget* host, int command_id);
    void BuildToolBar();
    void BuildNewDocumentMenu(QMenu* menu, const QString& templates_folder);
    void ShowCentral(QWidget* widget);
    void ShowWithCommand(int show_command);

    std::function<void(int)> run_command_;
    std::function<bool()> may_close_;
    std::function<std::int64_t(shell::AreaType)> selected_row_;
    std::function<void(shell::AreaType)> select_all_;
    QHash<int, QAction*> actions_;
    // By CommandOwner.
    QHash<int, QPointer<QMenu>> area_menus_;
    QHash<QString, QString> new_type_extension_;
    QHash<QString, QString> new_type_template_;
    // The document types' names by command id, as their captions show them.
    QHash<int, QString> new_type_names_;
    shell::CClientStatusBar* status_bar_ = nullptr;
    QPointer<shell::CHostSplashView> splash_;
    QPointer<QWidget> session_view_;
    bool status_window_visible_ = false;
    bool first_show_ = true;
    QPointer<QMenu> status_menu_;
    QToolBar* tool_bar_ = nullptr;
};

} // namespace vc::app
