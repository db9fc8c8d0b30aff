/*
 * An application-wide event filter that reports each event to the lockout and lets it go on to its
 * receiver.
 */
#include "ui/shell/lockout/lockout_activity_filter.h"

#include "ui/shell/lockout/main_frame_lockout.h"

#include <QCoreApplication>

namespace vc::shell {

LockoutActivityFilter::LockoutActivityFilter(CMainFrameLockout& lockout) : lockout_(lockout)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

LockoutActivityFilter::~LockoutActivityFilter()
{
    // instance() is null once the application object is gone, and then there is nothing to be
    // removed from.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool LockoutActivityFilter::eventFilter(QObject* watched, QEvent* event)
{
    lockout_.ProcessMessageForLockout(*event);
    return QObject::eventFilter(watched, event);
}

} // namespace vc::shell
