// The notifier's slide arithmetic: the panel side from the available area,
// where the window starts and ends on each side, and the step table.
#include "ui/components/notifier/notifier_geometry.h"

#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1024, 768);
constexpr int kSkinWidth = 160;
constexpr int kSkinHeight = 150;

struct SideCase
{
    const char* name;
    QRect available;
    TaskbarSide side;
    EdgeRect strip;
    WindowBox start;
    WindowBox full;
};

TEST(NotifierGeometry, SideStripAndSlideBoxesPerPanelPosition)
{
    const SideCase cases[] = {
        // Grows upwards from the panel's top edge at the right end.
        {"bottom",
         QRect(0, 0, 1024, 738),
         TaskbarSide::Bottom,
         {0, 738, 1024, 768},
         {864, 738, 160, 0},
         {864, 588, 160, 150}},
        // Grows downwards from the panel's bottom edge.
        {"top",
         QRect(0, 30, 1024, 738),
         TaskbarSide::Top,
         {0, 0, 1024, 30},
         {864, 30, 160, 0},
         {864, 30, 160, 150}},
        // Grows rightwards from the panel's right edge at the bottom.
        {"left",
         QRect(60, 0, 964, 768),
         TaskbarSide::Left,
         {0, 0, 60, 768},
         {60, 618, 0, 150},
         {60, 618, 160, 150}},
        // Grows leftwards from the panel's left edge.
        {"right",
         QRect(0, 0, 964, 768),
         TaskbarSide::Right,
         {964, 0, 1024, 768},
         {964, 618, 0, 150},
         {804, 618, 160, 150}},
        // No panel at all: as if one of no height lay along the bottom.
        {"none", kScreen, TaskbarSide::Bottom, {0, 768, 1024, 768}, {864, 768, 160, 0}, {864, 618, 160, 150}},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskbarSide side = SideFromAvailableArea(kScreen, c.available);
        EXPECT_EQ(side, c.side);
        const EdgeRect strip = TaskbarStrip(kScreen, c.available, side);
        EXPECT_EQ(strip, c.strip);
        EXPECT_EQ(SlideStartBox(side, strip, kSkinWidth, kSkinHeight), c.start);
        EXPECT_EQ(SlideFullBox(side, strip, kSkinWidth, kSkinHeight), c.full);
    }
}

TEST(NotifierGeometry, StepTable)
{
    struct StepCase
    {
        unsigned time;
        int size;
        SlideSteps steps;
    };
    const StepCase cases[] = {
        {500, 150, {10, 3}},  // 50 steps of 3 pixels every 10 ms
        {200, 150, {10, 7}},  // 20 steps: 150 / 20 = 7 pixels
        {10, 150, {10, 150}}, // at the resolution: one step of the whole size
        {0, 150, {10, 150}},  // below it alike
        {5000, 100, {50, 1}}, // never more steps than pixels
        {25, 150, {12, 75}},  // 2 steps, integer division throughout
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(ComputeSlideSteps(c.time, 10, c.size), c.steps);
    }
}

} // namespace
