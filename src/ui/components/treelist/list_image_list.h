#pragma once
// A list of equally sized images, addressed by index, as the tree/list
// library's lists draw them. Copyable: a list that does not share its
// callers' image lists keeps a copy of its own.
#include <QPixmap>
#include <QSize>
#include <vector>

struct ListImageList
{
    QSize image_size;
    std::vector<QPixmap> images;
};
