#pragma once
// The pieces of the toolbar pictures the program draws itself (the main
// window's and the message windows'): their colours, the shapes more than
// one toolbar shows, drawn on a 16 x 16 grid, and the strip that lines the
// pictures of a toolbar's buttons up side by side.
#include "ui/components/menus/menu_resources.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QSize>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace vc::pictograms {

inline const QColor kInk(0x40, 0x40, 0x40);
inline const QColor kPaper(0xfa, 0xfa, 0xfa);
inline const QColor kBlue(0x1e, 0x6f, 0xd9);
inline const QColor kGreen(0x2e, 0xa0, 0x43);
inline const QColor kRed(0xc6, 0x28, 0x28);
inline const QColor kAmber(0xe0, 0xa8, 0x00);

// A closed envelope across the grid.
void DrawEnvelope(QPainter& painter);
// A small arrow with its tip at tip, pointing along direction (a unit step
// right, left, up or down).
void DrawArrow(QPainter& painter, const QColor& fill, QPointF tip, QPointF direction);

// The buttons (0 for a separator) as a registrable strip of their pictures
// at the size, in order.
ToolbarDescription PictureStrip(const std::vector<std::uint32_t>& buttons, QSize size,
                                const std::function<QPixmap(std::uint32_t button)>& picture);

} // namespace vc::pictograms
