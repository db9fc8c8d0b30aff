#pragma once
// Listing the files below a folder for the areas that act on every file of a
// folder (adding a folder to a backup job, wiping a folder). Needs no Qt.
//
// Only regular files are listed, never folders. Symbolic links below the
// folder are neither listed nor followed - a link could lead the caller to act
// on files outside the folder the user chose. Each subfolder is opened without
// following links, so a folder swapped for a link while the walk runs is
// skipped too. Folders that cannot be read are skipped silently.
#include <string>
#include <vector>

// Appends the full path ("/" separated, UTF-8) of every file in the folder,
// and with recurse of every file below it, in the order the file system
// returns them.
void GetFolderFiles(const std::string& folder, bool recurse, std::vector<std::string>& files);
