#pragma once
// Whether wiping a file by overwriting it in place can work. Needs no Qt.
//
// A file the file system compresses is written elsewhere on every overwrite,
// so wiping it cannot reach its old blocks: the answer is false when the file
// - or, for a file not written yet, the nearest existing folder above it, whose
// flag new files inherit - carries the compression flag. When the file's own
// attributes cannot be read, the line "CanSecureDeleteIfCompressed:
// GetFileAttributes failed : " with the system's error text is logged and the
// answer does not forbid wiping (true, unless that folder is compressed). File
// systems without attribute flags never compress this way.
#include <string>

bool CanSecureDeleteIfCompressed(const std::string& path);
