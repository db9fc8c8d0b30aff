#pragma once
// Envelopes that msg::recv must refuse, each with the most specific line the
// refusal logs. They double as fuzz seeds (fuzz/corpus/protocol_message).
#include "message_test_support.h"

#include <string>
#include <vector>

namespace vc::test {

struct MalformedMessage
{
    std::string name;
    Bytes bytes;
    std::string logged;
};

// The table. Cases whose list or record is carried by a record class stand for
// every message list: messages read their lists with the same coding.
std::vector<MalformedMessage> malformed_messages();

} // namespace vc::test
