#include "ui/components/cell_pictures/kept_cell_picture.h"

#include "ui/components/cell_pictures/cell_picture_store.h"
#include "ui/components/painting/palette_serial.h"
#include "ui/components/painting/picture_key_words.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTransform>
#include <QWidget>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// The image the painter draws on and where the cell lies in it.
struct CellTarget
{
    const QImage* image = nullptr;
    qreal ratio = 1;
    QRect cell;    // the whole cell, in the image's pixels
    QRect visible; // the part of it the painter can change
};

bool IsWhole(qreal value)
{
    return value == std::round(value);
}

std::optional<CellTarget> FindCellTarget(QPainter& painter, const QRect& cell)
{
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return std::nullopt;
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    if (engine == nullptr || device == nullptr || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    CellTarget target;
    target.image = static_cast<const QImage*>(engine->paintDevice());
    const QImage::Format format = target.image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    // Drawn at the device's own pixel ratio and moved by whole pixels, the
    // style's shapes, images and glyphs land on the same pixels anywhere.
    const QTransform& transform = painter.deviceTransform();
    target.ratio = device->devicePixelRatio();
    if (transform.type() > QTransform::TxScale || transform.m11() != target.ratio ||
        transform.m22() != target.ratio)
        return std::nullopt;
    const QRectF mapped = transform.mapRect(QRectF(cell));
    if (!IsWhole(mapped.x()) || !IsWhole(mapped.y()) || !IsWhole(mapped.width()) || !IsWhole(mapped.height()))
        return std::nullopt;
    target.cell = mapped.toRect();
    target.visible = target.cell & target.image->rect();
    if (const QRegion system_clip = engine->systemClip(); !system_clip.isEmpty())
        target.visible &= system_clip.boundingRect();
    if (painter.hasClipping())
        target.visible &= transform.mapRect(painter.clipBoundingRect()).toAlignedRect();
    if (target.visible.isEmpty())
        return std::nullopt;
    return target;
}

// The one pixel value the image holds in the rectangle, if it holds only one.
std::optional<quint32> SolePixel(const QImage& image, const QRect& area)
{
    const auto* first_line = reinterpret_cast<const quint32*>(image.constScanLine(area.top())) + area.left();
    const quint32 first = first_line[0];
    // Without an early exit the comparison runs many pixels at a time.
    quint32 differences = 0;
    for (int x = 0; x < area.width(); ++x)
        differences |= first_line[x] ^ first;
    if (differences != 0)
        return std::nullopt;
    const std::size_t line_bytes = static_cast<std::size_t>(area.width()) * sizeof(quint32);
    for (int y = area.top() + 1; y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y)) + area.left();
        if (std::memcmp(line, first_line, line_bytes) != 0)
            return std::nullopt;
    }
    return first;
}

bool AddBrushWords(std::vector<quint64>& words, const QBrush& brush)
{
    words.push_back(static_cast<quint64>(brush.style()));
    words.push_back(brush.color().rgba64());
    return brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
}

std::optional<CellPictureKey> CellKeyOf(const QPainter& painter, const QStyleOptionViewItem& cell,
                                        QStyle& style, const CellTarget& target, quint32 background)
{
    CellPictureKey key;
    key.text = cell.text;
    key.font = cell.font;
    key.painter_font = painter.font();
    auto& words = key.words;
    words.reserve(48);
    AddStyleWords(words, &style);
    const quint64 colours = PaletteColoursSerial(cell.palette);
    if (colours == 0 || !AddBrushWords(words, cell.backgroundBrush))
        return std::nullopt;
    words.push_back(colours);
    words.push_back(cell.palette.currentColorGroup());
    const QWidget* widget = cell.widget;
    const QPen pen = painter.pen();
    words.insert(words.end(), {reinterpret_cast<quintptr>(widget != nullptr ? widget->metaObject() : nullptr),
                               static_cast<quint64>(widget != nullptr && widget->isEnabled()),
                               std::bit_cast<quint64>(target.ratio),
                               static_cast<quint64>(target.image->format()),
                               background,
                               static_cast<quint64>(cell.rect.width()),
                               static_cast<quint64>(cell.rect.height()),
                               static_cast<quint64>(cell.state.toInt()),
                               static_cast<quint64>(cell.features.toInt()),
                               static_cast<quint64>(cell.displayAlignment.toInt()),
                               static_cast<quint64>(cell.decorationAlignment.toInt()),
                               static_cast<quint64>(cell.decorationPosition),
                               static_cast<quint64>(cell.decorationSize.width()),
                               static_cast<quint64>(cell.decorationSize.height()),
                               static_cast<quint64>(cell.textElideMode),
                               static_cast<quint64>(cell.direction),
                               static_cast<quint64>(cell.checkState),
                               static_cast<quint64>(cell.viewItemPosition),
                               static_cast<quint64>(cell.showDecorationSelected),
                               static_cast<quint64>(cell.icon.cacheKey()),
                               static_cast<quint64>(painter.renderHints().toInt()),
                               static_cast<quint64>(painter.layoutDirection()),
                               static_cast<quint64>(pen.style()),
                               std::bit_cast<quint64>(pen.widthF()),
                               static_cast<quint64>(painter.backgroundMode())});
    if (!AddBrushWords(words, pen.brush()) || !AddBrushWords(words, painter.brush()) ||
        !AddBrushWords(words, painter.background()))
        return std::nullopt;
    // A focus frame may be dotted, its dots lined up with the painter's
    // brush origin rather than with the cell.
    if (cell.state.testFlag(QStyle::State_HasFocus)) {
        const QPointF origin = painter.brushOrigin();
        words.insert(words.end(), {static_cast<quint64>(cell.rect.x()), static_cast<quint64>(cell.rect.y()),
                                   std::bit_cast<quint64>(origin.x()), std::bit_cast<quint64>(origin.y())});
    }
    return key;
}

QImage DrawnCellPicture(const QPainter& painter, const QStyleOptionViewItem& cell, QStyle& style,
                        const CellTarget& target, quint32 background)
{
    QImage picture(target.cell.size(), target.image->format());
    if (picture.isNull())
        return {};
    picture.setDevicePixelRatio(target.ratio);
    picture.fill(background);
    QPainter drawing(&picture);
    // Set up as the view's painter is, the cell where it lies in the view.
    drawing.translate(-QPointF(cell.rect.topLeft()));
    drawing.setRenderHints(painter.renderHints());
    drawing.setLayoutDirection(painter.layoutDirection());
    drawing.setFont(painter.font());
    drawing.setPen(painter.pen());
    drawing.setBrush(painter.brush());
    drawing.setBrushOrigin(painter.brushOrigin());
    drawing.setBackground(painter.background());
    drawing.setBackgroundMode(painter.backgroundMode());
    style.drawControl(QStyle::CE_ItemViewItem, &cell, &drawing, cell.widget);
    return picture;
}

void CopyCellPicture(QPainter& painter, const QStyleOptionViewItem& cell, const QImage& picture)
{
    // Pixels the style cleared are cleared on the view too.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(cell.rect.topLeft()), picture);
    painter.restore();
}

} // namespace

bool PaintKeptCellPicture(QPainter& painter, const QStyleOptionViewItem& cell, QStyle& style)
{
    if (style.inherits("QStyleSheetStyle"))
        return false;
    const std::optional<CellTarget> target = FindCellTarget(painter, cell.rect);
    if (!target)
        return false;
    const std::optional<quint32> background = SolePixel(*target->image, target->visible);
    if (!background)
        return false;
    std::optional<CellPictureKey> key = CellKeyOf(painter, cell, style, *target, *background);
    if (!key)
        return false;
    if (const QImage* kept = FindCellPicture(*key)) {
        CopyCellPicture(painter, cell, *kept);
        return true;
    }
    const QImage picture = DrawnCellPicture(painter, cell, style, *target, *background);
    if (picture.isNull())
        return false;
    CopyCellPicture(painter, cell, picture);
    KeepCellPicture(std::move(*key), picture);
    return true;
}
