// The rule for outside text in a text edit and a one-line field: a text cut
// for showing is read-only, and Copy and the owner's write-back take it
// whole; a text shown whole is edited as usual.
#include "ui/components/text/outside_text_views.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A text cut for showing is not edited in part: the edit turns read-only,
// Copy of all it shows takes the whole text, and the owner writes the whole
// text back; a text shown whole stays editable and is written as edited.
TEST(OutsideTextEdit, ACutTextIsReadOnlyAndCopyAndWriteBackTakeItWhole)
{
    const QString whole = QStringLiteral("line\n").repeated(kMostShownLines * 2);
    OutsideTextEdit edit;
    const ShownText shown = edit.SetOutsideText(whole);
    ASSERT_TRUE(shown.Cut());
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.document()->blockCount(), kMostShownLines + 1);
    EXPECT_TRUE(edit.document()->lastBlock().text().startsWith(QStringLiteral("[")));
    EXPECT_EQ(edit.OutsideText(), whole);
    edit.selectAll();
    edit.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), whole);
    // A part of what is shown copies as shown.
    QTextCursor first_line(edit.document());
    first_line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit.setTextCursor(first_line);
    edit.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line"));
    QApplication::clipboard()->clear();

    OutsideTextEdit short_text;
    EXPECT_FALSE(short_text.SetOutsideText(QStringLiteral("a note")).Cut());
    EXPECT_FALSE(short_text.isReadOnly());
    short_text.setPlainText(QStringLiteral("an edited note"));
    EXPECT_EQ(short_text.OutsideText(), QStringLiteral("an edited note"));
    // The same edit given a short text after a long one forgets the long one.
    OutsideTextEdit reused;
    reused.SetOutsideText(whole);
    reused.SetOutsideText(QStringLiteral("short"));
    EXPECT_EQ(reused.OutsideText(), QStringLiteral("short"));
}

TEST(OutsideTextField, ALongOrFloodedTextIsShownCutReadOnlyAndWrittenBackWhole)
{
    const QString acute(QChar(0x0301));
    const struct
    {
        const char* what;
        QString text;
        bool whole;
    } cases[] = {
        {"short", QStringLiteral("Bob Baker"), true},
        {"longer than a field shows", QString(kMaximumShownOutsideTextLength * 3, u'b'), false},
        {"a flood of marks", "b" + acute.repeated(5000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit field;
        KeptWholeText kept;
        ShowOutsideText(field, kept, c.text);
        EXPECT_EQ(field.isReadOnly(), !c.whole);
        EXPECT_LE(field.text().size(), kMaximumShownOutsideTextLength);
        EXPECT_EQ(field.text() == c.text, c.whole);
        EXPECT_EQ(OutsideText(field, kept), c.text);
    }
}

} // namespace
