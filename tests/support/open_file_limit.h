#pragma once
// The process's limit of open files, for tests and benchmarks that hold
// many sockets. Needs no GoogleTest.
#include <sys/resource.h>

namespace vc::test {

// Raises the soft limit to at least `wanted` (never beyond the hard limit);
// true when the soft limit is now at least `wanted`.
inline bool raise_open_file_limit(rlim_t wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace vc::test
