#pragma once
// An item view's cell drawn as the style draws it (its CE_ItemViewItem:
// background, check mark, image, text, focus frame), by copying a picture
// of it kept from an earlier paint. Laying out and drawing a cell's text
// costs far more than copying its pixels, and views repaint unchanged cells
// often: a new line in a log pane repaints every line above it.
//
// The style draws a cell within the cell's rectangle from the style option
// alone, over what the view drew beneath it. So a picture is the style's
// drawing over the one colour found under the cell, and its key holds all
// that decides it: the text, the fonts, the style objects, the palette's
// colours, the option's state and layout fields, the image, the cell's size
// and pixel ratio, the painter's state, the colour under the cell, and for a
// focused cell (whose frame may be dotted) its place.
//
// A cell is drawn as usual (the function answers false, drawing nothing)
// where a picture would not be what the style draws: a painter that does not
// draw on an image of whole 32-bit pixels, or that scales, turns or moves
// the cell by part of a pixel, or composes or fades what it draws; pixels of
// more than one colour under the cell; a style sheet; a palette or cell
// background other than plain colours.
class QPainter;
class QStyle;
class QStyleOptionViewItem;

bool PaintKeptCellPicture(QPainter& painter, const QStyleOptionViewItem& cell, QStyle& style);
