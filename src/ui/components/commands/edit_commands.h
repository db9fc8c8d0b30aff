#pragma once
// The Edit menu's commands (Undo, Cut, Copy, Paste, Select All) on the field
// that has a window's focus: a rich text field or a line field. Their ids are
// the same in every window that has them.
//
// Paste takes only the clipboard's text: formatting from elsewhere never
// enters a field, and the program's secure rich edit holds its text limit.
// In a window that only shows its text (a message being read) Undo and Paste
// do nothing; there, and in a read-only field anywhere, Cut copies.
#include <cstdint>

class QWidget;

inline constexpr std::uint32_t kEditUndoCommand = 57643;
inline constexpr std::uint32_t kEditCutCommand = 57635;
inline constexpr std::uint32_t kEditCopyCommand = 57634;
inline constexpr std::uint32_t kEditPasteCommand = 57637;
inline constexpr std::uint32_t kEditSelectAllCommand = 57642;

enum class EditCommandWindow {
    // The window's fields take the user's editing where they are not read-only.
    Editing,
    // The window only shows its text.
    Showing,
};

// Runs the Edit command on the focused field. Answers whether the field was
// a rich text or line field (nothing happens with any other widget).
bool RunEditCommand(QWidget* focused, std::uint32_t command_id, EditCommandWindow window);
