#pragma once
// The one way the messages area reads a message's header from a snapshot.
// The header's sender decides the inbox and sent filters, the unread mark,
// the list, the preview, the reply's recipient and the read receipt's
// addressee, and the sender's client writes it: the header is taken only
// when it names the message's creator, whose signature the engine checked.
// A header that names anyone else, or a snapshot without the creator, is
// refused as unreadable (logged), so the message is listed nowhere and
// answered by nothing.
#include "engine/objects/snapshots/vellumcrest_object_info.h"

#include <cstdint>

class VellumcrestMessage;

// The snapshot parts the check needs: ask for them with every header.
inline constexpr std::uint32_t kVouchedHeaderParts =
    vellumcrest_object_info::kCreation | vellumcrest_object_info::kHeaderObject;

// The header of the snapshot when its sender is the message's creator;
// null otherwise (no header of the message class, no creator, another
// sender: the last two logged under the reader's name).
const VellumcrestMessage* VouchedMessageHeader(const vellumcrest_object_info& info, const char* reader);
