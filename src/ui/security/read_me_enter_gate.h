#pragma once
// The enrolment dialogs that are required at login wait for Read Me: until
// it was opened, Enter opens it wherever the focus is, instead of reaching
// the focused control or the default button.
#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace vc::security {

class ReadMeEnterGate : public QObject
{
public:
    // Watches the dialog and the children it has now; the gate is the
    // dialog's child. `waiting` tells whether Read Me is still unopened.
    ReadMeEnterGate(QWidget& dialog, std::function<bool()> waiting, std::function<void()> open_read_me);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> waiting_;
    std::function<void()> open_read_me_;
};

} // namespace vc::security
