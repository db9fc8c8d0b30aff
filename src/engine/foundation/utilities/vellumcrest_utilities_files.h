#pragma once
// Thin wrappers over file descriptors with 64-bit positions and loops that
// move every byte; the file-existence test that tells errors from absence.
#include "platform/vc_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Moves the file position by distance from SEEK_SET, SEEK_CUR or SEEK_END.
// False for an invalid descriptor (position untouched) and false with the
// position set to -1 when the system reports an error.
bool FileSeek(int handle, std::int64_t* position, std::int64_t distance, int method);
// Presets length to -1; false for an invalid descriptor or an error.
bool GetFileLength(int handle, std::int64_t* length);
// The same without the descriptor test and the preset.
bool GetFileLengthOrError(int handle, std::int64_t* length);
// Reads until count bytes, the end of the file or an error; true with the
// number of bytes actually read unless an error occurred.
bool FileRead(std::size_t count, int handle, void* buffer, std::size_t* bytes_read);
// Writes all count bytes; false on an error or a write that moves nothing.
bool FileWrite(int handle, const void* bytes, std::size_t count);
// True when the path names an existing entry; errors other than absence are
// logged ("FileExists - FindFile returned unexpected error: ..."). An empty
// path is fatal. A symbolic link counts as an entry; it is not followed.
bool FileExists(const std::string& path,
                vc::platform::FileSystem& file_system = vc::platform::real_file_system());
// Sets (no write permission for anyone) or clears (owner may write) the
// read-only state; false when the file is missing or cannot be changed.
bool SetFileReadOnly(const std::string& path, bool read_only);
