#pragma once
// Listing local files for a file iterator. Local paths use "/".
//
// A walk lists a folder's entries in the order the file system gives them,
// walking a subfolder where it is met (depth first). Regular files, hidden
// ones included, are listed with their size; subfolders are walked, never
// through a symbolic link. Links (to files or folders), FIFOs, sockets and
// devices are not listed: each goes to the caller as unlisted with code 3,
// with a log line naming what it is, so that a backup's report says it was
// left out. A folder the caller names may itself be a link. Nothing is
// opened but folders, so a FIFO never blocks the walk. A subfolder of a
// walk that is not recursive is passed over without a word.
//
// A chosen file is opened for reading without blocking (a link the user
// chose is followed) and taken when it is a regular file.
//
// What cannot be listed is reported with the code a backup run records for
// it: 1 access refused, 2 not found, 3 any other failure (and what is
// neither a file nor a folder).
#include <cstdint>
#include <functional>
#include <string>

namespace vc::backup {

// The run-report code of a system error (errno).
std::uint32_t FileAccessCode(int error);

using ListedFileSink = std::function<void(std::string path, std::uint64_t size)>;
// kind: what a special entry is in words ("a symbolic link", "a pipe"...),
// nullptr for a failure.
using UnlistedFileSink = std::function<void(const std::string& path, std::uint32_t code, const char* kind)>;

// Measures one chosen file; false (with the code) when it cannot be opened or
// sized or is not a regular file.
bool MeasureChosenFile(const std::string& path, std::uint64_t& size, std::uint32_t& code);

// Walks the folder (and its subfolders when recursive). A folder or entry
// that cannot be opened or sized goes to unlisted.
void WalkFolder(const std::string& folder, bool recursive, const ListedFileSink& listed,
                const UnlistedFileSink& unlisted);

// folder + "/" + name, without doubling a trailing "/".
std::string JoinLocalPath(const std::string& folder, const std::string& name);

} // namespace vc::backup
