/*
 * Runs the search dialog modally and copies its results into the caller's outcome before the
 * dialog is destroyed.
 */
#include "ui/messages/search/run_msg_search.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/messages/search/msg_search_dialog.h"

namespace vc::messages {

bool RunMessageSearch(const MessageSearchCriteria& criteria, vc::shell::EnginePort& engine, QWidget* parent,
                      MsgSearchOutcome& outcome, const MsgSearchServices& services)
{
    outcome = MsgSearchOutcome{};
    CMsgSearchDialog dialog(engine, criteria, parent);
    if (services.waits != nullptr && services.delay != nullptr)
        dialog.SetWorkerServices(*services.waits, *services.delay);
    const int result = dialog.DoModal();
    // Returning before the copy leaves the outcome as emptied above. A stopped search goes on, so
    // its partial matches are handed over.
    if (result == kKilledResult)
        return false;
    outcome.found_ids = dialog.results().found_ids;
    outcome.not_searched = dialog.results().not_searched;
    return result == kIdOk;
}

} // namespace vc::messages
