#pragma once
// How a kept-picture scroll bar names and draws a picture of itself: the key
// holds everything that decides what the style draws for the option, and the
// drawing is what the style paints on the bar itself.
#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <QImage>

class QScrollBar;
class QStyleOptionSlider;

// The style, palette, font, pixel ratio and roles of the bar and the fields
// of the option that the style reads apart from the range and the value.
ScrollBarPictureKey ScrollBarLookKeyOf(const QScrollBar& bar, const QStyleOptionSlider& option);

// The look and where the range and value put the bar's parts: the style's
// places of the handle, the groove and the arrows, and whether the value is
// at either end or the range empty. Styles draw the range and value through
// those places (a value that moves the handle by less than a pixel draws the
// same bar), so a list that grows by a row at a time finds pictures again.
ScrollBarPictureKey ScrollBarPictureKeyOf(const QScrollBar& bar, const QStyleOptionSlider& option);

// The picture the style draws for the option at the bar's size and pixel
// ratio, or a null image when it leaves a pixel not fully painted.
QImage DrawnScrollBarPicture(const QScrollBar& bar, const QStyleOptionSlider& option);
