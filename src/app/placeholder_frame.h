#pragma once
// The window the program shows until its main window is built: the title
// "Vellumcrest", the Help menu's About command, and the client area as it
// looks without a session.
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
