/*
 * Checks the trace log, the texts for system errors and the path a fatal error takes to the end of
 * the process. That path writes the log line, shows the text through the current client if there
 * is one, calls the report hook, then the crypto shutdown hook, and exits with 255. Each hook
 * prints a marker of its own to stderr, so a single pattern can check both the texts and their
 * order.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "support/log_capture.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The hooks write to stderr so that the death tests can see them being called.
void stderr_log_hook(const char* line)
{
    std::fprintf(stderr, "LOG[%s]\n", line);
}
void stderr_report_hook(const char* text)
{
    std::fprintf(stderr, "REPORT[%s]\n", text);
}
void stderr_shutdown_hook()
{
    std::fprintf(stderr, "CRYPTO-SHUTDOWN\n");
}

class StderrPresenter : public FatalErrorPresenter
{
public:
    void show_fatal_error(const char* text) override { std::fprintf(stderr, "BOX[%s]\n", text); }
};

// Called inside the death test statement, so the hooks are set in the child process and do not
// leak into other tests.
void install_hooks()
{
    SetLogHook(stderr_log_hook);
    SetFatalReportHook(stderr_report_hook);
    SetCryptoShutdownHook(stderr_shutdown_hook);
}

} // namespace

TEST(TraceLog, DropsEmptyTextsAndFormatsOneLineWithoutNewline)
{
    vc::test::LogCapture capture;
    LogMessage("");
    EXPECT_TRUE(capture.raw_lines().empty());
    LogMessage("x");
    const auto lines = capture.raw_lines();
    ASSERT_EQ(lines.size(), 1u);
    // A line is the time, then " - ", then the text; with the text "x" the last four characters
    // are " - x".
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " - x");
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    EXPECT_FALSE(lines[0].substr(0, lines[0].size() - 4).empty()); // the time text
}

TEST(TraceLog, NothingIsWrittenWithoutAHook)
{
    SetLogHook(nullptr);
    LogMessage("dropped"); // must not crash
    LogMessageFormat("value %d", 7);
    // With a capture in place the same message arrives, so the silence before came from the
    // missing hook.
    vc::test::LogCapture capture;
    LogMessageFormat("value %d", 7);
    EXPECT_TRUE(capture.contains("value 7"));
}

TEST(LastError, TextEndsWithTheCodeInParentheses)
{
    EXPECT_EQ(GetErrorText(ENOENT), "No such file or directory (2)");
    // The code is taken from errno, so it must be set immediately before the call; another library
    // call between them could change it.
    errno = EACCES;
    EXPECT_EQ(GetLastErrorText(), "Permission denied (13)");
}

using FatalErrorDeathTest = ::testing::Test;

TEST_F(FatalErrorDeathTest, WithoutClientLogsReportsShutsDownAndExitsWith255)
{
    EXPECT_EXIT(
        {
            install_hooks();
            errno = 0;
            FatalError("file.cpp", "vellumcrest_serializer::serialize", 12);
        },
        ::testing::ExitedWithCode(255),
        "LOG\\[.* - A fatal application error has occurred.\nFile: file.cpp\nFunction: "
        "vellumcrest_serializer::serialize\nLine: 12\nError Code: 0\\]\n"
        "REPORT\\[A fatal application error has occurred.*\\]\nCRYPTO-SHUTDOWN");
}

TEST_F(FatalErrorDeathTest, ShowsTheTextThroughTheCurrentClientBeforeTheReport)
{
    EXPECT_EXIT(
        {
            install_hooks();
            static StderrPresenter presenter;
            SetCurrentEngineClient(&presenter);
            FatalErrorWithText("f.cpp", "ThrottledPostMessage", 3, "message queue overflow");
        },
        ::testing::ExitedWithCode(255), "BOX\\[.*Error: message queue overflow\\]\nREPORT\\[");
}

// The system error code and the reason passed by the caller are separate lines. errno is not set
// here, so the pattern accepts any number for the first and insists on -21 for the second.
TEST_F(FatalErrorDeathTest, WithCodeEndsWithTheReasonNumber)
{
    EXPECT_EXIT(
        {
            install_hooks();
            FatalErrorWithCode("f.cpp", "vellumcrest_crypto_manager::open", 9, -21);
        },
        ::testing::ExitedWithCode(255), "Line: 9\nError Code: [0-9]+\nError: -21\\]");
}

// Missing hooks are skipped and the exit code stays the same. The empty pattern places no demand
// on stderr, as nothing is installed to write there.
TEST_F(FatalErrorDeathTest, RunsWithoutAnyHook)
{
    EXPECT_EXIT(
        {
            SetLogHook(nullptr);
            SetFatalReportHook(nullptr);
            SetCryptoShutdownHook(nullptr);
            FatalError("f.cpp", "nothing", 1);
        },
        ::testing::ExitedWithCode(255), "");
}
