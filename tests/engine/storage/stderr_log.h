#pragma once
// Sends trace-log lines to stderr, where death tests look for the fatal text.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <cstdio>

namespace vc::test {

inline void stderr_log_hook(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

} // namespace vc::test
