/*
 * Drives the users pane from the engine's local snapshot and turns its selection into commands.
 * Start, Activate and SetFilter lead to RefreshList, which fills rows only while the area is
 * active and the session usable; Stop and SetActive(false) take that state back. The commands get
 * user names from the rows and look the records up again, so a user gone since the last refill
 * ends the command early. Signing runs in a fixed order: the checks, the confirmation dialog, the
 * engine's signature, then an action queued on the central pump.
 */
#include "ui/users/directory/user_dir_interface.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/users/directory/user_dir_dialogs.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_view.h"

#include <QElapsedTimer>

namespace vc::users {

using vc::security::kNoKeyText;
using vc::security::kOwnKeySelfSignedText;
using vc::shell::FrameSessionState;

namespace {

constexpr std::int32_t kSetKeySignaturesAction = 5;

QStringList SectionPath(const vellumcrest_user& user)
{
    QStringList path;
    for (const std::string& level : user.get_section_path())
        path.push_back(QString::fromStdString(level));
    return path;
}

} // namespace

CUserDirInterface::CUserDirInterface(const UserDirInterfacePorts& ports) : ports_(ports) {}

CUserDirView* CUserDirInterface::View() const
{
    // An unset callback counts as no pane, so callers have a single null test for both cases.
    return ports_.view ? ports_.view() : nullptr;
}

// ---- the session ----

bool CUserDirInterface::IsSessionUsable() const
{
    return ports_.frame.IsOnline(true) || ports_.frame.IsOffline(true);
}

bool CUserDirInterface::IsOnline() const
{
    // Reads the window's session state and turns false once shutdown begins, whereas
    // IsSessionUsable does not look at shutdown.
    return !ports_.central.IsShuttingDown() && ports_.frame.GetSessionState() == FrameSessionState::Online;
}

bool CUserDirInterface::IsOffline() const
{
    return ports_.frame.GetSessionState() == FrameSessionState::Offline;
}

bool CUserDirInterface::IsBusy() const
{
    return ports_.frame.IsTransactionRunning();
}

void CUserDirInterface::Start(std::uint32_t filter)
{
    // On an inactive area this just stores a valid filter; started_ then lets the next Activate
    // load the rows.
    SetFilter(filter, true);
    started_ = true;
}

void CUserDirInterface::Stop()
{
    // The rows go even when the area is inactive. filter_ is left alone, so a later Activate(0)
    // returns to the same filter.
    if (CUserDirView* view = View())
        view->ListView().ClearUserRows();
    active_ = false;
    activation_pending_ = false;
    started_ = false;
}

void CUserDirInterface::SetActive(bool active)
{
    // Activation is only noted here. active_ turns true in Activate, so a refresh between the two
    // calls loads no rows.
    if (active && !active_)
        activation_pending_ = true;
    if (!active) {
        active_ = false;
        activation_pending_ = false;
    }
}

void CUserDirInterface::Activate(std::uint32_t filter)
{
    // Both flags must be worked out before the members below change. With 401 shown on an active
    // area and nothing pending, Activate(0) and Activate(401) keep the rows, while Activate(402)
    // refills them.
    const bool changed = filter != 0 && filter != filter_;
    const bool refill = activation_pending_ || !active_ || changed;
    active_ = true;
    activation_pending_ = false;
    if (filter != 0 && filter >= kFirstFilter && filter <= kLastFilter)
        filter_ = filter;
    // Before Start has run, refresh is false here, so the tree may get its filter but no rows are
    // loaded.
    SetFilter(filter_, refill && started_);
}

void CUserDirInterface::SetFilter(std::uint32_t filter, bool refresh)
{
    if (filter < kFirstFilter || filter > kLastFilter)
        return;
    // Stored before the session and activity checks, so a filter chosen while nothing can be shown
    // is still the one a later Activate(0) uses.
    filter_ = filter;
    if (!IsSessionUsable() || !active_)
        return;
    if (refresh)
        RefreshList();
    if (vc::shell::CHostTreeView* tree = ports_.filter_tree ? ports_.filter_tree() : nullptr)
        tree->SetFilter(filter_);
}

// ---- the list ----

void CUserDirInterface::RefreshList()
{
    const WaitCursor wait(ports_.waits);
    CUserDirView* view = View();
    if (view == nullptr)
        return;
    CUserDirListView& list = view->ListView();
    // Emptying comes before the checks, so an unusable session or a failed snapshot leaves an
    // empty list rather than outdated rows.
    list.ClearUserRows();
    if (!IsSessionUsable() || !active_)
        return;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr) {
        LogMessage("CUserDirInterface::RefreshList: no users snapshot");
        return;
    }
    // The first pass collects the enabled names so that the rows are set up in one go; the second
    // fills them in. Both passes must skip the same users, because SetUserRow appends a row for a
    // name that has none.
    QStringList names;
    for (const auto& user : users->get_users()) {
        if (user->is_enabled())
            names.push_back(QString::fromStdString(user->get_username()));
    }
    list.InitUserRows(names);
    // Read once, so that every key in this refill is judged by the same limit.
    const std::int32_t expiry_months = ports_.central.GetOfficeOptions().KeyExpiryMonths;
    for (const auto& user : users->get_users()) {
        if (!user->is_enabled())
            continue;
        UserRowData row;
        row.user_name = QString::fromStdString(user->get_username());
        row.full_name = QString::fromStdString(user->get_full_name());
        row.status = QString::fromStdString(user->get_activity_text());
        row.logged_in = user->online;
        row.last_activity = user->last_activity;
        row.last_login = user->last_login;
        row.last_logout = user->last_logout;
        row.valid_key = user->has_valid_key(expiry_months);
        row.trust_level = user->trust_path.level;
        row.description = QString::fromStdString(user->get_description());
        row.email = QString::fromStdString(user->get_email());
        row.phone = QString::fromStdString(user->get_phone());
        row.security_officer = user->is_security_officer();
        row.section_path = SectionPath(*user);
        list.SetUserRow(row);
    }
    // Nothing below needs the snapshot, so it is freed before the pane redraws.
    users.reset();
    view->Redisplay();
    ports_.central.ShowDebugMessage(QString::asprintf("CUserDirInterface::RefreshList: %d users: %d ms",
                                                      static_cast<int>(names.size()),
                                                      static_cast<int>(timer.elapsed())));
    UpdateStatusText();
}

void CUserDirInterface::UpdateStatusText()
{
    if (!active_)
        return;
    const CUserDirView* view = View();
    const int rows = view != nullptr ? view->RowCount() : 0;
    const int selected = view != nullptr ? view->SelectedCount() : 0;
    // A selection takes precedence over the total: 3 of 12 rows selected gives "3 selected", none
    // selected gives "12 users", a single row "1 user", and a missing pane "0 users".
    QString text;
    if (selected > 0)
        text = QStringLiteral("%1 selected").arg(selected);
    else if (rows == 1)
        text = QStringLiteral("1 user");
    else
        text = QStringLiteral("%1 users").arg(rows);
    ports_.frame.SetStatusText(text);
}

void CUserDirInterface::UpdateUserOnlineState(const QString& user_name, bool logged_in, const QString& status,
                                              std::int64_t time)
{
    CUserDirView* view = View();
    if (view == nullptr)
        return;
    // Changes an existing row only. A name without a row is ignored by the list, so a newly
    // enabled user appears with the next refill.
    view->ListView().UpdateUserOnlineState(user_name, logged_in, status, time);
    view->Redisplay();
}

void CUserDirInterface::UpdateUserPresence(const QString& user_name, const QString& status, std::int64_t time)
{
    CUserDirView* view = View();
    if (view == nullptr)
        return;
    view->ListView().UpdateUserPresence(user_name, status, time);
    view->Redisplay();
}

bool CUserDirInterface::IsSingleSelection() const
{
    const CUserDirView* view = View();
    return view != nullptr && view->SelectedCount() == 1;
}

QStringList CUserDirInterface::GetSelectedUserNames() const
{
    const CUserDirView* view = View();
    return view != nullptr ? view->ListView().GetSelectedUserNames() : QStringList();
}

// ---- commands ----

bool CUserDirInterface::SelectionHasOtherOnlineUser() const
{
    // The current user may be part of the selection but does not count: alone he gives false,
    // together with an online colleague true. A look-up that fails before such a colleague is
    // found ends the search with false.
    const QString current = ports_.central.GetCurrentUserName();
    for (const QString& name : GetSelectedUserNames()) {
        std::unique_ptr<vellumcrest_user> user;
        if (!ports_.engine.get_local_user_info(name.toStdString(), user) || user == nullptr)
            return false;
        if (user->online && name != current)
            return true;
    }
    return false;
}

bool CUserDirInterface::IsCommandEnabled(int code) const
{
    // Fingerprint is offered offline too, while Sign Key and New Chat need an online session. The
    // two key commands take exactly one row; New Chat accepts several as long as one of them is
    // another online user.
    switch (code) {
    case kCmdSelectAll:
        return active_ && (IsOnline() || IsOffline());
    case kCmdSignKey:
        return !IsBusy() && IsOnline() && active_ && IsSingleSelection();
    case kCmdFingerprint:
        return !IsBusy() && (IsOnline() || IsOffline()) && active_ && IsSingleSelection();
    case kCmdNewChat:
        return !IsBusy() && IsOnline() && SelectionHasOtherOnlineUser();
    default:
        LogMessage("CUserDirInterface::IsCommandEnabled: illegal/unknown command");
        VC_FATAL("CUserDirInterface::IsCommandEnabled");
    }
}

bool CUserDirInterface::LookUpSingleSelected(QString& name, std::unique_ptr<vellumcrest_user>& user,
                                             const char* function) const
{
    // The count comes from the pane and the names from the list, so both are tested before front()
    // is used.
    if (!IsSingleSelection())
        return false;
    const QStringList names = GetSelectedUserNames();
    if (names.size() != 1)
        return false;
    name = names.front();
    if (!ports_.engine.get_local_user_info(name.toStdString(), user)) {
        LogMessageFormat("%s: no such local user", function);
        return false;
    }
    if (user == nullptr)
        VC_FATAL_TEXT(function, "a user look-up without a record");
    return true;
}

bool CUserDirInterface::HasValidKey(const vellumcrest_user& user) const
{
    // Uses the same expiry setting as RefreshList, so the commands judge a key by the rule behind
    // its picture in the list.
    return user.has_valid_key(ports_.central.GetOfficeOptions().KeyExpiryMonths);
}

void CUserDirInterface::ShowMessage(const char* text, PromptIcon icon) const
{
    ports_.prompter.Prompt(ports_.dialog_parent, QString::fromLatin1(text), QStringLiteral("Vellumcrest"),
                           icon, PromptButtons::Ok);
}

bool CUserDirInterface::OnSignKey()
{
    if (!IsSingleSelection())
        return false;
    const QStringList names = GetSelectedUserNames();
    if (names.size() != 1)
        return false;
    const QString name = names.front();
    // The user's own name ends the command with a notice before a record is fetched or a dialog
    // opened.
    if (name == ports_.central.GetCurrentUserName()) {
        ShowMessage(kOwnKeySelfSignedText, PromptIcon::Information);
        return false;
    }
    std::unique_ptr<vellumcrest_user> user;
    if (!ports_.engine.get_local_user_info(name.toStdString(), user) || user == nullptr) {
        LogMessage("CUserDirInterface::OnSignKey: no such local user");
        return false;
    }
    if (!HasValidKey(*user)) {
        ShowMessage(kNoKeyText, PromptIcon::Warning);
        return false;
    }
    std::unique_ptr<vellumcrest_user> current;
    if (!ports_.engine.get_current_user(current) || current == nullptr) {
        LogMessage("CUserDirInterface::OnSignKey: no current user");
        return false;
    }
    const std::optional<std::int32_t> transitive =
        ports_.dialogs.ConfirmKeySignature(*current, *user, ports_.dialog_parent);
    // The dialog's loop may have seen the session end.
    if (!transitive || !IsSessionUsable())
        return false;
    // An answer of 0 is still a Yes: it selects the plain signature kind and 1 the transitive one.
    // That is why the test above asks whether the optional holds a value, not what the value is.
    const std::int32_t kind =
        *transitive != 0 ? vellumcrest_user::kTransitiveKeySignature : vellumcrest_user::kKeySignature;
    std::unique_ptr<vellumcrest_user_key_signature> signature;
    {
        // The inner block limits the wait cursor to the engine's signing call, so it does not last
        // into the queuing below.
        const WaitCursor wait(ports_.waits);
        if (!ports_.engine.sign_user_key_set(*user, kind, signature) || signature == nullptr) {
            LogMessage("CUserDirInterface::OnSignKey: the engine did not sign");
            return false;
        }
    }
    // The signature moves into the action and the action into the pump, so neither may be used
    // here afterwards. The pump is posted only after a successful enqueue, and true means the
    // update is queued, not that it is finished.
    auto action = std::make_unique<Action>();
    action->type = kSetKeySignaturesAction;
    action->owner_id = 0;
    action->start_text = QStringLiteral("Updating key signatures...");
    action->completion_text = QStringLiteral("Key signatures updated");
    action->key_signatures.push_back(std::move(signature));
    if (!ports_.central.Pump().EnqueueAction(std::move(action), true))
        return false;
    ports_.central.Pump().PostPumpActions();
    return true;
}

void CUserDirInterface::FingerprintSelected()
{
    QString name;
    std::unique_ptr<vellumcrest_user> user;
    if (!LookUpSingleSelected(name, user, "CUserDirInterface::FingerprintSelected"))
        return;
    if (HasValidKey(*user))
        ports_.dialogs.ShowFingerprint(*user, ports_.dialog_parent);
    else
        ShowMessage(kNoKeyText, PromptIcon::Warning);
}

void CUserDirInterface::OnDoubleClick()
{
    // Two tests, because IsOnline covers shutdown and the window's state, while the frame's own
    // call with true also takes in the engine's session.
    if (!IsOnline() || !ports_.frame.IsOnline(true))
        return;
    const QStringList names = GetSelectedUserNames();
    if (names.isEmpty() || names.front().isEmpty())
        return;
    std::unique_ptr<vellumcrest_user> user;
    if (!ports_.engine.get_local_user_info(names.front().toStdString(), user) || user == nullptr)
        return;
    // The first selected name decides for the whole selection: another user who is online leads to
    // a chat, a logged-out user or the current user to a message. An unset callback makes the
    // double click do nothing.
    const bool chat = user->online && names.front() != ports_.central.GetCurrentUserName();
    const std::function<void()>& command = chat ? ports_.new_chat : ports_.new_message;
    if (command)
        command();
}

} // namespace vc::users
