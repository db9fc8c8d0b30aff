/*
 * Routes the main window's commands to their handlers and keeps menus, toolbar and accelerators
 * enabled to match. RunCommand tries the ids handled here, then account_, then commands_; handlers
 * here first take the guard that commands_ owns and account_ shares. Application-wide event
 * filters drive the rest: eventFilter arms the toolbar update, refreshes accelerators before a key
 * is looked up and passes dropped files to commands_.
 */
#include "app/main_frame_commanding.h"

#include "app/main_frame.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/commands/dropped_paths.h"
#include "ui/shell/dialogs/edit_user_details_dlg.h"
#include "ui/shell/frame/main_frame_session.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>

namespace vc::app {
namespace {

// The central command codes of Lockout, Back and Forward.
constexpr int kLockoutCode = 2;
constexpr int kBackCode = 3;
constexpr int kForwardCode = 4;
// Every window's toolbar update timer carries this name, so that the other
// windows can tell it apart.
const QString kIdleUpdateName = QStringLiteral("vc_toolbar_idle_update");

// An action without data gives 0, as QVariant does for an empty value.
int CommandIdOf(const QAction& action)
{
    return action.data().toInt();
}

// A command item of the window: neither a separator, nor a submenu, nor a title.
bool IsCommandItem(const QAction& action)
{
    return !action.isSeparator() && action.menu() == nullptr &&
           shell::FindCommandRow(CommandIdOf(action)) != nullptr;
}

} // namespace

// Member order matters: account_ is built with the command guard of commands_, so commands_ must
// be declared first. The lambdas given to frame_filter_ read lockout_, which is declared after it;
// that works because they look at it only when called, and an unset seam then means no dialog is
// up.
MainFrameCommanding::MainFrameCommanding(const MainFrameCommandingPorts& ports)
    : window_(ports.window), central_(ports.central), session_(ports.session),
      commands_({ports.frame, ports.window, ports.engine, ports.documents, ports.messages, ports.backup,
                 ports.users, ports.chat, ports.document_steps, ports.prompter, ports.launcher,
                 ProgramUsersGuide()}),
      account_({ports.frame, ports.engine, ports.security, ports.account_dialogs, ports.messages,
                commands_.CommandGuard(),
                [this](vellumcrest_user& user) {
                    CEditUserDetailsDlg dialog(user, &window_);
                    return dialog.DoModal();
                },
                [this](const QString& status, bool at_head) { session_.SetUserStatus(status, at_head); },
                [this, &prompter = ports.prompter](const QString& text) {
                    // The capture binds to the Prompter itself, not to ports, which need not
                    // outlive the constructor.
                    prompter.Prompt(&window_, text, QStringLiteral("Vellumcrest"), PromptIcon::Information,
                                    PromptButtons::Ok);
                }}),
      frame_filter_({&ports.window, ports.filter_tree, ports.list_view, ports.panes, [this] { OnBack(); },
                     [this] { OnForward(); }, [this] { return lockout_.dialog_up && lockout_.dialog_up(); },
                     [this] {
                         if (lockout_.show_dialog)
                             lockout_.show_dialog();
                     }})
{
    commands_.SetCentral(&central_);
    account_.SetCentral(&central_);
    WatchMenus();
    AddAccelerators();
    idle_update_.setObjectName(kIdleUpdateName);
    idle_update_.setSingleShot(true);
    idle_update_.setInterval(0);
    connect(&idle_update_, &QTimer::timeout, this, [this] { UpdateToolBar(); });
    // Sets the buttons once directly, since no event can arm the timer until the filter is
    // installed below.
    UpdateToolBar();
    window_.setAcceptDrops(true);
    // Qt calls the filter installed last first, so eventFilter sees each event before
    // frame_filter_, and a drag or drop it takes never gets there. Installed on the application,
    // both see the events of other windows too, hence the checks on watched.
    qApp->installEventFilter(&frame_filter_);
    qApp->installEventFilter(this);
}

MainFrameCommanding::~MainFrameCommanding()
{
    // Taken off before the members go, so that no event reaches a filter whose timer or handlers
    // are already destroyed.
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(&frame_filter_);
}

// --- routing ---

bool MainFrameCommanding::RunCommand(int command_id)
{
    // True means that the id is handled here, not that the command ran: with the guard taken or
    // the command disabled, these cases do nothing and still return true.
    switch (command_id) {
    case shell::CMainFrameSession::kConnectCommand:
    case shell::CMainFrameSession::kDisconnectCommand:
        OnSessionCommand(command_id);
        return true;
    case kLockoutCommand:
        OnLockout();
        return true;
    case shell::kBackCommand:
        OnBack();
        return true;
    case shell::kForwardCommand:
        OnForward();
        return true;
    default:
        break;
    }
    if (account_.OnCommand(command_id))
        return true;
    // The table is asked first, so commands_ sees only ids that have a row.
    return shell::FindCommandRow(command_id) != nullptr && commands_.OnCommand(command_id);
}

void MainFrameCommanding::OnSessionCommand(int command_id)
{
    // The guard lasts until the method returns, so a command started while the session logic is
    // still working finds it taken and is dropped, not queued.
    const shell::AccessControl guard(commands_.CommandGuard());
    if (!guard.Acquired())
        return;
    if (command_id == shell::CMainFrameSession::kConnectCommand)
        session_.OnConnectCommand();
    else
        session_.OnDisconnectCommand();
}

void MainFrameCommanding::OnLockout()
{
    // The guard is still held while the seam's function runs, so that function cannot acquire it a
    // second time.
    const shell::AccessControl guard(commands_.CommandGuard());
    if (guard.Acquired() && lockout_.lockout && central_.IsCommandEnabled(kLockoutCode))
        lockout_.lockout();
}

void MainFrameCommanding::OnBack()
{
    const shell::AccessControl guard(commands_.CommandGuard());
    if (guard.Acquired() && central_.IsCommandEnabled(kBackCode))
        central_.GoBack();
}

void MainFrameCommanding::OnForward()
{
    const shell::AccessControl guard(commands_.CommandGuard());
    if (guard.Acquired() && central_.IsCommandEnabled(kForwardCode))
        central_.GoForward();
}

// --- enabling ---

void MainFrameCommanding::WatchMenus()
{
    // A lambda cannot name itself, so it receives itself as self to walk down the submenus. The
    // walk happens once, at construction: items added later to a watched menu are still updated,
    // because UpdateMenu reads the actions on each show, but a submenu added later is not
    // connected.
    const auto watch = [this](const auto& self, QMenu* menu) -> void {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(*menu); });
        for (const QAction* action : menu->actions()) {
            if (action->menu() != nullptr)
                self(self, action->menu());
        }
    };
    for (const QAction* top : window_.menuBar()->actions()) {
        if (top->menu() != nullptr)
            watch(watch, top->menu());
    }
}

void MainFrameCommanding::UpdateMenu(const QMenu& menu) const
{
    for (QAction* action : menu.actions()) {
        if (IsCommandItem(*action))
            commands_.OnUpdateCommand(*action);
    }
}

void MainFrameCommanding::AddAccelerators()
{
    for (const int command_id : {shell::kDeleteCommand, shell::kSelectAllCommand}) {
        if (QAction* action = window_.CommandAction(command_id))
            action->setShortcuts(shell::AcceleratorsOf(command_id));
    }
}

void MainFrameCommanding::UpdateAccelerators() const
{
    // Qt does not fire the shortcut of a disabled action, so these states must be right at the key
    // press even if no menu has been opened since they changed.
    for (const int command_id : {shell::kDeleteCommand, shell::kSelectAllCommand}) {
        if (QAction* action = window_.CommandAction(command_id))
            commands_.OnUpdateCommand(*action);
    }
}

void MainFrameCommanding::UpdateToolBar() const
{
    if (const QToolBar* bar = window_.ToolBar()) {
        for (QAction* action : bar->actions()) {
            if (IsCommandItem(*action))
                commands_.OnUpdateCommand(*action);
        }
    }
}

bool MainFrameCommanding::ArmsIdleUpdate(const QObject* watched, const QEvent& event) const
{
    // Repaints change nothing the buttons show, and the update's own timer
    // would keep the loop from ever resting.
    switch (event.type()) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        return false;
    default:
        break;
    }
    // With ten mouse moves in a row, the first arms the timer and the other nine stop here, giving
    // one UpdateToolBar instead of ten.
    if (watched == &idle_update_ || idle_update_.isActive())
        return false;
    // Another main window's update timer: arming on it would make two
    // windows re-arm each other's updates for ever, so the loop never rests.
    if (event.type() == QEvent::Timer && watched->objectName() == kIdleUpdateName)
        return false;
    // Input and layout of another main window change nothing this window's
    // commands depend on; its dialogs and everything else still count.
    if (const auto* widget = qobject_cast<const QWidget*>(watched)) {
        // window() gives the top-level widget. For a dialog that is the dialog itself, so the cast
        // yields null and the event counts.
        const auto* frame = qobject_cast<const CMainFrame*>(widget->window());
        if (frame != nullptr && frame != &window_)
            return false;
    }
    return true;
}

// --- input ---

bool MainFrameCommanding::IsMainWindowWidget(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // Child widgets of the frame count as well; a dialog does not, even one parented to the frame,
    // since it is its own window.
    return widget != nullptr && widget->window() == &window_;
}

bool MainFrameCommanding::eventFilter(QObject* watched, QEvent* event)
{
    // Done before the switch, so that drags and drops consumed below arm the update too.
    if (ArmsIdleUpdate(watched, *event))
        idle_update_.start();
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Sent before the shortcut is looked up: the accelerators find their
        // actions in today's state.
        if (IsMainWindowWidget(watched))
            UpdateAccelerators();
        // Only the action states were refreshed; the key itself must go on to Qt's shortcut
        // lookup.
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        if (watched != &window_)
            return false;
        // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both event types.
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        if (drag.mimeData() == nullptr || shell::DroppedPaths(*drag.mimeData()).isEmpty())
            return false;
        drag.acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        if (watched != &window_)
            return false;
        auto& drop = static_cast<QDropEvent&>(*event);
        const QStringList paths =
            drop.mimeData() != nullptr ? shell::DroppedPaths(*drop.mimeData()) : QStringList();
        // Without usable paths the drop is left to the normal handling, just as the drag was.
        if (paths.isEmpty())
            return false;
        drop.acceptProposedAction();
        commands_.OnDropFiles(paths);
        return true;
    }
    default:
        return false;
    }
}

} // namespace vc::app
