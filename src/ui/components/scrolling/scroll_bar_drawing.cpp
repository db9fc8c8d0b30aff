/*
 * Builds the keys under which pictures of scroll bars are kept, and draws such a picture through
 * the bar's style. The look key holds what does not depend on where the handle is; the picture key
 * adds the places of the parts and the states at the ends of the range. Anything that changes the
 * drawn pixels has to be in the key, or a bar would be given a picture made for another state. The
 * bar and the option passed in must describe the same state.
 */
#include "ui/components/scrolling/scroll_bar_drawing.h"

#include "ui/components/painting/picture_key_words.h"

#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <bit>

namespace {

// Reads pixels as 32-bit QRgb, so the picture must be in a format with alpha in that layout. One
// pixel that is not opaque is enough to fail.
bool FullyPainted(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (!std::all_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

} // namespace

ScrollBarPictureKey ScrollBarLookKeyOf(const QScrollBar& bar, const QStyleOptionSlider& option)
{
    ScrollBarPictureKey key;
    key.font = bar.font().key();
    auto& words = key.words;
    words.reserve(176);
    AddStyleWords(words, bar.style());
    // A gradient or a texture is known by the palette's identity.
    if (!AddPaletteWords(words, option.palette))
        words.push_back(option.palette.cacheKey());
    words.insert(words.end(),
                 {std::bit_cast<quint64>(bar.devicePixelRatio()), static_cast<quint64>(bar.foregroundRole()),
                  static_cast<quint64>(bar.backgroundRole()), static_cast<quint64>(option.rect.width()),
                  static_cast<quint64>(option.rect.height()), static_cast<quint64>(option.direction),
                  static_cast<quint64>(option.state.toInt()), static_cast<quint64>(option.orientation),
                  static_cast<quint64>(option.singleStep), static_cast<quint64>(option.upsideDown),
                  static_cast<quint64>(option.subControls.toInt()),
                  static_cast<quint64>(option.activeSubControls.toInt())});
    return key;
}

// The value and range enter only through their effect, so bars whose parts lie in the same places
// can share a picture. For a range of 0 to 100 with position and value 0, the five closing flags
// are 0, 1, 0, 1, 0.
ScrollBarPictureKey ScrollBarPictureKeyOf(const QScrollBar& bar, const QStyleOptionSlider& option)
{
    ScrollBarPictureKey key = ScrollBarLookKeyOf(bar, option);
    auto& words = key.words;
    const QStyle* const style = bar.style();
    for (const QStyle::SubControl part : {QStyle::SC_ScrollBarSlider, QStyle::SC_ScrollBarGroove,
                                          QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const QRect place = style->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
        words.insert(words.end(),
                     {static_cast<quint64>(place.x()), static_cast<quint64>(place.y()),
                      static_cast<quint64>(place.width()), static_cast<quint64>(place.height())});
    }
    words.insert(words.end(), {option.minimum == option.maximum, option.sliderPosition <= option.minimum,
                               option.sliderPosition >= option.maximum, option.sliderValue <= option.minimum,
                               option.sliderValue >= option.maximum});
    return key;
}

QImage DrawnScrollBarPicture(const QScrollBar& bar, const QStyleOptionSlider& option)
{
    const qreal ratio = bar.devicePixelRatio();
    // The size is in device pixels: a bar of 120 by 17 at a ratio of 1.5 gets 180 by 26. An image
    // that cannot be made is returned as null.
    QImage picture(bar.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    picture.setDevicePixelRatio(ratio);
    // A new QImage is uninitialised; starting from transparent makes whatever the style leaves
    // unpainted show up in the check below.
    picture.fill(Qt::transparent);
    {
        // What a painter on the bar itself starts with.
        QPainter painter(&picture);
        painter.setLayoutDirection(bar.layoutDirection());
        painter.setPen(bar.palette().color(bar.foregroundRole()));
        painter.setBackground(bar.palette().brush(bar.backgroundRole()));
        painter.setFont(bar.font());
        bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    }
    // The painter is gone by now, so the drawing is complete. On a null picture, paintEvent draws
    // the plain scroll bar instead.
    return FullyPainted(picture) ? picture : QImage();
}
