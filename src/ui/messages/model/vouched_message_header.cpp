/*
 * Three checks run in turn: the header's class, the presence of a creator, then the match of
 * sender and creator. The pointer returned is borrowed from info.header_object, so it must not be
 * used after the snapshot lets that object go.
 */
#include "ui/messages/model/vouched_message_header.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/users/vouched_sender.h"
#include "ui/messages/model/vellumcrest_message.h"

const VellumcrestMessage* VouchedMessageHeader(const vellumcrest_object_info& info, const char* reader)
{
    const auto* header = dynamic_cast<const VellumcrestMessage*>(info.header_object.get());
    if (header == nullptr || !info.has(vellumcrest_object_info::kHeaderObject))
        return nullptr;
    const auto id = static_cast<unsigned long long>(info.object_id);
    // An empty creator name counts as no creator, so a header with an empty sender never gets as
    // far as the comparison.
    if (!info.has(vellumcrest_object_info::kCreation) || info.creator_name.empty()) {
        LogMessageFormat("%s: message %llu has no signed creator; its header is refused", reader, id);
        return nullptr;
    }
    if (!IsVouchedSender(header->Sender.view(), info.creator_name)) {
        LogMessageFormat("%s: message %llu refused: its creator %s", reader, id,
                         ClaimedSenderText(info.creator_name, header->Sender.view()).c_str());
        return nullptr;
    }
    return header;
}
