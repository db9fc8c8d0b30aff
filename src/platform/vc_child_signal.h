#pragma once
// How this process learns how the processes it starts have ended. An ignored
// SIGCHLD (or SA_NOCLDWAIT) is passed on across exec from whoever started
// us; with it the kernel reaps every child the moment it ends, so a wait for
// one finds nothing and whatever its status was is lost: a program that waits
// for its children would call a failed one a success, or the other way round.
// A program that starts and waits for processes calls this first thing in
// main, before any thread exists.

namespace vc::platform {

// SIGCHLD back at its default disposition, without SA_NOCLDWAIT; true when
// it was not there before (someone ignored it).
bool restore_default_child_signal();

} // namespace vc::platform
