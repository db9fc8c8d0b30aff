#pragma once
// What a person sees of a window's texts, measured with each control's own
// font metrics and style: every shown label, check box, radio button, push
// button, read-only value field and list column header must show its whole
// text (a word-wrapped label by the height its text takes at its width), and
// no container may cut a control that holds a text. The window itself must
// fit the screen without scrolling its content.
#include <QString>
#include <QStringList>

class QWidget;

namespace vc::test {

// One line per text that does not show whole, naming the window, the kind of
// control, its text and the room it needs and has.
QStringList TextsNotShownWhole(const QWidget& window);

// Empty when the window's frame fits inside the room, else what it needs.
QString WindowBeyond(const QWidget& window, const QSize& room);

} // namespace vc::test
