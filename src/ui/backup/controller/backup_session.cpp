// The backup controller's session: its state read back or made at the
// start, stored after every change of a run and at the session's end, and
// let go at the stop.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/pane/backup_list_view.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

namespace vc::backup {

// Makes no state yet: until LoadStateObject runs, IsRunning is false, StoreState does nothing and
// GetStateObject is fatal.
CBackupInterface::CBackupInterface(const BackupInterfacePorts& ports) : ports_(ports) {}

CBackupInterface::~CBackupInterface() = default;

// ---- the session's conditions ----

bool CBackupInterface::IsOnline() const
{
    // Runs are checked and started only under this condition; listing jobs asks IsUsable, which
    // also accepts an offline session.
    return ports_.frame.IsOnline(true);
}

bool CBackupInterface::IsUsable() const
{
    return ports_.frame.IsOnline(true) || ports_.frame.IsOffline(true);
}

bool CBackupInterface::IsSessionUsable() const
{
    return ports_.central.IsOnline(false);
}

// May be null, when the port is not set or has no tree to give, so callers ask anew each time and
// test the answer.
vc::shell::CHostTreeView* CBackupInterface::FilterTree() const
{
    return ports_.filter_tree ? ports_.filter_tree() : nullptr;
}

CBackupListView* CBackupInterface::List() const
{
    CBackupView* view = ports_.view ? ports_.view() : nullptr;
    return view != nullptr ? &view->ListView() : nullptr;
}

void CBackupInterface::TraceLine(const QString& text) const
{
    ports_.central.ShowDebugMessage(text);
}

bool CBackupInterface::AskYes(const QString& text) const
{
    // Any answer other than Yes, whatever closed the question, counts as no.
    return ports_.prompter.Prompt(ports_.dialog_parent, text, QStringLiteral("Vellumcrest"),
                                  PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void CBackupInterface::ShowMessage(const QString& text, PromptIcon icon) const
{
    ports_.prompter.Prompt(ports_.dialog_parent, text, QStringLiteral("Vellumcrest"), icon,
                           PromptButtons::Ok);
}

// ---- start, store and stop ----

bool CBackupInterface::LoadStateObject()
{
    // Brings the area up in a fixed order: state, session info, filter and rows, and only then
    // started_. Without a tree no state is made, and the checks and stores that test for one
    // return early.
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr) {
        LogMessage("CBackupInterface::LoadStateObject: no filter tree; the backup area stays empty");
        return true;
    }
    std::unique_ptr<vellumcrest_serialized_object> loaded = ports_.central.RetrieveState(kStateKind);
    // The cast also gives null when nothing was stored, so a first session gets a new state
    // without a log line.
    if (auto* read = dynamic_cast<CBackupState*>(loaded.get()); read != nullptr) {
        // Ownership passes from loaded to state_; without the release both would delete the same
        // object.
        loaded.release();
        state_.reset(read);
    } else {
        if (loaded != nullptr)
            LogMessage("CBackupInterface::LoadStateObject: the stored backup state is of another kind; a new "
                       "one is used");
        state_ = std::make_unique<CBackupState>();
    }
    refusal_shown_ = false;
    last_store_tick_.reset();
    // Before the initial sequence, since the rows ask the state which jobs run and how far they
    // are.
    state_->SetSessionInfo(this, ports_.engine, *tree);
    DoInitialFilterAndDisplaySequence();
    // StoreState does nothing until this is set, so a half-loaded state cannot overwrite the
    // stored one.
    started_ = true;
    SetFilter(filter_, true);
    return true;
}

CBackupState& CBackupInterface::GetStateObject() const
{
    if (state_ == nullptr)
        VC_FATAL("CBackupInterface::GetStateObject");
    return *state_;
}

// Writes the state at once, however recent the last store; StoreRunProgress is the variant for
// frequent calls.
void CBackupInterface::StoreState()
{
    if (state_ == nullptr || !started_)
        return;
    bool null_key = false;
    // A user without a key keeps no backup state; so does one we cannot tell.
    if (!ports_.engine.user_has_null_key(null_key) || null_key)
        return;
    // Stamped before the attempt, so after a refused store StoreRunProgress also waits its second
    // before trying again.
    last_store_tick_ = ports_.clock.TickCount();
    if (ports_.engine.store_local_persistent_state(kStateKind, *state_)) {
        // A success arms the warning again, so a later refusal is shown once more.
        refusal_shown_ = false;
        return;
    }
    // A full disk: every later change and the session's end store again.
    LogMessage("CCentralInterface::StoreState: state object storage failed");
    ReportRefusedStore();
}

void CBackupInterface::StoreRunProgress()
{
    constexpr std::uint32_t kRunStoreMilliseconds = 1000;
    // With a store at tick 5000, a call at 5400 is skipped and one at 6000 stores, as 1000 is not
    // below the limit. With no store yet this session it stores at once.
    if (last_store_tick_ && ports_.clock.TickCount() - *last_store_tick_ < kRunStoreMilliseconds)
        return;
    StoreState();
}

void CBackupInterface::ReportRefusedStore()
{
    if (refusal_shown_)
        return;
    // Set before the message opens, so a store refused while it is still on screen does not bring
    // up a second one.
    refusal_shown_ = true;
    ShowMessage(QStringLiteral("The backup state could not be saved: the local database refused to store "
                               "it.\n\nFree some disk space; the state is saved again with the next change "
                               "and when the session ends."),
                PromptIcon::Warning);
}

// Drops the state without storing it; whoever ends the session has to call StoreState first or
// lose the latest changes.
void CBackupInterface::Stop()
{
    state_.reset();
    // Owner ids and checks belong to the session's queue.
    idle_checks_.clear();
    report_owners_.clear();
    if (CBackupListView* list = List())
        list->EmptyList();
    active_ = false;
    started_ = false;
}

// Also queues the download of missing versions, so it is more than a getter. That sweep runs first
// because it drops unreadable jobs from the filter, and the ids are read from what is left. Empty
// before the session has started.
CBackupInterface::Ids CBackupInterface::GetJobIDs()
{
    Ids ids;
    if (vc::shell::CHostTreeView* tree = FilterTree(); tree != nullptr && started_) {
        SynchronizeAllJobs();
        tree->GetObjIDsInFilter(kJobsFilter, ids, false);
    }
    return ids;
}

} // namespace vc::backup
