#pragma once
// The room a control needs to show its whole text in its own font and style:
// labels (a word-wrapped label by the height its text takes at the given
// width), check boxes, radio buttons, push buttons, group box titles, the
// value a read-only field shows, the line of text of any one-line input
// (fields, spin boxes, drop-down lists), which needs its height, the
// widest choice of a drop-down list that offers fixed choices, and the
// column headings of a list side by side. A dimension the text does not
// decide is 0; controls without a text of their own (pictures) need
// nothing.
#include <QSize>

#include <optional>

class QWidget;

std::optional<QSize> RoomForText(const QWidget& control, int width);
