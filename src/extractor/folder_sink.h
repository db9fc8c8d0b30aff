#pragma once
// Writes entries into one target folder and nowhere else: each file is made
// without a name (O_TMPFILE in the folder), or under a temporary name where
// the file system cannot (openat with O_EXCL and O_NOFOLLOW, relative to the
// folder's descriptor), and takes its own name only once its MAC and size are
// right, by a link that never replaces an existing file (kExists). Files are
// made for their owner alone (0600); a file that is not kept is wiped before
// it goes, and temporaries that a killed extractor left in the folder
// (".vellumcrest-extract-<pid>-<n>" of a process that is gone, or of this
// process's id) are wiped and removed when the folder is opened. An entry
// named like such a temporary is refused (kInvalidData), so that no later run
// wipes a file given back.
#include "extractor/archive_reader.h"

namespace vc::extractor {

struct FolderSink
{
    int folder_fd = -1;
    int file_fd = -1;
    const ArchiveEntry* entry = nullptr;
    // Empty while the file in hand has no name.
    char temporary_name[64] = {};
    unsigned counter = 0;
    int last_errno = 0;
};

// Opens the folder (a directory, followed only as given); false with errno.
bool OpenFolderSink(const char* folder, FolderSink& sink);
void CloseFolderSink(FolderSink& sink);
EntrySink MakeEntrySink(FolderSink& sink);

} // namespace vc::extractor
