// The notifier's state machine driven tick by tick through fake timers: the
// whole slide out and back, the pointer keeping it shown, and Show in each
// state.
#include "ui/components/notifier/notifier_animation.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using State = NotifierAnimation::State;

class FakeTimers : public NotifierTimers
{
public:
    void Start(int timer, unsigned milliseconds) override { running[timer] = milliseconds; }
    void Stop(int timer) override { running.erase(timer); }
    bool IsRunning(int timer) const { return running.count(timer) != 0; }
    unsigned Period(int timer) const { return running.at(timer); }

    std::map<int, unsigned> running;
};

const EdgeRect kBottomPanel{0, 738, 1024, 768};

struct Fixture
{
    FakeTimers timers;
    NotifierAnimation animation{timers};

    NotifierAnimation::ShowEffect Show(unsigned appear = 500, unsigned wait = 3000, unsigned hide = 200)
    {
        return animation.Show(TaskbarSide::Bottom, kBottomPanel, 160, 150, 10, appear, wait, hide);
    }
    // Ticks timer until it is no longer running; answers the tick count.
    int RunOut(int timer, bool pointer_inside = false)
    {
        int ticks = 0;
        while (timers.IsRunning(timer) && ticks < 1000) {
            animation.OnTimer(timer, pointer_inside);
            ++ticks;
        }
        return ticks;
    }
};

TEST(NotifierAnimation, SlidesOutWaitsAndSlidesBack)
{
    Fixture f;
    EXPECT_EQ(f.Show(), NotifierAnimation::ShowEffect::ShowWindow);
    EXPECT_EQ(f.animation.box(), (WindowBox{864, 738, 160, 0}));
    EXPECT_EQ(f.timers.Period(NotifierAnimation::kAppearTimer), 10u);

    // 50 growing ticks of 3 pixels, then one that finds it full.
    EXPECT_EQ(f.RunOut(NotifierAnimation::kAppearTimer), 51);
    EXPECT_EQ(f.animation.state(), State::Waiting);
    EXPECT_EQ(f.animation.box(), (WindowBox{864, 588, 160, 150}));
    EXPECT_EQ(f.timers.Period(NotifierAnimation::kWaitTimer), 3000u);

    f.animation.OnTimer(NotifierAnimation::kWaitTimer, false);
    EXPECT_FALSE(f.timers.IsRunning(NotifierAnimation::kWaitTimer));
    EXPECT_EQ(f.timers.Period(NotifierAnimation::kDisappearTimer), 10u);

    // 7 pixels a tick: 22 ticks leave it at or below 0, the next hides it.
    f.animation.OnTimer(NotifierAnimation::kDisappearTimer, false);
    EXPECT_EQ(f.animation.state(), State::Disappearing);
    EXPECT_EQ(f.animation.box().height, 143);
    EXPECT_EQ(f.RunOut(NotifierAnimation::kDisappearTimer), 22);
    EXPECT_EQ(f.animation.state(), State::Hidden);
    EXPECT_TRUE(f.timers.running.empty());
}

TEST(NotifierAnimation, HideTimeAtResolutionShrinksInOneStep)
{
    Fixture f;
    f.Show(500, 3000, 10);
    f.RunOut(NotifierAnimation::kAppearTimer);
    f.animation.OnTimer(NotifierAnimation::kWaitTimer, false);
    f.animation.OnTimer(NotifierAnimation::kDisappearTimer, false);
    EXPECT_EQ(f.animation.box().height, 0);
    EXPECT_FALSE(f.animation.OnTimer(NotifierAnimation::kDisappearTimer, false));
    EXPECT_EQ(f.animation.state(), State::Hidden);
}

TEST(NotifierAnimation, PointerInsideKeepsItShownRecheckingEverySecond)
{
    Fixture f;
    f.Show();
    f.RunOut(NotifierAnimation::kAppearTimer);
    for (int check = 0; check < 3; ++check) {
        f.animation.OnTimer(NotifierAnimation::kWaitTimer, true);
        EXPECT_EQ(f.timers.Period(NotifierAnimation::kWaitTimer), 1000u);
        EXPECT_FALSE(f.timers.IsRunning(NotifierAnimation::kDisappearTimer));
    }
    EXPECT_EQ(f.animation.state(), State::Waiting);
}

TEST(NotifierAnimation, ShowInEachState)
{
    // Appearing: the slide goes on where it was.
    {
        Fixture f;
        f.Show();
        f.animation.OnTimer(NotifierAnimation::kAppearTimer, false);
        f.animation.OnTimer(NotifierAnimation::kAppearTimer, false);
        EXPECT_EQ(f.Show(), NotifierAnimation::ShowEffect::Redraw);
        EXPECT_EQ(f.animation.state(), State::Appearing);
        EXPECT_EQ(f.animation.box().height, 6);
        EXPECT_TRUE(f.timers.IsRunning(NotifierAnimation::kAppearTimer));
    }
    // Waiting: the wait starts over with the new wait time.
    {
        Fixture f;
        f.Show();
        f.RunOut(NotifierAnimation::kAppearTimer);
        EXPECT_EQ(f.Show(500, 7000, 200), NotifierAnimation::ShowEffect::Redraw);
        EXPECT_EQ(f.timers.Period(NotifierAnimation::kWaitTimer), 7000u);
        EXPECT_EQ(f.animation.state(), State::Waiting);
    }
    // Disappearing: back to fully shown, waiting again.
    {
        Fixture f;
        f.Show();
        f.RunOut(NotifierAnimation::kAppearTimer);
        f.animation.OnTimer(NotifierAnimation::kWaitTimer, false);
        f.animation.OnTimer(NotifierAnimation::kDisappearTimer, false);
        f.animation.OnTimer(NotifierAnimation::kDisappearTimer, false);
        EXPECT_EQ(f.Show(), NotifierAnimation::ShowEffect::Redraw);
        EXPECT_EQ(f.animation.state(), State::Waiting);
        EXPECT_EQ(f.animation.box(), (WindowBox{864, 588, 160, 150}));
        EXPECT_FALSE(f.timers.IsRunning(NotifierAnimation::kDisappearTimer));
        EXPECT_EQ(f.timers.Period(NotifierAnimation::kWaitTimer), 3000u);
    }
    // Hidden again after Hide: a fresh slide from the panel edge.
    {
        Fixture f;
        f.Show();
        f.RunOut(NotifierAnimation::kAppearTimer);
        f.animation.Hide();
        EXPECT_TRUE(f.timers.running.empty());
        EXPECT_EQ(f.Show(), NotifierAnimation::ShowEffect::ShowWindow);
        EXPECT_EQ(f.animation.box().height, 0);
    }
}

} // namespace
