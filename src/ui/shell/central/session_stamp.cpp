/*
 * Tags posted engine messages with a process-wide atomic counter so that a receiver can tell which
 * session they were posted in. The posting target reads the counter as it posts and attaches it as
 * a payload, and SessionStampOf later reads it back from the event.
 */
#include "ui/shell/central/session_stamp.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"

#include <atomic>
#include <memory>

namespace vc::shell {

namespace {

std::atomic<std::uint32_t> g_session_stamp{0};

} // namespace

std::uint32_t CurrentSessionStamp()
{
    return g_session_stamp.load();
}

void AdvanceSessionStamp()
{
    g_session_stamp.fetch_add(1);
}

bool IsStampedEngineCode(std::int32_t code)
{
    return (code >= 17 && code <= 31) || (code >= 34 && code <= 45);
}

std::optional<std::uint32_t> SessionStampOf(const WindowMessageEvent& message)
{
    const auto* payload = dynamic_cast<const SessionStampPayload*>(message.payload());
    if (payload == nullptr)
        return std::nullopt;
    return payload->stamp;
}

SessionStampingTarget::SessionStampingTarget(QObject* receiver) : receiver_(receiver)
{
    VC_CHECK(receiver != nullptr, "SessionStampingTarget::SessionStampingTarget");
}

bool SessionStampingTarget::post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second)
{
    std::unique_ptr<WindowMessagePayload> stamp;
    // Subtracting in 64 bits makes a message below the base negative rather than a huge unsigned
    // value, so it goes out unstamped. Base + 20 is stamped; base + 32 falls between the two
    // ranges and is posted with a null payload.
    const auto code =
        static_cast<std::int64_t>(message) - static_cast<std::int64_t>(kEngineNotificationMessage);
    if (code >= 0 && IsStampedEngineCode(static_cast<std::int32_t>(code)))
        stamp = std::make_unique<SessionStampPayload>(CurrentSessionStamp());
    PostWindowMessage(receiver_, message, first, second, std::move(stamp));
    return true;
}

} // namespace vc::shell
