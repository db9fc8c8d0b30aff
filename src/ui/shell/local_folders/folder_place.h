#pragma once
// Where a folder the shell is about to empty stands relative to the data
// directory. Decided on canonical paths at a separator boundary, so that
// "/data2" is not inside "/data" and links on the way are resolved; the folder
// itself must be a real folder (a link there is never walked into). The file
// system root and the user's home folder count as drive roots. Needs no Qt.
#include <string>

namespace vc::shell {

enum class FolderPlace {
    Inside,    // strictly below the data directory
    Outside,   // elsewhere, or the data directory itself
    DriveRoot, // "/" or the home folder
    Missing,   // nothing by that name
    NotFolder, // a link, a file or anything else stands there
};

FolderPlace PlaceOfFolder(const std::string& data_directory, const std::string& folder);

// The user's home folder, canonical; empty when unknown.
std::string CanonicalHomeFolder();

} // namespace vc::shell
