#pragma once
// Windows whose controls are placed at coordinates (designed for one font)
// grow with the font in use. When a shown control's text needs more room
// than its rectangle gives (text_room.h):
// - across, every placed control of the window, and the window, widens by
//   the one factor the neediest text asks for, as dialog units would, so
//   columns stay aligned; unless that takes the window beyond its screen's
//   available width (one cramped text in a wide window): then a text that
//   needs more room pushes what lies right of it on by what it lacks, and
//   whatever spans that edge grows as much, when that keeps it narrower;
// - down, then (a wrapped text takes fewer lines once wider), a text that
//   needs more lines pushes everything below its bottom edge down by what it
//   lacks, and whatever spans that edge (a group, a list beside it, the
//   window) grows as much; texts that end at the same height push once.
//   Where that would take the window beyond its screen's available height,
//   it widens more first, to the narrowest width at which its wrapped texts
//   take few enough lines, as far as the screen's width allows.
// Both keep the design's order, so nothing that did not overlap comes to
// overlap.
//
// A control is placed when its parent lays out nothing itself: the window,
// a group box, a property page or a plain container without a layout.
// Controls in a layout are the layout's to size; a placed control that holds
// a layout needs its layout's minimum size. Pictures keep their size and
// move with their centre. The designs that windows and pages keep
// (ScalableDesign, PropertyPage::DesignedSize) grow with their controls.
// Controls hidden by the program do not count; the pages a tab widget or
// wizard does not show at the moment do. Pages share one area: a text on a
// page pushes what lies on that page (and off every page), and the area
// grows as much as the page that pushes furthest.
//
// Nothing shrinks: a window designed with room to spare keeps its size.
class QWidget;

void GrowPlacedControlsToTexts(QWidget& window);
