#pragma once
// The program's own 16 x 16 icons (kind 0: the general strip, room for 64
// growing by 10; kind 1: the folder strip, room for 8 growing by 1), extended
// on demand with the desktop's icon for a file type, fetched once per type,
// size and state and cached under a key such as "sc.doc" (small, closed,
// extension in its own letter case).
#include "ui/components/images/system_image_list.h"

#include <QHash>
#include <QPixmap>

#include <vector>

class VellumcrestImageList
{
public:
    // Any kind other than 0 or 1 is a programming error and fatal.
    explicit VellumcrestImageList(int kind);

    int Count() const { return static_cast<int>(images_.size()); }
    int Capacity() const { return capacity_; }
    int GrowBy() const { return grow_by_; }
    // Null for an index out of range.
    QPixmap Image(int index) const;

    int GetFileIconIndex(const QString& path, bool small, bool open);

private:
    void Append(const QPixmap& image);

    CSystemImageList system_;
    std::vector<QPixmap> images_;
    QHash<QString, int> icon_cache_;
    int capacity_ = 0;
    int grow_by_ = 0;
};
