#pragma once
// The icons of the folder tree's items: the desktop's icon of the file type
// (the open-folder icon for an expanded folder), an arrow in the corner for a
// symbolic link, and the greyed picture for an entry the user cannot read.
// Built once per kind and kept.
#include "ui/components/images/system_image_list.h"

#include <QHash>
#include <QIcon>

struct ShellTreeNode;

class ShellTreeIcons
{
public:
    QIcon IconFor(const ShellTreeNode& node);

private:
    CSystemImageList system_;
    QHash<QString, QIcon> built_;
};
