#pragma once
// The main window's panes while a session is shown: the host view with the
// filter tree on the left, the list host on the right and the log pane
// below. This object builds them once the central interface exists, hands
// the host view to the window as its session view, and answers for them as
// the central interface's pane host and area views.
//
// The list host shows the documents, messages, backup and users panes. The
// documents, messages and users controllers keep their areas' current
// filters and switch their lists; the backup area keeps its filter here. The documents,
// messages and users filters are shown as the tree's selection. Without a
// controller attached, an area's pane talks to a null host that knows only
// the tree, the window and the row menu's default and enabling. Before
// Place every question gets a quiet answer and log lines are dropped, so
// nothing asked early can fail.
#include "ui/shell/central/area_views.h"
#include "ui/shell/filter_tree/central_filter_tree_host.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/ports/pane_host_port.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vc::shell {
class CHostLogView;
class CHostView;
class CentralInterface;
class DocumentsArea;
class BackupArea;
class MessagesArea;
} // namespace vc::shell

namespace vc::backup {
class BackupPaneHost;
class CBackupInterface;
class CBackupView;
} // namespace vc::backup

namespace vc::documents {
class CDocView;
class DocumentsPaneHost;
} // namespace vc::documents

namespace vc::messages {
class CMsgView;
class MessagesPaneHost;
} // namespace vc::messages

namespace vc::users {
class CUserDirInterface;
class CUserDirView;
class UserDirPaneHost;
} // namespace vc::users

class CDocInterface;
class CMsgInterface;
class QMenu;

namespace vc::app {

class CMainFrame;

class MainFramePanes final : public shell::PaneHostPort, public shell::AreaViews
{
public:
    // The window outlives this object. live_peers lists the other running
    // clients for the tree's window probe. copy_line, when given, also gets
    // every log line (from any thread).
    MainFramePanes(CMainFrame& window, shell::PlatformClientWindowProbe::LivePeers live_peers,
                   std::function<void(const QString&, const QStringList&)> copy_line = {});
    // Takes the host view from the window first, so that the stored
    // proportions are written while the panes' hosts still live.
    ~MainFramePanes() override;
    MainFramePanes(const MainFramePanes&) = delete;
    MainFramePanes& operator=(const MainFramePanes&) = delete;

    // Builds the panes over the central interface (the tree's host) and the
    // documents controller (folder moves), gives the window the host view as
    // its session view and restores the proportions and the log pane's
    // visibility. Once only, on the user-interface thread, before the engine
    // posts log lines.
    // set_document_menu_default marks the default item of the documents'
    // row menu; update_document_menu enables its items as the window's menus
    // enable theirs.
    void Place(shell::CentralInterface& central, shell::DocumentsArea& documents,
               std::function<void(QMenu&)> set_document_menu_default = {},
               std::function<void(QMenu&)> update_document_menu = {});

    // The documents controller that keeps the documents area's filter (none:
    // this object keeps it).
    void AttachDocumentsController(CDocInterface* controller) { documents_controller_ = controller; }
    void AttachMessagesController(CMsgInterface* controller) { messages_controller_ = controller; }
    // The backup controller that keeps the backup area's filter and lists it
    // (none: this object keeps the filter and the pane stays empty).
    void AttachBackupController(backup::CBackupInterface* controller) { backup_controller_ = controller; }
    // Before Place: the area whose View and Flag the message list's double
    // clicks run (none: they run nothing), and the marking of the default
    // item and the enabling of the message list's row menu.
    void SetMessagesPaneWiring(shell::MessagesArea* area, std::function<void(QMenu&)> set_menu_default,
                               std::function<void(QMenu&)> update_menu);
    // Before Place: the backup controller that the job list's double clicks
    // and selection changes reach (none: a null area that does nothing), and
    // the enabling of the job list's row menu (whose default item is Edit).
    void SetBackupPaneWiring(shell::BackupArea* area, std::function<void(QMenu&)> update_menu);
    // The users controller that keeps the users area's filter and lists it
    // (none: this object keeps it and the pane stays empty).
    void AttachUsersController(users::CUserDirInterface* controller) { users_controller_ = controller; }
    // Before Place: the marking of the default item and the enabling of the
    // user list's row menu.
    void SetUsersPaneWiring(std::function<void(QMenu&)> set_menu_default,
                            std::function<void(QMenu&)> update_menu);

    // Null before Place.
    shell::CHostView* HostView() const;
    // The documents pane; null before Place.
    documents::CDocView* DocumentsPane() const;
    // The messages pane; null before Place.
    messages::CMsgView* MessagesPane() const;
    // The backup pane; null before Place.
    backup::CBackupView* BackupPane() const;
    // The users pane; null before Place.
    users::CUserDirView* UsersPane() const;

    // --- PaneHostPort ---
    void OnSessionStart() override;
    void OnSessionEnd() override;
    bool ShowStatusWindow(bool show) override;
    bool IsLabelEditing() const override;
    void UpdateFilters() override;
    void SetActiveType(shell::AreaType type) override;
    std::unique_ptr<shell::FilterStateData> GetFilterStateData() const override;
    void SetFilterStateData(const shell::FilterStateData& state) override;
    void PostLogLine(const QString& text, const QStringList& details) override;

    // --- AreaViews ---
    std::uint32_t CurrentFilter(shell::AreaType area) const override;
    void Activate(shell::AreaType area, std::uint32_t filter) override;
    void EnableAll(bool enable) override;

private:
    CMainFrame& window_;
    shell::PlatformClientWindowProbe probe_;
    std::optional<shell::CentralFilterTreeHost> tree_host_;
    std::unique_ptr<documents::DocumentsPaneHost> documents_host_;
    QPointer<documents::CDocView> documents_pane_;
    QPointer<shell::CHostView> host_view_;
    // Read by other threads' PostLogLine; set once by Place.
    std::atomic<shell::CHostLogView*> log_view_{nullptr};
    const std::function<void(const QString&, const QStringList&)> copy_line_;
    CDocInterface* documents_controller_ = nullptr;
    CMsgInterface* messages_controller_ = nullptr;
    backup::CBackupInterface* backup_controller_ = nullptr;
    // Indexed by area type - 1 (the documents' is the controller's once attached).
    std::array<std::uint32_t, 4> current_filters_;
    shell::MessagesArea* messages_area_ = nullptr;
    std::function<void(QMenu&)> set_message_menu_default_;
    std::function<void(QMenu&)> update_message_menu_;
    std::unique_ptr<messages::MessagesPaneHost> messages_host_;
    QPointer<messages::CMsgView> messages_pane_;
    shell::BackupArea* backup_area_ = nullptr;
    // Stands in for the backup controller when none is given.
    std::unique_ptr<shell::BackupArea> null_backup_area_;
    std::function<void(QMenu&)> update_backup_menu_;
    std::unique_ptr<backup::BackupPaneHost> backup_host_;
    QPointer<backup::CBackupView> backup_pane_;
    users::CUserDirInterface* users_controller_ = nullptr;
    std::function<void(QMenu&)> set_user_menu_default_;
    std::function<void(QMenu&)> update_user_menu_;
    std::unique_ptr<users::UserDirPaneHost> users_host_;
    QPointer<users::CUserDirView> users_pane_;
};

} // namespace vc::app
