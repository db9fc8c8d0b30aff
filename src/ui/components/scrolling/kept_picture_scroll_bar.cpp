#include "ui/components/scrolling/kept_picture_scroll_bar.h"

#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTransform>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace {

// A number no other style object in the process has had. It lives on the
// style, so a style made where a deleted one lived is not taken for it.
quint64 StyleSerial(QStyle& style)
{
    static quint64 last = 0;
    static constexpr const char* kSerial = "vcKeptPictureSerial";
    const QVariant serial = style.property(kSerial);
    if (serial.isValid())
        return serial.toULongLong();
    style.setProperty(kSerial, ++last);
    return last;
}

void AddStyles(std::vector<quint64>& words, QStyle* style)
{
    while (style != nullptr) {
        words.push_back(StyleSerial(*style));
        const auto* proxy = qobject_cast<const QProxyStyle*>(style);
        style = proxy != nullptr ? proxy->baseStyle() : nullptr;
    }
}

// The colours themselves: windows whose palettes were resolved apart hold
// equal palettes under different identities.
void AddPalette(std::vector<quint64>& words, const QPalette& palette)
{
    words.push_back(palette.currentColorGroup());
    bool plain_colours = true;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush& brush = palette.brush(static_cast<QPalette::ColorGroup>(group),
                                                static_cast<QPalette::ColorRole>(role));
            plain_colours = plain_colours && brush.style() == Qt::SolidPattern;
            words.push_back(brush.color().rgba64());
        }
    }
    // A gradient or a texture is known by the palette's identity.
    if (!plain_colours)
        words.push_back(palette.cacheKey());
}

ScrollBarPictureKey KeyOf(const QScrollBar& bar, const QStyleOptionSlider& option)
{
    ScrollBarPictureKey key;
    key.font = bar.font().key();
    auto& words = key.words;
    words.reserve(160);
    AddStyles(words, bar.style());
    AddPalette(words, option.palette);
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
