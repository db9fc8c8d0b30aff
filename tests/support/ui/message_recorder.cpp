/*
 * Turns the custom events that AsWindowMessage recognises into plain records, appended in the
 * order they arrive.
 */
#include "support/ui/message_recorder.h"

#include "support/ui/wait_until.h"
#include "ui/components/messages/window_message.h"

namespace vc::test {

MessageRecorder::MessageRecorder() : target_(this) {}

// Nothing here empties messages_, so count is the total since construction, not the number still
// to come.
bool MessageRecorder::WaitForCount(std::size_t count, int timeout_milliseconds)
{
    return WaitUntil([&] { return messages_.size() >= count; }, timeout_milliseconds);
}

void MessageRecorder::customEvent(QEvent* event)
{
    // Other custom events give null and are dropped.
    if (const WindowMessageEvent* message = AsWindowMessage(event))
        messages_.push_back(
            {message->number(), message->first(), message->second(), message->payload() != nullptr});
}

} // namespace vc::test
