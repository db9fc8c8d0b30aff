// Copies handed to other programs: the content arrives whole and replaces
// what was at the target; a symbolic link at either end, or a source that is
// no file, fails the copy and leaves everything where it points untouched.
#include "support/temp_dir.h"
#include "ui/components/shell/copy_file_no_follow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace vc::test::copy_file_no_follow_test {
namespace {

namespace fs = std::filesystem;
using vc::shell::CopyFileNoFollow;

void Write(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CopyFileNoFollow, CopiesFilesAndNeverGoesThroughALink)
{
    // Larger than one block of the copy, and not a multiple of it.
    const std::string large(256 * 1024 * 2 + 77, 'x');
    struct Case
    {
        const char* name;
        // Makes the source and target below the folder.
        std::function<void(const fs::path& dir)> arrange;
        int error;
        // The target's content afterwards ("" for none), and the elsewhere file's.
        std::string target;
        std::string elsewhere;
    };
    const std::vector<Case> cases = {
        {"a new target", [&](const fs::path& d) { Write(d / "source", large); }, 0, large, "elsewhere"},
        {"an existing target is replaced",
         [](const fs::path& d) {
             Write(d / "source", "new");
             Write(d / "target", "old and longer");
         },
         0, "new", "elsewhere"},
        {"an empty source", [](const fs::path& d) { Write(d / "source", ""); }, 0, "", "elsewhere"},
        {"a link as the source", [](const fs::path& d) { fs::create_symlink(d / "elsewhere", d / "source"); },
         ELOOP, "", "elsewhere"},
        {"a link as the target",
         [](const fs::path& d) {
             Write(d / "source", "new");
             fs::create_symlink(d / "elsewhere", d / "target");
         },
         ELOOP, "elsewhere", "elsewhere"},
        {"a folder as the source", [](const fs::path& d) { fs::create_directory(d / "source"); }, EINVAL, "",
         "elsewhere"},
        {"no source", [](const fs::path&) {}, ENOENT, "", "elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Write(dir.path() / "elsewhere", "elsewhere");
        c.arrange(dir.path());

        EXPECT_EQ(CopyFileNoFollow((dir.path() / "source").string(), (dir.path() / "target").string()),
                  c.error);

        EXPECT_EQ(Read(dir.path() / "target"), c.target);
        EXPECT_EQ(Read(dir.path() / "elsewhere"), c.elsewhere);
    }
}

} // namespace
} // namespace vc::test::copy_file_no_follow_test
