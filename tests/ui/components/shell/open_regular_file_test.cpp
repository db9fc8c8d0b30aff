// A file opened to be read whole: a pipe, a folder or a link standing where
// the file was is refused at once, never waited on.
#include "support/temp_dir.h"
#include "ui/components/shell/open_regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace vc::test::open_regular_file_test {
namespace {

namespace fs = std::filesystem;
using vc::shell::OpenRegularFileToRead;

TEST(OpenRegularFileToRead, OpensOnlyARegularFileAndNeverWaitsOnAPipe)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool opens;
    };
    const Case cases[] = {
        {"regular file", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "12345"; }, true},
        // A pipe nobody writes to: a blocking open would never return.
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"link to a file",
         [](const fs::path& p) {
             std::ofstream(p.string() + ".target") << "x";
             fs::create_symlink(p.string() + ".target", p);
         },
         false},
        {"missing", [](const fs::path&) {}, false},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path() / c.name;
        c.make(path);
        std::uint64_t size = 0;
        const vc::platform::File file = OpenRegularFileToRead(path.string(), size);
        ASSERT_EQ(file.is_open(), c.opens);
        if (c.opens) {
            EXPECT_EQ(size, 5u);
            EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0) << "reads expect a blocking descriptor";
        }
    }
}

} // namespace
} // namespace vc::test::open_regular_file_test
