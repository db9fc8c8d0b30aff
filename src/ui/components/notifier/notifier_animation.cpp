/*
 * Moves a box through growing, waiting and shrinking, one timer tick at a time. From hidden, Show
 * sets an empty box and starts the first timer; after that OnTimer does the work, and each phase
 * stops its own timer before the next one starts, since a timer ticks until it is stopped. No
 * window is touched here: the owner reads the box after each call and places the window by it.
 */
#include "ui/components/notifier/notifier_animation.h"

NotifierAnimation::NotifierAnimation(NotifierTimers& timers) : timers_(timers) {}

NotifierAnimation::ShowEffect NotifierAnimation::Show(TaskbarSide side, const EdgeRect& taskbar,
                                                      int skin_width, int skin_height,
                                                      unsigned resolution_milliseconds,
                                                      unsigned appear_milliseconds,
                                                      unsigned wait_milliseconds, unsigned hide_milliseconds)
{
    wait_milliseconds_ = wait_milliseconds;
    side_ = side;
    skin_width_ = skin_width;
    skin_height_ = skin_height;
    const int sliding = SlidingSize(side, skin_width, skin_height);
    appear_ = ComputeSlideSteps(appear_milliseconds, resolution_milliseconds, sliding);
    hide_ = ComputeSlideSteps(hide_milliseconds, resolution_milliseconds, sliding);

    switch (state_) {
    // The state stays Hidden until the first tick, so a second Show before that tick starts over
    // with a fresh empty box.
    case State::Hidden:
        box_ = SlideStartBox(side, taskbar, skin_width, skin_height);
        timers_.Start(kAppearTimer, appear_.delay_milliseconds);
        return ShowEffect::ShowWindow;
    case State::Appearing:
        return ShowEffect::Redraw;
    case State::Waiting:
        // The wait may already have handed over to a slide back that has not
        // ticked yet; that one is called off too.
        timers_.Stop(kDisappearTimer);
        timers_.Stop(kWaitTimer);
        timers_.Start(kWaitTimer, wait_milliseconds_);
        return ShowEffect::Redraw;
    case State::Disappearing:
        timers_.Stop(kDisappearTimer);
        timers_.Start(kWaitTimer, wait_milliseconds_);
        // Taken from this call's side and panel, so the box is right even if the panel has moved
        // since the slide began.
        box_ = SlideFullBox(side, taskbar, skin_width, skin_height);
        state_ = State::Waiting;
        return ShowEffect::Redraw;
    }
    return ShowEffect::Redraw;
}

bool NotifierAnimation::OnTimer(int timer, bool pointer_inside)
{
    switch (timer) {
    case kAppearTimer:
        state_ = State::Appearing;
        Grow();
        return true;
    case kWaitTimer:
        // Either branch starts a timer anew. On the way to the slide back the state stays Waiting
        // until the first disappear tick.
        timers_.Stop(kWaitTimer);
        if (pointer_inside)
            timers_.Start(kWaitTimer, kPointerRecheckMilliseconds);
        else
            timers_.Start(kDisappearTimer, hide_.delay_milliseconds);
        return true;
    case kDisappearTimer:
        state_ = State::Disappearing;
        Shrink();
        // Shrink reaches Hidden through Hide once nothing is left of the box.
        return state_ != State::Hidden;
    default:
        return true;
    }
}

// The size is tested before it grows, so the full box stands for one more tick: with a skin 100
// high and steps of 10, ten ticks grow it and the eleventh starts the wait.
void NotifierAnimation::Grow()
{
    const bool horizontal_panel = side_ == TaskbarSide::Top || side_ == TaskbarSide::Bottom;
    const int grown = horizontal_panel ? box_.height : box_.width;
    const int full = horizontal_panel ? skin_height_ : skin_width_;
    if (grown >= full) {
        timers_.Stop(kAppearTimer);
        timers_.Start(kWaitTimer, wait_milliseconds_);
        state_ = State::Waiting;
        return;
    }
    const int step = appear_.step_pixels;
    switch (side_) {
    case TaskbarSide::Left:
        box_.width += step;
        break;
    case TaskbarSide::Top:
        box_.height += step;
        break;
    // The edge at the panel must stay put, so x moves back by as much as the width grows; Bottom
    // does the same with y.
    case TaskbarSide::Right:
        box_.x -= step;
        box_.width += step;
        break;
    case TaskbarSide::Bottom:
        box_.y -= step;
        box_.height += step;
        break;
    }
}

// Undoes Grow step by step, keeping the same edge fixed. The size is again tested first, so the
// window hides on the tick after the box has reached zero or less.
void NotifierAnimation::Shrink()
{
    const bool horizontal_panel = side_ == TaskbarSide::Top || side_ == TaskbarSide::Bottom;
    const int left = horizontal_panel ? box_.height : box_.width;
    if (left <= 0) {
        Hide();
        return;
    }
    const int step = hide_.step_pixels;
    switch (side_) {
    case TaskbarSide::Left:
        box_.width -= step;
        break;
    case TaskbarSide::Top:
        box_.height -= step;
        break;
    case TaskbarSide::Right:
        box_.x += step;
        box_.width -= step;
        break;
    case TaskbarSide::Bottom:
        box_.y += step;
        box_.height -= step;
        break;
    }
}

void NotifierAnimation::Hide()
{
    // All three: a slide back armed by the wait has not yet changed the state.
    timers_.Stop(kAppearTimer);
    timers_.Stop(kWaitTimer);
    timers_.Stop(kDisappearTimer);
    box_ = {};
    state_ = State::Hidden;
}
