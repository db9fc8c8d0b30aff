/*
 * Reads the SIGCHLD disposition and replaces it only if it discards child statuses.
 */
#include "platform/vc_child_signal.h"

#include <csignal>

namespace vc::platform {

bool restore_default_child_signal()
{
    struct sigaction current
    {
    };
    if (::sigaction(SIGCHLD, nullptr, &current) != 0)
        return false;
    const bool changed = current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0;
    // A handler installed without SA_NOCLDWAIT is kept, and the result is false.
    if (!changed)
        return false;
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    return ::sigaction(SIGCHLD, &standard, nullptr) == 0;
}

} // namespace vc::platform
