#pragma once
// Swallows the user's keyboard, mouse and touch input, and the window
// manager's requests to close, to every window of the program while it
// exists: what a modal window does to the others, for a modal operation
// whose window is not shown yet or that runs without one (a mail handed to
// the desktop's mail program). What arrives meanwhile is dropped, not
// delivered later.
#include <QObject>

class InputBlocker : public QObject
{
    Q_OBJECT

public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
