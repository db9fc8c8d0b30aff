// Opening a link: only web and e-mail URLs reach the desktop, in their own
// case, bare addresses as e-mail; everything else is refused with its own
// reason and nothing is opened. Links of other users are shown first.
#include "link_recorder.h"
#include "support/log_capture.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/hyperlink/open_link.h"

#include <gtest/gtest.h>

namespace {

using vc::test::LinkRecorder;
using vc::test::ScriptedPrompter;

// Checks both the result code and what reached the recorder, since a refusal must also leave the
// opener untouched.
TEST(OpenLink, OpensOnlyWebAndMailLinks)
{
    struct Case
    {
        QString target;
        QString opened; // empty: refused
    };
    const Case cases[] = {
        {"user@example.org", "mailto:user@example.org"},
        {"MAILTO:a@b.c", "mailto:a@b.c"},
        {"https://example.org/Docs/ReadMe.HTML?Key=Value#Top",
         "https://example.org/Docs/ReadMe.HTML?Key=Value#Top"},
        {"HTTP://example.org/Path", "http://example.org/Path"},
        // An at sign in a web link does not make it an e-mail link.
        {"https://example.org/@someone", "https://example.org/@someone"},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:x", ""},
        {"calc.exe", ""},
        {"http://a b", ""},
        {"", ""},
        {"https://example.org/" + QString(64 * 1024, u'a'), ""},
        {QString(64 * 1024, u'a'), ""},
        {"ftp://example.org/file", ""},
        {"http:///no-host", ""},
        {"mailto:", ""},
        {"https://example.org/\n--new-window", ""},
        {"\"https://example.org\" && calc", ""},
        {"C:\\Windows\\system32\\calc.exe", ""},
        {"https://example.org/<b>bold</b>", ""},
        {QString("https://example.org/") + QChar(0x202E) + "exe.txt", ""},
    };
    for (const Case& c : cases) {
        LinkRecorder recorder;
        const int result = OpenLink(c.target, kOpenLinkShow, recorder);
        if (c.opened.isEmpty()) {
            // Cut to 80 characters so that a failure on one of the 64K targets stays readable.
            EXPECT_EQ(result, kOpenLinkNotWebOrMail) << c.target.left(80).toStdString();
            EXPECT_TRUE(recorder.opened().empty()) << c.target.left(80).toStdString();
        } else {
            EXPECT_EQ(result, kOpenLinkOpened) << c.target.toStdString();
            EXPECT_TRUE(OpenLinkSucceeded(result));
            ASSERT_EQ(recorder.opened().size(), 1u) << c.target.toStdString();
            EXPECT_EQ(recorder.opened()[0].toString(), c.opened);
        }
    }
}

// The recorder keeps the URL before it answers that no program took it, so one entry proves that
// the address passed the check and was handed over. That sets this result apart from a refusal,
// which leaves the recorder empty.
TEST(OpenLink, NoProgramForTheLinkAnswers31)
{
    LinkRecorder nobody(false);
    EXPECT_EQ(OpenLink("https://example.org/", kOpenLinkShow, nobody), kOpenLinkNoProgram);
    EXPECT_EQ(nobody.opened().size(), 1u);
}

TEST(OpenLink, AnAddressNoProgramTakesIsNamedWithItsKindAndTheReasonIsLogged)
{
    struct Case
    {
        QString target;
        const char* scheme;
        const char* kind;
    };
    const Case cases[] = {
        {"https://example.org/help/index.html", "https", "web (https)"},
        {"HTTP://example.org/Path", "http", "web (http)"},
        {"someone@example.org", "mailto", "e-mail (mailto)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const std::string reason =
            std::string("xdg-mime names no default application for x-scheme-handler/") + c.scheme;
        LinkRecorder nobody(false, QString::fromStdString(reason));
        // The capture must exist before OpenLink runs, or the line it logs would be missed.
        const vc::test::LogCapture log;
        const int result = OpenLink(c.target, kOpenLinkShow, nobody);
        EXPECT_EQ(result, kOpenLinkNoProgram);
        EXPECT_TRUE(log.contains(std::string("OpenLink: no application took the ") + c.scheme +
                                 " address - " + reason));
        EXPECT_EQ(OpenLinkErrorText(result, c.target),
                  QString("Unable to open hyperlink:\n\nThere is no application on this desktop for ") +
                      c.kind + " addresses, so this address could not be opened:\n\n" + c.target);
    }
    // Other results keep their own reason; the target adds nothing to them.
    EXPECT_EQ(OpenLinkErrorText(kOpenLinkNotWebOrMail, "/usr/bin/xterm"),
              OpenLinkErrorText(kOpenLinkNotWebOrMail));
}

// The question comes between the check of the target and the opening: a refused target never gets
// as far as the question, and a declined one never gets as far as the opener.
TEST(OpenLinkAfterAsking, ShowsTheExactTargetAndOpensOnlyOnYes)
{
    const QString target = "https://example.org/Page?id=7";
    {
        ScriptedPrompter prompter;
        // The answer is queued before the call, because OpenLinkAfterAsking asks and uses the
        // answer before it returns.
        prompter.Answer(PromptAnswer::No);
        LinkRecorder recorder;
        // Declining has a result of its own, so a caller can tell the user's No from a link that
        // could not be opened.
        EXPECT_EQ(OpenLinkAfterAsking(nullptr, target, kOpenLinkShow, prompter, recorder), kOpenLinkDeclined);
        EXPECT_TRUE(recorder.opened().empty());
        ASSERT_EQ(prompter.asked().size(), 1u);
        EXPECT_EQ(prompter.asked()[0].text, "Open this link?\n\nhttps://example.org/Page?id=7");
        EXPECT_EQ(prompter.asked()[0].caption, "Vellumcrest");
        EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::YesNo);
    }
    {
        ScriptedPrompter prompter;
        prompter.Answer(PromptAnswer::Yes);
        LinkRecorder recorder;
        EXPECT_EQ(OpenLinkAfterAsking(nullptr, "someone@example.org", kOpenLinkShow, prompter, recorder),
                  kOpenLinkOpened);
        // The question shows the address as it was given, and mailto: is added just for the
        // opener.
        EXPECT_EQ(prompter.asked()[0].text, "Open this link?\n\nsomeone@example.org");
        ASSERT_EQ(recorder.opened().size(), 1u);
        EXPECT_EQ(recorder.opened()[0].toString(), "mailto:someone@example.org");
    }
    {
        // A target that would be refused is refused without a question.
        ScriptedPrompter prompter;
        // No answer is queued here, since the prompter must not be asked at all.
        LinkRecorder recorder;
        EXPECT_EQ(OpenLinkAfterAsking(nullptr, "/usr/bin/xterm", kOpenLinkShow, prompter, recorder),
                  kOpenLinkNotWebOrMail);
        EXPECT_TRUE(prompter.asked().empty());
        EXPECT_TRUE(recorder.opened().empty());
    }
}

// Runs the same path through the real message box instead of a scripted prompter. The script is
// set up first because the call blocks while the box is open.
TEST(OpenLinkAfterAsking, MessageBoxNoOpensNothing)
{
    vc::test::ModalScript script;
    script.Expect("Vellumcrest").Press("No");
    LinkRecorder recorder;
    MessageBoxPrompter prompter;
    EXPECT_EQ(OpenLinkAfterAsking(nullptr, "https://example.org/", kOpenLinkShow, prompter, recorder),
              kOpenLinkDeclined);
    EXPECT_TRUE(recorder.opened().empty());
}

// Covers the text for a result code alone, without a target. Code 31 then speaks of "this kind of
// address", as there is no address to take the kind from. Codes without a text of their own, such
// as 4 and -7, fall back to a sentence that holds the number.
TEST(OpenLinkErrorText, NamesTheReasonOfEveryResult)
{
    // Texts are compared exactly, so the line breaks inside them and the space at the end of the
    // text for 26 are part of what is expected.
    const std::pair<int, const char*> cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {kOpenLinkNotWebOrMail, "Only web (http, https) and e-mail (mailto) links can be opened."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application on this desktop for this kind of address."},
        {32, "The specified dynamic-link library was not found."},
        {4, "Unknown Error (4) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (const auto& [code, reason] : cases)
        EXPECT_EQ(OpenLinkErrorText(code), QString("Unable to open hyperlink:\n\n") + reason) << code;
}

// Both forms of the call must show just what OpenLinkErrorText gives for the same arguments: the
// general sentence without a target, the one naming the address with it.
TEST(ShowOpenLinkError, WarnsWithTheTextAndAnOkButton)
{
    ScriptedPrompter prompter;
    prompter.Answer(PromptAnswer::Ok);
    ShowOpenLinkError(nullptr, kOpenLinkNoProgram, prompter);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text, OpenLinkErrorText(kOpenLinkNoProgram));
    EXPECT_EQ(prompter.asked()[0].caption, "Vellumcrest");
    EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::Ok);

    // A fresh prompter, so that its list of questions holds the second call alone.
    ScriptedPrompter named;
    named.Answer(PromptAnswer::Ok);
    ShowOpenLinkError(nullptr, kOpenLinkNoProgram, "https://example.org/", named);
    ASSERT_EQ(named.asked().size(), 1u);
    EXPECT_EQ(named.asked()[0].text, OpenLinkErrorText(kOpenLinkNoProgram, "https://example.org/"));
}

} // namespace
