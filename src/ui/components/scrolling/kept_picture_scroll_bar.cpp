#include "ui/components/scrolling/kept_picture_scroll_bar.h"

#include "ui/components/painting/picture_key_words.h"
#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

ScrollBarPictureKey KeyOf(const QScrollBar& bar, const QStyleOptionSlider& option)
{
    ScrollBarPictureKey key;
    key.font = bar.font().key();
    auto& words = key.words;
    words.reserve(160);
    AddStyleWords(words, bar.style());
    // A gradient or a texture is known by the palette's identity.
    if (!AddPaletteWords(words, option.palette))
        words.push_back(option.palette.cacheKey());
    words.insert(words.end(),
                 {std::bit_cast<quint64>(bar.devicePixelRatio()), static_cast<quint64>(bar.foregroundRole()),
                  static_cast<quint64>(bar.backgroundRole()), static_cast<quint64>(option.rect.width()),
                  static_cast<quint64>(option.rect.height()), static_cast<quint64>(option.direction),
                  static_cast<quint64>(option.state.toInt()), static_cast<quint64>(option.orientation),
                  static_cast<quint64>(option.minimum), static_cast<quint64>(option.maximum),
                  static_cast<quint64>(option.sliderPosition), static_cast<quint64>(option.sliderValue),
                  static_cast<quint64>(option.singleStep), static_cast<quint64>(option.pageStep),
                  static_cast<quint64>(option.upsideDown), static_cast<quint64>(option.subControls.toInt()),
                  static_cast<quint64>(option.activeSubControls.toInt())});
    return key;
}

bool FullyPainted(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (!std::all_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

// Whether a picture drawn at the bar's pixel ratio lands on the painter's
// device pixel for pixel: a painter that enlarges, shrinks, turns or moves
// the bar by part of a pixel draws the style's shapes differently.
bool CopiesPixelForPixel(const QTransform& device, qreal ratio)
{
    return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
           device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
}

} // namespace

CKeptPictureScrollBar::CKeptPictureScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{}

void CKeptPictureScrollBar::paintEvent(QPaintEvent* event)
{
    if (MayKeepPicture()) {
        QPainter painter(this);
        if (CopiesPixelForPixel(painter.deviceTransform(), devicePixelRatio())) {
            // As the plain bar sets it up with no part hovered or pressed.
            QStyleOptionSlider option;
            initStyleOption(&option);
            option.subControls = QStyle::SC_All;
            ScrollBarPictureKey key = KeyOf(*this, option);
            const QImage* picture = FindScrollBarPicture(key);
            if (picture == nullptr)
                picture = &KeepScrollBarPicture(std::move(key), DrawnPicture(option));
            if (!picture->isNull()) {
                painter.drawImage(QPoint(0, 0), *picture);
                return;
            }
        }
    }
    QScrollBar::paintEvent(event);
}

bool CKeptPictureScrollBar::MayKeepPicture() const
{
    QStyle* const bar_style = style();
    return !underMouse() && QGuiApplication::mouseButtons() == Qt::NoButton && !isSliderDown() &&
           !bar_style->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) &&
           !bar_style->inherits("QStyleSheetStyle");
}

QImage CKeptPictureScrollBar::DrawnPicture(const QStyleOptionSlider& option) const
{
    const qreal ratio = devicePixelRatio();
    QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // What a painter on the bar itself starts with.
        QPainter painter(&picture);
        painter.setLayoutDirection(layoutDirection());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBackground(palette().brush(backgroundRole()));
        painter.setFont(font());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
    return FullyPainted(picture) ? picture : QImage();
}
