#include "ui/components/ports/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

void OverrideCursorIndicator::BeginWait()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void OverrideCursorIndicator::EndWait()
{
    QGuiApplication::restoreOverrideCursor();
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
