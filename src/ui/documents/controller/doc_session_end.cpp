// The documents controller's session end: the filter contents kept for a
// quick next start, and the work files packed into one stream that the
// engine stores encrypted beside the state, then wiped. A file another
// program holds is neither stored nor wiped.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/storage/compound/vellumcrest_compound_input.h"
#include "platform/vc_file.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell/folder_files.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/documents/work_files/changed_viewing_copies.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/dialogs/delay_timer.h"
#include "ui/shell/dialogs/local_state_dialog.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/filter_tree/sorted_object_ids.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/secure_delete/open_file_probe.h"

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::uint32_t kSessionEndSearchFilter = 103;
constexpr std::uint32_t kTransferFilter = 110;

const QString kWorkFileStorageFailed =
    QStringLiteral("Work file storage failed. Work files will not be secured.\n\nIn order to fix this "
                   "problem, please ensure "
                   "that there is nothing wrong with the hard drive\n(such as being out of space), "
                   "re-connect to Vellumcrest "
                   "and try disconnecting again.\n\nNote that no data has been lost.");

// The files the session end may store: opened for reading, never through a
// link, once nobody else holds them.
struct Candidates
{
    std::vector<std::string> paths;
    std::vector<vc::platform::File> files;

    void Drop(std::size_t index)
    {
        paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(index));
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(index));
    }
};

Candidates OpenCandidates(const std::vector<std::string>& paths)
{
    Candidates kept;
    std::vector<bool> opened(paths.size(), false);
    std::vector<vc::platform::File> files(paths.size());
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::read_only;
    options.disposition = vc::platform::Disposition::open_existing;
    options.no_follow = true;
    // What the exclusive open probe asks, with one look at the other
    // processes' open files for the whole batch.
    const vc::shell::OpenFilesSnapshot others = vc::shell::OpenFilesSnapshot::Take();
    // From the last to the first, as a program that still writes one tends
    // to have finished with the ones listed before.
    for (std::size_t i = paths.size(); i-- > 0;) {
        if (vc::shell::ProbeOpenFile(paths[i], vc::shell::ProbeMode::Exclusive, others).outcome !=
            vc::shell::ProbeOutcome::Free)
            continue;
        if (vc::platform::real_file_system().open(paths[i], options, files[i]) != 0)
            continue;
        opened[i] = true;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!opened[i])
            continue;
        kept.paths.push_back(paths[i]);
        kept.files.push_back(std::move(files[i]));
    }
    return kept;
}

} // namespace

void CDocInterface::BuildCaches()
{
    CDocState::CachedFilters& cache = state_->GetFilterCache();
    cache.first_marker = ports_.central.LastObjectTimestamp();
    cache.second_marker = ports_.central.LastPrivateDataTimestamp();
    cache.folder_paths.clear();
    cache.folder_filter_ids.clear();
    cache.filters.clear();
    vc::shell::CHostTreeView* tree = ports_.filter_tree ? ports_.filter_tree() : nullptr;
    const auto add_filter = [&](std::uint32_t filter) {
        auto entry = std::make_unique<CDocState::CachedFilters::CachedFilterInfo>();
        entry->filter_id = filter;
        if (tree != nullptr) {
            ObjectIds ids;
            tree->GetObjIDsInFilter(filter, ids, false);
            entry->object_ids.assign(ids.begin(), ids.end());
        }
        cache.filters.push_back(std::move(entry));
    };
    for (std::uint32_t filter = 101; filter <= 111; ++filter)
        if (filter != kSessionEndSearchFilter && filter != kTransferFilter)
            add_filter(filter);
    if (tree != nullptr) {
        std::vector<QStringList> paths;
        tree->FolderTree().GetAllPaths(paths, true);
        for (const QStringList& path : paths) {
            std::vector<std::string> names;
            for (const QString& name : path)
                names.push_back(name.toStdString());
            cache.folder_paths.push_back(std::move(names));
            cache.folder_filter_ids.push_back(tree->GetPathID(path));
        }
        for (const std::uint32_t filter : cache.folder_filter_ids)
            add_filter(filter);
    }
    state_->Store();

    CDocState::CachedEnableWords& words = state_->GetCachedEnableWords();
    words.document_ids.clear();
    words.enable_words.clear();
    enable_words_.ForEach([&](const std::int64_t& id, const std::uint64_t& word) {
        words.document_ids.push_back(id);
        words.enable_words.push_back(word);
    });
    state_->Store();
}

void CDocInterface::DropVanishedEntries()
{
    // A colleague's deletion may take thousands of the listed documents.
    const RowRemovalScope removals(*this);
    std::vector<std::int64_t> ids;
    state_->GetWorkFiles(true, ids);
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!ports_.engine.get_object_info(id, vellumcrest_object_info::kLock, info)) {
            RemoveFromAllFilters(id);
            state_->RemoveWork(id);
        } else if (!info.is_locked_locally) {
            state_->RemoveWork(id);
        }
    }
    std::vector<std::string> sources;
    state_->GetUploads(ids, sources);
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!ports_.engine.get_object_info(
                id, vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary, info)) {
            RemoveFromAllFilters(id);
            state_->RemoveUpload(id);
        } else if (!info.is_locked_locally || !info.get_has_incomplete_version()) {
            state_->RemoveUpload(id);
        }
    }
}

void CDocInterface::SessionStateInit(bool connection_lost)
{
    if (state_ == nullptr || !started_)
        return;
    state_->SetStoringSuspended(true);
    current_filter_ = CheckedFilter(current_filter_);
    state_->SetCurrentFilter(current_filter_);
    state_->Store();

    const bool online = ports_.engine.get_state() == vc::shell::EnginePort::kOnline;
    if (online)
        BuildCaches();

    // The files of the copy jobs still to be received stay with the state;
    // anything else in the copy folder is a leftover clear copy.
    std::vector<std::string> copy_job_files;
    std::vector<std::int64_t> job_ids;
    state_->GetCopyJobIDs(job_ids);
    for (const std::int64_t job : job_ids) {
        std::string folder;
        VellumcrestInterOfficeDocuments* package = nullptr;
        DocumentCreateSettings* settings = nullptr;
        std::int32_t document_index = 0;
        std::int32_t version_index = 0;
        std::int64_t document_id = 0;
        state_->GetCopyJobInfo(job, folder, package, settings, document_index, version_index, document_id);
        if (!folder.empty())
            GetFolderFiles(folder, true, copy_job_files);
    }
    wipe_list_.clear();
    if (const QString copy_folder = ports_.folders.GetCopyFolder(false); !copy_folder.isEmpty()) {
        const std::unordered_set<std::string> kept(copy_job_files.begin(), copy_job_files.end());
        std::vector<std::string> copy_files;
        GetFolderFiles(copy_folder.toStdString(), true, copy_files);
        for (const std::string& file : copy_files)
            if (kept.count(file) == 0)
                wipe_list_.append(QString::fromStdString(file));
    }

    std::vector<std::string> paths;
    if (const QString work_folder = ports_.folders.GetWorkingFolder(false); !work_folder.isEmpty())
        GetFolderFiles(work_folder.toStdString(), true, paths);
    // The stream records each file below the user's folder; a copy job's
    // folder elsewhere (a state from another data folder) stays out of it.
    const std::string root = ports_.folders.GetUserRootFolder(false).toStdString();
    for (const std::string& file : copy_job_files)
        if (!root.empty() && file.compare(0, root.size(), root) == 0)
            paths.push_back(file);
    Candidates candidates = OpenCandidates(paths);

    if (!connection_lost) {
        // Viewing copies can be had again from the server: wiped, not
        // stored. One that no longer holds what the program wrote (an
        // editor may have saved it and made it read-only again) holds the
        // user's work: it is stored with the other files of the user's, no
        // longer its document's.
        std::vector<std::int64_t> ids;
        std::vector<std::string> names;
        state_->GetWorkFiles(false, ids, &names);
        std::unordered_map<std::string, std::int64_t> read_only;
        for (std::size_t i = 0; i < ids.size(); ++i)
            read_only.emplace(names[i], ids[i]);
        std::vector<std::int64_t> matched;
        QStringList matched_paths;
        std::vector<std::size_t> positions;
        for (std::size_t i = candidates.paths.size(); i-- > 0;) {
            const auto found = read_only.find(candidates.paths[i]);
            if (found == read_only.end())
                continue;
            matched.push_back(found->second);
            matched_paths.append(QString::fromStdString(candidates.paths[i]));
            positions.push_back(i);
        }
        if (!matched.empty()) {
            // A check the user stopped leaves every copy changed: stored, never wiped unread.
            bool cancelled = false;
            const std::vector<bool> changed =
                vc::documents::FindChangedViewingCopies(*state_, matched, matched_paths, cancelled);
            // positions run from the last candidate to the first, so each drop leaves the rest in place.
            for (std::size_t k = 0; k < positions.size(); ++k) {
                if (changed[k])
                    continue;
                wipe_list_.append(matched_paths[static_cast<qsizetype>(k)]);
                candidates.Drop(positions[k]);
            }
            state_->RemoveWork(matched);
        }
    }
    // Without a session the engine cannot tell a vanished document from an
    // unanswered question: the entries stay as they are.
    if (ports_.engine.is_session_ready())
        DropVanishedEntries();

    state_->SetCacheValid(true);
    state_->SetStoringSuspended(false);
    if (state_->IsStorePending())
        state_->Store();
    state_->FlushStore();

    bool null_key = true;
    if (candidates.paths.empty() || !ports_.engine.user_has_null_key(null_key) || null_key)
        return; // the open files close here

    if (root.empty())
        return;
    const std::uint32_t chunk_size = vc::documents::ReconstructionChunkBytes(ports_.frame.GetUserOptions());
    const std::vector<std::string> stored_paths = candidates.paths;
    // The stream takes the open files and closes them when it goes.
    auto source = std::make_unique<CompoundFileConstructorInputStream>(
        chunk_size, 0, 0, 0, nullptr, candidates.paths, std::move(candidates.files), root);
    bool stream_dropped = false;
    // Outlives the dialog, which stops it when it goes.
    QtDelayTimer delay;
    CLocalStateDialog dialog(CLocalStateDialog::Template::StoreWorkFiles, ports_.dialog_parent);
    dialog.SetServices(ports_.prompter, ports_.waits, delay);
    CLocalStateDialog::StoreArguments arguments;
    arguments.state = state_;
    arguments.stream_mode = true;
    arguments.source = std::move(source);
    arguments.stream_dropped = &stream_dropped;
    dialog.PrepareStore(ports_.engine, CDocState::kStateKind, std::move(arguments),
                        ports_.frame.GetOfficeOptions().AllowSecureDeleteSkip);
    const int answer = dialog.DoModal();
    if (answer == -2 || answer == kIdCancel)
        return; // killed, or skipped: the files stay on disk
    if (dialog.result() && !stream_dropped) {
        for (const std::string& path : stored_paths)
            wipe_list_.append(QString::fromStdString(path));
        return;
    }
    LogMessageFormat("CDocInterface::SessionStateInit: the work files were not stored (%s)",
                     dialog.result() ? "the stream was dropped" : "the engine refused the store");
    ports_.prompter.Prompt(ports_.dialog_parent, kWorkFileStorageFailed, QStringLiteral("Vellumcrest"),
                           PromptIcon::Warning, PromptButtons::Ok);
}
