// The serializer refuses byte arrays longer than its limit, and with them the
// whole document state that holds a file iterator: an iterator whose stored
// path list would pass that limit says so before it is stored, and writing
// it anyway stops the program rather than store a state that never reads
// back.
#include "support/log_to_stderr.h"
#include "support/temp_dir.h"
#include "support/ui/front_end_objects.h"
#include "support/ui/hard_to_compress_files.h"
#include "ui/backup/iterator/path_block.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Iterator = VellumcrestFileIterator;
using Strings = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The length of the stored path list in a written iterator: its last field,
// which begins with the block length and zlib's header.
std::size_t StoredListLength(const Bytes& written, const Strings& paths)
{
    const auto block = static_cast<std::uint32_t>(PathBlockLength(paths));
    const Bytes head{static_cast<std::uint8_t>(block),
                     static_cast<std::uint8_t>(block >> 8),
                     static_cast<std::uint8_t>(block >> 16),
                     static_cast<std::uint8_t>(block >> 24),
                     0x78,
                     0x9c};
    const auto at = std::search(written.begin(), written.end(), head.begin(), head.end());
    return static_cast<std::size_t>(written.end() - at);
}

TEST(FileIteratorStoredLimit, AListJustUnderTheLimitReadsBackAndOneJustOverIsRefused)
{
    const vc::test::TempDir folder;
    vc::test::HardToCompressFiles files(folder.path().string());
    const auto counts = files.CountsAround(kMaxStoredPathListLength, 0.005);

    Iterator under(files.MakeFiles(counts.under), Strings{"Imports"});
    ASSERT_EQ(static_cast<std::size_t>(under.GetPathCount()), counts.under);
    ASSERT_TRUE(under.CanBeStored());
    const Bytes written = vc::test::write_front_end_object(under);
    const std::size_t stored = StoredListLength(written, under.GetPaths());
    EXPECT_LE(stored, kMaxStoredPathListLength);
    EXPECT_GT(stored, kMaxStoredPathListLength / 100 * 99) << "not just under the limit";
    const auto read = vc::test::read_front_end_object<Iterator>(written);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetPaths() == under.GetPaths());

    Iterator over(files.MakeFiles(counts.over), Strings{"Imports"});
    ASSERT_EQ(static_cast<std::size_t>(over.GetPathCount()), counts.over);
    EXPECT_FALSE(over.CanBeStored());
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            vc::test::write_front_end_object(over);
        },
        ::testing::ExitedWithCode(255), "Function: VellumcrestFileIterator::bufferize");
}

} // namespace
