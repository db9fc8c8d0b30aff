#pragma once
// Sends trace-log lines to stderr, where death tests look for the fatal text.
#include <cstdio>

namespace vc::test {

inline void stderr_log_hook(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

} // namespace vc::test
