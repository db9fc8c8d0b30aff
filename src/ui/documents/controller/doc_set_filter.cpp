// Switching the documents list to a filter, and the Recent selection that
// keeps "Recent Documents" to the N newest documents.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

// Switches the documents list to a filter and holds the Recent filter to the user's limit of
// newest documents. SetFilter stores the filter first, then stops there unless the list is active,
// started and has a tree. It falls back to Recent when the wanted filter is hidden or unavailable,
// and on a refresh it trims Recent through SelectRecentDocuments before the rows and counts are
// updated. The filters' ids live in the tree, so the methods here do no filter work without one.
void CDocInterface::EnterRecent(const vellumcrest_object_info& info)
{
    if (vc::shell::CHostTreeView* tree = FilterTree())
        tree->AddObjIDtoFilter(DocFilters::kRecent, static_cast<std::int64_t>(info.object_id));
}

void CDocInterface::AfterFilterChanges()
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    // Bold text and the lock icon depend only on whether their filters still hold an id, so this
    // has to run after the filter contents have changed.
    tree->SetUnreadDocumentsBold(tree->GetNumObjIDsInFilter(DocFilters::kTrulyUnread) > 0);
    if (ports_.update_unread_indicator)
        ports_.update_unread_indicator();
    tree->SetLockedByMeIcon(tree->GetNumObjIDsInFilter(DocFilters::kLockedByMe) > 0);
    tree->UpdateObjectCounts();
}

void CDocInterface::SelectRecentDocuments(const std::vector<RecentCandidate>& candidates)
{
    const std::size_t limit = ports_.central.GetUserOptions().Items().recent_documents;
    std::vector<RecentCandidate> newest;
    // One slot more than the limit, because an insert may briefly make the list one too long
    // before it is cut back.
    newest.reserve(std::min(limit, candidates.size()) + 1);
    for (const RecentCandidate& candidate : candidates) {
        // Before the first strictly older entry: equal stamps keep their arrival order.
        const auto place = std::find_if(newest.begin(), newest.end(), [&](const RecentCandidate& entry) {
            return entry.stamp < candidate.stamp;
        });
        // Covers a limit of 0 too: the place is then 0, each candidate is skipped and Recent ends
        // up empty. With a limit of 2 and stamps 5, 9, 7 the list goes 5, then 9 5, then 9 7.
        if (static_cast<std::size_t>(place - newest.begin()) >= limit)
            continue;
        newest.insert(place, candidate);
        if (newest.size() > limit)
            newest.resize(limit);
    }
    // The stamp of the oldest document kept, 7 in that example, and not of the newest.
    list_change_stamp_ = newest.empty() ? 0 : newest.back().stamp;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    tree->RemoveAllObjIDsfromFilter(DocFilters::kRecent);
    ObjectIds ids;
    ids.reserve(newest.size());
    for (const RecentCandidate& entry : newest)
        ids.push_back(entry.id);
    // Sorting by id gives up the newest-first order, so the stamp above must be taken from newest,
    // not from ids.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    tree->AddObjIDsToFilter(ids, DocFilters::kRecent, false);
}

void CDocInterface::SetFilter(std::uint32_t filter, bool refresh, std::uint32_t previous)
{
    if (CheckedFilter(filter) != filter || !IsSessionUp())
        return;
    // Worked out before current_filter_ is overwritten, since leaving the unread filter counts as
    // much as entering it.
    const bool unread_involved = current_filter_ == DocFilters::kUnread || filter == DocFilters::kUnread ||
                                 previous == DocFilters::kUnread;
    // Stored ahead of the next check, so a list that is not yet active or started still remembers
    // the filter.
    current_filter_ = filter;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (!active_ || !started_ || tree == nullptr)
        return;
    if (unread_involved)
        PruneUnreadFilter();

    const std::uint32_t start_tick = ports_.clock.TickCount();
    const bool hidden = ports_.central.GetUserOptions().IsFilterHidden(static_cast<std::int32_t>(filter));
    if (hidden || !tree->IsFilterAvailable(true, filter)) {
        current_filter_ = DocFilters::kRecent;
        // The caller asked about another filter, so the rows must be rebuilt even if no refresh
        // was wanted.
        refresh = true;
    }
    if (refresh) {
        const std::size_t limit = ports_.central.GetUserOptions().Items().recent_documents;
        // Only a Recent filter above the limit is worth reading each document for. Documents that
        // cannot be read or are not eligible drop out of it here.
        if (current_filter_ == DocFilters::kRecent &&
            limit < tree->GetNumObjIDsInFilter(DocFilters::kRecent)) {
            ObjectIds ids;
            tree->GetObjIDsInFilter(DocFilters::kRecent, ids, false);
            std::vector<RecentCandidate> candidates;
            candidates.reserve(ids.size());
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                if (!FetchObjectInfo(info, true, id,
                                     vellumcrest_object_info::kHeaderObject |
                                         vellumcrest_object_info::kPrivateData))
                    continue;
                if (IsRecentEligible(info))
                    candidates.push_back({id, static_cast<std::int64_t>(info.timestamp)});
            }
            SelectRecentDocuments(candidates);
        }
        UpdateDocumentRows();
        tree->UpdateObjectCounts();
        ports_.central.ShowDebugMessage(
            QString::asprintf("CDocInterface::SetFilter: %d documents: %d ms", View().RowCount(),
                              static_cast<int>(ports_.clock.TickCount() - start_tick)));
    }
    // The search form shows above the list only with the search results.
    if (current_filter_ == DocFilters::kSearch)
        View().ShowSearchPanel();
    else
        View().HideSearchPanel();
    // Passes current_filter_ and not the argument, so the tree follows a fallback to Recent.
    tree->SetFilter(current_filter_);
}
