/*
 * Assembles the whole window in its constructor; the menu, splash and status bar belong to the
 * frame through Qt's parent links.
 */
#include "app/placeholder_frame.h"

#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_splash_view.h"

#include <QMenuBar>

namespace vc::app {

PlaceholderFrame::PlaceholderFrame(std::function<void()> show_about, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vellumcrest"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Vellumcrest..."), this, std::move(show_about));
    setCentralWidget(new shell::CHostSplashView(this));
    auto* status = new shell::CClientStatusBar(this);
    // Set once here; nothing else in this class touches the state afterwards.
    status->SetConnectionState(shell::ConnectionDisplay::Disconnected, {});
    setStatusBar(status);
    resize(780, 560);
}

} // namespace vc::app
