// The search form's Search: the search runs and filter 205 lists what it
// found, also after the user stopped it.
#include "ui/components/ports/clock.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/search/msg_search_criteria.h"
#include "ui/messages/search/run_msg_search.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/main_frame_port.h"

// Empties the search filter, runs the search, then fills the filter from the ids found. Without a
// session, online or offline, or without a tree, it returns before anything is changed.
void CMsgInterface::SearchClick(const vc::messages::MessageSearchCriteria& criteria)
{
    if (!IsSessionOnline() && !IsSessionOffline())
        return;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    // Cleared and redrawn before the search starts, so that earlier results are not shown as if
    // they belonged to this one.
    tree->RemoveAllObjIDsfromFilter(kSearch);
    RefreshList();
    const std::uint32_t start = ports_.clock.TickCount();

    vc::messages::MsgSearchOutcome outcome;
    // A search supplied through the system ports takes precedence over the built-in one; either
    // way false means it was stopped early, and the outcome is still used.
    const bool complete =
        ports_.system.run_search
            ? ports_.system.run_search(criteria, outcome)
            : vc::messages::RunMessageSearch(criteria, ports_.engine, ports_.dialog_parent, outcome);
    ports_.central.ShowDebugMessage(
        QString::asprintf("CMsgInterface::SearchClick: %u ms", ports_.clock.TickCount() - start));

    // The search may have taken long enough for the tree to go.
    tree = FilterTree();
    // With no tree left to hold them, the results are dropped without a status message.
    if (tree == nullptr)
        return;
    for (const std::int64_t id : outcome.found_ids)
        tree->AddObjIDtoFilter(kSearch, id);
    // List, status text and counts are brought up to date once, after all ids are in.
    RefreshList();
    UpdateStatusText();
    tree->UpdateObjectCounts();
    if (!complete)
        ports_.central.PostLogLine(QString::asprintf("Search: %llu skipped due to search stop",
                                                     static_cast<unsigned long long>(outcome.not_searched)));
    const std::size_t found = outcome.found_ids.size();
    // Only a count of exactly one drops the plural: "1 result", but "0 results" and "2 results".
    ports_.frame.ShowStatusMessage(QString::asprintf("Search %s: %d result%s",
                                                     complete ? "complete" : "stopped",
                                                     static_cast<int>(found), found == 1 ? "" : "s"),
                                   {});
}
