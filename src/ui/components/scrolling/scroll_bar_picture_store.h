#pragma once
// The process's stores of drawn scroll bar pictures, shared by every bar so
// that a new window's bar finds the picture an earlier window's drew. Each
// holds the most recently used few: bars come in a handful of states, and
// a picture not used for a while is simply drawn again.
#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <vector>

// Everything that decides a bar's picture, compared exactly.
struct ScrollBarPictureKey
{
    std::vector<quint64> words;
    QString font;
    bool operator==(const ScrollBarPictureKey&) const = default;
};

// The picture kept for the key, or nullptr. A kept null image records that
// the style's picture in that state cannot be kept.
const QImage* FindScrollBarPicture(const ScrollBarPictureKey& key);
// Keeps the picture (a null one for a state that cannot be kept) and gives it
// back as stored.
const QImage& KeepScrollBarPicture(ScrollBarPictureKey key, QImage picture);

// A bar's handle of one length as the style drew it over the groove: the
// strip of the whole bar's picture around the handle, cut where the handle
// was drawn. It is laid over the groove elsewhere once a drawing of the whole
// bar with the handle at another place has shown that doing so gives the
// style's own pixels; a strip that failed that check is null.
struct HandlePicture
{
    QImage strip;
    // Where the handle was when the strip was cut.
    QRect drawn_at;
    bool checked = false;
};

// The handle picture kept for the key, or nullptr.
HandlePicture* FindHandlePicture(const ScrollBarPictureKey& key);
HandlePicture& KeepHandlePicture(ScrollBarPictureKey key, HandlePicture picture);
