#pragma once
// The pictures of the four check states, drawn here: strip 22 of 16 x 16
// squares on the magenta that counts as transparent. Image 1 is an empty
// box, 2 a box with a filled square (partly ticked), 3 a box with a tick,
// 4 nothing (an item without a check box); image 0 is unused and blank.
#include <QImage>
#include <QRect>

inline constexpr int kCheckStateStrip = 22;
inline constexpr int kCheckStateImageCount = 5;
// The space between the check box and the item's icon.
inline constexpr int kCheckBoxGap = 2;

QImage DrawCheckStateStrip();

// Where an item's check box sits within the item's rectangle: at its left,
// centred vertically.
QRect CheckBoxRect(const QRect& item_rect);
