// The document search: its results become the Search filter (103).
#include "ui/components/ports/clock.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/main_frame_port.h"

// Replaces the contents of the Search filter: old hits are removed and the list is refilled before
// the dialog runs, the new hits are entered after it. A search stopped early still delivers what
// it found.
void CDocInterface::SearchClick(const vc::documents::DocSearchCriteria& criteria)
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (!IsSessionUp() || tree == nullptr)
        return;
    tree->RemoveAllObjIDsfromFilter(DocFilters::kSearch);
    UpdateDocumentRows();

    const std::uint32_t start_tick = ports_.clock.TickCount();
    DocSearchOutcome outcome;
    const int result = ports_.dialogs.RunDocSearch(
        {criteria, GetCurrentUserName().toStdString(), ports_.dialog_parent}, outcome);
    // The session can end while the dialog is open. A result of -2 or a session that is down ends
    // the call, and so does a filter tree replaced meanwhile, since tree would then no longer be
    // the current one.
    if (result == -2 || !IsSessionUp() || FilterTree() != tree)
        return;
    ports_.central.ShowDebugMessage(QString::asprintf(
        "CDocInterface::SearchClick: %d ms", static_cast<int>(ports_.clock.TickCount() - start_tick)));
    for (const std::int64_t id : outcome.found_ids)
        tree->AddObjIDtoFilter(DocFilters::kSearch, id);
    UpdateDocumentRows();
    UpdateStatusText();
    tree->UpdateObjectCounts();

    if (!outcome.completed)
        ports_.central.PostLogLine(QString::asprintf("Search: %d skipped due to search stop",
                                                     static_cast<int>(outcome.skipped_by_stop)));
    ports_.central.PostLogLine(QString::asprintf("Search: %d skipped due to non-downloaded content",
                                                 static_cast<int>(outcome.skipped_not_downloaded)));
    const int found = static_cast<int>(outcome.found_ids.size());
    // One hit after a full run reads "Search complete: 1 result"; no hits read "0 results".
    ports_.frame.SetStatusText(QString::asprintf(
        "Search %s: %d result%s", outcome.completed ? "complete" : "stopped", found, found == 1 ? "" : "s"));
}
