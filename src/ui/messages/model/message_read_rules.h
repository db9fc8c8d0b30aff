#pragma once
// The tests over one message that the controller, the list and the message
// window share. Names are compared exactly.
#include <cstdint>
#include <string_view>

class VellumcrestMessage;
class VellumcrestMessageMetadata;
class VellumcrestMessagePrivateData;

namespace vc::shell {
class EnginePort;
}

// One's own messages are never unread; others' as their private data says.
bool IsMessageUnread(const VellumcrestMessage& header, const VellumcrestMessagePrivateData& private_data,
                     std::string_view current_user);

// The sender asked for a receipt that the user has not handled yet, and the
// sender is someone else, found in the local user directory, enabled and
// holding a key valid under the policy's key expiry period (months, -1:
// keys never expire). A failed or empty look-up answers false.
bool IsReceiptPending(const VellumcrestMessagePrivateData& private_data, const VellumcrestMessage& header,
                      const VellumcrestMessageMetadata& metadata, std::string_view current_user,
                      vc::shell::EnginePort& engine, std::int32_t key_expiry_months);
