/*
 * Hands a message to RunOutsideEngineLocks, which runs the retry loop at once or after the
 * caller's outermost lock is left.
 */
#include "engine/foundation/threading/vellumcrest_message_posting.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_critical_section.h"

#include <chrono>
#include <thread>

namespace {

void post_with_retries(MessageTarget* window, std::uint32_t message, std::uintptr_t first,
                       std::intptr_t second, const PostRetryRule& rule)
{
    // The default rule gives up after about 15 seconds: 150 attempts, each failure followed by 100
    // ms.
    for (int attempt = 0; attempt < rule.attempts; ++attempt) {
        if (window->post_message(message, first, second))
            return;
        if (rule.sleep)
            rule.sleep(rule.pause_milliseconds);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.pause_milliseconds));
    }
    VC_FATAL_TEXT("ThrottledPostMessage", "message queue overflow");
}

} // namespace

bool ThrottledPostMessage(MessageTarget* window, std::uint32_t message, std::uintptr_t first,
                          std::intptr_t second, const PostRetryRule& rule)
{
    VC_CHECK(window != nullptr, "ThrottledPostMessage");
    // Captures by value, the rule included, since the work may outlive this call; the window must
    // still exist then.
    RunOutsideEngineLocks([=] { post_with_retries(window, message, first, second, rule); });
    return true;
}
