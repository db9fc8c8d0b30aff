#pragma once
// The arithmetic of the taskbar notifier's slide, free of any window so the
// tests can call it: which screen edge the panel (taskbar) is on, the strip
// it covers, the window's start and fully shown rectangles, and the size and
// period of each slide step.
//
// Rectangles are edge coordinates (right and bottom exclusive), as the slide
// grows a rectangle from one edge.
#include <QRect>

enum class TaskbarSide {
    Left = 0,
    Top = 1,
    Right = 2,
    Bottom = 3,
};

struct EdgeRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const EdgeRect&) const = default;
};

struct WindowBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowBox&) const = default;
};

struct SlideSteps
{
    unsigned delay_milliseconds = 0;
    int step_pixels = 0;

    bool operator==(const SlideSteps&) const = default;
};

// The panel sits where the available area is inset from the screen; with no
// inset at all the notifier behaves as if a panel of no height were at the
// bottom.
TaskbarSide SideFromAvailableArea(const QRect& screen, const QRect& available);

// The panel's strip between the screen and its available area on that side.
EdgeRect TaskbarStrip(const QRect& screen, const QRect& available, TaskbarSide side);

// The empty rectangle the window grows from, and the one it has when fully out.
WindowBox SlideStartBox(TaskbarSide side, const EdgeRect& taskbar, int skin_width, int skin_height);
WindowBox SlideFullBox(TaskbarSide side, const EdgeRect& taskbar, int skin_width, int skin_height);

// How far the window slides: the skin height beside a horizontal panel, the
// skin width beside a vertical one.
int SlidingSize(TaskbarSide side, int skin_width, int skin_height);

// A slide time above the resolution r is cut into n = time / r steps (at
// most one per pixel of the sliding size), each time / n long and
// size / n pixels; a time of r or less is one step of the whole size at r.
SlideSteps ComputeSlideSteps(unsigned time_milliseconds, unsigned resolution_milliseconds, int sliding_size);
