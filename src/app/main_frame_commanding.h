#pragma once
// Every command of the main window, composed: Connect and Disconnect go to
// the session logic, Back and Forward to the central interface, the status
// items and the account, administration and recovery commands to
// CMainFrameAccount, the area commands and the shared handlers to
// CMainFrameCommands; Lockout goes to the lockout's seam once one is set.
// All of them share the window's one command guard.
//
// Enabling: each menu of the window updates its items when it is about to
// show; the actions with accelerators are updated when a key may fire them
// (before the shortcut is looked up), so a stale menu never blocks or lets
// through an accelerator. The toolbar's buttons are updated once the event
// loop has worked off what arrived: any event but a repaint arms one
// zero-interval update, however many come before it runs. Another main
// window's input and its update timer do not count, so two windows in one
// program do not keep refreshing each other's buttons.
//
// It installs the window's keyboard and mouse pre-translation
// (FrameEventFilter) on the application object and takes the files dropped
// onto the window to the import.
//
// Everything runs on the user-interface thread.
#include "ui/shell/account/main_frame_account.h"
#include "ui/shell/commands/frame_event_filter.h"
#include "ui/shell/commands/main_frame_commands.h"

#include <QObject>
#include <QTimer>

#include <functional>

class NativeAppLauncher;
class QMenu;
class Prompter;

namespace vc::shell {
class CMainFrameSession;
class PaneHostPort;
} // namespace vc::shell

namespace vc::app {

class CMainFrame;

struct MainFrameCommandingPorts
{
    CMainFrame& window;
    shell::MainFramePort& frame;
    shell::EnginePort& engine;
    shell::CentralInterface& central;
    shell::CMainFrameSession& session;
    shell::PaneHostPort& panes;
    shell::DocumentsArea& documents;
    shell::MessagesArea& messages;
    shell::BackupArea& backup;
    shell::UserDirectoryArea& users;
    shell::ChatArea& chat;
    shell::DocumentSteps& document_steps;
    shell::SecurityDialogs& security;
    shell::AccountDialogs& account_dialogs;
    Prompter& prompter;
    NativeAppLauncher& launcher;
    // The panes Tab moves between; null while the window shows no panes.
    QWidget* filter_tree;
    QWidget* list_view;
};

// What the idle lockout adds to the window's commands; unset parts do nothing.
struct LockoutSeam
{
    // "&Lockout..." (32860): runs under the command guard once its code allows it.
    std::function<void()> lockout;
    // Whether the lockout dialog is up, and showing it again when the
    // minimised window is restored.
    std::function<bool()> dialog_up;
    std::function<void()> show_dialog;
};

class MainFrameCommanding : public QObject
{
public:
    static constexpr int kLockoutCommand = 32860;

    explicit MainFrameCommanding(const MainFrameCommandingPorts& ports);
    ~MainFrameCommanding() override;
    MainFrameCommanding(const MainFrameCommanding&) = delete;
    MainFrameCommanding& operator=(const MainFrameCommanding&) = delete;

    // A command of the window; false for the ids no handler here owns (the
    // framework's, About, Status Window).
    bool RunCommand(int command_id);

    // Sets each command item of the menu (not its submenus) enabled or not.
    void UpdateMenu(const QMenu& menu) const;
    // The same for the actions that carry an accelerator.
    void UpdateAccelerators() const;
    // The same for the toolbar's buttons.
    void UpdateToolBar() const;

    void SetLockout(LockoutSeam seam) { lockout_ = std::move(seam); }
    // The panes Tab moves between, once the window has placed them.
    void SetPaneWidgets(QWidget* filter_tree, QWidget* list_view)
    {
        frame_filter_.SetPaneWidgets(filter_tree, list_view);
    }

    shell::CMainFrameCommands& Commands() { return commands_; }
    shell::CMainFrameAccount& Account() { return account_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSessionCommand(int command_id);
    void OnLockout();
    void OnBack();
    void OnForward();
    void WatchMenus();
    void AddAccelerators();
    bool IsMainWindowWidget(const QObject* object) const;
    bool ArmsIdleUpdate(const QObject* watched, const QEvent& event) const;

    CMainFrame& window_;
    shell::CentralInterface& central_;
    shell::CMainFrameSession& session_;
    shell::CMainFrameCommands commands_;
    shell::CMainFrameAccount account_;
    shell::FrameEventFilter frame_filter_;
    LockoutSeam lockout_;
    QTimer idle_update_;
};

} // namespace vc::app
