/*
 * Drops the calling thread to the lowest CPU and I/O priority in two independent steps, so a
 * refusal of one still leaves the other tried.
 */
#include "ui/shell/secure_delete/idle_thread_priority.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vc::shell {

namespace {

// The kernel's I/O priority encoding (linux/ioprio.h), which glibc does not export.
constexpr int kIoPrioWhoProcess = 1;
constexpr int kIoPrioClassIdle = 3;
constexpr int kIoPrioClassShift = 13;
constexpr int kLowestNice = 19;

} // namespace

void LowerCurrentThreadToIdle()
{
    // The thread's id, not the process's: Linux then lowers this thread alone.
    const pid_t thread = gettid();
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kLowestNice) != 0)
        LogMessageFormat("SecureDeleteThread: lowering the thread priority failed - %s",
                         std::strerror(errno));
    // The class sits above the 13 data bits: 3 << 13 is 24576.
    if (syscall(SYS_ioprio_set, kIoPrioWhoProcess, thread, kIoPrioClassIdle << kIoPrioClassShift) != 0)
        LogMessageFormat("SecureDeleteThread: the idle I/O class was refused - %s", std::strerror(errno));
}

} // namespace vc::shell
