/*
 * Paints the main toolbar's pictures from simple vector shapes and assembles them into a strip.
 * DrawToolbarIcon maps a command id to one or more helpers that paint on the same transparent
 * square, each over what the earlier ones left. MainToolbarStrip hands that function to
 * PictureStrip as the way to get each button's picture. Nothing is cached here: each call of
 * DrawToolbarIcon paints anew.
 */
#include "ui/shell/frame_parts/toolbar_icons.h"

#include "ui/components/images/pictograms.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace vc::shell {

namespace {

using namespace pictograms;

// A sheet with a folded corner, on the left part of the picture.
void DrawPage(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kPaper);
    painter.drawPolygon(QPolygonF({{2.5, 1.5}, {8.5, 1.5}, {11.5, 4.5}, {11.5, 14.5}, {2.5, 14.5}}));
    painter.drawPolyline(QPolygonF({{8.5, 1.5}, {8.5, 4.5}, {11.5, 4.5}}));
}

// Reaches x 15, past the page's right edge at 11.5, and is meant to be painted after DrawPage so
// that it lies on the sheet.
void DrawPencil(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kAmber);
    painter.drawPolygon(QPolygonF({{6, 14}, {5, 11}, {13, 3}, {15, 5}, {7, 13}}));
}

// A quadratic curve goes only halfway to its control point: with controls at y 1 and 15 the lids
// peak at y 4.5 and 11.5, which leaves room for the iris from 5.5 to 10.5.
void DrawEye(QPainter& painter)
{
    QPainterPath lid;
    lid.moveTo(1, 8);
    lid.quadTo(8, 1, 15, 8);
    lid.quadTo(8, 15, 1, 8);
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kPaper);
    painter.drawPath(lid);
    painter.setBrush(kBlue);
    painter.drawEllipse(QPointF(8, 8), 2.5, 2.5);
}

void DrawPadlock(QPainter& painter, const QColor& fill, bool open)
{
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // closed shackle is a half circle; the open one stops 30 degrees short, which leaves a gap on
    // the left. The body is painted afterwards and covers the shackle's lower ends.
    painter.drawArc(QRectF(9, 6, 5, 6), 0, open ? 150 * 16 : 180 * 16);
    painter.setBrush(fill);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.drawRect(QRectF(8.5, 9.5, 7, 5));
}

void DrawFolder(QPainter& painter)
{
    painter.setPen(QPen(kAmber.darker(160), 1));
    painter.setBrush(kAmber);
    painter.drawPolygon(
        QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {8.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}}));
    painter.setBrush(kAmber.lighter(130));
    painter.drawRect(QRectF(1.5, 7.5, 13, 6));
}

void DrawLens(QPainter& painter)
{
    painter.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The handle comes before the glass because its round cap reaches inside the circle, where the
    // glass then covers it.
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    painter.setPen(QPen(kInk, 1.5));
    painter.setBrush(QColor(0xd6, 0xe8, 0xfb));
    painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
}

void DrawBubble(QPainter& painter)
{
    painter.setPen(QPen(kBlue.darker(160), 1));
    painter.setBrush(kBlue.lighter(150));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 8), 3, 3);
    bubble.addPolygon(QPolygonF({{4, 10}, {4, 14}, {8, 10}}));
    // The tail starts at y 10, inside the box that ends at 10.5. Simplifying yields a path without
    // crossing edges, so the two are not stroked as separate overlapping outlines.
    painter.drawPath(bubble.simplified());
}

} // namespace

QPixmap DrawToolbarIcon(int command_id)
{
    QPixmap pixmap(kToolbarIconSize, kToolbarIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (command_id) {
    case 32794: // Import
        DrawPage(painter);
        pictograms::DrawArrow(painter, kGreen, {10, 10}, {1, 0});
        break;
    case 32788: // Edit
        DrawPage(painter);
        DrawPencil(painter);
        break;
    case 32785: // View
        DrawEye(painter);
        break;
    case 32802: // Work with Latest Version
        DrawPage(painter);
        pictograms::DrawArrow(painter, kBlue, {12, 15}, {0, 1});
        break;
    case 32790: // Check Out
        DrawPage(painter);
        DrawPadlock(painter, kRed, false);
        break;
    case 32791: // Check In
        DrawPage(painter);
        DrawPadlock(painter, kGreen, true);
        break;
    case 32871: // Explore Work Folder
        DrawFolder(painter);
        break;
    case 32900: // Search
        DrawLens(painter);
        break;
    case 32819: // New message
        DrawEnvelope(painter);
        break;
    case 32820: // Reply
        DrawEnvelope(painter);
        pictograms::DrawArrow(painter, kBlue, {7, 12}, {-1, 0});
        break;
    case 32835: // Reply All
        DrawEnvelope(painter);
        pictograms::DrawArrow(painter, kBlue, {5, 12}, {-1, 0});
        pictograms::DrawArrow(painter, kBlue, {9, 12}, {-1, 0});
        break;
    case 32780: // New chat
        DrawBubble(painter);
        break;
    // An unknown id, 0 included, gives a null pixmap and not a transparent one, so a caller can
    // tell by isNull() that there is no picture.
    default:
        painter.end();
        return {};
    }
    return pixmap;
}

ToolbarDescription MainToolbarStrip(const std::vector<std::uint32_t>& buttons)
{
    return pictograms::PictureStrip(
        buttons, QSize(kToolbarIconSize, kToolbarIconSize),
        [](std::uint32_t button) { return DrawToolbarIcon(static_cast<int>(button)); });
}

} // namespace vc::shell
