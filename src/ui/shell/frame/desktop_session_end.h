#pragma once
// The end of the desktop session (log-off, shut-down) reaches the session
// logic through the session manager's commit request: with a session open
// the user is asked; "No" queues an orderly disconnect and asks the manager
// to cancel the end. When the manager allows no questions, the session is
// disconnected at once and the end goes on.
#include <QObject>

class QSessionManager;

namespace vc::shell {

class CMainFrameSession;

class DesktopSessionEnd : public QObject
{
    Q_OBJECT

public:
    // Watches the application's commit requests for its own life.
    explicit DesktopSessionEnd(CMainFrameSession& session, QObject* parent = nullptr);

    void OnCommitDataRequest(QSessionManager& manager);

private:
    CMainFrameSession& session_;
};

} // namespace vc::shell
