#pragma once
// A shortcut to a file or folder: on this desktop a symbolic link at the
// shortcut's path. Needs no Qt.
//
// An existing file or link of the shortcut's name is replaced (atomically:
// the new link is made beside it and renamed over it); an existing folder of
// that name is never touched. The description and icon of a shortcut have no
// place in a symbolic link and are not kept.
#include <string>

// 0 on success, else a negative errno value (-EISDIR when a folder has the
// shortcut's name).
int CreateShortcut(const std::string& target, const std::string& shortcut, const std::string& description,
                   const std::string& icon_file, int icon_index);
