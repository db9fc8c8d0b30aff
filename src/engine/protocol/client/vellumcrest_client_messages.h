#pragma once
// The message class a handler expects. The dispatcher chose the handler by
// the class tag, and the object builder makes the class of that tag, so a
// mismatch is the program's own error.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/protocol/messages/vellumcrest_msg.h"

namespace vc::client_messages {

template <class Message> Message& as(msg& message)
{
    auto* typed = dynamic_cast<Message*>(&message);
    VC_CHECK(typed != nullptr, "vellumcrest_client::on_client_message");
    return *typed;
}

} // namespace vc::client_messages
