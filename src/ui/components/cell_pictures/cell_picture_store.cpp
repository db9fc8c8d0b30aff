#include "ui/components/cell_pictures/cell_picture_store.h"

#include <QCache>
#include <QHashFunctions>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype kCellPictureCostUnit = 1024;

// Never destroyed: a view painted while the program's statics go away still
// finds a store. Costs are in kilobytes, at least one per picture.
QCache<CellPictureKey, QImage>& CellPictures()
{
    static auto* store =
        new QCache<CellPictureKey, QImage>(static_cast<qsizetype>(kCellPictureBytes) / kCellPictureCostUnit);
    return *store;
}

} // namespace

size_t qHash(const CellPictureKey& key, size_t seed) noexcept
{
    // The fonts are only compared: a key's text and words already tell
    // almost every cell apart.
    return qHashMulti(seed, key.text, qHashRange(key.words.begin(), key.words.end()));
}

const QImage* FindCellPicture(const CellPictureKey& key)
{
    return CellPictures().object(key);
}

void KeepCellPicture(CellPictureKey key, const QImage& picture)
{
    const qsizetype cost = std::max<qsizetype>(1, picture.sizeInBytes() / kCellPictureCostUnit);
    CellPictures().insert(std::move(key), new QImage(picture), cost);
}

void ForgetCellPictures()
{
    QCache<CellPictureKey, QImage>& store = CellPictures();
    for (const CellPictureKey& key : store.keys()) {
        if (QImage* picture = store.object(key); picture != nullptr && !picture->isNull())
            std::fill_n(picture->bits(), picture->sizeInBytes(), uchar{0});
    }
    store.clear();
}
