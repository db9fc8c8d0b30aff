// The first fill of the filters after login: from the memberships cached at
// the last session end and the documents that changed since, or from every
// document when there is no usable cache.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <map>

namespace {

constexpr std::uint32_t kInitialFillDocumentKind = 1;

// The ids of the shell's fixed filters; any other id names a folder.
bool IsFixedShellFilter(std::uint32_t filter)
{
    return (filter >= 101 && filter <= 111) || (filter >= 201 && filter <= 207) || filter == 301 ||
           filter == 401;
}

} // namespace

void CDocInterface::DoInitialFilterAndDisplaySequence(const CDocState::CachedFilters* filters,
                                                      const CDocState::CachedEnableWords* words,
                                                      const vc::shell::LoginSummary* login)
{
    if (!IsSessionUp())
        return;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    const WaitCursor wait(ports_.waits);
    int changed = 0;
    int deleted = 0;
    bool cached = filters != nullptr && words != nullptr && login != nullptr && login->object_timestamp != 0;
    if (cached && filters->folder_paths.size() != filters->folder_filter_ids.size()) {
        // Our own stored record, but read back from the disk: a damaged one
        // costs the quick start only.
        LogMessage("CDocInterface::DoInitialFilterAndDisplaySequence: the cached folders do not match their "
                   "ids; every document is read instead");
        cached = false;
    }
    if (cached)
        FillFromCache(*filters, *words, *login, changed, deleted);
    else
        FillFromScratch(changed, deleted);

    ports_.central.ShowDebugMessage(QString::asprintf(
        "CDocInterface::DoInitialFilterAndDisplaySequence: %d changed, %d deleted documents", changed,
        deleted));
    UpdateDocumentRows();
    UpdateStatusText();
    AfterFilterChanges();
}

void CDocInterface::FillFromCache(const CDocState::CachedFilters& filters,
                                  const CDocState::CachedEnableWords& words,
                                  const vc::shell::LoginSummary& login, int& changed, int& deleted)
{
    vc::shell::CHostTreeView& tree = *FilterTree();
    // A folder made again this session may have another id than it had.
    std::map<std::uint32_t, std::uint32_t> moved_folders;
    for (std::size_t i = 0; i < filters.folder_paths.size(); ++i) {
        QStringList path;
        for (const std::string& name : filters.folder_paths[i])
            path.append(QString::fromStdString(name));
        const std::uint32_t current = tree.RegisterFolderPath(path);
        if (current != 0 && current != filters.folder_filter_ids[i])
            moved_folders[filters.folder_filter_ids[i]] = current;
    }
    for (const auto& entry : filters.filters) {
        if (entry == nullptr)
            continue;
        std::uint32_t filter = entry->filter_id;
        if (!IsFixedShellFilter(filter)) {
            if (!tree.IsFolderRegistered(filter))
                LogMessageFormat(
                    "CDocInterface::DoInitialFilterAndDisplaySequence - filter does not exist: %u", filter);
            if (const auto moved = moved_folders.find(filter); moved != moved_folders.end())
                filter = moved->second;
            if (filter < DocFilters::kFirstFolder || !tree.IsFolderRegistered(filter))
                continue;
        }
        if (entry->object_ids.empty())
            continue;
        ObjectIds ids(entry->object_ids.begin(), entry->object_ids.end());
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        tree.AddObjIDsToFilter(ids, filter, true);
    }

    enable_words_.RemoveAll();
    const auto pairs =
        static_cast<std::ptrdiff_t>(std::min(words.document_ids.size(), words.enable_words.size()));
    const std::vector<std::int64_t> ids(words.document_ids.begin(), words.document_ids.begin() + pairs);
    std::vector<std::uint64_t> reduced(words.enable_words.begin(), words.enable_words.begin() + pairs);
    if (IsOfflineStrict())
        ConvertOnlineToOfflineEnabledStatus(ids, reduced);
    for (std::size_t i = 0; i < ids.size(); ++i)
        enable_words_.SetAt(ids[i], reduced[i]);

    for (const std::int64_t id : login.changed_ids) {
        vellumcrest_object_info kind;
        if (!FetchObjectInfo(kind, true, id, 0)) {
            ++deleted;
            continue;
        }
        if (kind.object_type != kInitialFillDocumentKind)
            continue;
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id, kFilterFetchMask)) {
            ++deleted;
            continue;
        }
        UpdateDocumentFilters(info);
        ComputeCommandEnableWord(info);
        ++changed;
        if (IsRecentEligible(info))
            EnterRecent(info);
    }

    QStringList own_folder;
    GetUsersDocumentsFolder(own_folder);
    tree.RegisterFolderPath(own_folder);

    ObjectIds recent;
    tree.GetObjIDsInFilter(DocFilters::kRecent, recent, false);
    std::vector<RecentCandidate> candidates;
    candidates.reserve(recent.size());
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        vellumcrest_object_info info;
        if (FetchObjectInfo(info, true, *it, 0))
            candidates.push_back({*it, static_cast<std::int64_t>(info.timestamp)});
    }
    SelectRecentDocuments(candidates);
}

void CDocInterface::FillFromScratch(int& changed, int& deleted)
{
    vc::shell::CHostTreeView& tree = *FilterTree();
    QStringList own_folder;
    GetUsersDocumentsFolder(own_folder);
    tree.RegisterFolderPath(own_folder);

    std::vector<std::int64_t> ids;
    if (!ports_.engine.get_object_ids(kInitialFillDocumentKind, ids))
        ids.clear();
    changed = static_cast<int>(ids.size());
    std::vector<RecentCandidate> candidates;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id, kFilterFetchMask)) {
            ++deleted;
            continue;
        }
        UpdateDocumentFilters(info);
        ComputeCommandEnableWord(info);
        if (IsRecentEligible(info))
            candidates.push_back({id, static_cast<std::int64_t>(info.timestamp)});
    }
    SelectRecentDocuments(candidates);
}
