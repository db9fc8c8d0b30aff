// The main of the user-interface tests: every test runs inside one
// QApplication, on the offscreen platform unless the environment names
// another (CTest sets it; test discovery at build time runs without it), with
// settings of its own and no key held.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/vellumcrest_engine.h"
#include "support/ui/settings_folder.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A fatal error ends the test program at once, without a failure line; its
// text on standard error says which invariant broke.
void report_fatal_to_stderr(const char* text)
{
    std::fprintf(stderr, "fatal error: %s\n", text);
}

// A QTest key click with Ctrl or Shift ends on the modifier's release, which
// Qt reads as the modifier still held (the release of Ctrl reports Ctrl), and
// so does the application's keyboard state until the next key or mouse event.
// A later test would see its clicks in a list as Ctrl+clicks: each test
// starts with no key held.
class NoKeyHeldPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (QGuiApplication::keyboardModifiers() == Qt::NoModifier)
            return;
        QWidget target;
        QTest::keyRelease(&target, Qt::Key_Space);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vellumcrest_engine_init();
    SetFatalReportHook(&report_fatal_to_stderr);
    ::testing::UnitTest::GetInstance()->listeners().Append(vc::test::NewSettingsFolderPerTest());
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoKeyHeldPerTest);
    return RUN_ALL_TESTS();
}
