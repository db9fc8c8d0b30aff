#pragma once
// The base of the main, message and chat windows: when the window is
// activated again, the control that had the focus when it was deactivated
// gets it back, if it still exists and the window is not minimised.
#include <QMainWindow>
#include <QPointer>

class VellumcrestFrameWnd : public QMainWindow
{
    Q_OBJECT

public:
    explicit VellumcrestFrameWnd(QWidget* parent = nullptr);

    // The control remembered at the last deactivation (null when none or gone).
    QWidget* RememberedFocus() const { return remembered_focus_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> remembered_focus_;
};
