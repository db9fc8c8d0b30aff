// The secure rich edit: the text limit on every way in, change and link
// notifications to the parent, spell checking as the user types (against the
// program's own word list), the context menu with suggestions, plain-text
// paste, links that open only after asking, and RTF out and back in.
#include "../hyperlink/link_recorder.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/scrolling/kept_picture_scroll_bar.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/spelling/spell_checker.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

namespace secure_rich_edit_test {
namespace {

using vc::test::LinkRecorder;
using vc::test::ScriptedPrompter;
using vc::test::WaitUntil;

constexpr int kControlId = 1234;

// The program's own word list, loaded once for every test here.
SpellChecker& WordList()
{
    // Built on first use and kept until the program ends, so it outlives every control that is
    // given its address.
    static SpellChecker checker;
    return checker;
}

// A dialog that keeps the numbered messages its controls post.
class RecordingParent : public QWidget
{
public:
    struct Message
    {
        std::uint32_t number;
        std::uintptr_t first;
        std::intptr_t second;
    };
    std::vector<Message> messages;

    // Both the number and the first value must match; the second value is ignored. For commands
    // the first value already combines control id and notification code.
    std::size_t Count(std::uint32_t number, std::uintptr_t first) const
    {
        return static_cast<std::size_t>(
            std::count_if(messages.begin(), messages.end(),
                          [&](const Message& m) { return m.number == number && m.first == first; }));
    }

protected:
    void customEvent(QEvent* event) override
    {
        // AsWindowMessage gives null for other custom events, and those are skipped.
        if (WindowMessageEvent* message = AsWindowMessage(event))
            messages.push_back({message->number(), message->first(), message->second()});
    }
};

// The parent is declared before the edit because the edit's initialiser takes its address. The
// edit is a child of that widget and is deleted by it, so no test deletes it.
struct Fixture
{
    explicit Fixture(bool read_only = false)
    {
        parent.resize(400, 300);
        EXPECT_TRUE(edit->Create(read_only ? RichEditStyle::ReadOnly : RichEditStyle::None,
                                 QRect(0, 0, 380, 280), &parent, kControlId));
        // Questions and opened links go to the scripted prompter and the recorder, so a link click
        // in a test starts no real browser.
        edit->SetLinkServices(prompter, opener);
        parent.show();
    }
    // Key clicks are delivered before this returns, so the text is up to date at once; messages
    // posted to the parent still need Flush.
    void Type(const QString& text) { QTest::keyClicks(edit, text); }
    void Flush() { QCoreApplication::processEvents(); }

    RecordingParent parent;
    CSecureRichEditCtrl* edit = new CSecureRichEditCtrl(&parent);
    ScriptedPrompter prompter;
    LinkRecorder opener;
};

std::vector<QString> MarkedWords(const CSecureRichEditCtrl& edit)
{
    std::vector<QString> words;
    const QString text = edit.toPlainText();
    for (const TextRange& range : edit.MisspelledRanges())
        words.push_back(text.mid(range.start, range.length()));
    return words;
}

// Looks at the drawn underlines rather than at MisspelledRanges, so a test can tell whether the
// two agree.
int SpellUnderlines(const CSecureRichEditCtrl& edit)
{
    int count = 0;
    for (const QTextEdit::ExtraSelection& selection : edit.extraSelections())
        count += selection.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline ? 1 : 0;
    return count;
}

// A null string leaves its flavour off the clipboard altogether, which differs from an empty one.
// That is how a test offers HTML without text.
void SetClipboard(const QString& text, const QString& html = {})
{
    auto* data = new QMimeData;
    if (!text.isNull())
        data->setText(text);
    if (!html.isNull())
        data->setHtml(html);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// The cursor stands before the character at this position, so a few pixels to the right lie on the
// character itself. The point is in viewport coordinates, as clicks and menus need it.
QPoint PointOfCharacter(const CSecureRichEditCtrl& edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    return edit.cursorRect(cursor).center() + QPoint(3, 0);
}

// The order of the two offsets matters: the first becomes the anchor and the second the caret. The
// cursor is a copy, so nothing is selected until it is set back.
void Select(CSecureRichEditCtrl& edit, int anchor, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

TEST(SecureRichEdit, TypingMarksUnlistedWordsAfterASecondAndEveryChangeClearsThem)
{
    Fixture f;
    f.edit->SetSpellChecker(&WordList());
    f.edit->SetSpellCheck(true);
    f.edit->setFocus();
    f.Type("helo, world");
    EXPECT_TRUE(f.edit->MisspelledRanges().empty());
    // Taken after typing and before the check, so a check that added an undo step would show.
    const int undo_steps = f.edit->document()->availableUndoSteps();

    QElapsedTimer waited;
    waited.start();
    // Polls for up to three seconds. The pause began with the last key, slightly before the clock
    // was started, so 900 ms is accepted as a second.
    ASSERT_TRUE(WaitUntil([&] { return !f.edit->MisspelledRanges().empty(); }, 3000));
    EXPECT_GE(waited.elapsed(), 900);
    // The end is exclusive: 0 to 4 covers "helo". The word "world" is listed and stays unmarked.
    EXPECT_EQ(f.edit->MisspelledRanges(), (std::vector<TextRange>{{0, 4}}));
    EXPECT_EQ(SpellUnderlines(*f.edit), 1);
    // The marks live beside the document: its text, formats and undo stay.
    EXPECT_EQ(f.edit->document()->availableUndoSteps(), undo_steps);
    EXPECT_EQ(f.edit->toPlainText(), "helo, world");
    EXPECT_FALSE(f.edit->SpellCheckPending());

    // One more letter makes "worldd". The marks go at once, also the one on the untouched "helo",
    // and a new check is pending.
    f.Type("d");
    EXPECT_TRUE(f.edit->MisspelledRanges().empty());
    EXPECT_EQ(SpellUnderlines(*f.edit), 0);
    EXPECT_TRUE(f.edit->SpellCheckPending());

    // Checks at once instead of waiting for the pause, so both unlisted words are marked here.
    f.edit->CheckSpelling();
    EXPECT_EQ(MarkedWords(*f.edit), (std::vector<QString>{"helo", "worldd"}));
    f.edit->SetSpellCheck(false);
    EXPECT_TRUE(f.edit->MisspelledRanges().empty());
    EXPECT_EQ(SpellUnderlines(*f.edit), 0);
    // With checking off, typing must not start the timer again.
    f.Type("x");
    EXPECT_FALSE(f.edit->SpellCheckPending());
}

TEST(SecureRichEdit, ChangesReachTheParentAndEditableFieldsKeepNothingInInputMethods)
{
    Fixture f;
    f.edit->setFocus();
    f.Type("ab");
    f.Flush();
    // Two keys give two change messages; they are posted, so they are counted after Flush.
    EXPECT_EQ(f.parent.Count(kWmCommand, MakeCommandFirst(kControlId, kEnChange)), 2u);
    EXPECT_TRUE(f.edit->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    // The hint has to follow each switch of the read-only state, not just the state at creation.
    f.edit->setReadOnly(true);
    EXPECT_FALSE(f.edit->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    f.edit->setReadOnly(false);
    EXPECT_TRUE(f.edit->inputMethodHints().testFlag(Qt::ImhSensitiveData));
}

TEST(SecureRichEdit, TheLimitHoldsForTypingPasteAndInsertion)
{
    Fixture f;
    EXPECT_EQ(f.edit->GetLimitText(), 1048576);
    f.edit->SetLimitText(6);
    f.edit->setFocus();
    f.Type("abcd");
    QTest::keyClick(f.edit, Qt::Key_Return);
    // Four letters and the line break use 5 of the 6 places, so "e" fits and "f" and "g" are
    // dropped.
    f.Type("efg");
    EXPECT_EQ(f.edit->toPlainText(), "abcd\ne");

    // Paste fills only the room a selection leaves.
    Select(*f.edit, 1, 3);
    SetClipboard("XYZW");
    f.edit->paste();
    EXPECT_EQ(f.edit->toPlainText(), "aXYd\ne");
    // The field is full again and nothing is selected, so no character is inserted. ReplaceSel
    // returns how many went in.
    EXPECT_EQ(f.edit->ReplaceSel("more"), 0);
    // With all 6 characters selected the whole limit is free, and 6 of the 7 offered are taken.
    Select(*f.edit, 0, 6);
    EXPECT_EQ(f.edit->ReplaceSel("1234567"), 6);
    EXPECT_EQ(f.edit->toPlainText(), "123456");
    EXPECT_EQ(f.edit->CharacterCount(), 6);
}

TEST(SecureRichEdit, PasteInsertsPlainTextOnly)
{
    Fixture f;
    f.edit->setFocus();
    SetClipboard("bold red", "<b style=\"color:red\">bold</b> <img src=\"x.png\">red");
    // The shortcut and the menu command are both used, so the text arrives twice and both ways
    // must drop the formatting.
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    f.edit->RunContextCommand(kRichEditPaste, {});
    EXPECT_EQ(f.edit->toPlainText(), "bold redbold red");
    // The text is one paragraph, so walking the fragments of the first block covers all of it.
    for (QTextBlock::iterator it = f.edit->document()->begin().begin(); !it.atEnd(); ++it) {
        EXPECT_FALSE(it.fragment().charFormat().font().bold());
        EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
    }
    // HTML with no text flavour pastes nothing.
    SetClipboard(QString(), "<b>only html</b>");
    f.edit->paste();
    EXPECT_EQ(f.edit->toPlainText(), "bold redbold red");
}

TEST(SecureRichEdit, ContextMenuItemStatesFollowSelectionEditabilityAndClipboard)
{
    struct Case
    {
        bool read_only;
        bool selection;
        bool clipboard_text;
        bool cut, copy, paste;
    };
    // Cut needs a selection and an editable field, copy needs a selection, and paste needs an
    // editable field and text on the clipboard.
    const Case cases[] = {
        {false, false, false, false, false, false}, {false, true, false, true, true, false},
        {false, false, true, false, false, true},   {false, true, true, true, true, true},
        {true, true, true, false, true, false},     {true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        Fixture f(c.read_only);
        f.edit->setPlainText("some helo text");
        if (c.selection)
            Select(*f.edit, 0, 4);
        // The clipboard is shared by the whole program, so it is cleared where a case wants no
        // text, or the case before would decide the result.
        if (c.clipboard_text)
            SetClipboard("clip");
        else
            QApplication::clipboard()->clear();
        RichEditMenuContext context;
        // Checking off: the plain menu, even over an unlisted word.
        std::unique_ptr<OwMenu> menu = f.edit->BuildContextMenu(PointOfCharacter(*f.edit, 6), &context);
        const QList<QAction*> items = menu->actions();
        // Asserted because the lines below index three items.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(OwMenu::CommandIdOf(items[0]), kRichEditCut);
        EXPECT_EQ(OwMenu::CommandIdOf(items[1]), kRichEditCopy);
        EXPECT_EQ(OwMenu::CommandIdOf(items[2]), kRichEditPaste);
        EXPECT_EQ(items[0]->isEnabled(), c.cut) << c.read_only << c.selection << c.clipboard_text;
        EXPECT_EQ(items[1]->isEnabled(), c.copy) << c.read_only << c.selection << c.clipboard_text;
        EXPECT_EQ(items[2]->isEnabled(), c.paste) << c.read_only << c.selection << c.clipboard_text;
        EXPECT_TRUE(context.word.empty());
    }
}

TEST(SecureRichEdit, SpellingMenuOffersSuggestionsInTheTypedCaseOrNone)
{
    enum class Menu { Plain, Upper, Capitalised, Lower, None };
    struct Case
    {
        QString text;
        int position;
        Menu menu;
        QString among; // a suggestion the menu must hold
    };
    const Case cases[] = {
        {"say HELO now", 5, Menu::Upper, "HELLO"}, {"say Helo, now", 5, Menu::Capitalised, "Hello"},
        {"say helo now", 5, Menu::Lower, "hello"}, {"say qxqzvqxj now", 5, Menu::None, "(no suggestions)"},
        {"say hello now", 5, Menu::Plain, ""},     {"say helo now", 1, Menu::Plain, ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.edit->SetSpellChecker(&WordList());
        f.edit->SetSpellCheck(true);
        f.edit->setPlainText(c.text);
        // BuildContextMenu fills this with the word under the point and its suggestions, and
        // RunContextCommand later needs it to know what to replace.
        RichEditMenuContext context;
        // The menu is built right after the text is set, so it has to judge the word under the
        // point itself and cannot rely on marks that come after the pause.
        std::unique_ptr<OwMenu> menu =
            f.edit->BuildContextMenu(PointOfCharacter(*f.edit, c.position), &context);
        const QList<QAction*> items = menu->actions();
        if (c.menu == Menu::Plain) {
            EXPECT_EQ(items.size(), 3) << c.text.toStdString();
            continue;
        }
        // The four other items are the separator, cut, copy and paste. Where nothing is suggested,
        // a single disabled "(no suggestions)" item stands in the suggestions' place.
        const qsizetype suggestions = items.size() - 4;
        ASSERT_GE(suggestions, 1) << c.text.toStdString();
        EXPECT_LE(suggestions, 10);
        std::vector<QString> shown;
        for (qsizetype i = 0; i < suggestions; ++i) {
            const QString text = items[i]->text();
            shown.push_back(text);
            // Suggestion ids run upwards without gaps, so an id less kRichEditFirstSuggestion is
            // the index into the suggestions.
            EXPECT_EQ(OwMenu::CommandIdOf(items[i]), kRichEditFirstSuggestion + i);
            EXPECT_EQ(items[i]->isEnabled(), c.menu != Menu::None);
            switch (c.menu) {
            case Menu::Upper:
                EXPECT_EQ(text, text.toUpper());
                break;
            case Menu::Lower:
                EXPECT_EQ(text, text.toLower());
                break;
            case Menu::Capitalised:
                EXPECT_EQ(text, text.left(1).toUpper() + text.mid(1).toLower());
                break;
            default:
                break;
            }
        }
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.among), shown.end()) << c.text.toStdString();
        EXPECT_TRUE(items[suggestions]->isSeparator());
        EXPECT_EQ(OwMenu::CommandIdOf(items[suggestions + 1]), kRichEditCut);
    }
}

TEST(SecureRichEdit, ASuggestionReplacesTheTrimmedWordAsOneUndoStep)
{
    Fixture f;
    f.edit->SetSpellChecker(&WordList());
    f.edit->SetSpellCheck(true);
    f.edit->setPlainText("say \"Helo,\" now");
    // The selection is put away from the misspelled word, to show that replacing works on the word
    // in the context and not on the selection.
    Select(*f.edit, 12, 15);
    RichEditMenuContext context;
    // The returned menu is dropped at once; the filled context is enough to run a command.
    f.edit->BuildContextMenu(PointOfCharacter(*f.edit, 6), &context);
    ASSERT_EQ(context.typed, "Helo");
    const auto hello = std::find(context.suggestions.begin(), context.suggestions.end(), "Hello");
    ASSERT_NE(hello, context.suggestions.end());
    const auto id =
        kRichEditFirstSuggestion + static_cast<std::uint32_t>(hello - context.suggestions.begin());
    f.edit->RunContextCommand(id, context);
    // Only the letters are replaced, and the quotes and the comma stay. The new word is one
    // character longer, so the selection has to move from 12-15 to 13-16 to hold "now".
    EXPECT_EQ(f.edit->toPlainText(), "say \"Hello,\" now");
    // The user's selection stays on the text it held.
    EXPECT_EQ(f.edit->textCursor().selectedText(), "now");
    // A single undo must bring the old word back, so removing it and inserting the new one count
    // as one step.
    f.edit->undo();
    EXPECT_EQ(f.edit->toPlainText(), "say \"Helo,\" now");
}

TEST(SecureRichEdit, AReadOnlyLinkClickOpensOnlyWebAndMailLinksAfterAsking)
{
    struct Case
    {
        QString text;
        int position;
        std::vector<PromptAnswer> answers;
        QString opened; // empty: nothing opened
        bool parent_told;
    };
    // The third case is answered with No: nothing is opened, yet the parent is told about the
    // click. The last one clicks on "go", beside the link, and causes neither a question nor a
    // message.
    const Case cases[] = {
        {"go to https://example.org/Page now", 8, {PromptAnswer::Yes}, "https://example.org/Page", true},
        {"write mailto:ann@example.org.", 10, {PromptAnswer::Yes}, "mailto:ann@example.org", true},
        {"go to https://example.org/Page now", 8, {PromptAnswer::No}, "", true},
        // Plain words, paths and file URLs are no links: a click only clicks.
        {"run file:///usr/bin/xterm now", 8, {}, "", false},
        {"run /usr/bin/xterm now", 8, {}, "", false},
        {"go to https://example.org/Page now", 1, {}, "", false},
    };
    for (const Case& c : cases) {
        Fixture f(true);
        f.edit->setPlainText(c.text);
        // Answers are queued before the click, since the question comes up while the click is
        // handled.
        for (PromptAnswer answer : c.answers)
            f.prompter.Answer(answer);
        QTest::mouseClick(f.edit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*f.edit, c.position));
        f.Flush();
        // As many questions as answers also means that no question is asked where the target is
        // not a link.
        EXPECT_EQ(f.prompter.asked().size(), c.answers.size()) << c.text.toStdString();
        // The user sees the exact target before anything opens.
        if (!c.answers.empty()) {
            EXPECT_TRUE(f.prompter.asked()[0].text.contains("ann@example.org") ||
                        f.prompter.asked()[0].text.contains("https://example.org/Page"));
        }
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(f.opener.opened().empty()) << c.text.toStdString();
        } else {
            ASSERT_EQ(f.opener.opened().size(), 1u) << c.text.toStdString();
            EXPECT_EQ(f.opener.opened()[0].toString(), c.opened);
        }
        EXPECT_EQ(f.parent.Count(kWmNotify, kControlId), c.parent_told ? 1u : 0u) << c.text.toStdString();
    }
}

TEST(SecureRichEdit, AnEditableControlTreatsALinkClickAsAnyClick)
{
    Fixture f;
    f.edit->setPlainText("go to https://example.org/Page now");
    // The link is recognised in an editable field too, so the missing question below comes from
    // the field being editable and not from an undetected link.
    ASSERT_EQ(f.edit->Links().size(), 1u);
    QTest::mouseClick(f.edit->viewport(), Qt::LeftButton, {}, PointOfCharacter(*f.edit, 10));
    f.Flush();
    EXPECT_TRUE(f.prompter.asked().empty());
    EXPECT_TRUE(f.opener.opened().empty());
    EXPECT_EQ(f.parent.Count(kWmNotify, kControlId), 0u);
    EXPECT_EQ(f.edit->toPlainText(), "go to https://example.org/Page now");
}

TEST(SecureRichEdit, LinksLeaveTheDocumentUnchanged)
{
    Fixture f;
    f.edit->setPlainText("at https://example.org");
    const int undo_steps = f.edit->document()->availableUndoSteps();
    // Three characters come before the link and it is 19 long, so its exclusive end is 22.
    ASSERT_EQ(f.edit->Links(), (std::vector<TextRange>{{3, 22}}));
    for (QTextBlock::iterator it = f.edit->document()->begin().begin(); !it.atEnd(); ++it)
        EXPECT_FALSE(it.fragment().charFormat().isAnchor());
    EXPECT_EQ(f.edit->document()->availableUndoSteps(), undo_steps);
}

TEST(SecureRichEdit, ReadOnlyCtrlCCopiesTheSelection)
{
    Fixture f(true);
    f.edit->setPlainText("copy this part");
    Select(*f.edit, 5, 9);
    // Cleared first, so that text left by an earlier test cannot pass for a copy.
    QApplication::clipboard()->clear();
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "this");
}

// A greyed message window's body bar copies the picture an earlier window's
// bar kept in that state.
TEST(SecureRichEdit, BothScrollBarsKeepTheirPictures)
{
    CSecureRichEditCtrl edit;
    // qobject_cast gives null for a bar of another class.
    EXPECT_NE(qobject_cast<CKeptPictureScrollBar*>(edit.verticalScrollBar()), nullptr);
    EXPECT_NE(qobject_cast<CKeptPictureScrollBar*>(edit.horizontalScrollBar()), nullptr);
    // The wheel and the arrows scroll as far as in a plain text edit.
    const QTextEdit plain;
    // QTextEdit sets its own step on the bars it creates, while a new bar starts with Qt's default
    // of 1, so the step has to be carried over to the replacement.
    EXPECT_EQ(edit.verticalScrollBar()->singleStep(), plain.verticalScrollBar()->singleStep());
    EXPECT_EQ(edit.horizontalScrollBar()->singleStep(), plain.horizontalScrollBar()->singleStep());
}

TEST(SecureRichEdit, RtfOutReadsBackToTheSameTextAndFormats)
{
    Fixture f;
    QTextCursor cursor(f.edit->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // The two pieces differ in format alone, which is what must split them into two runs when the
    // RTF is read back. The space after "Bold" must survive in the first run.
    cursor.insertText("Bold ", bold);
    cursor.insertText("italic", italic);
    const std::string rtf = f.edit->GetRtfText();
    // rfind with position 0 can match at the start only, so this tests for a prefix.
    ASSERT_EQ(rtf.rfind("{\\rtf", 0), 0u);

    const RtfDocument read = ReadRtf(rtf).document;
    ASSERT_EQ(read.paragraphs.size(), 1u);
    const std::vector<RtfRun>& runs = read.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Bold ");
    EXPECT_TRUE(runs[0].format.bold);
    EXPECT_FALSE(runs[0].format.italic);
    EXPECT_EQ(runs[1].text, "italic");
    EXPECT_TRUE(runs[1].format.italic);
    EXPECT_FALSE(runs[1].format.bold);

    // Streaming the same RTF into a read-only control shows it, with its links.
    Fixture other(true);
    // The closing \\par ends the paragraph and must not leave an empty line behind the text.
    other.edit->StreamInRtf("{\\rtf1\\ansi {\\b Warning:} see https://example.org/help\\par}");
    EXPECT_EQ(other.edit->toPlainText(), "Warning: see https://example.org/help");
    EXPECT_EQ(other.edit->Links().size(), 1u);
    // Streaming in replaces what was there; if the warning text remained, the RTF written out
    // could not equal the RTF read.
    other.edit->StreamInRtf(rtf);
    EXPECT_EQ(other.edit->GetRtfText(), rtf);
}

} // namespace

namespace {

// Links are kept up to date paragraph by paragraph; after any sequence of
// edits they are those of a scan of the whole text.
TEST(SecureRichEdit, LinksFollowEveryKindOfEdit)
{
    Fixture f;
    f.edit->setFocus();
    // The expected links come from a fresh scan of the current text, so each step needs no list of
    // its own and a link that is stale, missing or shifted fails.
    const auto expect_scan = [&](const char* step) {
        EXPECT_EQ(f.edit->Links(), FindLinks(f.edit->toPlainText()))
            << step << ": " << f.edit->toPlainText().toStdString();
    };
    f.edit->setPlainText("a https://one.org b\nmailto:x@y.org\n\nend http://three.org");
    expect_scan("set");
    f.Type("https://typed.org and ");
    expect_scan("typed at start");
    Select(*f.edit, 30, 45);
    f.Type("Z");
    expect_scan("over a selection");
    // Return splits the paragraph just after the typed letter, and Backspace then joins it again,
    // so paragraphs are both added and removed.
    QTest::keyClick(f.edit, Qt::Key_Return);
    expect_scan("split");
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    expect_scan("joined");
    f.edit->moveCursor(QTextCursor::End);
    // The path extends the link that ended the text, and the space then ends it, so "path" stays
    // outside.
    f.Type("/more path");
    expect_scan("link grown at the end");
    f.edit->moveCursor(QTextCursor::Start);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(f.edit, Qt::Key_Delete);
    expect_scan("deleted into a link");
    // Three lines are pasted at the start, so the last one runs straight into the "d.org" left
    // there and its link grows by text that was not pasted.
    SetClipboard("x\nhttps://pasted.org/a b\nhttp://c.org");
    f.edit->paste();
    expect_scan("pasted lines");
    f.edit->undo();
    expect_scan("undo");
    f.edit->redo();
    expect_scan("redo");
    f.edit->selectAll();
    // "http" alone is no link and becomes one when the rest is typed, so an earlier negative
    // result must not be kept.
    f.Type("http");
    f.Type("s://whole.org");
    expect_scan("everything replaced");
    // One link lies in a bold run, so finding links must not depend on the formatting.
    f.edit->StreamInRtf("{\\rtf1 see {\\b https://bold.org}\\par mailto:a@b.org\\par}");
    expect_scan("streamed in");
    f.edit->clear();
    EXPECT_TRUE(f.edit->Links().empty());
}

} // namespace

namespace {

// The menu key opens the menu at the control's top-left; the pointer opens it
// where it is, and a suggestion chosen there replaces the word under it.
TEST(SecureRichEdit, ContextMenuOpensAtTheControlFromTheMenuKeyAndAtThePointerOtherwise)
{
    Fixture f;
    f.edit->SetSpellChecker(&WordList());
    f.edit->SetSpellCheck(true);
    f.edit->setPlainText("say HELO now");
    f.edit->setFocus();

    QPoint shown_at(-1, -1);
    QStringList items;
    const auto answer_menu = [&](bool choose_first) {
        // The menu runs its own event loop and blocks the sender, so the answer comes from a timer
        // that fires inside that loop. The flag is captured by value because answer_menu has
        // returned by then.
        QTimer::singleShot(50, [&, choose_first] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            shown_at = popup->pos();
            items.clear();
            for (QAction* action : popup->actions())
                items << action->text();
            if (choose_first) {
                // Down moves to the first item and Return chooses it.
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
            } else {
                QTest::keyClick(popup, Qt::Key_Escape);
            }
        });
    };

    // Has to be set up before the event is sent, as sendEvent does not return while the menu is
    // open.
    answer_menu(false);
    // The event carries -1, -1 as its position, so the place where the menu appears must be worked
    // out from the control.
    QContextMenuEvent from_key(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
    QApplication::sendEvent(f.edit, &from_key);
    EXPECT_EQ(shown_at, f.edit->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(items.size(), 3) << items.join(",").toStdString(); // "say" is listed
    EXPECT_EQ(f.edit->toPlainText(), "say HELO now");

    const QPoint over_word = PointOfCharacter(*f.edit, 5);
    answer_menu(true);
    // Sent to the viewport, as a real click would be, with the local point in the viewport's
    // coordinates and the same point on the screen.
    QContextMenuEvent from_mouse(QContextMenuEvent::Mouse, over_word,
                                 f.edit->viewport()->mapToGlobal(over_word));
    QApplication::sendEvent(f.edit->viewport(), &from_mouse);
    // At least one suggestion, the separator and three commands make five. This also guarantees
    // the first item whose text is expected in place of "HELO".
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(f.edit->toPlainText(), "say " + items[0] + " now");
}

} // namespace

} // namespace secure_rich_edit_test
