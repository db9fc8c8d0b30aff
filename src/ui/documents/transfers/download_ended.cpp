// A download that finished or was aborted: the row follows, and the walk
// the download belongs to moves on to its next document.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/actions/action.h"

bool CDocInterface::ServerResponseDownloadAbort(Action& action)
{
    // Our own request record: exactly one document.
    if (action.object_ids.size() != 1)
        VC_FATAL("CDocInterface::ServerResponseDownloadAbort");
    return ContinueDownloadWalk(action, true);
}

bool CDocInterface::ServerResponseDownloadDequeue(Action& action)
{
    if (action.object_ids.empty())
        VC_FATAL("CDocInterface::ServerResponseDownloadDequeue");
    return ContinueDownloadWalk(action, false);
}

bool CDocInterface::ContinueDownloadWalk(Action& action, bool aborted)
{
    RefreshDocumentRow(action.object_ids.front());
    // An aborted head is passed over; a finished one is synchronised by now
    // and the walk passes it over by itself. The follow-ups move on with
    // the next download, or stay with this request for its handler.
    return DownloadNextDocument(action.GetDownloadIteratorID(), action.GetDownloadTotal(),
                                action.transfer_flag, action.force_busy, action.follow_ups, aborted);
}
