// The extractor's folder sink: what it leaves of an entry it does not keep.
#include "extractor/folder_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace folder_sink_test {

using vc::extractor::ArchiveError;

TEST(FolderSink, TemporaryThatIsNotKeptIsWipedBeforeItGoes)
{
    vc::test::TempDir folder;
    vc::extractor::FolderSink sink;
    ASSERT_TRUE(vc::extractor::OpenFolderSink(folder.path().c_str(), sink));
    const vc::extractor::EntrySink entry_sink = vc::extractor::MakeEntrySink(sink);
    char name[] = "a.txt";
    vc::extractor::ArchiveEntry entry;
    entry.name = {name, 5};
    ASSERT_EQ(entry_sink.begin(entry_sink.context, entry), ArchiveError::kNone);
    const std::string clear(10000, 'c');
    ASSERT_TRUE(entry_sink.write(entry_sink.context, reinterpret_cast<const std::uint8_t*>(clear.data()),
                                 clear.size()));
    // The file being written (which may have no name), held open so that its
    // bytes can be read once it is gone.
    const std::string temporary = "/proc/self/fd/" + std::to_string(sink.file_fd);
    const int held = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_EQ(entry_sink.finish(entry_sink.context, false), ArchiveError::kNone);
    vc::extractor::CloseFolderSink(sink);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    std::vector<char> left(clear.size(), 'x');
    EXPECT_EQ(pread(held, left.data(), left.size(), 0), static_cast<ssize_t>(left.size()));
    close(held);
    EXPECT_EQ(left, std::vector<char>(clear.size(), '\0'));
}

} // namespace folder_sink_test
