#pragma once
// The notifier's slide as a state machine over three numbered timers, apart
// from any window so that the tests drive it tick by tick:
//   timer 1 grows the window one appear step per tick (appearing),
//   timer 2 is the wait, re-armed every second while the pointer is inside,
//   timer 3 shrinks it one hide step per tick (disappearing).
// Show while appearing only redraws (the slide goes on); while waiting it
// restarts the wait; while disappearing it jumps back to fully shown and
// waits again.
#include "ui/components/notifier/notifier_geometry.h"

class NotifierTimers
{
public:
    virtual ~NotifierTimers() = default;
    virtual void Start(int timer, unsigned milliseconds) = 0;
    virtual void Stop(int timer) = 0;
};

class NotifierAnimation
{
public:
    enum class State {
        Hidden = 0,
        Appearing = 1,
        Waiting = 2,
        Disappearing = 3,
    };

    static constexpr int kAppearTimer = 1;
    static constexpr int kWaitTimer = 2;
    static constexpr int kDisappearTimer = 3;
    static constexpr unsigned kPointerRecheckMilliseconds = 1000;

    explicit NotifierAnimation(NotifierTimers& timers);

    // What the window must do after Show: appear at box() without taking
    // the focus (from hidden) or only repaint.
    enum class ShowEffect {
        ShowWindow,
        Redraw,
    };
    ShowEffect Show(TaskbarSide side, const EdgeRect& taskbar, int skin_width, int skin_height,
                    unsigned resolution_milliseconds, unsigned appear_milliseconds,
                    unsigned wait_milliseconds, unsigned hide_milliseconds);

    // Answers false when the tick ended the slide back (the window hides).
    bool OnTimer(int timer, bool pointer_inside);
    void Hide();

    State state() const { return state_; }
    const WindowBox& box() const { return box_; }
    TaskbarSide side() const { return side_; }
    const SlideSteps& appear_steps() const { return appear_; }
    const SlideSteps& hide_steps() const { return hide_; }

private:
    void Grow();
    void Shrink();

    NotifierTimers& timers_;
    State state_ = State::Hidden;
    TaskbarSide side_ = TaskbarSide::Bottom;
    int skin_width_ = 0;
    int skin_height_ = 0;
    unsigned wait_milliseconds_ = 0;
    SlideSteps appear_;
    SlideSteps hide_;
    WindowBox box_;
};
