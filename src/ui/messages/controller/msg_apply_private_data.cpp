// A set-private-data request of messages is completed only when it is about
// to be sent: each change record is merged into the newest private data the
// local database holds, so that changes queued back to back (a read mark,
// then a receipt mark) each start from what the earlier ones produced, and
// the request carries whole objects.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <memory>

namespace {

const char* const kApplyPrivateDataChanges = "CMsgInterface::ApplyPrivateDataChanges";

// The message's private data, taken over from the information; a message
// without any yet starts from the defaults. Null when the stored object is
// not a message's private data (it is not overwritten then).
std::unique_ptr<VellumcrestMessagePrivateData> TakePrivateData(vellumcrest_object_info& info)
{
    if (info.private_data_object == nullptr)
        return std::make_unique<VellumcrestMessagePrivateData>();
    if (dynamic_cast<VellumcrestMessagePrivateData*>(info.private_data_object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<VellumcrestMessagePrivateData>(
        static_cast<VellumcrestMessagePrivateData*>(info.private_data_object.release()));
}

} // namespace

bool CMsgInterface::ApplyPrivateDataChanges(Action& action)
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
            dynamic_cast<const VellumcrestMessagePrivateDataChanges*>(action.private_data_changes[i].get());
        if (changes == nullptr)
            VC_FATAL_TEXT(kApplyPrivateDataChanges, "not a message change record");

        vellumcrest_object_info info;
        std::unique_ptr<VellumcrestMessagePrivateData> private_data;
        const bool exists = ports_.engine.get_object_info(id, vellumcrest_object_info::kPrivateData, info);
        if (exists)
            private_data = TakePrivateData(info);
        else
            RemoveFromAllFilters(id);
        if (private_data == nullptr) {
            if (exists)
                LogMessageFormat("CMsgInterface::ApplyPrivateDataChanges: message %lld has unreadable "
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
