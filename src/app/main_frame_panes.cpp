/*
 * Builds the session's panes inside one host view and then routes the central interface's pane and
 * filter requests to them. Wiring and controllers are stored first, and Place consumes them when
 * it creates each area's host and view. After that, filter requests go to an area's controller if
 * one is attached, else to the filter array kept here. The views belong to the Qt widget tree and
 * are watched through QPointers, while the hosts they talk to are owned here and must outlive
 * them.
 */
#include "app/main_frame_panes.h"

#include "app/documents_pane_controller_host.h"
#include "app/main_frame.h"
#include "app/messages_pane_controller_host.h"
#include "app/user_dir_pane_controller_host.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/pane/backup_pane_host.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/pane/doc_search_view.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/filter_info.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_list_view.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/shell/ports/null_areas.h"
#include "ui/users/directory/user_dir_interface.h"
#include "ui/users/directory/user_dir_pane_host.h"
#include "ui/users/directory/user_dir_view.h"

namespace vc::app {

namespace {

// Maps an area type to its slot in current_filters_: type 1 gives slot 0, type 4 gives slot 3. A
// type of 0 would wrap to a huge index, so callers must pass a real area.
constexpr std::size_t IndexOf(shell::AreaType area)
{
    return static_cast<std::size_t>(area) - 1;
}

// The filters this object selects in the tree: the documents' and the
// messages' (the users and backup controllers select theirs).
bool IsTreeFilter(shell::AreaType area, std::uint32_t filter)
{
    // A never-shown filter has to be kept away from the tree's selection even when it is the
    // area's current one.
    return (area == shell::AreaType::Documents || area == shell::AreaType::Messages) &&
           !shell::IsNeverShownFilter(filter);
}

} // namespace

// The initial filters stand in slot order (documents, messages, backup, users), which must agree
// with IndexOf. They apply only to areas without a controller.
MainFramePanes::MainFramePanes(CMainFrame& window, shell::PlatformClientWindowProbe::LivePeers live_peers,
                               std::function<void(const QString&, const QStringList&)> copy_line)
    : window_(window), probe_(std::move(live_peers)),
      copy_line_(std::move(copy_line)), current_filters_{shell::kRecentDocumentsFilter,
                                                         shell::kMessageInboxFilter, shell::kBackupJobsFilter,
                                                         shell::kUsersFilter}
{}

MainFramePanes::~MainFramePanes()
{
    // Cleared before the view is deleted, so that a log line posted from now on is given a null
    // view instead of a dying one.
    log_view_.store(nullptr);
    // Members are destroyed after this body, so the pane hosts and tree_host_ still exist while
    // the views go. If Qt has already deleted the host view, the QPointer is null and the delete
    // does nothing.
    delete host_view_.data();
}

void MainFramePanes::Place(shell::CentralInterface& central, shell::DocumentsArea& documents,
                           std::function<void(QMenu&)> set_document_menu_default,
                           std::function<void(QMenu&)> update_document_menu)
{
    if (host_view_ != nullptr)
        return;
    // The tree view keeps using this host by reference, so it must be in place before the tree is
    // constructed.
    tree_host_.emplace(central, documents);
    auto* host = new shell::CHostView(&window_);
    auto* tree = new shell::CHostTreeView(*tree_host_, probe_, &window_);
    tree->Initialize();
    shell::AreaPaneWiring documents_wiring{tree, &window_, std::move(set_document_menu_default),
                                           std::move(update_document_menu)};
    // Whether an area gets a real or a null host is decided here once. A controller attached after
    // Place would answer CurrentFilter and Activate, but the pane would still talk to the null
    // host.
    if (documents_controller_ != nullptr) {
        auto controller_host = std::make_unique<DocumentsPaneControllerHost>(
            *documents_controller_, std::move(documents_wiring), &probe_);
        // The lambda holds central by reference, so the central interface has to live as long as
        // documents_host_ can receive drops.
        controller_host->SetWindowDrop(
            [&central](const QPoint& screen_point) { central.OnDropDocumentsOnWindow(screen_point); });
        documents_host_ = std::move(controller_host);
    } else
        documents_host_ =
            std::make_unique<documents::NullDocumentsPaneHost>(std::move(documents_wiring), &probe_);
    const shell::AreaPaneWiring messages_wiring{tree, &window_, set_message_menu_default_,
                                                update_message_menu_};
    // Keeps the concrete type after ownership moves into messages_host_, because make_pane needs
    // it to call SetView. It stays null when the null host is used.
    MessagesPaneControllerHost* messages_controller_host = nullptr;
    // Both the controller and the area are needed; with only one of them the pane gets the null
    // host.
    if (messages_controller_ != nullptr && messages_area_ != nullptr) {
        auto controller_host = std::make_unique<MessagesPaneControllerHost>(*messages_controller_,
                                                                            *messages_area_, messages_wiring);
        messages_controller_host = controller_host.get();
        messages_host_ = std::move(controller_host);
    } else {
        messages_host_ = std::make_unique<messages::NullMessagesPaneHost>(messages_wiring);
    }
    shell::AreaPaneWiring users_wiring{tree, &window_, set_user_menu_default_, update_user_menu_};
    if (users_controller_ != nullptr)
        users_host_ =
            std::make_unique<UserDirPaneControllerHost>(*users_controller_, std::move(users_wiring));
    else
        users_host_ = std::make_unique<users::NullUserDirPaneHost>(std::move(users_wiring));
    // backup_area_ is dereferenced just below, so it must point at something. It is separate from
    // backup_controller_: attaching the controller alone still leaves the pane with the null area.
    if (backup_area_ == nullptr) {
        null_backup_area_ = std::make_unique<shell::NullBackupArea>();
        backup_area_ = null_backup_area_.get();
    }
    // The job list's default item is always Edit: no default is set from outside.
    backup_host_ = std::make_unique<backup::BackupPaneHost>(
        *backup_area_, shell::AreaPaneWiring{tree, &window_, {}, update_backup_menu_});
    // Creates the pane for a given area. Each branch builds the view's widgets first, then
    // connects the host, then keeps a QPointer while ownership passes to the caller. The hosts
    // must therefore all exist before the list view is constructed with this function.
    const auto make_pane =
        [this, messages_controller_host](shell::AreaType area) -> std::unique_ptr<shell::AreaPane> {
        if (area == shell::AreaType::Messages) {
            auto pane = std::make_unique<messages::CMsgView>();
            pane->InitializeView();
            pane->Initialize(messages_host_.get());
            if (messages_controller_host != nullptr)
                messages_controller_host->SetView(pane.get());
            messages_pane_ = pane.get();
            return pane;
        }
        if (area == shell::AreaType::Users) {
            auto pane = std::make_unique<users::CUserDirView>();
            pane->InitializeView();
            pane->Initialize(users_host_.get());
            users_pane_ = pane.get();
            return pane;
        }
        if (area == shell::AreaType::Backup) {
            auto pane = std::make_unique<backup::CBackupView>();
            pane->InitializeView();
            pane->Initialize(backup_host_.get());
            backup_pane_ = pane.get();
            return pane;
        }
        // Any area not matched above ends up here and gets a documents pane.
        auto pane = std::make_unique<documents::CDocView>();
        pane->InitializeView();
        pane->Initialize(documents_host_.get());
        documents_pane_ = pane.get();
        return pane;
    };
    host->InitializeViews(tree, new shell::CHostListView(make_pane));
    // The proportions are taken from the size the view starts with; the
    // window's size keeps them close to what the user sees.
    host->resize(window_.size());
    host_view_ = host;
    // Published only after InitializeViews has run, since other threads may use the pointer as
    // soon as it is stored.
    log_view_.store(host->LogView());
    window_.SetSessionView(host);
    // Runs last, so that host_view_, the log view and the window's session view are already set if
    // the host calls back through the window.
    host->Initialize(&central, [this](bool show) { window_.ShowStatusWindow(show); });
}

shell::CHostView* MainFramePanes::HostView() const
{
    return host_view_;
}

documents::CDocView* MainFramePanes::DocumentsPane() const
{
    return documents_pane_;
}

messages::CMsgView* MainFramePanes::MessagesPane() const
{
    return messages_pane_;
}

backup::CBackupView* MainFramePanes::BackupPane() const
{
    return backup_pane_;
}

users::CUserDirView* MainFramePanes::UsersPane() const
{
    return users_pane_;
}

void MainFramePanes::SetUsersPaneWiring(std::function<void(QMenu&)> set_menu_default,
                                        std::function<void(QMenu&)> update_menu)
{
    // Place copies these functions into the users host's wiring, so a later call here would not
    // reach an existing pane.
    set_user_menu_default_ = std::move(set_menu_default);
    update_user_menu_ = std::move(update_menu);
}

void MainFramePanes::SetBackupPaneWiring(shell::BackupArea* area, std::function<void(QMenu&)> update_menu)
{
    // The area is not owned and must outlive backup_host_, which holds it by reference.
    backup_area_ = area;
    update_backup_menu_ = std::move(update_menu);
}

void MainFramePanes::SetMessagesPaneWiring(shell::MessagesArea* area,
                                           std::function<void(QMenu&)> set_menu_default,
                                           std::function<void(QMenu&)> update_menu)
{
    messages_area_ = area;
    set_message_menu_default_ = std::move(set_menu_default);
    update_message_menu_ = std::move(update_menu);
}

// --- PaneHostPort ---

void MainFramePanes::OnSessionStart()
{
    if (host_view_ != nullptr)
        host_view_->OnSessionStart();
}

void MainFramePanes::OnSessionEnd()
{
    if (host_view_ != nullptr)
        host_view_->OnSessionEnd();
}

bool MainFramePanes::ShowStatusWindow(bool show)
{
    return host_view_ != nullptr && host_view_->ShowStatusWindow(show);
}

bool MainFramePanes::IsLabelEditing() const
{
    return host_view_ != nullptr && host_view_->IsLabelEditing();
}

void MainFramePanes::UpdateFilters()
{
    if (host_view_ != nullptr)
        host_view_->TreeView()->UpdateFilters();
}

void MainFramePanes::SetActiveType(shell::AreaType type)
{
    if (host_view_ != nullptr)
        host_view_->ListView()->SetActiveType(static_cast<std::int32_t>(type));
}

std::unique_ptr<shell::FilterStateData> MainFramePanes::GetFilterStateData() const
{
    // A negative active type means that no list is active yet, so there is no state to read and a
    // default one is returned.
    if (host_view_ == nullptr || host_view_->ListView()->GetActiveType() < 0)
        return std::make_unique<shell::FilterStateData>();
    return host_view_->ListView()->GetFilterStateData();
}

void MainFramePanes::SetFilterStateData(const shell::FilterStateData& state)
{
    // Mirrors the getter: without an active list the state is dropped, not kept for later.
    if (host_view_ != nullptr && host_view_->ListView()->GetActiveType() >= 0)
        host_view_->ListView()->SetFilterStateData(state);
}

void MainFramePanes::PostLogLine(const QString& text, const QStringList& details)
{
    // Before Place the view pointer is null, yet copy_line_ still receives the line. The pointer
    // is atomic and copy_line_ is const, which lets other threads come through here without a
    // lock.
    shell::CHostLogView::PostLogLine(text, details, log_view_.load());
    if (copy_line_)
        copy_line_(text, details);
}

// --- AreaViews ---

std::uint32_t MainFramePanes::CurrentFilter(shell::AreaType area) const
{
    // An attached controller overrides the array, whose slot for that area is then neither read
    // nor updated.
    if (area == shell::AreaType::Documents && documents_controller_ != nullptr)
        return documents_controller_->GetCurrentFilter();
    if (area == shell::AreaType::Messages && messages_controller_ != nullptr)
        return messages_controller_->GetCurrentFilter();
    if (area == shell::AreaType::Users && users_controller_ != nullptr)
        return users_controller_->GetCurrentFilter();
    if (area == shell::AreaType::Backup && backup_controller_ != nullptr)
        return backup_controller_->GetCurrentFilter();
    return current_filters_[IndexOf(area)];
}

// A filter of 0 means "keep the current one". With filter 5 current, Activate(Documents, 0) calls
// SetFilter(5, true, 5) and Activate(Documents, 9) calls SetFilter(9, true, 5). The users
// controller is the exception: it receives the 0 unchanged.
void MainFramePanes::Activate(shell::AreaType area, std::uint32_t filter)
{
    if (area == shell::AreaType::Documents && documents_controller_ != nullptr) {
        // The controller lists the filter (and falls back to Recent for one
        // that is hidden or gone).
        const std::uint32_t previous = documents_controller_->GetCurrentFilter();
        documents_controller_->SetFilter(filter != 0 ? filter : previous, true, previous);
    } else if (area == shell::AreaType::Messages && messages_controller_ != nullptr) {
        // The controller lists the filter (the inbox for one that is hidden)
        // and selects it in the tree.
        messages_controller_->SetFilter(filter != 0 ? filter : messages_controller_->GetCurrentFilter(),
                                        true);
        return;
    } else if (area == shell::AreaType::Users && users_controller_ != nullptr) {
        // The controller lists the users when the area was not shown and
        // selects the filter in the tree.
        users_controller_->Activate(filter);
        return;
    } else if (area == shell::AreaType::Backup && backup_controller_ != nullptr) {
        // The controller lists the jobs and selects the filter in the tree.
        backup_controller_->SetFilter(filter != 0 ? filter : backup_controller_->GetCurrentFilter(), true);
        return;
    } else if (filter != 0) {
        current_filters_[IndexOf(area)] = filter;
    }
    // Read again instead of reusing the argument, because the documents controller may have
    // settled on another filter and the tree must show the one really listed. Users and backup
    // without a controller also get here, but IsTreeFilter keeps them from touching the tree.
    const std::uint32_t shown = CurrentFilter(area);
    if (host_view_ != nullptr && IsTreeFilter(area, shown))
        host_view_->TreeView()->SetFilter(shown);
}

void MainFramePanes::EnableAll(bool enable)
{
    if (host_view_ == nullptr)
        return;
    host_view_->TreeView()->setEnabled(enable);
    host_view_->ListView()->setEnabled(enable);
    // The search forms are switched through their own methods in addition to the list view's
    // setEnabled, so both must change together. Only the documents and messages panes have such a
    // form handled here.
    if (documents_pane_ != nullptr) {
        if (enable)
            documents_pane_->SearchView().EnableControls();
        else
            documents_pane_->SearchView().DisableControls();
    }
    if (messages_pane_ != nullptr) {
        if (enable)
            messages_pane_->SearchForm().EnableForm();
        else
            messages_pane_->SearchForm().DisableForm();
    }
}

} // namespace vc::app
