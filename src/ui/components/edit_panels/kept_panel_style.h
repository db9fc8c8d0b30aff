#pragma once
// The style of the program's own line edits: the application's style (the
// one in use at each call, so a change of it is followed), except that a line
// edit's panel (the filled, rounded and antialiased frame the style draws
// under the text) is copied from a picture kept in the process's cell picture
// store when a panel was drawn before in the same state (PaintKeptPicture).
// Every window's fields look alike, and drawing the panel's strokes costs far
// more than copying its pixels: each new message window, each greying of one
// and each typed character repaints them.
//
// A panel's key holds the application style objects, the palette's colours
// and current group, the style option's kind, state, direction, frame width,
// features and shape, its fonts' resolution, the line edit's class and its
// parent's class (a style may draw the panel of a field inside a spin box
// differently), the painter's brush origin against the panel, plus what
// PaintKeptPicture adds (the painter's state, the target's format and pixel
// ratio, the colour beneath, the size). A panel that cannot be copied
// exactly is drawn by the application's style as usual: an application style
// sheet, a palette holding more than plain colours, and what PaintKeptPicture
// does not copy.
//
// Only a widget's style is changed: the widget is polished by the
// application's style through it, and a field drawn with a style sheet of its
// own gets the sheet's style over this one as any widget does. Fields made
// before a change of the application's style are not polished again by the
// new one (the styles that come with Qt polish no line edit).
//
// Tool bars' panels (their fills and lines) and menu bars' items are kept
// the same way, for the bars given the style: every message window draws the
// same bars again. An item's key holds its text, font, icon, kind, check
// state, the menu's rectangle and whether the style underlines shortcuts;
// a panel's, the bar's place among the window's bars and its frame widths.
class QLineEdit;
class QMenuBar;
class QToolBar;

// Gives the field the shared style.
void KeepLineEditPanels(QLineEdit& field);
void KeepToolBarPanel(QToolBar& bar);
void KeepMenuBarItems(QMenuBar& bar);
