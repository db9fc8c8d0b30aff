#pragma once
// How a kept-picture scroll bar names and draws a picture of itself: the key
// holds everything that decides what the style draws for the option, and the
// drawing is what the style paints on the bar itself.
#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <QImage>

class QScrollBar;
class QStyleOptionSlider;

// The style, palette, font, pixel ratio and roles of the bar and every field
// of the option that the style reads.
ScrollBarPictureKey ScrollBarPictureKeyOf(const QScrollBar& bar, const QStyleOptionSlider& option);

// The picture the style draws for the option at the bar's size and pixel
// ratio, or a null image when it leaves a pixel not fully painted.
QImage DrawnScrollBarPicture(const QScrollBar& bar, const QStyleOptionSlider& option);
