/*
 * Carries a message target through the callback as a plain integer and posts engine events to it.
 * The word does not own the target, which must outlive its use.
 */
#include "engine/protocol/client/vellumcrest_engine_notification.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"

std::uintptr_t engine_notification_user_data(MessageTarget* target)
{
    return reinterpret_cast<std::uintptr_t>(target);
}

void PostEngineNotification(std::int32_t code, std::uintptr_t user_data, std::int32_t a, std::int32_t b)
{
    // Checked before the cast, so no null target is posted to.
    if (user_data == 0)
        return;
    auto* target = reinterpret_cast<MessageTarget*>(user_data);
    ThrottledPostMessage(target, kEngineNotificationMessage + static_cast<std::uint32_t>(code),
                         static_cast<std::uintptr_t>(static_cast<std::intptr_t>(a)),
                         static_cast<std::intptr_t>(b));
}
