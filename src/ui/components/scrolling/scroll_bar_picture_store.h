#pragma once
// The process's store of drawn scroll bar pictures, shared by every bar so
// that a new window's bar finds the picture an earlier window's drew. It
// holds the most recently used few: bars come in a handful of states, and
// a picture not used for a while is simply drawn again.
#include <QImage>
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
