#pragma once
// The input of the database fuzz target (fuzz/fuzz_database_open.cpp) and of
// its seed test: the files of one database folder in one byte string, and
// the open that must either refuse with a reason or give a database whose
// every indexed record reads. Needs no GoogleTest.
//
// Input: flags (1 byte: bit 0 ignore the saved index), the data file's length
// (3 bytes, little-endian), the data file, and the rest is the saved index
// (".dat_index"; none when empty).
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vc::test {

// The names the files are opened under: the global values of a seed hold them.
inline constexpr const char* kFuzzDatabaseOffice = "office";
inline constexpr const char* kFuzzDatabaseUser = "alice";

struct DatabaseFiles
{
    static constexpr std::uint8_t kIgnoreSavedIndex = 1;

    std::uint8_t flags = 0;
    std::vector<std::uint8_t> data_file;
    std::vector<std::uint8_t> saved_index;
};

std::vector<std::uint8_t> join_database_files(const DatabaseFiles& files);
DatabaseFiles split_database_files(const std::uint8_t* data, std::size_t size);

// The database folder below base, and the files a closed database leaves in
// it (an empty saved index when there is none).
std::filesystem::path fuzz_database_folder(const std::filesystem::path& base);
DatabaseFiles read_database_files(const std::filesystem::path& base);

// Writes the files below base (whatever was there goes) and opens them as the
// database of kFuzzDatabaseUser in kFuzzDatabaseOffice. A refusal is
// returned as it came. An open database must hold its three singletons, read
// every record its index names, close, and open again with the index it
// saved to the very same record numbers; anything else aborts the process,
// so that the fuzzer sees it. adopted_saved_index (when given) tells whether
// the first open took the saved index instead of rebuilding it.
vc::Status open_database_files(const std::filesystem::path& base, const DatabaseFiles& files,
                               vc::platform::FileSystem& fs, bool* adopted_saved_index = nullptr);

} // namespace vc::test
