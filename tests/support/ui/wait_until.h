#pragma once
// Runs the event loop until the condition holds or the time is up; answers
// whether it holds. For events that arrive through the queue (posted
// messages, timers, other threads), never as a pause.
#include <functional>

namespace vc::test {

bool WaitUntil(const std::function<bool()>& condition, int timeout_milliseconds = 5000);

} // namespace vc::test
