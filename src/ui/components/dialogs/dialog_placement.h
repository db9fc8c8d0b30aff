#pragma once
// Where a dialog or message box opens, and how large: over the window that
// owns it, centred, at least as large as its layout needs, inside the
// available area of the owner's screen.
//
// The owner is the top-level window of the dialog's parent. A parent that is
// not shown has no place on the screen yet (a dialog that raises a warning
// while it prepares its own content), so the owner is the first shown window
// up the chain of parents. A dialog without one belongs to the active window;
// with no active window it opens in the middle of the screen.
class QWidget;
class QWizard;

// The shown window a dialog opens over, or null.
QWidget* OwnerWindowOf(const QWidget& dialog);

// Grows the dialog to its layout's size hint, with the height that wrapped
// text needs at the resulting width, within its maximum size and its
// screen's available area. A dialog without a layout keeps its size.
void GrowToLayout(QWidget& dialog);

// Grows a wizard to what its pages need at the font in use: the page area
// widens to the widest page's smallest width, then lengthens to the tallest
// page's height at that width (a wrapped text by the height it takes at the
// width it is given), within the screen's available area. Where that height
// does not fit, the wizard widens to the narrowest width at which its pages'
// wrapped texts fit the height there is. A wizard of fixed size (designed
// for the default font) grows past it and stays fixed, at its new size.
// Nothing shrinks, so the wizard keeps its size as its pages change.
void GrowToPages(QWizard& wizard);

// Makes the dialog as large as its texts need at the font in use: placed
// controls grow (placed_controls.h), a layout grows (GrowToLayout),
// content that needs more than the screen's available area scrolls
// (scrolled_content.h), and list columns make room for their headings
// (column_headings.h).
void FitToContents(QWidget& dialog);

// Moves the dialog so that it is centred over its owner (see above), pushed
// inside the available area of the owner's screen.
void PlaceOverOwner(QWidget& dialog);
