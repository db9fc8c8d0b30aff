/*
 * Keeps drawn pictures in two process-wide lists, one for whole-bar images and one for handle
 * strips, each searched from its front by exact key. A hit or a new picture moves to the front, so
 * the one at the back is the longest unused and makes room at 32. Only whoever calls decides what
 * to draw and when to keep it. The lists have no lock, so they are for the GUI thread.
 */
#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t kKeptPictures = 32;

template <typename Picture> struct KeptScrollBarPicture
{
    ScrollBarPictureKey key;
    Picture picture;
};

// Most recently used first. Never destroyed: a bar painted while the
// program's statics go away still finds a store.
template <typename Picture> std::vector<KeptScrollBarPicture<Picture>>& PicturesOf()
{
    static auto* store = new std::vector<KeptScrollBarPicture<Picture>>();
    return *store;
}

template <typename Picture> Picture* FindKept(const ScrollBarPictureKey& key)
{
    auto& store = PicturesOf<Picture>();
    const auto found =
        std::find_if(store.begin(), store.end(),
                     [&key](const KeptScrollBarPicture<Picture>& kept) { return kept.key == key; });
    if (found == store.end())
        return nullptr;
    // With A, B, C kept, finding C leaves C, A, B. The pictures change slots, so a pointer from an
    // earlier find or keep of the same picture type is stale after this; the other type's list is
    // untouched.
    std::rotate(store.begin(), found, found + 1);
    return &store.front().picture;
}

// Does not look for the key first: callers find before they keep, or the list would hold it twice.
template <typename Picture> Picture& KeepFirst(ScrollBarPictureKey key, Picture picture)
{
    auto& store = PicturesOf<Picture>();
    if (store.size() >= kKeptPictures)
        store.pop_back();
    store.insert(store.begin(), KeptScrollBarPicture<Picture>{std::move(key), std::move(picture)});
    return store.front().picture;
}

} // namespace

const QImage* FindScrollBarPicture(const ScrollBarPictureKey& key)
{
    return FindKept<QImage>(key);
}

const QImage& KeepScrollBarPicture(ScrollBarPictureKey key, QImage picture)
{
    return KeepFirst(std::move(key), std::move(picture));
}

HandlePicture* FindHandlePicture(const ScrollBarPictureKey& key)
{
    return FindKept<HandlePicture>(key);
}

HandlePicture& KeepHandlePicture(ScrollBarPictureKey key, HandlePicture picture)
{
    return KeepFirst(std::move(key), std::move(picture));
}
