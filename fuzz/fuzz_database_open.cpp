// Opens a database from arbitrary files: the input is split into the data
// file and its saved index (support/database_fuzz_files.h has the format).
// Whatever they hold, opening must neither crash nor end the process: it
// refuses with a reason, or every record the index names reads, and the
// database closes and opens again with the index it saved.
#include "fatal_input_capture.h"
#include "support/database_fuzz_files.h"
#include "support/fault_file_system.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path& base_folder()
{
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vc-fuzz-database-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    vc::test::UnflushedFileSystem fs;
    (void)vc::test::open_database_files(base_folder(), vc::test::split_database_files(data, size), fs);
    return 0;
}
