/*
 * Gathers what decides a cell's look into a CellPictureKey and leaves the rest to
 * PaintKeptPicture, which adds the painter's own words, looks the key up and draws only when no
 * picture is kept. CellKeyOf runs as a callback, so a painter that cannot take a copy costs no
 * key.
 */
#include "ui/components/cell_pictures/kept_cell_picture.h"

#include "ui/components/cell_pictures/kept_picture_painting.h"
#include "ui/components/painting/palette_serial.h"
#include "ui/components/painting/picture_key_words.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <bit>
#include <optional>

namespace {

std::optional<CellPictureKey> CellKeyOf(const QPainter& painter, const QStyleOptionViewItem& cell,
                                        QStyle& style)
{
    CellPictureKey key;
    key.text = cell.text;
    key.font = cell.font;
    auto& words = key.words;
    words.reserve(48);
    AddStyleWords(words, &style);
    // A serial of 0, or a background brush that AddBrushWords refuses, gives no key, and the
    // caller then draws the cell the ordinary way.
    const quint64 colours = PaletteColoursSerial(cell.palette);
    if (colours == 0 || !AddBrushWords(words, cell.backgroundBrush))
        return std::nullopt;
    words.push_back(colours);
    words.push_back(cell.palette.currentColorGroup());
    const QWidget* widget = cell.widget;
    // Two cells with equal words share one picture, so any further option field that changes the
    // drawing must be added here, or a stale picture is copied. The meta-object stands for the
    // widget's class, which lets widgets of one class share pictures.
    words.insert(
        words.end(),
        {reinterpret_cast<quintptr>(widget != nullptr ? widget->metaObject() : nullptr),
         static_cast<quint64>(widget != nullptr && widget->isEnabled()),
         static_cast<quint64>(cell.state.toInt()), static_cast<quint64>(cell.features.toInt()),
         static_cast<quint64>(cell.displayAlignment.toInt()),
         static_cast<quint64>(cell.decorationAlignment.toInt()),
         static_cast<quint64>(cell.decorationPosition), static_cast<quint64>(cell.decorationSize.width()),
         static_cast<quint64>(cell.decorationSize.height()), static_cast<quint64>(cell.textElideMode),
         static_cast<quint64>(cell.direction), static_cast<quint64>(cell.checkState),
         static_cast<quint64>(cell.viewItemPosition), static_cast<quint64>(cell.showDecorationSelected),
         static_cast<quint64>(cell.icon.cacheKey())});
    // A focus frame may be dotted, its dots lined up with the painter's
    // brush origin rather than with the cell.
    if (cell.state.testFlag(QStyle::State_HasFocus)) {
        const QPointF origin = painter.brushOrigin();
        words.insert(words.end(), {static_cast<quint64>(cell.rect.x()), static_cast<quint64>(cell.rect.y()),
                                   std::bit_cast<quint64>(origin.x()), std::bit_cast<quint64>(origin.y())});
    }
    return key;
}

} // namespace

bool PaintKeptCellPicture(QPainter& painter, const QStyleOptionViewItem& cell, QStyle& style)
{
    // Style sheet rules can depend on the widget's name or properties, which the key does not
    // hold.
    if (style.inherits("QStyleSheetStyle"))
        return false;
    // Both callbacks run before PaintKeptPicture returns, so they may capture by reference.
    return PaintKeptPicture(
        painter, cell.rect, [&] { return CellKeyOf(painter, cell, style); },
        [&](QPainter& drawing) { style.drawControl(QStyle::CE_ItemViewItem, &cell, &drawing, cell.widget); });
}
