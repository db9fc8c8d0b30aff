#pragma once
// A timer of the main window that fires at its period until stopped (the
// idle-lockout check, the backup controller's tick). A seam so that tests
// fire it instead of waiting; the program's runs on the window's event loop.
#include <QTimer>

#include <functional>

namespace vc::app {

class RepeatingTimer
{
public:
    virtual ~RepeatingTimer() = default;
    // Replaces a timer that is running.
    virtual void Start(int period_milliseconds, std::function<void()> fired) = 0;
    virtual void Stop() = 0;
};

class QtRepeatingTimer final : public RepeatingTimer
{
public:
    QtRepeatingTimer();
    void Start(int period_milliseconds, std::function<void()> fired) override;
    void Stop() override;

    bool IsActive() const { return timer_.isActive(); }
    int Period() const { return timer_.interval(); }

private:
    QTimer timer_;
    std::function<void()> fired_;
};

} // namespace vc::app
