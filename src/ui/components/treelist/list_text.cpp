/*
 * Cuts list texts to a byte capacity that includes the terminator, leaving callback and empty
 * slots unchanged.
 */
#include "ui/components/treelist/list_text.h"

std::string CutListText(const std::string& text, int capacity)
{
    if (capacity <= 1)
        return std::string();
    std::size_t length = static_cast<std::size_t>(capacity - 1);
    if (text.size() <= length)
        return text;
    // Step back over continuation bytes so that no character is split.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    // For "abé" (4 bytes) and capacity 4, length steps from 3 to 2, giving "ab".
    return text.substr(0, length);
}

ListText ListText::CutTo(int capacity) const
{
    if (kind_ != Kind::kText)
        return *this;
    return Of(CutListText(text_, capacity));
}
