#pragma once
// For death tests: sends trace-log lines (and so the fatal text) to stderr,
// where EXPECT_EXIT matches them. Call it inside the death statement.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <cstdio>

namespace vc::test {

inline void log_to_stderr()
{
    SetLogHook([](const char* line) { std::fprintf(stderr, "%s\n", line); });
}

} // namespace vc::test
