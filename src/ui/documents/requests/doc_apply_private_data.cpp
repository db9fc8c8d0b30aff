// A private-data request is completed only when it is about to be sent: each
// change record is merged into the newest private data the local database
// holds, so that changes queued back to back each start from what the
// earlier ones produced, and the request carries whole objects.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/shell/actions/action.h"

#include <algorithm>
#include <memory>

namespace {

const char* const kApplyPrivateDataChanges = "CDocInterface::ApplyPrivateDataChanges";

// The document's current private data, taken over from the information; a
// document without any yet starts from the defaults. Null when the stored
// object is not a document's private data (it is not overwritten then).
std::unique_ptr<VellumcrestDocumentPrivateData> TakePrivateData(vellumcrest_object_info& info)
{
    if (info.private_data_object == nullptr)
        return std::make_unique<VellumcrestDocumentPrivateData>();
    if (dynamic_cast<VellumcrestDocumentPrivateData*>(info.private_data_object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<VellumcrestDocumentPrivateData>(
        static_cast<VellumcrestDocumentPrivateData*>(info.private_data_object.release()));
}

} // namespace

bool CDocInterface::ApplyPrivateDataChanges(Action& action)
{
    if (action.object_ids.size() != action.private_data_changes.size())
        VC_FATAL_TEXT(kApplyPrivateDataChanges, "ids and change records differ in count");
    action.private_data_objects.clear();

    // Walked from the last, so that dropping one leaves the positions of
    // those still to come as they are; the entries come out reversed.
    std::vector<PrivateDataEntry> merged;
    for (std::size_t i = action.object_ids.size(); i-- > 0;) {
        const std::int64_t id = action.object_ids[i];
        const auto* changes =
            dynamic_cast<const VellumcrestDocumentPrivateDataChanges*>(action.private_data_changes[i].get());
        if (changes == nullptr)
            VC_FATAL_TEXT(kApplyPrivateDataChanges, "not a document change record");

        vellumcrest_object_info info;
        std::unique_ptr<VellumcrestDocumentPrivateData> private_data;
        // A vanished document has left every filter by now.
        const bool exists = FetchObjectInfo(info, true, id, vellumcrest_object_info::kPrivateData);
        if (exists)
            private_data = TakePrivateData(info);
        if (private_data == nullptr) {
            if (exists)
                LogMessageFormat("CDocInterface::ApplyPrivateDataChanges: document %lld has unreadable "
                                 "private data; its change is not sent",
                                 static_cast<long long>(id));
            // Its record goes with it, so ids and records still correspond
            // should the request be sent again.
            action.object_ids.erase(action.object_ids.begin() + static_cast<std::ptrdiff_t>(i));
            action.private_data_changes.erase(action.private_data_changes.begin() +
                                              static_cast<std::ptrdiff_t>(i));
            continue;
        }
        changes->ApplyTo(*private_data);
        PrivateDataEntry entry;
        entry.object_id = id;
        entry.private_data = std::move(private_data);
        merged.push_back(std::move(entry));
    }
    std::reverse(merged.begin(), merged.end());
    action.private_data_objects = std::move(merged);
    return !action.private_data_objects.empty();
}
