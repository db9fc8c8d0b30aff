// The documents controller's session: its start (the state and the work
// files secured at the last session end restored below the user's folder),
// its reset between sessions and the questions before a disconnect.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/storage/compound/vellumcrest_compound_output.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/work_files/changed_viewing_copies.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/dialogs/delay_timer.h"
#include "ui/shell/dialogs/local_state_dialog.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/row_removal_batch.h"

#include <sys/stat.h>

namespace {

constexpr std::uint32_t kFirstDocumentFilter = 101;
constexpr std::uint32_t kLastDocumentFilter = 111;
constexpr std::uint32_t kSessionFirstFolderFilter = 1100;

const QString kStateNotStored =
    QStringLiteral("The session ended: the documents' state could not be stored.\n\nThe read-only copies "
                   "restored from your last session have been deleted securely. The documents you have "
                   "checked out stay in your work folder.");
// Added to it when viewing copies the user changed were kept.
const QString kChangedCopiesKept = QStringLiteral("\n\nThe read-only copies you changed stay where they "
                                                  "are, as files of your own:\n\n%1");

DocumentPaneView& NoPaneView()
{
    static NullDocumentPaneView view;
    return view;
}

} // namespace

CDocInterface::CDocInterface(const DocInterfacePorts& ports) : ports_(ports), state_folders_(ports.folders) {}

CDocInterface::~CDocInterface()
{
    if (owned_state_ != nullptr)
        ports_.central.Pump().RemovePendingStoreWriter(*owned_state_);
}

CDocState& CDocInterface::GetStateObject() const
{
    if (state_ == nullptr)
        VC_FATAL("CDocInterface::GetStateObject");
    return *state_;
}

QString CDocInterface::GetCurrentUserName() const
{
    return ports_.central.GetCurrentUserName();
}

QStringList CDocInterface::GetUserNames()
{
    QStringList names;
    ports_.folders.GetUserNames(names);
    return names;
}

QString CDocInterface::GetOfficeName() const
{
    return ports_.central.GetOfficeName();
}

std::uint32_t CDocInterface::CheckedFilter(std::uint32_t filter)
{
    const bool document_filter = filter >= kFirstDocumentFilter && filter <= kLastDocumentFilter;
    return document_filter || filter >= kSessionFirstFolderFilter ? filter : CDocState::kDefaultFilter;
}

bool CDocInterface::IsSessionUp() const
{
    const vc::shell::FrameSessionState state = ports_.frame.GetSessionState();
    return state == vc::shell::FrameSessionState::Online || state == vc::shell::FrameSessionState::Offline;
}

bool CDocInterface::IsOnlineNow() const
{
    return ports_.central.IsOnline(false) && ports_.engine.get_state() == vc::shell::EnginePort::kOnline;
}

PromptAnswer CDocInterface::Ask(const QString& text, PromptIcon icon, PromptButtons buttons)
{
    return ports_.prompter.Prompt(ports_.dialog_parent, text, QStringLiteral("Vellumcrest"), icon, buttons);
}

DocumentPaneView& CDocInterface::View() const
{
    DocumentPaneView* view = ports_.view ? ports_.view() : nullptr;
    return view != nullptr ? *view : NoPaneView();
}

void CDocInterface::RemoveFromAllFilters(std::int64_t object_id)
{
    if (ports_.filter_tree)
        if (vc::shell::CHostTreeView* tree = ports_.filter_tree(); tree != nullptr)
            tree->RemoveObjIDfromAllFilters(object_id, true);
    if (row_removals_ != nullptr)
        row_removals_->Remove(object_id);
    else
        View().DeleteRow(object_id);
}

bool CDocInterface::LoadStateWithWorkFiles(std::unique_ptr<vellumcrest_serialized_object>& loaded)
{
    const QString root = ports_.folders.GetUserRootFolder(true);
    if (root.isEmpty())
        return false;
    // The files come back where they were; a file in the way is the user's
    // own leftover clear copy and goes to secure deletion first.
    auto output =
        std::make_unique<CompoundFileOutputStream>(true, std::vector<std::uint32_t>{}, root.toStdString());
    output->SetReplaceExisting(true);
    // Outlives the dialog, which stops it when it goes.
    QtDelayTimer delay;
    CLocalStateDialog dialog(CLocalStateDialog::Template::RestoreWorkFiles, ports_.dialog_parent);
    dialog.SetServices(ports_.prompter, ports_.waits, delay);
    CLocalStateDialog::LoadArguments arguments;
    arguments.state = &loaded;
    arguments.destination = std::move(output);
    dialog.PrepareLoad(ports_.engine, CDocState::kStateKind, std::move(arguments));
    if (dialog.DoModal() == -2) {
        // The session ended under the restore. A load that still completed
        // has taken the stored state and its files out of the local state:
        // the state goes back, so that its entries still describe the files
        // now on disk.
        if (dialog.result() && loaded != nullptr &&
            !ports_.engine.store_local_persistent_state(CDocState::kStateKind, *loaded))
            LogMessage("CDocInterface::Start: the restored state could not be stored again after the session "
                       "ended");
        return false;
    }
    return dialog.result();
}

QStringList CDocInterface::WipeRestoredCopies(const CDocState& state)
{
    // The restore took the files out of the encrypted store and no state of
    // a session names them now. A read-only copy comes again from the
    // office; a checked-out one may hold changes found nowhere else, so it
    // stays where the stored state expects it at the next start. A viewing
    // copy the user changed holds their work too: it stays where it is, as
    // a file of the user's own.
    std::vector<std::int64_t> ids;
    std::vector<std::string> paths;
    state.GetWorkFiles(false, ids, &paths);
    std::vector<std::int64_t> present_ids;
    QStringList present;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        struct stat status
        {
        };
        if (::lstat(paths[i].c_str(), &status) == 0) {
            present_ids.push_back(ids[i]);
            present.append(QString::fromStdString(paths[i]));
        }
    }
    // A check stopped keeps every copy.
    bool cancelled = false;
    const std::vector<bool> changed =
        vc::documents::FindChangedViewingCopies(state, present_ids, present, cancelled);
    QStringList wipe;
    QStringList kept;
    for (qsizetype k = 0; k < present.size(); ++k)
        (changed[static_cast<std::size_t>(k)] ? kept : wipe).append(present[k]);
    if (!wipe.isEmpty())
        ports_.folders.DeleteFilesSecurely(wipe, false);
    return kept;
}

bool CDocInterface::Start(const vc::shell::LoginSummary& login)
{
    const std::uint32_t start_tick = ports_.clock.TickCount();
    if (owned_state_ != nullptr)
        ports_.central.Pump().RemovePendingStoreWriter(*owned_state_);
    owned_state_.reset();
    state_ = nullptr;
    initial_filter_cache_ = nullptr;

    bool null_key = false;
    if (!ports_.engine.user_has_null_key(null_key))
        return false;
    std::unique_ptr<CDocState> state;
    if (null_key) {
        state = std::make_unique<CDocState>();
    } else {
        std::unique_ptr<vellumcrest_serialized_object> loaded;
        if (!LoadStateWithWorkFiles(loaded))
            return false;
        if (loaded != nullptr && dynamic_cast<CDocState*>(loaded.get()) != nullptr)
            state.reset(static_cast<CDocState*>(loaded.release()));
        else if (loaded != nullptr)
            LogMessage(
                "CDocInterface::Start: the stored document state is of another kind; a new one is used");
        if (state == nullptr)
            state = std::make_unique<CDocState>();
    }

    state->SetSessionInfo({ports_.engine, state_folders_, ports_.work_file_checker, ports_.prompter});
    // The stored work files are back on disk: the state that lists them
    // replaces the stored one (and its secured files) at once.
    if (!null_key && !ports_.engine.store_local_persistent_state(CDocState::kStateKind, *state)) {
        LogMessage("CDocInterface::Start: state object storage failed; the session does not start");
        const QStringList kept = WipeRestoredCopies(*state);
        QString text = kStateNotStored;
        if (!kept.isEmpty())
            text += kChangedCopiesKept.arg(kept.join(QLatin1Char('\n')));
        Ask(text, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    owned_state_ = std::move(state);
    state_ = owned_state_.get();
    ports_.central.Pump().AddPendingStoreWriter(*owned_state_);

    View().EmptyList();
    View().FillUserChoiceCombo();
    current_filter_ = CheckedFilter(state_->GetCurrentFilter());

    const CDocState::CachedFilters& cache = state_->GetFilterCache();
    const bool cache_matches = cache.first_marker == static_cast<std::int64_t>(login.object_timestamp) &&
                               cache.second_marker == static_cast<std::int64_t>(login.private_data_timestamp);
    initial_filter_cache_ = cache_matches ? &cache : nullptr;
    DoInitialFilterAndDisplaySequence(initial_filter_cache_, &state_->GetCachedEnableWords(), &login);

    started_ = true;
    SetFilter(current_filter_, false, current_filter_);
    ports_.central.ShowDebugMessage(QString::asprintf(
        "CDocInterface::Start: %d ms", static_cast<int>(ports_.clock.TickCount() - start_tick)));
    return true;
}

bool CDocInterface::ReloadDocuments()
{
    std::vector<std::int64_t> changed_ids;
    const bool restored = SessionStateRestore(changed_ids);
    DisplayDocument(changed_ids);
    return restored;
}

void CDocInterface::ResetSession()
{
    if (owned_state_ != nullptr)
        ports_.central.Pump().RemovePendingStoreWriter(*owned_state_);
    owned_state_.reset();
    state_ = nullptr;
    initial_filter_cache_ = nullptr;
    check_in_checksums_.clear();
    if (!wipe_list_.isEmpty()) {
        ports_.folders.DeleteFilesSecurely(wipe_list_, false);
        wipe_list_.clear();
    }
    enable_words_.RemoveAll();
    status_texts_.clear();
    list_change_stamp_ = 0;
    View().EmptyList();
    View().FillUserChoiceCombo();
    active_ = false;
    started_ = false;
}

bool CDocInterface::CanDisconnect()
{
    // New work files are dealt with first: imported, wiped, or the
    // disconnect waits.
    if (DetectNewWorkFiles(false, false))
        return false;
    std::vector<std::int64_t> locked_ids;
    GetLocallyLockedDocumentIDs(locked_ids);
    if (locked_ids.empty())
        return true;
    const int count = static_cast<int>(locked_ids.size());
    const QString text = QString::asprintf(
        "You currently have %d document%s still locked.\n\nAre you sure you want to disconnect?", count,
        count > 1 ? "s" : "");
    return Ask(text, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}
