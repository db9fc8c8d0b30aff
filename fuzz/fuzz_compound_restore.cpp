// Restores a compound stream whose metadata is the input into a fresh root
// folder. The root holds a symbolic link "out" to a folder beside it, the
// way a hostile name would hope to find one. Whatever the metadata says, the
// restore must neither crash nor end the process, and nothing may appear
// outside the root: the folder beside it stays empty and every file made is
// a real file below the root. The content is generated (its length follows
// the metadata's sizes, capped); the chunk size follows the input length.
#include "engine/storage/compound/vellumcrest_compound_metadata.h"
#include "engine/storage/compound/vellumcrest_compound_output.h"
#include "fatal_input_capture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BaseFolder
{
public:
    BaseFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vc-fuzz-compound-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~BaseFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& base_folder()
{
    static const BaseFolder folder;
    return folder.path;
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "compound restore escaped its root: %s\n", what);
        std::abort();
    }
}

// The content length the metadata promises, capped so a run stays small.
std::uint64_t content_length(const std::uint8_t* data, std::size_t size)
{
    std::vector<CompoundEntry> entries;
    if (!ParseCompoundMetadata(data, size, entries))
        return 64;
    std::uint64_t total = 0;
    for (const CompoundEntry& entry : entries)
        total = std::min<std::uint64_t>(total + std::min<std::uint64_t>(entry.size, 1u << 16), 1u << 20);
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    const fs::path run = base_folder() / "run";
    std::error_code ignored;
    fs::remove_all(run, ignored);
    const fs::path root = run / "root";
    const fs::path beside = run / "beside";
    fs::create_directories(root);
    fs::create_directories(beside);
    fs::create_directory_symlink(beside, root / "out");

    std::vector<std::uint8_t> content(content_length(data, size));
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 131 + 7);
    const std::size_t chunk = 1 + size % 13;
    {
        CompoundFileOutputStream output(false, {}, root.string());
        output.SetMetadata(vc::platform::SecureBytes(data, size));
        bool ok = true;
        for (std::size_t at = 0; ok && at < content.size(); at += chunk) {
            const std::size_t length = std::min(chunk, content.size() - at);
            ok = output.AppendData(content.data() + at, static_cast<std::uint32_t>(length),
                                   at + length == content.size());
        }
        ok = ok && output.SetEndOfData();
        if (!ok)
            output.Abort();
    }

    require(fs::is_empty(beside), "a file appeared in the folder beside the root");
    require(fs::is_symlink(root / "out"), "the link in the root was replaced");
    std::size_t entries_in_run = 0;
    for (const auto& entry : fs::directory_iterator(run)) {
        (void)entry;
        ++entries_in_run;
    }
    require(entries_in_run == 2, "an entry appeared beside the root");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_status status = it->symlink_status();
        require(fs::is_directory(status) || fs::is_regular_file(status) || it->path() == root / "out",
                "the restore made something other than a file or a folder");
    }
    fs::remove_all(run, ignored);
    return 0;
}
