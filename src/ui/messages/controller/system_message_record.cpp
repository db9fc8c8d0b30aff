/*
 * Fills the header and metadata of a system-written message, turns both into a creation entry
 * through MakeMessageCreationEntry, and then adjusts that entry.
 */
#include "ui/messages/controller/system_message_record.h"

#include "ui/messages/controller/message_creation_entry.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"

#include <memory>

namespace vc::messages {

CreateObjectEntry MakeSystemMessageEntry(const std::vector<std::string>& readers,
                                         const std::string& current_user, std::string_view subject,
                                         const WipedText& text, std::int64_t users_stamp)
{
    auto header = std::make_unique<VellumcrestMessage>();
    header->Subject = subject;
    header->Sender = current_user;
    for (const std::string& reader : readers)
        header->Recipients.emplace_back(reader);
    header->HasAttachments = false;
    auto metadata = std::make_unique<VellumcrestMessageMetadata>();
    metadata->Text = text;
    metadata->ReceiptRequested = false;
    // Header and metadata are given away here, so their fields must be set before this call. The
    // readers go in a second time beside the header, which already lists the same names.
    CreateObjectEntry entry =
        MakeMessageCreationEntry(readers, current_user, std::move(header), std::move(metadata), users_stamp);
    // A message has no unique id: the office takes only the null one, not an
    // id without a value.
    entry.fields.unique_id.reset();
    return entry;
}

} // namespace vc::messages
