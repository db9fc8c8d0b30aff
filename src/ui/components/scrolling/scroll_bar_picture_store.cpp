#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t kKeptPictures = 32;

struct KeptPicture
{
    ScrollBarPictureKey key;
    QImage picture;
};

// Most recently used first. Never destroyed: a bar painted while the
// program's statics go away still finds a store.
std::vector<KeptPicture>& Store()
{
    static auto* store = new std::vector<KeptPicture>();
    return *store;
}

} // namespace

const QImage* FindScrollBarPicture(const ScrollBarPictureKey& key)
{
    auto& store = Store();
    const auto found =
        std::find_if(store.begin(), store.end(), [&key](const KeptPicture& kept) { return kept.key == key; });
    if (found == store.end())
        return nullptr;
    std::rotate(store.begin(), found, found + 1);
    return &store.front().picture;
}

const QImage& KeepScrollBarPicture(ScrollBarPictureKey key, QImage picture)
{
    auto& store = Store();
    if (store.size() >= kKeptPictures)
        store.pop_back();
    store.insert(store.begin(), KeptPicture{std::move(key), std::move(picture)});
    return store.front().picture;
}
