#pragma once
// The edits that make a property dialog hold changes: every line edit's and
// text edit's text change, a combo box's chosen entry and typed text, and a
// date-time edit's value. Like the desktop's change notifications these
// fire on programmatic changes as well, which is why the dialogs keep an
// updating flag while they fill their own controls.
//
// The line edits inside combo boxes, spin boxes and date-time edits are
// reported through their owners only. Controls made after the call are not
// watched.
#include <functional>

class QObject;
class QWidget;

void ConnectChangeNotifications(QWidget& owner, QObject* context, const std::function<void()>& on_change);
