// The Edit commands on a focused field: what Cut, Paste and Undo do to rich
// and line fields, editable or read-only, in a window that edits its text or
// one that only shows it.
#include "ui/components/commands/edit_commands.h"
#include "ui/components/rich_edit/secure_rich_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace edit_commands_test {
namespace {

// Runs edit commands through RunEditCommand on a fresh field whose whole text is selected, then
// compares the field's text and the clipboard with what is expected. The field kind, its read-only
// flag and the window kind vary independently, because either of the last two can stop a change.
// The clipboard is shared by the whole process, so the table test refills it before each case.
constexpr auto kEditing = EditCommandWindow::Editing;
constexpr auto kShowing = EditCommandWindow::Showing;

enum class Field { SecureRich, PlainRich, Line };

const QString kFieldText = QStringLiteral("words");

// A field holding kFieldText, all of it selected.
std::unique_ptr<QWidget> MakeField(Field kind, bool read_only)
{
    // The line field is finished here because QLineEdit and QTextEdit share no base class with
    // these setters.
    if (kind == Field::Line) {
        auto line = std::make_unique<QLineEdit>(kFieldText);
        line->setReadOnly(read_only);
        line->selectAll();
        return line;
    }
    std::unique_ptr<QTextEdit> text;
    if (kind == Field::SecureRich)
        text = std::make_unique<CSecureRichEditCtrl>();
    else
        text = std::make_unique<QTextEdit>();
    text->setPlainText(kFieldText);
    text->setReadOnly(read_only);
    // Selecting comes last, since setting the text resets the cursor and would drop the selection.
    text->selectAll();
    return text;
}

QString TextOf(const QWidget& field)
{
    // The cast gives null for anything but a line field. The cast below it is not checked, so the
    // field must be one of the kinds MakeField builds.
    if (const auto* line = qobject_cast<const QLineEdit*>(&field))
        return line->text();
    return qobject_cast<const QTextEdit*>(&field)->toPlainText();
}

// The clipboard holds bold text with its plain form.
void PutRichTextOnTheClipboard()
{
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("bold"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(rich);
}

TEST(EditCommands, CutAndPasteByFieldAndWindow)
{
    // The last two columns are the state after the command. The clipboard starts as "bold" and the
    // field as "words", so "words" on the clipboard means the command copied, and an empty field
    // means it also removed the text.
    const struct
    {
        const char* name;
        Field field;
        bool read_only;
        EditCommandWindow window;
        std::uint32_t command;
        QString text;
        QString clipboard;
    } cases[] = {
        {"cut rich", Field::SecureRich, false, kEditing, kEditCutCommand, "", "words"},
        {"cut read-only rich copies", Field::SecureRich, true, kEditing, kEditCutCommand, "words", "words"},
        {"cut in a shown window copies", Field::SecureRich, false, kShowing, kEditCutCommand, "words",
         "words"},
        {"cut line", Field::Line, false, kEditing, kEditCutCommand, "", "words"},
        {"cut read-only line copies", Field::Line, true, kEditing, kEditCutCommand, "words", "words"},
        {"cut line in a shown window copies", Field::Line, false, kShowing, kEditCutCommand, "words",
         "words"},
        {"copy in a shown window", Field::PlainRich, true, kShowing, kEditCopyCommand, "words", "words"},
        {"paste secure rich", Field::SecureRich, false, kEditing, kEditPasteCommand, "bold", "bold"},
        {"paste plain rich", Field::PlainRich, false, kEditing, kEditPasteCommand, "bold", "bold"},
        {"paste line", Field::Line, false, kEditing, kEditPasteCommand, "bold", "bold"},
        {"no paste into read-only rich", Field::SecureRich, true, kEditing, kEditPasteCommand, "words",
         "bold"},
        {"no paste into read-only line", Field::Line, true, kEditing, kEditPasteCommand, "words", "bold"},
        {"no paste in a shown window", Field::PlainRich, false, kShowing, kEditPasteCommand, "words", "bold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A cut in an earlier case leaves "words" on the clipboard. Without the refill a later
        // paste would replace "words" with "words" and show nothing.
        PutRichTextOnTheClipboard();
        const std::unique_ptr<QWidget> field = MakeField(c.field, c.read_only);
        // True is expected even where nothing may change, such as a paste into a read-only field:
        // the command still counts as handled.
        EXPECT_TRUE(RunEditCommand(field.get(), c.command, c.window));
        EXPECT_EQ(TextOf(*field), c.text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        if (const auto* text = qobject_cast<const QTextEdit*>(field.get()); text != nullptr) {
            QTextCursor cursor(text->document());
            // The format read is that of the character before the cursor, so position 1 gives the
            // first letter's. Position 0 has no character before it.
            cursor.setPosition(1);
            EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold) << "only the text is pasted";
        }
    }
}

TEST(EditCommands, UndoOnlyWhereTheWindowEdits)
{
    for (const Field kind : {Field::SecureRich, Field::Line}) {
        for (const EditCommandWindow window : {kEditing, kShowing}) {
            const std::unique_ptr<QWidget> field = MakeField(kind, false);
            // The whole text is selected, so the insertion replaces "words" with "typed" as an
            // edit that can be undone.
            if (auto* line = qobject_cast<QLineEdit*>(field.get()))
                line->insert(QStringLiteral("typed"));
            else
                qobject_cast<QTextEdit*>(field.get())->insertPlainText(QStringLiteral("typed"));
            RunEditCommand(field.get(), kEditUndoCommand, window);
            // Undo brings back "words" in the editing window, while the showing window must leave
            // "typed" in place.
            EXPECT_EQ(TextOf(*field), window == kEditing ? kFieldText : QStringLiteral("typed"));
        }
    }
}

TEST(EditCommands, SelectAllTakesTheWholeFieldAndOtherWidgetsAreLeftAlone)
{
    for (const Field kind : {Field::SecureRich, Field::Line}) {
        // Read-only here and a showing window below: selecting changes no text, so neither may
        // prevent it.
        const std::unique_ptr<QWidget> field = MakeField(kind, true);
        // MakeField returns the text already selected. The selection is dropped first, or the test
        // would pass even if the command did nothing.
        if (auto* line = qobject_cast<QLineEdit*>(field.get()))
            line->deselect();
        else
            qobject_cast<QTextEdit*>(field.get())->moveCursor(QTextCursor::End);
        EXPECT_TRUE(RunEditCommand(field.get(), kEditSelectAllCommand, kShowing));
        if (const auto* line = qobject_cast<const QLineEdit*>(field.get()))
            EXPECT_EQ(line->selectedText(), kFieldText);
        else
            EXPECT_EQ(qobject_cast<const QTextEdit*>(field.get())->textCursor().selectedText(), kFieldText);
    }
    // A widget that is no text field, and no widget at all, both report the command as not
    // handled.
    QLabel label(kFieldText);
    EXPECT_FALSE(RunEditCommand(&label, kEditSelectAllCommand, kEditing));
    EXPECT_FALSE(RunEditCommand(nullptr, kEditPasteCommand, kEditing));
}

} // namespace
} // namespace edit_commands_test
