#pragma once
// The window the program shows until its main window is built: the title
// "Vellumcrest", the Help menu's About command, the splash where a session
// would show, and the status bar saying "Disconnected".
#include <QMainWindow>

#include <functional>

namespace vc::app {

class PlaceholderFrame : public QMainWindow
{
    Q_OBJECT

public:
    explicit PlaceholderFrame(std::function<void()> show_about, QWidget* parent = nullptr);
};

} // namespace vc::app
