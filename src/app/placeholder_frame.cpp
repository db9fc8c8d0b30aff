#include "app/placeholder_frame.h"

#include <QMenuBar>

namespace vc::app {

PlaceholderFrame::PlaceholderFrame(std::function<void()> show_about, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vellumcrest"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Vellumcrest..."), this, std::move(show_about));
    resize(780, 560);
}

} // namespace vc::app
