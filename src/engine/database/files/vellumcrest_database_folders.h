#pragma once
// Operations on whole folder trees of the local database: emptying the
// database folder, moving every file of one tree into another, moving one
// file even across file systems, and creating a folder with its parents.
//
// Every operation goes through the given FileSystem. Walks never follow a
// symbolic link: a link is deleted, or moved, as the link itself, and a folder
// reached through a link is never entered. A move never replaces an existing
// name. Folders are created with permission bits 0700, copied files 0600.
// Failures are logged and returned as refusals; a walk stops at the first one
// and what it already deleted or moved stays so.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_file.h"

#include <string>
#include <string_view>

// The path without its last character when that is a '/'; only one is
// removed.
std::string RemoveTrailingBackslash(const std::string& path);

// Creates the folder and every missing parent (0700), and flushes the folder
// holding each one it made, so that the new names survive a power loss.
// Succeeds when the path is a folder afterwards (an existing folder, or a
// link the caller made to one); a file in its place is refused.
vc::Status CreateAllDirectories(const std::string& path,
                                vc::platform::FileSystem& file_system = vc::platform::real_file_system());

// Deletes everything below `path`; the folder itself stays. Files named
// `keep` (byte comparison, in every folder of the tree; empty keeps nothing)
// are left alone, so a folder holding one cannot be removed and the result is
// a refusal. A missing folder succeeds. Refused before anything is touched:
// an empty path, the root, a path not strictly below `base`, one with a "."
// or ".." component, and one that reaches its folder through a symbolic link
// below `base`.
vc::Status DeleteAllFiles(const std::string& base, const std::string& path, std::string_view keep,
                          vc::platform::FileSystem& file_system = vc::platform::real_file_system());

// Moves one file (or symbolic link) to a new name that must not exist yet.
// Across file systems (EXDEV) the file is copied into an exclusively created
// file (0600), which is flushed before the original is deleted; a link is
// made again with the same text.
vc::Status MoveFileWithCopyAllowed(const std::string& existing_name, const std::string& new_name,
                                   vc::platform::FileSystem& file_system = vc::platform::real_file_system());

// Moves every file of the source tree to the same place below the target,
// creating the target's subfolders (0700). A name that already exists below
// the target stops the walk. The emptied source folders stay.
vc::Status MoveAllFiles(const std::string& source, const std::string& target,
                        vc::platform::FileSystem& file_system = vc::platform::real_file_system());
