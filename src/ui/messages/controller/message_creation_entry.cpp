#include "ui/messages/controller/message_creation_entry.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"

namespace vc::messages {

CreateObjectEntry MakeMessageCreationEntry(const std::vector<std::string>& readers, const std::string& sender,
                                           std::unique_ptr<VellumcrestMessage> header,
                                           std::unique_ptr<VellumcrestMessageMetadata> metadata,
                                           std::int64_t users_stamp)
{
    CreateObjectEntry entry;
    entry.fields.user_directory_timestamp = users_stamp;
    entry.fields.object_kind = kMessageObjectKind;
    entry.fields.skip_unique_id_check = false;
    entry.fields.lock_after_creation = false;
    // Messages carry no unique id: a null one, which the office accepts
    // where an empty value is malformed.
    entry.fields.unique_id.reset();
    for (const std::string& reader : readers)
        entry.fields.share_list.set_share(reader, vc::share_permission::kReader);
    // Last, so that a sender among the readers keeps every right.
    entry.fields.share_list.set_full_share(sender);
    entry.fields.first_version_value = kMessageFirstVersionValue;
    entry.header = std::move(header);
    entry.metadata = std::move(metadata);
    return entry;
}

} // namespace vc::messages
