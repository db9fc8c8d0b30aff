/*
 * Runs one Edit command on the focused field. RunEditCommand finds the field's kind by cast and
 * passes the id to the matching helper, with the window's kind reduced to one flag that Undo, Cut
 * and Paste look at.
 */
#include "ui/components/commands/edit_commands.h"

#include "ui/components/rich_edit/secure_rich_edit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>

namespace {

void RunEditCommandOnText(QTextEdit& text, std::uint32_t command_id, bool editing)
{
    switch (command_id) {
    case kEditUndoCommand:
        if (editing)
            text.undo();
        break;
    case kEditCutCommand:
        if (editing && !text.isReadOnly())
            text.cut();
        else
            text.copy();
        break;
    case kEditCopyCommand:
        text.copy();
        break;
    case kEditPasteCommand:
        if (editing && !text.isReadOnly()) {
            // The secure edit has its own plain paste, so it is tried before the general
            // insertion, which would go around it.
            if (auto* secure = qobject_cast<CSecureRichEditCtrl*>(&text); secure != nullptr)
                secure->PastePlainText();
            else
                text.insertPlainText(QGuiApplication::clipboard()->text());
        }
        break;
    // Any id but the four above selects all, so callers must pass only Edit command ids.
    default:
        text.selectAll();
        text.ensureCursorVisible();
        break;
    }
}

void RunEditCommandOnLine(QLineEdit& line, std::uint32_t command_id, bool editing)
{
    switch (command_id) {
    case kEditUndoCommand:
        if (editing)
            line.undo();
        break;
    case kEditCutCommand:
        if (editing && !line.isReadOnly())
            line.cut();
        else
            line.copy();
        break;
    case kEditCopyCommand:
        line.copy();
        break;
    case kEditPasteCommand:
        // A line edit holds plain text only, so its own paste brings in no formatting.
        if (editing && !line.isReadOnly())
            line.paste();
        break;
    default:
        line.selectAll();
        break;
    }
}

} // namespace

bool RunEditCommand(QWidget* focused, std::uint32_t command_id, EditCommandWindow window)
{
    const bool editing = window == EditCommandWindow::Editing;
    // A null focus fails both casts and answers false.
    if (auto* text = qobject_cast<QTextEdit*>(focused); text != nullptr) {
        RunEditCommandOnText(*text, command_id, editing);
        // True tells that a field was found, not that it changed: Paste in a Showing window also
        // answers true.
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(focused); line != nullptr) {
        RunEditCommandOnLine(*line, command_id, editing);
        return true;
    }
    return false;
}
