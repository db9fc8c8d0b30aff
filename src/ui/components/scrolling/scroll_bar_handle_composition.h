#pragma once
// A scroll bar whose handle moved drawn as a copy of two kept pictures: the
// bar without its handle (the groove and the arrows) and the strip across
// the bar around the handle at its length, laid over the groove where the
// handle now is. A list that keeps its focused row in view while it grows
// moves its bar's handle by a pixel or so at every new row, and the style's
// filled groove is costly to draw again.
// The two pictures give the style's own pixels only where the groove under
// the handle looks the same along the bar and the handle's drawing does not
// depend on where it lies: so the strip is laid only where every groove line
// under it is the groove's middle line, with the value strictly inside the
// range and no part of the bar active, and a strip is used only after the
// style's own drawing of the whole bar with the handle of that length at
// another place has matched the composition pixel for pixel. Anything else
// (an end, the arrows' neighbourhood, a groove with a pattern along the bar,
// a fractional pixel ratio) draws the whole bar.
#include <QImage>

class QPainter;
class QScrollBar;
class QStyleOptionSlider;

// Paints the bar from the kept pictures of its groove and of its handle at
// this length, when both are kept and the handle's has passed its check;
// answers whether it did.
bool PaintGrooveAndHandle(QPainter& painter, const QScrollBar& bar, const QStyleOptionSlider& option);

// Learns from the whole bar as the style drew it for the option: keeps the
// strip around the handle for the handle's length, or checks a strip kept
// with the handle at another place against this drawing. The picture is
// taken as a shared copy: keeping the groove's picture may move the one the
// caller holds in the store.
void LearnHandlePicture(const QScrollBar& bar, const QStyleOptionSlider& option, QImage whole);
