#pragma once
// The hourglass while the user interface thread works: shown for the life
// of a WaitCursor, nested waits stack. The indicator is a seam so that tests
// can count waits; the program's indicator overrides the application cursor.
class WaitIndicator
{
public:
    virtual ~WaitIndicator() = default;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // Ends every wait this indicator still shows (a window that began one
    // and went away without ending it). Indicators that keep no count of
    // their waits have nothing to end.
    virtual void ResetWait() {}
};

class OverrideCursorIndicator : public WaitIndicator
{
public:
    void BeginWait() override;
    void EndWait() override;
    void ResetWait() override;

private:
    // Only the hourglasses set here are taken off again.
    int depth_ = 0;
};

// The indicator waits use when none is given (the override cursor).
WaitIndicator& DefaultWaitIndicator();

class WaitCursor
{
public:
    explicit WaitCursor(WaitIndicator& indicator = DefaultWaitIndicator());
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    WaitIndicator& indicator_;
};
