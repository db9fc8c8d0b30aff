/*
 * Paints a progress cell from two fractions and the row's state. PaintProgressCell either fills
 * the cell plainly or draws, in this order, the box, the bars and the label, each over the one
 * before. LayOutProgressCell supplies the edges, ProgressBarLength turns a fraction into pixels
 * and ProgressLabel makes the text. The painter's pen, clip and render hints are restored at the
 * end.
 */
#include "ui/components/list/list_progress_cell.h"

#include "ui/components/list/list_display.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kNoBar = -1.0F;

// Fills the pixels from (left, top) up to, not including, (right, bottom).
void FillEdges(QPainter* painter, int left, int top, int right, int bottom, const QColor& colour)
{
    if (right > left && bottom > top)
        painter->fillRect(QRect(left, top, right - left, bottom - top), colour);
}

} // namespace

ProgressCellLayout LayOutProgressCell(QRect cell)
{
    // A 100 x 20 cell at (0, 0) gives left 1, top 0, right 98, bottom 19, bar_left 3, bar_top 2
    // and bar_width 95. The width is held at 0 for cells too narrow for a bar.
    ProgressCellLayout layout;
    layout.left = cell.left() + 1;
    layout.top = cell.top();
    layout.right = cell.left() + cell.width() - 2;
    layout.bottom = cell.top() + cell.height() - 1;
    layout.bar_left = layout.left + 2;
    layout.bar_top = layout.top + 2;
    layout.bar_width = std::max(0, layout.right - layout.bar_left);
    return layout;
}

int ProgressBarLength(int width, double value)
{
    // Width 95 at 0.5 gives 4750 hundredths and so 47 pixels; -0.5 gives 47 too, and 1.5 is capped
    // at 95.
    const auto hundredths = static_cast<long long>(static_cast<double>(width) * value * 100.0);
    const long long length = std::llabs(hundredths / 100);
    return static_cast<int>(std::min<long long>(length, width));
}

QString ProgressLabel(float first)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f%%", std::fabs(static_cast<double>(first) * 100.0));
    // 0.9996 would round up to 100.0%, so an unfinished item is held at 99.9%.
    if (QLatin1String(text) == QLatin1String("100.0%") && first < 1.0F)
        return QStringLiteral("99.9%");
    return QString::fromLatin1(text);
}

void PaintProgressCell(QPainter* painter, QRect cell, const QPalette& palette, const ProgressCellState& state)
{
    const QColor window =
        state.odd_row ? ShadedRowColour(palette.color(QPalette::Base)) : palette.color(QPalette::Base);
    // Selection and focus colours are used in this branch only; a cell with a box looks the same
    // selected or not.
    if (state.first == kNoBar) {
        if (state.selected)
            painter->fillRect(cell,
                              palette.color(state.list_has_focus ? QPalette::Highlight : QPalette::Midlight));
        else
            painter->fillRect(cell, window);
        return;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const ProgressCellLayout box = LayOutProgressCell(cell);
    // The sunken box: a shadow outline, a light inside, a black inner edge at
    // the top and on the left.
    painter->setPen(QPen(palette.color(QPalette::Dark), 0));
    painter->drawLine(box.left, box.bottom, box.right, box.bottom);
    painter->drawLine(box.left, box.top, box.right - 1, box.top);
    painter->drawLine(box.left, box.top, box.left, box.bottom - 1);
    painter->drawLine(box.right, box.top, box.right, box.bottom - 1);
    FillEdges(painter, box.left + 1, box.top + 1, box.right, box.bottom, palette.color(QPalette::Light));
    painter->setPen(QPen(Qt::black, 0));
    painter->drawLine(box.left + 1, box.top + 1, box.right - 1, box.top + 1);
    painter->drawLine(box.left + 1, box.top + 1, box.left + 1, box.bottom - 1);

    const int first_end = box.bar_left + ProgressBarLength(box.bar_width, state.first);
    const QColor light = palette.color(QPalette::Midlight);
    const QColor highlight = palette.color(QPalette::Highlight);
    if (state.first < 0) {
        FillEdges(painter, box.bar_left, box.bar_top, first_end, box.bottom, light);
    } else if (state.second >= 0 && state.second < state.first) {
        // The longer light bar goes first, since both start at bar_left and the highlighted one
        // must cover its beginning.
        FillEdges(painter, box.bar_left, box.bar_top, first_end, box.bottom, light);
        const int second_end = box.bar_left + ProgressBarLength(box.bar_width, state.second);
        FillEdges(painter, box.bar_left, box.bar_top, second_end, box.bottom, highlight);
    } else {
        FillEdges(painter, box.bar_left, box.bar_top, first_end, box.bottom, highlight);
    }

    const QRect label_rect(QPoint(box.left + 1, box.top + 2), QPoint(box.right - 2, box.bottom - 2));
    const QString label = ProgressLabel(state.first);
    const int label_flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The label is drawn once per colour with the same rectangle, so the letters line up where the
    // bar ends and only the clip differs. The clip's right edge is reduced by 1 because a QRect
    // built from two points includes both corners.
    const auto draw_label = [&](int clip_left, int clip_right, const QColor& colour) {
        painter->save();
        painter->setClipRect(
            QRect(QPoint(clip_left, label_rect.top()), QPoint(clip_right - 1, label_rect.bottom())),
            Qt::IntersectClip);
        painter->setPen(colour);
        painter->drawText(label_rect, label_flags, label);
        painter->restore();
    };
    if (first_end > box.bar_left)
        draw_label(box.bar_left, first_end, window);
    if (box.right > first_end + 1)
        draw_label(first_end + 1, box.right, palette.color(QPalette::Text));
    painter->restore();
}
