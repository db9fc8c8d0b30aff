#pragma once
// The user interface's side of the notification callback, kept in the engine
// so that every front end posts the same way: the user-data word names the
// MessageTarget that receives the events (0 drops them), and each event is
// posted as message kEngineNotificationMessage + code with a and b.
#include <cstdint>

class MessageTarget;

inline constexpr std::uint32_t kEngineNotificationMessage = 3025;

// The user-data word that names a target.
std::uintptr_t engine_notification_user_data(MessageTarget* target);

// a and b travel sign-extended in the two message parameters; read them back
// with static_cast<std::int32_t>.
void PostEngineNotification(std::int32_t code, std::uintptr_t user_data, std::int32_t a, std::int32_t b);
