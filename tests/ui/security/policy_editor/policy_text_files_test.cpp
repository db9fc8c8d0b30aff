// Writing a custom policy text out: a plain file is created or replaced;
// whatever else stands at the chosen path is refused at once, without waiting
// for a reader and without handing it the text.
#include "support/temp_dir.h"
#include "ui/security/policy_editor/policy_text_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vc::test {
namespace {

using vc::security::PolicyTextFileResult;
using vc::security::PolicyTextFileStep;
using vc::security::WritePolicyTextFile;

// Reads in binary mode so that a zero byte at the end is kept and compared. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PolicyTextFileExport, ReplacesOnlyAPlainFileAndRefusesAnythingElseWithoutBlocking)
{
    TempDir files;
    const auto fresh = files / "fresh.rtf";
    const auto longer = files / "longer.rtf";
    // Longer than the new text on purpose: if the file were overwritten without being cut, the old
    // tail would remain and the comparison would fail.
    std::ofstream(longer, std::ios::binary) << "an older and much longer text than the new one";
    const auto lonely_pipe = files / "lonely.rtf";
    // A plain blocking open for writing would wait here until a reader came, so a writer that does
    // not guard against pipes would hang the test.
    ASSERT_EQ(::mkfifo(lonely_pipe.c_str(), 0600), 0);
    const auto read_pipe = files / "read.rtf";
    ASSERT_EQ(::mkfifo(read_pipe.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open with no writer present. Keeping it open means a writer's
    // open would succeed, so this pipe has to be refused for what it is and not for lack of a
    // reader.
    const int reader = ::open(read_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto folder = files / "folder.rtf";
    std::filesystem::create_directory(folder);

    const struct
    {
        const char* name;
        std::filesystem::path path;
        PolicyTextFileStep step;
        std::string error_text;
    } cases[] = {
        {"a new file", fresh, PolicyTextFileStep::Done, ""},
        {"a longer file replaced", longer, PolicyTextFileStep::Done, ""},
        {"a pipe nobody reads", lonely_pipe, PolicyTextFileStep::Open, "Invalid argument"},
        {"a pipe somebody reads", read_pipe, PolicyTextFileStep::Open, "Invalid argument"},
        {"a device", "/dev/null", PolicyTextFileStep::Open, "Invalid argument"},
        {"a folder", folder, PolicyTextFileStep::Open, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PolicyTextFileResult result = WritePolicyTextFile(c.path.string(), "{\\rtf1 out}");
        EXPECT_EQ(result.step, c.step);
        EXPECT_EQ(result.error_text, c.error_text);
        // The file ends with a zero byte after the text: 11 characters go in and 12 bytes are
        // expected.
        if (c.step == PolicyTextFileStep::Done)
            EXPECT_EQ(ReadBytes(c.path), std::string("{\\rtf1 out}") + '\0');
    }

    // The reader of the pipe was handed nothing.
    char byte = 0;
    // Returns 0 when no writer holds the pipe and -1 when one does but has sent nothing; 1 would
    // mean a byte of the text had arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    // The refused pipe must still be a pipe, neither removed nor replaced by a plain file.
    struct stat status = {};
    ASSERT_EQ(::stat(lonely_pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

} // namespace
} // namespace vc::test
