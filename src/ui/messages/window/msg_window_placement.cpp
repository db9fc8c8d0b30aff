/*
 * Converts a message window's saved position to and from text and works out the size to reopen it
 * with.
 */
#include "ui/messages/window/msg_window_placement.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace vc::messages {

// Reads up to five numbers and stops at the first part that is not one. "10 20 500 600" is
// accepted with the normal show command; "10 20 x 600" yields two numbers and so nothing.
std::optional<MsgWindowPlacement> ParseMsgWindowPosition(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok)
            break;
        numbers.push_back(number);
        if (numbers.size() == 5)
            break;
    }
    if (numbers.size() < 4)
        return std::nullopt;
    MsgWindowPlacement placement{numbers[0], numbers[1], numbers[2], numbers[3], kMsgShowNormal};
    if (numbers.size() == 5)
        placement.show_command = numbers[4];
    return placement;
}

QString FormatMsgWindowPosition(const MsgWindowPlacement& placement)
{
    return QString::asprintf("%d %d %d %d %d", placement.top, placement.left, placement.bottom,
                             placement.right, placement.show_command);
}

QSize RestoredMsgWindowSize(const MsgWindowPlacement& placement, const QRect& work_area)
{
    int top = std::max(0, placement.top);
    int left = std::max(0, placement.left);
    // Keeps each side at least kMsgSmallestSide long, even for a reversed or empty rectangle.
    const int bottom = std::max(placement.bottom, top + kMsgSmallestSide);
    const int right = std::max(placement.right, left + kMsgSmallestSide);
    // An invalid work area skips the adjustment. Bottom and right are already fixed, so moving top
    // or left here enlarges the returned size.
    if (work_area.isValid()) {
        if (work_area.y() + work_area.height() - top < kMsgEdgeMargin)
            top = std::max(0, top - kMsgEdgeMargin);
        if (work_area.x() + work_area.width() - left < kMsgEdgeMargin)
            left = std::max(0, left - kMsgEdgeMargin);
    }
    return {right - left, bottom - top};
}

} // namespace vc::messages
