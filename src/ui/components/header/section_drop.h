#pragma once
// Where a dragged header section lands. A drop position is a slot between
// sections in display order (0 before the first, count after the last); a
// cursor over a section's right half means the slot after that section.
// Dropping a section in its own slot or the one right after it moves nothing.

// The slot for a cursor over the section at display position visual, whose
// left edge is left and width width; -1 when the cursor is over no section.
int DropSlotAt(int visual, int cursor_x, int left, int width);

// The display position the dragged section (at from) takes when dropped in
// slot; -1 when the drop moves nothing.
int DropTargetPosition(int from, int slot);
