// Mark as Read: the parts of each document the user has not seen yet,
// recorded in his private data with one change per document.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/documents/private_data/read_mark_gatherer.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"

namespace {

namespace read_texts = vc::documents::private_data;

constexpr int kMarkAsReadCode = 32;
constexpr std::int64_t kReadMarkDocumentKind = 1;

} // namespace

bool CDocInterface::MarkAsReadCommand(std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kMarkAsReadCode, ids))
        return false;
    return MarkAsRead(ids, kReadAllParts, owner_id);
}

bool CDocInterface::MarkAsReadAll(std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    switch (ports_.dialogs.MarkAllRead(ports_.dialog_parent)) {
    case kIdAll:
        // Without a filter tree ids stays empty, and the command ends at the empty check below.
        if (const vc::shell::CHostTreeView* tree = FilterTree())
            tree->GetObjIDsInFilter(read_texts::kTrulyUnreadFilter, ids, false);
        break;
    case kIdCurrentFolder:
        // Rows already read may be among these; ReadMarkGatherer::Add leaves them out.
        View().GetRowObjectIDs(ids);
        break;
    case kPromptCancel:
    case kPromptKilled:
        return false;
    default:
        VC_FATAL_TEXT("CDocInterface::MarkAsReadAll", "unexpected prompt result");
    }
    if (ids.empty())
        return false;
    return MarkAsRead(ids, kReadAllParts, owner_id);
}

// Gathers one change per document with something unread among parts, then queues them as one
// action. False also covers a selection with nothing unread, so a caller cannot take it for a
// failure.
bool CDocInterface::MarkAsRead(const std::vector<std::int64_t>& ids, std::uint32_t parts,
                               std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    read_texts::ReadMarkGatherer gathered(parts, GetCurrentUserName().toStdString());
    {
        const WaitCursor wait(ports_.waits);
        // From the last document to the first, so that a vanished one near
        // the end stops the command before most of the work; the marks are
        // turned round once at the end to keep the documents' order.
        for (std::size_t i = ids.size(); i-- > 0;) {
            // i is unsigned, so the test comes before the decrement takes effect: three ids are
            // visited as 2, 1, 0, and an empty list skips the loop.
            vellumcrest_object_info info;
            if (!FetchObjectInfo(info, true, ids[i], read_texts::kReadMarkFetchMask)) {
                Ask(QString::fromLatin1(read_texts::kDocumentVanished), PromptIcon::Warning,
                    PromptButtons::Ok);
                // Leaving here drops the marks gathered so far; none has been queued.
                return false;
            }
            gathered.Add(ids[i], info);
        }
    }
    // For ids 10, 20, 30 with 20 fully read, the loop gathers 30, 10 and this makes it 10, 30.
    // marked and changes are turned together, so the pairs hold.
    gathered.Reverse();
    return QueueReadMarks(std::move(gathered), owner_id);
}

// Takes a gatherer filled by another command's own read. One vanished document refuses the whole
// set, as in MarkAsRead.
bool CDocInterface::MarkFetchedAsRead(vc::documents::private_data::ReadMarkGatherer&& gathered,
                                      std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    if (gathered.vanished()) {
        Ask(QString::fromLatin1(read_texts::kDocumentVanished), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    return QueueReadMarks(std::move(gathered), owner_id);
}

bool CDocInterface::QueueReadMarks(vc::documents::private_data::ReadMarkGatherer&& gathered,
                                   std::uint32_t owner_id)
{
    // marked[i] and changes[i] form a pair; unequal lengths would leave a document without its
    // change or a change without its document.
    if (gathered.marked.size() != gathered.changes.size())
        VC_FATAL("CDocInterface::QueueReadMarks");
    if (gathered.marked.empty())
        return false;
    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    auto action = std::make_unique<Action>();
    // Counts the documents with a change, not those selected: of 50 chosen with 3 unread, the
    // start text says 3.
    const std::size_t count = gathered.marked.size();
    action->SetPrivateData(owner.id(), kReadMarkDocumentKind, gathered.marked, std::move(gathered.changes));
    action->start_text = vc::documents::DocumentCountText(read_texts::kMarkAsReadStart, count);
    action->completion_text = QString::fromLatin1(read_texts::kMarkAsReadComplete);
    if (!owner.Enqueue(std::move(action), true))
        return false;
    owner.PumpIfOwn();
    return true;
}

// A list of one, so it shares the vanished check and the false result when nothing asked for is
// unread.
bool CDocInterface::MarkDocumentAsRead(std::int64_t id, std::uint32_t parts, std::uint32_t owner_id)
{
    return MarkAsRead(std::vector<std::int64_t>{id}, parts, owner_id);
}
