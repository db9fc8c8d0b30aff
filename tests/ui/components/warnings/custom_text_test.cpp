// An office's custom warning text is outside input: whatever it holds, the
// warning shows what can be read of it and opens nothing by itself.
#include "warning_fixture.h"

#include "../hyperlink/link_recorder.h"
#include "support/log_capture.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/warnings/warning_dlg.h"
#include "ui/components/warnings/warning_kinds.h"

#include <QTest>
#include <QTextCursor>
#include <QTextOption>

#include <gtest/gtest.h>

#include <string>

namespace {

using vc::test::LinkRecorder;
using vc::test::LogCapture;
using vc::test::ModalScript;
using vc::test::ScriptedPrompter;
using vc::test::WarningSession;

// Loads hostile, well-formed and oversized office texts into the session's policy, opens
// CWarningDlg on them and checks what its text control shows. The policy and the ModalScript steps
// must both be in place before DoModal, because the script answers the dialog while that call
// runs. ClickAt finds a word's character position and PointOfCharacter turns it into a viewport
// point, so each click reaches the control as a real mouse event. Link prompts and openings land
// in recorders that the test reads once the dialog has closed.
QPoint PointOfCharacter(const CSecureRichEditCtrl& edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    // The cursor rectangle is a thin caret at the character's left edge, in viewport coordinates,
    // so three pixels to the right lands on the character itself.
    return edit.cursorRect(cursor).center() + QPoint(3, 0);
}

void ClickAt(CSecureRichEditCtrl& edit, const QString& word)
{
    const int position = static_cast<int>(edit.toPlainText().indexOf(word));
    // A failed ASSERT leaves only this helper, and the caller goes on with its next click. Without
    // it a missing word (-1) would click at position 1.
    ASSERT_GE(position, 0) << word.toStdString();
    // Two characters in, the click falls inside the word and not on the boundary where a link
    // begins.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointOfCharacter(edit, position + 2));
    QCoreApplication::processEvents();
}

std::string HostileText()
{
    std::string text =
        "{\\rtf1\\ansi Authorised use only.\\par "
        "{\\field{\\*\\fldinst HYPERLINK \"file:///usr/bin/xterm\"}{\\fldrslt Open the policy}}\\par "
        "Run file:///usr/bin/xterm or see https://example.org/policy today.\\par "
        "{\\object\\objexec{\\*\\objdata 0105000002000000}}";
    // The groups above are balanced except for the outermost one, so the first brace closes the
    // document and the second is one too many. Then come 300 groups that never close and a \bin
    // that claims 999,999 bytes where 4,000 follow.
    text += "}} trailing junk ";
    text.append(300, '{');
    text += "\\bin999999 ";
    text.append(4000, 'A');
    return text;
}

TEST(CustomWarningText, AHostileTextShowsWithoutOpeningAnything)
{
    WarningSession session(false);
    // Copying the loaded policy keeps the fixture's settings. A default-constructed one allows
    // suppression and has the login banner off, so this warning would not show.
    COfficeOptions policy = session.central.GetOfficeOptions();
    policy.SetCustomWarningText(kWarningLogin, HostileText());
    session.central.LoadOfficeOptions(policy);

    LogCapture log;
    ScriptedPrompter prompter;
    // With No as the answer, the web link gets as far as the question and the opener must stay
    // empty.
    prompter.Answer(PromptAnswer::No);
    LinkRecorder opener;
    CWarningDlg dialog(session.central, kWarningLogin);
    dialog.SetLinkServices(prompter, opener);

    QString shown;
    ModalScript script;
    script.Expect("Vellumcrest - Login Warning")
        .Run([&](QWidget*) {
            CSecureRichEditCtrl& text = dialog.TextControl();
            shown = text.toPlainText();
            // Neither the field's target nor a file URL in the text is a link;
            // only the web address is, and it opens only after asking.
            ClickAt(text, "Open the policy");
            ClickAt(text, "file:///usr/bin/xterm");
            ClickAt(text, "https://example.org/policy");
        })
        .Press("OK");
    EXPECT_EQ(dialog.DoModal(), kIdOk);

    EXPECT_TRUE(shown.startsWith("Authorised use only.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Open the policy"));
    EXPECT_FALSE(shown.contains("HYPERLINK"));
    // Three clicks but one question: the field's result text and the file URL must not even ask.
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(prompter.asked()[0].text.contains("https://example.org/policy"));
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_TRUE(log.contains("ShowWarningText: the text of warning kind 17 could be read only in part"));
}

TEST(CustomWarningText, AWellFormedTextLeavesNoTraceLine)
{
    WarningSession session(true);
    COfficeOptions policy;
    policy.SetCustomWarningText(kWarningImport, "{\\rtf1 {\\b Imports} are logged.}");
    session.central.LoadOfficeOptions(policy);
    LogCapture log;
    ModalScript script;
    script.Expect().Press("OK");
    CWarningDlg dialog(session.central, kWarningImport);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(dialog.TextControl().toPlainText(), "Imports are logged.");
    EXPECT_TRUE(log.messages().empty());
}

// An office's text is outside input like another user's: a letter under a
// flood of combining marks keeps a few, and a run without a break wraps
// anywhere, so that neither freezes the warning.
TEST(CustomWarningText, AFloodOfMarksOrARunWithoutABreakDoesNotFreezeIt)
{
    WarningSession session(true);
    COfficeOptions policy;
    std::string text = "{\\rtf1 a";
    // 769 is U+0301, the combining acute accent, and the "?" is the fallback character that a
    // Unicode-aware reader skips.
    for (int i = 0; i < 20'000; ++i)
        text += "\\u769?";
    text += " " + std::string(20'000, 'x') + "}";
    policy.SetCustomWarningText(kWarningImport, text);
    session.central.LoadOfficeOptions(policy);
    ModalScript script;
    script.Expect().Press("OK");
    CWarningDlg dialog(session.central, kWarningImport);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    // Only the marks are cut, to kMostCombiningMarks. The run of 20,000 letters must survive whole
    // and is handled by wrapping alone.
    EXPECT_EQ(dialog.TextControl().toPlainText(),
              "a" + QString(kMostCombiningMarks, QChar(0x0301)) + " " + QString(20'000, u'x'));
    EXPECT_EQ(dialog.TextControl().wordWrapMode(), QTextOption::WrapAnywhere);
}

} // namespace
