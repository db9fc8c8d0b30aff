#include "ui/components/menus/toolbar_strip.h"

#include <QPixmap>
#include <QPixmapCache>

#include <utility>

std::optional<ToolbarStrip> ToolbarStrip::Load(int id)
{
    const ToolbarDescription* description = FindToolbarDescription(id);
    if (description == nullptr || description->image_size.isEmpty())
        return std::nullopt;
    QImage strip = description->image.isNull() ? QImage(description->image_path) : description->image;
    if (strip.isNull() || strip.height() < description->image_size.height())
        return std::nullopt;
    return ToolbarStrip(description, std::move(strip));
}

ToolbarStrip::ToolbarStrip(const ToolbarDescription* description, QImage strip)
    : description_(description), strip_(std::move(strip))
{}

QIcon ToolbarStrip::ImageOf(std::uint32_t command_id) const
{
    if (command_id == 0)
        return {};
    // Separators take no image: the index counts the buttons before it.
    int index = 0;
    for (const std::uint32_t button : Buttons()) {
        if (button == command_id)
            return ImageAt(index);
        if (button != 0)
            ++index;
    }
    return {};
}

QIcon ToolbarStrip::ImageAt(int index) const
{
    const QSize size = ImageSize();
    if (index < 0 || (index + 1) * size.width() > strip_.width())
        return {};
    // Each window that loads the strip asks for the same buttons: cut once,
    // keyed by the strip's pixels so that a strip registered anew is cut anew.
    const QString key = QStringLiteral("vc-toolbar-strip-%1-%2").arg(strip_.cacheKey()).arg(index);
    QPixmap image;
    if (!QPixmapCache::find(key, &image)) {
        image = QPixmap::fromImage(strip_.copy(QRect(QPoint(index * size.width(), 0), size)));
        QPixmapCache::insert(key, image);
    }
    return QIcon(image);
}
