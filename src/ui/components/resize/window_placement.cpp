/*
 * Converts a window placement to and from its stored bytes, and positions a stored rectangle over
 * a reference window. Encoding and decoding must agree on the same offsets, and both translate
 * between a QRect's width and height and the stored exclusive edges.
 */
#include "ui/components/resize/window_placement.h"

#include <QtEndian>

namespace {

void Put(QByteArray& bytes, int offset, std::int32_t value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

std::int32_t Get(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<std::int32_t>(bytes.constData() + offset);
}

} // namespace

QByteArray EncodePlacement(const WindowPlacement& placement)
{
    QByteArray bytes(WindowPlacement::kSize, '\0');
    Put(bytes, 0, WindowPlacement::kSize);
    Put(bytes, 4, placement.flags);
    Put(bytes, 8, placement.show_command);
    Put(bytes, 12, placement.minimized_position.x());
    Put(bytes, 16, placement.minimized_position.y());
    Put(bytes, 20, placement.maximized_position.x());
    Put(bytes, 24, placement.maximized_position.y());
    Put(bytes, 28, placement.normal.left());
    Put(bytes, 32, placement.normal.top());
    // Left 100 and width 400 store 500; decoding subtracts left again and gets 400 back.
    Put(bytes, 36, placement.normal.left() + placement.normal.width());
    Put(bytes, 40, placement.normal.top() + placement.normal.height());
    return bytes;
}

std::optional<WindowPlacement> DecodePlacement(const QByteArray& bytes)
{
    // The exact size is checked before any read, which keeps the fixed offsets below within the
    // array. The length stored at offset 0 is not consulted.
    if (bytes.size() != WindowPlacement::kSize)
        return std::nullopt;
    WindowPlacement placement;
    placement.flags = Get(bytes, 4);
    placement.show_command = Get(bytes, 8);
    placement.minimized_position = QPoint(Get(bytes, 12), Get(bytes, 16));
    placement.maximized_position = QPoint(Get(bytes, 20), Get(bytes, 24));
    const std::int32_t left = Get(bytes, 28);
    const std::int32_t top = Get(bytes, 32);
    placement.normal = QRect(left, top, Get(bytes, 36) - left, Get(bytes, 40) - top);
    return placement;
}

// For a work area from 0 to 1920 and a reference at left 1500, width 400, a stored width of 800
// centres at 1300, ends at 2100 and is pulled back to 1120. A width of 2000 centres at 700, is
// pulled to -80 and then set to 0, overhanging on the right.
QRect CentreInsideWorkArea(const QRect& stored, const QRect& reference, const QRect& work_area)
{
    const int width = stored.width();
    const int height = stored.height();
    int left = reference.left() + reference.width() / 2 - width / 2;
    int top = reference.top() + reference.height() / 2 - height / 2;
    const int work_right = work_area.left() + work_area.width();
    const int work_bottom = work_area.top() + work_area.height();
    if (left + width > work_right)
        left -= left + width - work_right;
    if (top + height > work_bottom)
        top -= top + height - work_bottom;
    if (left < work_area.left())
        left = work_area.left();
    if (top < work_area.top())
        top = work_area.top();
    return QRect(left, top, width, height);
}
