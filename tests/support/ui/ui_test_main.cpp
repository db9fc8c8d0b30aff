// The main of the user-interface tests: every test runs inside one
// QApplication, on the offscreen platform unless the environment names
// another (CTest sets it; test discovery at build time runs without it), with
// settings of its own and no keyboard modifier held and the mouse at rest.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_child_signal.h"
#include "support/process_temp_root.h"
#include "support/ui/keyboard_modifiers_per_test.h"
#include "support/ui/mouse_at_rest_per_test.h"
#include "support/ui/settings_folder.h"

#include <QApplication>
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
    // Before anything asks for the temporary folder.
    const vc::test::ProcessTempRoot temp_root;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vellumcrest_engine_init();
    SetFatalReportHook(&report_fatal_to_stderr);
    ::testing::UnitTest::GetInstance()->listeners().Append(vc::test::NewSettingsFolderPerTest());
    ::testing::UnitTest::GetInstance()->listeners().Append(vc::test::NewKeyboardModifiersPerTest());
    ::testing::UnitTest::GetInstance()->listeners().Append(vc::test::NewMouseAtRestPerTest());
    return RUN_ALL_TESTS();
}
