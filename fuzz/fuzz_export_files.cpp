// Reads arbitrary bytes as a users export file and as a share-groups export
// file, the way the user manager and the share-groups dialog import them:
// from a file on disk through both LoadFromFile routines. Nothing may crash,
// hang or end the process. A file that loads must store bytes that load
// again and store the same bytes; loaded share groups keep only members of
// the snapshot (which holds no user with a key, so none).
#include "engine/objects/users/vellumcrest_user_info.h"
#include "fatal_input_capture.h"
#include "support/test_users.h"
#include "ui/users/export/export_share_groups.h"
#include "ui/users/export/export_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Two files of this process in the temporary folder, removed at exit.
struct ScratchFiles
{
    ScratchFiles()
    {
        char pattern[] = "/tmp/vc-fuzz-export-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            Fail("no temporary file");
        close(fd);
        input = pattern;
        output = input + ".out";
        std::atexit([] {
            std::remove(Scratch().input.c_str());
            std::remove(Scratch().output.c_str());
        });
    }
    static ScratchFiles& Scratch();
    std::string input;
    std::string output;
};

ScratchFiles& ScratchFiles::Scratch()
{
    // Never destroyed: the exit handler still needs the names.
    static ScratchFiles* const files = new ScratchFiles;
    return *files;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        Fail("cannot write the input file");
}

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const vellumcrest_user_info& Snapshot()
{
    static const std::unique_ptr<vellumcrest_user_info> users = [] {
        auto made = std::make_unique<vellumcrest_user_info>();
        for (const char* name : {"alice", "bob", "carol"})
            made->add(vc::test::make_user(name));
        return made;
    }();
    return *users;
}

void StoreAndReloadUsers(VellumcrestExportUsers& loaded)
{
    const ScratchFiles& files = ScratchFiles::Scratch();
    if (!loaded.StoreToFile(files.output))
        Fail("a loaded users file cannot be stored");
    const std::vector<char> written = ReadFile(files.output);
    std::unique_ptr<VellumcrestExportUsers> again;
    if (!VellumcrestExportUsers::LoadFromFile(files.output, again))
        Fail("a stored users file is refused");
    if (!again->StoreToFile(files.output) || ReadFile(files.output) != written)
        Fail("a users file read back stores different bytes");
}

void StoreAndReloadGroups(VellumcrestExportShareGroups& loaded)
{
    const ScratchFiles& files = ScratchFiles::Scratch();
    for (const auto& group : loaded.ShareGroups)
        if (group && group->Members.get_entry_count() != 0)
            Fail("a member without a usable key was kept");
    if (!loaded.StoreToFile(files.output))
        Fail("a loaded share-groups file cannot be stored");
    const std::vector<char> written = ReadFile(files.output);
    std::unique_ptr<VellumcrestExportShareGroups> again;
    if (!VellumcrestExportShareGroups::LoadFromFile(Snapshot(), 24, files.output, again))
        Fail("a stored share-groups file is refused");
    if (!again->StoreToFile(files.output) || ReadFile(files.output) != written)
        Fail("a share-groups file read back stores different bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    const ScratchFiles& files = ScratchFiles::Scratch();
    WriteFile(files.input, data, size);

    std::unique_ptr<VellumcrestExportUsers> users;
    if (VellumcrestExportUsers::LoadFromFile(files.input, users))
        StoreAndReloadUsers(*users);
    std::unique_ptr<VellumcrestExportShareGroups> groups;
    if (VellumcrestExportShareGroups::LoadFromFile(Snapshot(), 24, files.input, groups))
        StoreAndReloadGroups(*groups);
    return 0;
}
