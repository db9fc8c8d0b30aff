/*
 * Answers Qt's commit-data request through the session logic: without interaction an engine
 * session is disconnected at once, otherwise the session logic decides whether the desktop's end
 * is cancelled.
 */
#include "ui/shell/frame/desktop_session_end.h"

#include "ui/shell/frame/main_frame_session.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace vc::shell {

DesktopSessionEnd::DesktopSessionEnd(CMainFrameSession& session, QObject* parent)
    : QObject(parent), session_(session)
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this,
                &DesktopSessionEnd::OnCommitDataRequest);
}

void DesktopSessionEnd::OnCommitDataRequest(QSessionManager& manager)
{
    if (!manager.allowsInteraction()) {
        // Nobody can be asked: stop the engine in order before the end.
        if (session_.EngineRunsSession())
            session_.Disconnect(true);
        else
            session_.EndGoesAhead();
        return;
    }
    const bool may_end = session_.OnQueryEndSession();
    // allowsInteraction() granted the right to ask, so it is handed back once the answer is in.
    manager.release();
    if (!may_end)
        manager.cancel();
}

} // namespace vc::shell
