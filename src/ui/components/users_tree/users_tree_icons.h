#pragma once
// The users tree's own pictures, drawn at run time: the six item icons (gold
// key, crossed-out key, people, two keys, grey key, folder) and the check
// states (index 0 empty; 1 off, 2 partly, 3 on, 4 fixed), 16 by 16 each.
#include "ui/components/treelist/list_image_list.h"

ListImageList MakeUsersTreeIcons();
ListImageList MakeCheckStateIcons();
