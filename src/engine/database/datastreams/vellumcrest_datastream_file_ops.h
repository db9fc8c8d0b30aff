#pragma once
// The file steps behind the database's datastream, cached-version and state
// files, each through the FileSystem seam. Every failure is logged as
// "<function>: <what> failed - <system error text>" and returns false; the
// file is closed on every path.
//
// Durability: a record may count bytes only once they are on the disk, so a
// durable append flushes the file's data and, when it made the file, every
// folder from the file's own up to the given top folder. A replace flushes the
// new file, renames it over the old name and flushes the folder, so a power
// loss leaves the old file or the new one, whole.
#include "platform/vc_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vc::database {

// Reads exactly count bytes at offset of an existing file, taking no lock:
// the database's own lock keeps its writes and reads apart.
bool read_file_range(platform::FileSystem& fs, const char* function, const std::string& path,
                     std::uint64_t offset, std::size_t count, void* out);
// The same, the file named by `relative` inside a folder held open (no walk
// of the whole path per read); by its full path (the folder's `folder_path`,
// then `relative`) when the folder is not open or the file does not open
// from it.
bool read_file_range_in(platform::FileSystem& fs, const char* function, const platform::File& folder,
                        const std::string& folder_path, const std::string& relative, std::uint64_t offset,
                        std::size_t count, void* out);

// Writes the bytes at an offset that must not lie beyond the end of the file
// (opened or created), then cuts the file behind them. With `durable_up_to`
// non-empty the data is flushed, and a new file's folders up to that one.
bool write_and_cut(platform::FileSystem& fs, const char* function, const std::string& path,
                   std::uint64_t offset, const void* data, std::size_t count,
                   const std::string& durable_up_to);

// Writes the bytes at offset 0 of a file (opened or created) and cuts it
// behind them, then flushes its data and its folder, whether or not the file
// is new: every entry of that folder is then on the disk as well.
bool write_and_flush_with_folder(platform::FileSystem& fs, const char* function, const std::string& path,
                                 const void* data, std::size_t count);

// Flushes the data of an existing file.
bool flush_file(platform::FileSystem& fs, const char* function, const std::string& path);

// Cuts an existing file to the length when it is longer.
bool cut_file(platform::FileSystem& fs, const char* function, const std::string& path, std::uint64_t length);

// Deletes a file; a missing one is success. `message` is what is logged
// before the system error text ("<function>: delete file failed"). The
// deletion is not durable until the folder is flushed.
bool delete_file(platform::FileSystem& fs, const char* message, const std::string& path);

// Flushes a folder's entries: a file deleted from it no longer comes back
// after a power loss.
bool flush_folder(platform::FileSystem& fs, const char* function, const std::string& folder);

// Makes `from` the file named `to`, replacing it atomically.
bool replace_file(platform::FileSystem& fs, const char* function, const std::string& from,
                  const std::string& to);

// Whether the file can be opened for reading.
bool file_opens(platform::FileSystem& fs, const std::string& path);

} // namespace vc::database
