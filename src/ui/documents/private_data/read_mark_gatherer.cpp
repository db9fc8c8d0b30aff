// Which parts of a document the user has not seen yet, as the change that
// records them seen in his private data.
#include "ui/documents/private_data/read_mark_gatherer.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/private_data/private_data_of.h"
#include "ui/documents/private_data/private_data_texts.h"

#include <algorithm>

namespace vc::documents::private_data {

void ReadMarkGatherer::Add(std::int64_t id, const vellumcrest_object_info& info)
{
    using ReadMarkChanges = VellumcrestDocumentPrivateDataChanges;
    const VellumcrestDocumentPrivateData& data = PrivateDataOf(info);
    const VellumcrestDocument& header = HeaderOf(info);
    const bool version_unread =
        (parts_ & CDocInterface::kReadContent) != 0 &&
        data.IsVersionUnread(user_, info.last_complete_version_id, info.last_complete_version_creator_name);
    const bool notes_unread = (parts_ & CDocInterface::kReadNotes) != 0 && data.AreNotesUnread(header, user_);
    const bool tasks_unread = (parts_ & CDocInterface::kReadTasks) != 0 && data.AreTasksUnread(header, user_);
    // A share list whose last change could not be read is not called unread.
    // Only the parts the read marks ask for count, whatever else a caller
    // fetched with them.
    const std::uint32_t present = info.presence_flags & kReadMarkFetchMask;
    const bool share_list_known =
        (present & (vellumcrest_object_info::kShareList | vellumcrest_object_info::kShareListChange)) != 0;
    const bool share_list_unread = (parts_ & CDocInterface::kReadShareList) != 0 && share_list_known &&
                                   data.IsShareListUnread(info, user_);
    // Most documents of a large selection have nothing unread: no change.
    if (!version_unread && !notes_unread && !tasks_unread && !share_list_unread)
        return;

    auto change = std::make_unique<ReadMarkChanges>();
    if (version_unread) {
        change->ChangeMask |= ReadMarkChanges::kLastReadVersion;
        change->NewLastReadVersion = static_cast<std::int32_t>(info.last_complete_version_id);
        change->ShareListStampAtReading = static_cast<std::int32_t>(info.share_list_timestamp);
    }
    if (notes_unread) {
        change->ChangeMask |= ReadMarkChanges::kNotesSeen;
        change->NotesSeen = header.GetNotesRevision();
    }
    if (tasks_unread) {
        change->ChangeMask |= ReadMarkChanges::kTasksSeen;
        change->TasksSeen = header.GetTasksRevision();
    }
    if (share_list_unread) {
        change->ChangeMask |= ReadMarkChanges::kShareListSeen;
        change->ShareListSeen = info.share_list_timestamp;
    }
    marked.push_back(id);
    changes.push_back(std::move(change));
}

void ReadMarkGatherer::Reverse()
{
    std::reverse(marked.begin(), marked.end());
    std::reverse(changes.begin(), changes.end());
}

} // namespace vc::documents::private_data
