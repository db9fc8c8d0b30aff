#include "ui/components/scrolling/scroll_bar_handle_composition.h"

#include "ui/components/scrolling/scroll_bar_drawing.h"
#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// Styles draw the handle's outline a little past its rectangle (Fusion by a
// pixel); the strip holds that much of the groove on either side.
constexpr int kStripMargin = 2;
// Tells a handle picture's key from a whole bar's.
constexpr quint64 kHandleWord = 0x68616e646c65ULL;

struct Layout
{
    QRect handle;
    // The strip across the bar around the handle.
    QRect strip;
    // The groove's middle line along the bar.
    int middle = 0;
    int ratio = 1;
    bool vertical = true;
};

std::optional<Layout> LayoutOf(const QScrollBar& bar, const QStyleOptionSlider& option)
{
    const qreal ratio = bar.devicePixelRatio();
    if (ratio != std::round(ratio) || option.activeSubControls != QStyle::SC_None ||
        option.sliderPosition <= option.minimum || option.sliderPosition >= option.maximum)
        return std::nullopt;
    const QStyle* const style = bar.style();
    const QRect handle =
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    const QRect groove =
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
    if (handle.isEmpty() || !groove.contains(handle))
        return std::nullopt;
    Layout layout;
    layout.handle = handle;
    layout.ratio = static_cast<int>(ratio);
    layout.vertical = option.orientation == Qt::Vertical;
    const QRect& whole = option.rect;
    if (layout.vertical) {
        layout.strip = QRect(whole.left(), handle.top() - kStripMargin, whole.width(),
                             handle.height() + 2 * kStripMargin);
        layout.middle = groove.center().y();
    } else {
        layout.strip = QRect(handle.left() - kStripMargin, whole.top(), handle.width() + 2 * kStripMargin,
                             whole.height());
        layout.middle = groove.center().x();
    }
    if (!whole.contains(layout.strip) || !layout.strip.contains(handle))
        return std::nullopt;
    return layout;
}

QStyleOptionSlider GrooveOption(const QStyleOptionSlider& option)
{
    QStyleOptionSlider groove = option;
    groove.subControls &= ~QStyle::SC_ScrollBarSlider;
    return groove;
}

// The groove's picture holds no trace of the handle's place: the range and
// value are left out of its key.
ScrollBarPictureKey GrooveKey(const QScrollBar& bar, const QStyleOptionSlider& groove_option)
{
    return ScrollBarLookKeyOf(bar, groove_option);
}

ScrollBarPictureKey HandleKey(ScrollBarPictureKey groove_key, const QRect& handle)
{
    groove_key.words.insert(groove_key.words.end(), {kHandleWord, static_cast<quint64>(handle.width()),
                                                     static_cast<quint64>(handle.height())});
    return groove_key;
}

QRect InPixels(const QRect& rect, int ratio)
{
    return {rect.topLeft() * ratio, rect.size() * ratio};
}

// Whether every line of the groove across the bar within the strip is the
// groove's middle line: a handle laid anywhere there lies on the same pixels.
bool EvenUnder(const QImage& groove, const Layout& layout)
{
    const QRect strip = InPixels(layout.strip, layout.ratio);
    const int middle = layout.middle * layout.ratio;
    if (layout.vertical) {
        const uchar* const reference = groove.constScanLine(middle);
        const auto bytes = static_cast<std::size_t>(groove.bytesPerLine());
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            if (std::memcmp(groove.constScanLine(y), reference, bytes) != 0)
                return false;
        }
        return true;
    }
    for (int y = 0; y < groove.height(); ++y) {
        const auto* const line = reinterpret_cast<const QRgb*>(groove.constScanLine(y));
        for (int x = strip.left(); x <= strip.right(); ++x) {
            if (line[x] != line[middle])
                return false;
        }
    }
    return true;
}

QImage Composed(const QImage& groove, const QImage& strip, const QPoint& at)
{
    QImage composed = groove.copy();
    QPainter painter(&composed);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, strip);
    return composed;
}

} // namespace

bool PaintGrooveAndHandle(QPainter& painter, const QScrollBar& bar, const QStyleOptionSlider& option)
{
    const std::optional<Layout> layout = LayoutOf(bar, option);
    if (!layout)
        return false;
    const ScrollBarPictureKey groove_key = GrooveKey(bar, GrooveOption(option));
    const QImage* const groove = FindScrollBarPicture(groove_key);
    if (groove == nullptr || groove->isNull() || !EvenUnder(*groove, *layout))
        return false;
    const HandlePicture* const handle = FindHandlePicture(HandleKey(groove_key, layout->handle));
    if (handle == nullptr || !handle->checked || handle->strip.isNull())
        return false;
    painter.drawImage(QPoint(0, 0), *groove);
    painter.drawImage(layout->strip.topLeft(), handle->strip);
    return true;
}

void LearnHandlePicture(const QScrollBar& bar, const QStyleOptionSlider& option, QImage whole)
{
    const std::optional<Layout> layout = LayoutOf(bar, option);
    if (!layout)
        return;
    const QStyleOptionSlider groove_option = GrooveOption(option);
    ScrollBarPictureKey groove_key = GrooveKey(bar, groove_option);
    ScrollBarPictureKey handle_key = HandleKey(groove_key, layout->handle);
    const QImage* groove = FindScrollBarPicture(groove_key);
    if (groove == nullptr)
        groove = &KeepScrollBarPicture(std::move(groove_key), DrawnScrollBarPicture(bar, groove_option));
    if (groove->isNull() || !EvenUnder(*groove, *layout))
        return;
    HandlePicture* const kept = FindHandlePicture(handle_key);
    if (kept == nullptr) {
        QImage strip = whole.copy(InPixels(layout->strip, layout->ratio));
        strip.setDevicePixelRatio(layout->ratio);
        KeepHandlePicture(std::move(handle_key), HandlePicture{std::move(strip), layout->handle, false});
        return;
    }
    if (kept->checked || kept->drawn_at == layout->handle)
        return;
    // The style's drawing with the handle elsewhere decides, once, whether
    // the strip may be laid anywhere the groove is even.
    kept->checked = true;
    if (Composed(*groove, kept->strip, layout->strip.topLeft()) != whole)
        kept->strip = QImage();
}
