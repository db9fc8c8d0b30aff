#include "ui/components/cell_pictures/kept_picture_painting.h"

#include "ui/components/painting/picture_key_words.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// The image the painter draws on and where the area lies in it.
struct PictureTarget
{
    const QImage* image = nullptr;
    qreal ratio = 1;
    QRect area;    // the whole area, in the image's pixels
    QRect visible; // the part of it the painter can change
};

bool IsWholePixel(qreal value)
{
    return value == std::round(value);
}

std::optional<PictureTarget> FindPictureTarget(QPainter& painter, const QRect& area)
{
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return std::nullopt;
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    if (engine == nullptr || device == nullptr || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    PictureTarget target;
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
    const QRectF mapped = transform.mapRect(QRectF(area));
    if (!IsWholePixel(mapped.x()) || !IsWholePixel(mapped.y()) || !IsWholePixel(mapped.width()) ||
        !IsWholePixel(mapped.height()))
        return std::nullopt;
    target.area = mapped.toRect();
    target.visible = target.area & target.image->rect();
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

bool AddTargetWords(CellPictureKey& key, const QPainter& painter, const QRect& area,
                    const PictureTarget& target, quint32 beneath)
{
    key.painter_font = painter.font();
    auto& words = key.words;
    const QPen pen = painter.pen();
    words.insert(words.end(),
                 {std::bit_cast<quint64>(target.ratio), static_cast<quint64>(target.image->format()), beneath,
                  static_cast<quint64>(area.width()), static_cast<quint64>(area.height()),
                  static_cast<quint64>(painter.renderHints().toInt()),
                  static_cast<quint64>(painter.layoutDirection()), static_cast<quint64>(pen.style()),
                  std::bit_cast<quint64>(pen.widthF()), static_cast<quint64>(painter.backgroundMode())});
    return AddBrushWords(words, pen.brush()) && AddBrushWords(words, painter.brush()) &&
           AddBrushWords(words, painter.background());
}

QImage DrawnPicture(const QPainter& painter, const QRect& area, const PictureTarget& target, quint32 beneath,
                    const std::function<void(QPainter&)>& draw)
{
    QImage picture(target.area.size(), target.image->format());
    if (picture.isNull())
        return {};
    picture.setDevicePixelRatio(target.ratio);
    picture.fill(beneath);
    QPainter drawing(&picture);
    // Set up as the given painter is, the area where it lies on it.
    drawing.translate(-QPointF(area.topLeft()));
    drawing.setRenderHints(painter.renderHints());
    drawing.setLayoutDirection(painter.layoutDirection());
    drawing.setFont(painter.font());
    drawing.setPen(painter.pen());
    drawing.setBrush(painter.brush());
    drawing.setBrushOrigin(painter.brushOrigin());
    drawing.setBackground(painter.background());
    drawing.setBackgroundMode(painter.backgroundMode());
    draw(drawing);
    return picture;
}

void CopyPicture(QPainter& painter, const QRect& area, const QImage& picture)
{
    // An opaque picture drawn over the target replaces its pixels as a copy
    // does (the painter composes over, unfaded): no state to change.
    if (!picture.hasAlphaChannel()) {
        painter.drawImage(QPointF(area.topLeft()), picture);
        return;
    }
    // Pixels the style cleared are cleared on the target too.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(area.topLeft()), picture);
    painter.restore();
}

} // namespace

bool PaintKeptPicture(QPainter& painter, const QRect& area,
                      const std::function<std::optional<CellPictureKey>()>& key_of,
                      const std::function<void(QPainter&)>& draw)
{
    const std::optional<PictureTarget> target = FindPictureTarget(painter, area);
    if (!target)
        return false;
    const std::optional<quint32> beneath = SolePixel(*target->image, target->visible);
    if (!beneath)
        return false;
    std::optional<CellPictureKey> key = key_of();
    if (!key || !AddTargetWords(*key, painter, area, *target, *beneath))
        return false;
    if (const QImage* kept = FindCellPicture(*key)) {
        CopyPicture(painter, area, *kept);
        return true;
    }
    const QImage picture = DrawnPicture(painter, area, *target, *beneath, draw);
    if (picture.isNull())
        return false;
    CopyPicture(painter, area, picture);
    KeepCellPicture(std::move(*key), picture);
    return true;
}
