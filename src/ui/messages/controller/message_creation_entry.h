#pragma once
// The creation record of one message, the same for a message the user
// composed and for the messages the program sends by itself (receipts,
// notices): the header and the body as the record's owned objects, the
// users stamp the share list was checked against, kind 2, a null unique id, one
// first version, and the share list: every reader with the read right, then
// the sender with every right (a sender who also reads ends with every
// right; a name given twice is one entry, the list keeps its names sorted).
#include "ui/shell/actions/action_payloads.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VellumcrestMessage;
class VellumcrestMessageMetadata;

namespace vc::messages {

inline constexpr std::uint32_t kMessageObjectKind = 2;
// The count of versions a new message starts with.
inline constexpr std::uint32_t kMessageFirstVersionValue = 1;

CreateObjectEntry MakeMessageCreationEntry(const std::vector<std::string>& readers, const std::string& sender,
                                           std::unique_ptr<VellumcrestMessage> header,
                                           std::unique_ptr<VellumcrestMessageMetadata> metadata,
                                           std::int64_t users_stamp);

} // namespace vc::messages
