// Mark as Read: the parts of each document the user has not seen yet,
// recorded in his private data with one change per document.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/private_data/private_data_of.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <algorithm>
#include <optional>

namespace {

namespace read_texts = vc::documents::private_data;
using ReadMarkChanges = VellumcrestDocumentPrivateDataChanges;

constexpr int kMarkAsReadCode = 32;
constexpr std::int64_t kReadMarkDocumentKind = 1;

// The change that marks the asked parts read, or null when none of them is unread.
std::unique_ptr<ReadMarkChanges> ReadMarkChange(const vellumcrest_object_info& info, std::uint32_t parts,
                                                const std::string& user)
{
    const VellumcrestDocumentPrivateData& data = read_texts::PrivateDataOf(info);
    const VellumcrestDocument& header = read_texts::HeaderOf(info);
    auto change = std::make_unique<ReadMarkChanges>();
    if ((parts & CDocInterface::kReadContent) != 0 &&
        data.IsVersionUnread(user, info.last_complete_version_id, info.last_complete_version_creator_name)) {
        change->ChangeMask |= ReadMarkChanges::kLastReadVersion;
        change->NewLastReadVersion = static_cast<std::int32_t>(info.last_complete_version_id);
        change->ShareListStampAtReading = static_cast<std::int32_t>(info.share_list_timestamp);
    }
    if ((parts & CDocInterface::kReadNotes) != 0 && data.AreNotesUnread(header, user)) {
        change->ChangeMask |= ReadMarkChanges::kNotesSeen;
        change->NotesSeen = header.GetNotesRevision();
    }
    if ((parts & CDocInterface::kReadTasks) != 0 && data.AreTasksUnread(header, user)) {
        change->ChangeMask |= ReadMarkChanges::kTasksSeen;
        change->TasksSeen = header.GetTasksRevision();
    }
    // A share list whose last change could not be read is not called unread.
    // Only the parts the read marks ask for count, whatever else a caller
    // fetched with them.
    const std::uint32_t present = info.presence_flags & read_texts::kReadMarkFetchMask;
    const bool share_list_known =
        (present & (vellumcrest_object_info::kShareList | vellumcrest_object_info::kShareListChange)) != 0;
    if ((parts & CDocInterface::kReadShareList) != 0 && share_list_known &&
        data.IsShareListUnread(info, user)) {
        change->ChangeMask |= ReadMarkChanges::kShareListSeen;
        change->ShareListSeen = info.share_list_timestamp;
    }
    return change->ChangeMask != 0 ? std::move(change) : nullptr;
}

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
        if (const vc::shell::CHostTreeView* tree = FilterTree())
            tree->GetObjIDsInFilter(read_texts::kTrulyUnreadFilter, ids, false);
        break;
    case kIdCurrentFolder:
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

bool CDocInterface::MarkAsRead(const std::vector<std::int64_t>& ids, std::uint32_t parts,
                               std::uint32_t owner_id)
{
    std::optional<vellumcrest_object_info> info;
    return QueueReadMarks(ids, parts, owner_id, [&](std::size_t i) -> const vellumcrest_object_info* {
        info.emplace();
        return FetchObjectInfo(*info, true, ids[i], read_texts::kReadMarkFetchMask) ? &*info : nullptr;
    });
}

bool CDocInterface::MarkFetchedAsRead(const std::vector<std::int64_t>& ids,
                                      const std::vector<const vellumcrest_object_info*>& infos,
                                      std::uint32_t parts, std::uint32_t owner_id)
{
    if (infos.size() != ids.size())
        VC_FATAL_TEXT("CDocInterface::MarkFetchedAsRead", "the fetched documents do not match the ids");
    return QueueReadMarks(ids, parts, owner_id, [&infos](std::size_t i) { return infos[i]; });
}

bool CDocInterface::QueueReadMarks(const std::vector<std::int64_t>& ids, std::uint32_t parts,
                                   std::uint32_t owner_id,
                                   const std::function<const vellumcrest_object_info*(std::size_t)>& info_of)
{
    if (IsLockedOut())
        return false;
    const std::string user = GetCurrentUserName().toStdString();
    std::vector<std::int64_t> marked;
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    {
        const WaitCursor wait(ports_.waits);
        // From the last document to the first, so that a vanished one near
        // the end stops the command before most of the work; the lists are
        // turned round once at the end to keep the documents' order.
        for (std::size_t i = ids.size(); i-- > 0;) {
            const vellumcrest_object_info* info = info_of(i);
            if (info == nullptr) {
                Ask(QString::fromLatin1(read_texts::kDocumentVanished), PromptIcon::Warning,
                    PromptButtons::Ok);
                return false;
            }
            if (std::unique_ptr<ReadMarkChanges> change = ReadMarkChange(*info, parts, user)) {
                marked.push_back(ids[i]);
                changes.push_back(std::move(change));
            }
        }
    }
    if (marked.size() != changes.size())
        VC_FATAL("CDocInterface::QueueReadMarks");
    if (marked.empty())
        return false;
    std::reverse(marked.begin(), marked.end());
    std::reverse(changes.begin(), changes.end());

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    auto action = std::make_unique<Action>();
    action->SetPrivateData(owner.id(), kReadMarkDocumentKind, marked, std::move(changes));
    action->start_text = vc::documents::DocumentCountText(read_texts::kMarkAsReadStart, marked.size());
    action->completion_text = QString::fromLatin1(read_texts::kMarkAsReadComplete);
    if (!owner.Enqueue(std::move(action), true))
        return false;
    owner.PumpIfOwn();
    return true;
}

bool CDocInterface::MarkDocumentAsRead(std::int64_t id, std::uint32_t parts, std::uint32_t owner_id)
{
    return MarkAsRead(std::vector<std::int64_t>{id}, parts, owner_id);
}
