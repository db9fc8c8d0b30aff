#pragma once
// A one-shot delay a window waits for (the local state dialog's first
// second): started with a duration and what to do when it passes, stopped
// when no longer wanted. A seam so that tests can let the time pass instead
// of waiting; the program's timer runs on the window's event loop.
#include <QTimer>

#include <functional>

class DelayTimer
{
public:
    virtual ~DelayTimer() = default;
    // Replaces a delay that is running.
    virtual void Start(int milliseconds, std::function<void()> fired) = 0;
    virtual void Stop() = 0;
};

class QtDelayTimer : public DelayTimer
{
public:
    QtDelayTimer();
    void Start(int milliseconds, std::function<void()> fired) override;
    void Stop() override;

private:
    QTimer timer_;
    std::function<void()> fired_;
};
