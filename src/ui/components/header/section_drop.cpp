/*
 * Turns a drag's cursor position into a slot between sections, then into the dragged section's new
 * display position.
 */
#include "ui/components/header/section_drop.h"

int DropSlotAt(int visual, int cursor_x, int left, int width)
{
    if (visual < 0)
        return -1;
    return (cursor_x - left) * 2 >= width ? visual + 1 : visual;
}

int DropTargetPosition(int from, int slot)
{
    if (slot < 0 || slot == from || slot == from + 1)
        return -1;
    // Taking the section out first shifts later slots down by one: from 1, slot 4 gives position
    // 3.
    return from < slot ? slot - 1 : slot;
}
