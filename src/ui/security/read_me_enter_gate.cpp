#include "ui/security/read_me_enter_gate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vc::security {

namespace {

bool IsEnterKey(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ReadMeEnterGate::ReadMeEnterGate(QWidget& dialog, std::function<bool()> waiting,
                                 std::function<void()> open_read_me)
    : QObject(&dialog), waiting_(std::move(waiting)), open_read_me_(std::move(open_read_me))
{
    dialog.installEventFilter(this);
    for (QWidget* child : dialog.findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool ReadMeEnterGate::eventFilter(QObject* watched, QEvent* event)
{
    // Asked about key presses only: while the dialog is torn down its
    // children still send other events, and `waiting` reads the dialog.
    if (IsEnterKey(*event) && waiting_()) {
        open_read_me_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vc::security
