/*
 * Keeps the list pane, the areas and the filter history in step as the user moves between areas,
 * and answers the shell's questions about the session. SetFilter finds the area of a filter id and
 * passes both to SetActiveType, which saves the view being left, switches the areas, panes and
 * views, then advances the history. Back and Forward take the same path through Navigate, with
 * navigating_ holding back the advance. Until started_ is set, filter changes and history moves
 * are ignored. A locked list of live objects lets static callers find the right window.
 */
#include "ui/shell/central/central_interface.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/profile/profile.h"
#include "ui/components/warnings/warning_dlg.h"
#include "ui/shell/central/filter_ids.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vc::shell {

namespace {

const QString kSettingsSection = QStringLiteral("Main Window Settings");
const QString kActiveTypeEntry = QStringLiteral("Active Type");

// The central interfaces alive, oldest first. A process may hold more than
// one window (users side by side), and they need not go in the order they
// came: the newest one still alive is the instance.
std::mutex g_centrals_lock;
std::vector<CentralInterface*> g_centrals;

// Guards the cast to AreaType: 1 and 4 pass, 0 and 5 do not.
bool IsAreaType(std::int32_t type)
{
    return type >= 1 && type <= 4;
}

} // namespace

CentralInterface::CentralInterface(const CentralInterfacePorts& ports)
    : ports_(ports), pump_({ports.engine, ports.frame, ports.documents, ports.messages, ports.document_steps,
                            ports.prompter, ports.window})
{
    const int stored = Profile().GetProfileInt(kSettingsSection, kActiveTypeEntry, kDefaultActiveType);
    // The profile can hold any number, so a stored 7 falls back to kDefaultActiveType, 1, and
    // never reaches the fatal checks below.
    active_type_ = IsAreaType(stored) ? stored : kDefaultActiveType;
    show_debug_messages_ = Profile().GetProfileString(kSettingsSection, QStringLiteral("Show Debug Messages"),
                                                      QStringLiteral("false")) == QStringLiteral("true");
    const std::lock_guard<std::mutex> guard(g_centrals_lock);
    g_centrals.push_back(this);
}

CentralInterface::~CentralInterface()
{
    pump_.Stop();
    pump_.EndSession();
    Profile().WriteProfileInt(kSettingsSection, kActiveTypeEntry, active_type_);
    // Stop clears this flag, so it is still set only when the object goes while a session is
    // running.
    if (secure_delete_running_)
        ports_.secure_deleter.Stop();
    const std::lock_guard<std::mutex> guard(g_centrals_lock);
    g_centrals.erase(std::remove(g_centrals.begin(), g_centrals.end(), this), g_centrals.end());
}

CentralInterface* CentralInterface::Instance()
{
    const std::lock_guard<std::mutex> guard(g_centrals_lock);
    return g_centrals.empty() ? nullptr : g_centrals.back();
}

CentralInterface* CentralInterface::SessionEndInstance()
{
    const std::lock_guard<std::mutex> guard(g_centrals_lock);
    // Searches from the newest back: with A, B and C alive and only A's engine storing, A is
    // returned although Instance would give C.
    for (auto central = g_centrals.rbegin(); central != g_centrals.rend(); ++central)
        if ((*central)->ports_.engine.is_storing_at_session_end())
            return *central;
    return g_centrals.empty() ? nullptr : g_centrals.back();
}

// --- areas and filters ---

void CentralInterface::SetActiveType(AreaType type, std::uint32_t filter)
{
    const WaitCursor wait(ports_.waits);
    // Must run before active_type_ changes, because GetFilter reads it to find the filter being
    // left. Start calls in here with started_ still false, so nothing is saved then, though the
    // history still advances.
    PreUpdateFilterHistory();
    const auto number = static_cast<std::int32_t>(type);
    if (!IsAreaType(number))
        VC_FATAL_TEXT("CCentralInterface::SetActiveType", "no such area");
    active_type_ = number;
    ports_.documents.SetActive(type == AreaType::Documents);
    ports_.messages.SetActive(type == AreaType::Messages);
    ports_.users.SetActive(type == AreaType::Users);
    ports_.backup.SetActive(type == AreaType::Backup);
    ports_.panes.SetActiveType(type);
    ports_.views.Activate(type, filter);
    PostUpdateFilterHistory();
}

void CentralInterface::SetFilter(std::uint32_t filter)
{
    if (!started_)
        return;
    const std::optional<AreaType> area = AreaOfFilter(filter);
    if (!area)
        VC_FATAL_TEXT("CCentralInterface::SetFilter", "a filter id of no area");
    SetActiveType(*area, filter);
}

std::uint32_t CentralInterface::GetFilter() const
{
    if (!IsAreaType(active_type_))
        VC_FATAL_TEXT("CCentralInterface::GetFilter", "no active area");
    return ports_.views.CurrentFilter(static_cast<AreaType>(active_type_));
}

void CentralInterface::PreUpdateFilterHistory()
{
    if (!started_)
        return;
    history_.Save(GetFilter(), ports_.panes.GetFilterStateData());
}

void CentralInterface::PostUpdateFilterHistory()
{
    // Navigate sets the position itself with MoveTo; advancing as well would record the step back
    // or forward as a new visit.
    if (navigating_)
        return;
    history_.Advance();
}

void CentralInterface::Navigate(int target)
{
    navigating_ = true;
    const FilterHistory::Entry& entry = history_.At(target);
    // The filter goes before the pane state: SetFilter saves the state of the view being left, and
    // restoring first would save the target's state in its place.
    SetFilter(entry.filter);
    ports_.panes.SetFilterStateData(*entry.state);
    history_.MoveTo(target);
    navigating_ = false;
}

void CentralInterface::GoBack()
{
    if (!started_)
        return;
    if (const std::optional<int> target = history_.BackTarget())
        Navigate(*target);
}

void CentralInterface::GoForward()
{
    if (!started_)
        return;
    if (const std::optional<int> target = history_.ForwardTarget())
        Navigate(*target);
}

void CentralInterface::UpdateStatusMessage()
{
    // These numbers are also what the profile stores, so renumbering an area would change which
    // one opens after a restart.
    switch (active_type_) {
    case 1:
        ports_.frame.SetStatusText(ports_.documents.GetStatusText());
        return;
    case 2:
        ports_.messages.UpdateStatusText();
        return;
    case 3:
        ports_.backup.UpdateStatusText();
        return;
    case 4:
        ports_.users.UpdateStatusText();
        return;
    default:
        VC_FATAL_TEXT("CCentralInterface::UpdateStatusMessage", "no active area");
    }
}

// --- session questions ---

bool CentralInterface::IsOnline(bool check_engine) const
{
    // Once the session end has begun the answer is false without asking the frame; the next Start
    // clears the flag.
    return !shutting_down_ && ports_.frame.IsOnline(check_engine);
}

COptions& CentralInterface::GetUserOptions()
{
    // The window holds the user's options only while a session is open.
    if (ports_.frame.IsDisconnected(false))
        return default_user_options_;
    return ports_.frame.GetUserOptions();
}

const COfficeOptions* CentralInterface::GetLoadedOfficeOptions() const
{
    // Callers must expect null while disconnected; unlike the user options, there is no default
    // object to fall back on.
    if (ports_.frame.IsDisconnected(false))
        return nullptr;
    return &ports_.frame.GetOfficeOptions();
}

void CentralInterface::ShowDebugMessage(const QString& text)
{
    if (show_debug_messages_)
        ports_.panes.PostLogLine(text, {});
}

void CentralInterface::DoWarning(int warning_kind, QWidget* parent)
{
    CWarningDlg warning(*this, warning_kind, parent);
    warning.DoModal();
}

} // namespace vc::shell
