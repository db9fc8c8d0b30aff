/*
 * Checks the report a user can send after a fatal error: the body with its version texts, the
 * mailto link made from it, and the choice of where it goes. With a support address the mail hook
 * is called, without one the notice hook, and with no mail hook the text ends up in the trace log.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_report.h"
#include "engine/foundation/diagnostics/vellumcrest_version.h"
#include "support/log_capture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <regex>

TEST(FatalReport, BodyCarriesTheFatalTextAndVersionsInOrder)
{
    // The "%s" must come out unchanged, which it would not if the text were used as a format
    // string.
    const std::string body = BuildFatalReportBody("A fatal application error has occurred.\nLine: 5 100%s");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(body.rfind("Vellumcrest has encountered a fatal error", 0), 0u);
    const std::string system = GetOperatingSystemVersionText();
    const std::string tail = "\n\nA fatal application error has occurred.\nLine: 5 100%s\n\nVellumcrest " +
                             GetClientVersionText() + "\n" + system + GetLibraryVersionText("libcrypto") +
                             "\n" + GetLibraryVersionText("zlib") + "\n" + GetLibraryVersionText("libc") +
                             "\n" + system + "\n\n";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

TEST(FatalReport, MailtoLinkEncodesSubjectAndBody)
{
    SetSupportMailAddress("help@example.org");
    const std::string link = BuildFatalReportMailto("x y");
    EXPECT_EQ(
        link.rfind("mailto:help@example.org?subject=Vellumcrest%20Fatal%20Error&body=Vellumcrest%20has", 0),
        0u);
    // The line break after the text is encoded as well, as %0a in lower case.
    EXPECT_NE(link.find("x%20y%0a"), std::string::npos);
    EXPECT_EQ(link.find(' '), std::string::npos);
}

TEST(FatalReport, WithoutASupportAddressTheUserIsToldWhereTheLogIsInsteadOfOfferedAMail)
{
    // Static, so that the hooks can count without capturing anything.
    static int mails = 0;
    static int notices = 0;
    SetFatalReportMailHook([](const std::string&) { ++mails; });
    SetFatalReportNoticeHook([] { ++notices; });
    for (const char* address : {"", "help@example.org"}) {
        SCOPED_TRACE(address);
        mails = notices = 0;
        SetSupportMailAddress(address);
        ReportFatalError("broken");
        // The empty address gives 0 mails and 1 notice, the other 1 mail and 0 notices; never
        // both.
        EXPECT_EQ(mails, *address == '\0' ? 0 : 1);
        EXPECT_EQ(notices, *address == '\0' ? 1 : 0);
    }
    // The hooks and the address outlive the test, so they are put back for those that run later in
    // the same process.
    SetFatalReportMailHook(nullptr);
    SetFatalReportNoticeHook(nullptr);
    SetSupportMailAddress("");
}

TEST(FatalReport, VersionTexts)
{
    EXPECT_TRUE(std::regex_match(GetClientVersionText(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    EXPECT_TRUE(std::regex_match(GetLibraryVersionText("libcrypto"),
                                 std::regex("libcrypto version [3-9]\\.[0-9]{2}")));
    // An unknown library gives an empty text and version 0 instead of an error.
    EXPECT_EQ(GetLibraryVersionText("Shell32.dll"), "");
    EXPECT_EQ(GetLibraryVersion("Shell32.dll"), 0u);
}

TEST(FatalReportDeathTest, WithoutAMailProgramTheReportGoesToTheTraceLog)
{
    EXPECT_EXIT(
        {
            SetLogHook([](const char* line) { std::fprintf(stderr, "LOG[%s]\n", line); });
            SetFatalReportHook(ReportFatalError);
            FatalErrorWithText("f.cpp", "fn", 1, "broken");
        },
        ::testing::ExitedWithCode(255), "LOG\\[.* - ReportFatalError: Vellumcrest has encountered");
}
