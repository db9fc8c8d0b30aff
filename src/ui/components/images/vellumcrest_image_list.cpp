/*
 * Holds the program's own pictures followed by file type icons added on request, all in one index
 * range. The constructor cuts a strip into squares, so those keep their strip index;
 * GetFileIconIndex appends after them. Its member system_ keeps the shared desktop icons alive for
 * as long as this list exists.
 */
#include "ui/components/images/vellumcrest_image_list.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/images/image_strips.h"

#include <QBitmap>

VellumcrestImageList::VellumcrestImageList(int kind)
{
    int strip = 0;
    switch (kind) {
    case 0:
        capacity_ = 64;
        grow_by_ = 10;
        strip = kGeneralStrip;
        break;
    case 1:
        capacity_ = 8;
        grow_by_ = 1;
        strip = kFolderStrip;
        break;
    default:
        VC_FATAL_TEXT("VellumcrestImageList::VellumcrestImageList", "unknown image list kind");
    }
    const QImage pictures = DrawImageStrip(strip);
    for (int left = 0; left + kImageSide <= pictures.width(); left += kImageSide) {
        QPixmap image = QPixmap::fromImage(pictures.copy(left, 0, kImageSide, kImageSide));
        // Pixels of exactly the transparent colour are masked out.
        image.setMask(image.createMaskFromColor(QColor::fromRgb(kTransparentColour), Qt::MaskInColor));
        Append(image);
    }
}

QPixmap VellumcrestImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return images_[static_cast<std::size_t>(index)];
}

void VellumcrestImageList::Append(const QPixmap& image)
{
    images_.push_back(image);
    // Only the reported capacity changes here; the vector manages its own memory. In kind 0 the
    // 65th image raises it from 64 to 74.
    while (Count() > capacity_)
        capacity_ += grow_by_;
}

int VellumcrestImageList::GetFileIconIndex(const QString& path, bool small, bool open)
{
    // Only the part after the last dot counts: " report.tar.GZ", small and closed, gives the key
    // "sc.GZ". Without a dot the whole text is taken as the extension.
    QString extension = path.trimmed();
    const qsizetype dot = extension.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        extension = extension.mid(dot + 1);
    const QString key = QStringLiteral("%1%2.%3").arg(small ? "s" : "l", open ? "o" : "c", extension);
    const auto cached = icon_cache_.constFind(key);
    if (cached != icon_cache_.constEnd())
        return *cached;

    const int system_index = system_.GetIconIndex(QStringLiteral("*.") + extension, small, open);
    QPixmap image = system_.Icon(system_index, small).pixmap(kImageSide, kImageSide);
    if (image.isNull()) {
        // No theme icon at all: a blank square keeps the index meaningful.
        image = QPixmap(kImageSide, kImageSide);
        image.fill(Qt::transparent);
    }
    Append(image.scaled(kImageSide, kImageSide));
    // The position in this list, not system_index, is what callers get and the cache keeps. Blank
    // squares are cached too, so a missing icon isn't looked up again.
    const int index = Count() - 1;
    icon_cache_.insert(key, index);
    return index;
}
