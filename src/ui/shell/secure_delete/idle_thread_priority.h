#pragma once
// Puts the calling thread at the bottom of the machine's queues: the lowest
// CPU priority (nice 19) and the idle I/O class, so that wiping never slows
// the user's own work. A refusal (a container that forbids the I/O class,
// say) is logged and the thread runs on as it is.
namespace vc::shell {

void LowerCurrentThreadToIdle();

} // namespace vc::shell
