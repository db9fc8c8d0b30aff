// A set-private-data request of messages is completed only when it is about
// to be sent (the merge is the shell's); a message gone by then leaves every
// filter.
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/shell/actions/merge_private_data_changes.h"
#include "ui/shell/ports/engine_port.h"

bool CMsgInterface::ApplyPrivateDataChanges(Action& action)
{
    return vc::shell::MergePrivateDataChanges<VellumcrestMessagePrivateData,
                                              VellumcrestMessagePrivateDataChanges>(
        action, {"CMsgInterface::ApplyPrivateDataChanges", "message"},
        [this](std::int64_t id, vellumcrest_object_info& info) {
            const bool exists =
                ports_.engine.get_object_info(id, vellumcrest_object_info::kPrivateData, info);
            if (!exists)
                RemoveFromAllFilters(id);
            return exists;
        });
}
