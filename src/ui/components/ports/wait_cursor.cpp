#include "ui/components/ports/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

void OverrideCursorIndicator::BeginWait()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++depth_;
}

void OverrideCursorIndicator::EndWait()
{
    // After a reset, the waits still open end without taking off a cursor
    // that someone else set.
    if (depth_ == 0)
        return;
    --depth_;
    QGuiApplication::restoreOverrideCursor();
}

void OverrideCursorIndicator::ResetWait()
{
    while (depth_ > 0)
        EndWait();
}

WaitIndicator& DefaultWaitIndicator()
{
    static OverrideCursorIndicator indicator;
    return indicator;
}

WaitCursor::WaitCursor(WaitIndicator& indicator) : indicator_(indicator)
{
    indicator_.BeginWait();
}

WaitCursor::~WaitCursor()
{
    indicator_.EndWait();
}
