// A private-data request of documents is completed only when it is about to
// be sent (the merge is the shell's).
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/shell/actions/merge_private_data_changes.h"

bool CDocInterface::ApplyPrivateDataChanges(Action& action)
{
    // A mark for deletion of a big selection may find thousands vanished
    // since it was queued: their rows leave the list together.
    const RowRemovalScope removals(*this);
    return vc::shell::MergePrivateDataChanges<VellumcrestDocumentPrivateData,
                                              VellumcrestDocumentPrivateDataChanges>(
        action, {"CDocInterface::ApplyPrivateDataChanges", "document"},
        [this](std::int64_t id, vellumcrest_object_info& info) {
            // A vanished document has left every filter by now.
            return FetchObjectInfo(info, true, id, vellumcrest_object_info::kPrivateData);
        });
}
