/*
 * Turns screen rectangles into the places and steps of the slide. The side found from the
 * available area selects the panel's strip, the strip places the start and full boxes, and the
 * side also decides which skin dimension is divided into steps. Each function works from its
 * arguments alone.
 */
#include "ui/components/notifier/notifier_geometry.h"

#include <algorithm>

TaskbarSide SideFromAvailableArea(const QRect& screen, const QRect& available)
{
    // The first inset found wins: with panels at both the bottom and the top, the answer is
    // Bottom.
    if (available.bottom() < screen.bottom())
        return TaskbarSide::Bottom;
    if (available.top() > screen.top())
        return TaskbarSide::Top;
    if (available.left() > screen.left())
        return TaskbarSide::Left;
    if (available.right() < screen.right())
        return TaskbarSide::Right;
    return TaskbarSide::Bottom;
}

EdgeRect TaskbarStrip(const QRect& screen, const QRect& available, TaskbarSide side)
{
    // QRect::right() names the last pixel inside, so the exclusive edge is computed: x 0 and width
    // 1920 give 1920, not 1919.
    const int screen_right = screen.x() + screen.width();
    const int screen_bottom = screen.y() + screen.height();
    switch (side) {
    case TaskbarSide::Left:
        return {screen.x(), screen.y(), available.x(), screen_bottom};
    case TaskbarSide::Top:
        return {screen.x(), screen.y(), screen_right, available.y()};
    case TaskbarSide::Right:
        return {available.x() + available.width(), screen.y(), screen_right, screen_bottom};
    case TaskbarSide::Bottom:
        break;
    }
    return {screen.x(), available.y() + available.height(), screen_right, screen_bottom};
}

// Across the panel the box has no size yet; along it, the box lines up with the strip's right or
// bottom end.
WindowBox SlideStartBox(TaskbarSide side, const EdgeRect& taskbar, int skin_width, int skin_height)
{
    switch (side) {
    case TaskbarSide::Left:
        return {taskbar.right, taskbar.bottom - skin_height, 0, skin_height};
    case TaskbarSide::Top:
        return {taskbar.right - skin_width, taskbar.bottom, skin_width, 0};
    case TaskbarSide::Right:
        return {taskbar.left, taskbar.bottom - skin_height, 0, skin_height};
    case TaskbarSide::Bottom:
        break;
    }
    return {taskbar.right - skin_width, taskbar.top, skin_width, 0};
}

WindowBox SlideFullBox(TaskbarSide side, const EdgeRect& taskbar, int skin_width, int skin_height)
{
    WindowBox box = SlideStartBox(side, taskbar, skin_width, skin_height);
    switch (side) {
    case TaskbarSide::Left:
        box.x = taskbar.right;
        box.width = skin_width;
        break;
    case TaskbarSide::Top:
        box.y = taskbar.bottom;
        box.height = skin_height;
        break;
    case TaskbarSide::Right:
        // The box ends where the panel begins: a strip starting at 1880 and a skin 200 wide give x
        // 1680.
        box.x = taskbar.left - skin_width;
        box.width = skin_width;
        break;
    case TaskbarSide::Bottom:
        box.y = taskbar.top - skin_height;
        box.height = skin_height;
        break;
    }
    return box;
}

int SlidingSize(TaskbarSide side, int skin_width, int skin_height)
{
    return side == TaskbarSide::Top || side == TaskbarSide::Bottom ? skin_height : skin_width;
}

SlideSteps ComputeSlideSteps(unsigned time_milliseconds, unsigned resolution_milliseconds, int sliding_size)
{
    const unsigned size = static_cast<unsigned>(std::max(sliding_size, 0));
    if (time_milliseconds <= resolution_milliseconds || size == 0)
        return {resolution_milliseconds, static_cast<int>(size)};
    // Capped by the size, as more steps than pixels would round the step to 0 and the slide would
    // never move. For 500 ms at a resolution of 10 and a size of 20, the 50 steps become 20, each
    // 25 ms and 1 pixel.
    const unsigned steps = std::min(time_milliseconds / resolution_milliseconds, size);
    return {time_milliseconds / steps, static_cast<int>(size / steps)};
}
