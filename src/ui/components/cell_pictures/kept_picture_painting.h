#pragma once
// A style's drawing within a rectangle, copied from a picture kept in the
// process's cell picture store when it was drawn before in the same state:
// the item views' cells and the line edits' panels draw this way.
//
// A style draws within the rectangle from what it is given (the option, the
// painter's state) over what lies beneath. So a picture is the drawing over
// the one colour found beneath, and its key holds, besides what the caller
// puts in it, the painter's state (render hints, direction, font, pen, brush,
// background), the target image's format and pixel ratio, the colour beneath
// and the rectangle's size.
//
// Nothing is drawn (the function answers false) where a copy would not be
// exactly the drawing: a painter that does not draw on an image of whole
// 32-bit pixels, or that scales, turns or moves the rectangle by part of a
// pixel, or composes or fades what it draws; pixels of more than one colour
// beneath; a caller that finds no key.
#include "ui/components/cell_pictures/cell_picture_store.h"

#include <functional>
#include <optional>

class QPainter;
class QRect;

// key_of gives the caller's part of the key (nullopt: no picture can be
// exact); draw draws with a painter set up as `painter` is, `area` where it
// lies on it.
bool PaintKeptPicture(QPainter& painter, const QRect& area,
                      const std::function<std::optional<CellPictureKey>()>& key_of,
                      const std::function<void(QPainter&)>& draw);
