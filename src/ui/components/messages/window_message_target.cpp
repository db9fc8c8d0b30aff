/*
 * Forwards an engine post to the stored receiver as a queued window message without a payload; the
 * answer is true because queueing reports no refusal.
 */
#include "ui/components/messages/window_message_target.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/messages/window_message.h"

WindowMessageTarget::WindowMessageTarget(QObject* receiver) : receiver_(receiver)
{
    VC_CHECK(receiver != nullptr, "WindowMessageTarget::WindowMessageTarget");
}

bool WindowMessageTarget::post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second)
{
    PostWindowMessage(receiver_, message, first, second);
    return true;
}
