// The main of every test program: starts the engine as a program would, then
// runs the tests.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_child_signal.h"
#include "support/process_temp_root.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A fatal error ends the test program at once, without a failure line; its
// text on standard error says which invariant broke.
void report_fatal_to_stderr(const char* text)
{
    std::fprintf(stderr, "fatal error: %s\n", text);
}

} // namespace

int main(int argc, char** argv)
{
    // Tests wait for the processes they start, whoever started the tests.
    vc::platform::restore_default_child_signal();
    const vc::test::ProcessTempRoot temp_root;
    ::testing::InitGoogleTest(&argc, argv);
    vellumcrest_engine_init();
    SetFatalReportHook(&report_fatal_to_stderr);
    return RUN_ALL_TESTS();
}
