// The versions' bytes beside the object records: the same rules in memory and
// in files named from the ids below the store folder, and what a reopened
// store still holds.
#include "office_store_fixtures.h"
#include "server/store/office_version_chunks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

namespace {

using vc::office::office_store;
using vc::office::office_version_chunks;
using vc::test::IsOk;
using vc::test::IsRefused;
using bytes = std::vector<std::uint8_t>;

// The terminating zero is left out, so the sizes in the tests are the plain character counts.
bytes text(const char* value)
{
    return bytes(value, value + std::strlen(value));
}

// The buffer is sized before the call because read fills exactly length bytes through a bare
// pointer.
bytes read(office_version_chunks& chunks, std::uint64_t object, std::uint32_t version, std::uint64_t offset,
           std::uint32_t length)
{
    bytes out(length);
    EXPECT_TRUE(IsOk(chunks.read(object, version, offset, length, out.data())));
    return out;
}

// A version that was never written has size 0 and is not refused, which the removal test uses to
// see that bytes are gone.
std::uint64_t held(office_version_chunks& chunks, std::uint64_t object, std::uint32_t version)
{
    std::uint64_t size = 0;
    EXPECT_TRUE(IsOk(chunks.held_size(object, version, size)));
    return size;
}

// The parameter chooses the storage: true for files, false for memory. Each TEST_P runs once with
// either, so both must keep the same rules, down to the refusal texts.
class VersionChunks : public ::testing::TestWithParam<bool>
{
protected:
    VersionChunks()
        : chunks_(GetParam() ? office_version_chunks::in_folder(folder_ / "versions")
                             : office_version_chunks::in_memory())
    {}

    // An ASSERT here only leaves the helper. The test goes on and fails again at its next check of
    // the contents.
    void append(std::uint64_t object, std::uint32_t version, std::uint64_t offset, const char* value)
    {
        const bytes data = text(value);
        ASSERT_TRUE(IsOk(chunks_->append(object, version, offset, data.data(), data.size())));
    }

    // Must stay declared before chunks_: members are initialized in this order, and the
    // constructor builds chunks_ from a path inside this folder. It is also destroyed last, after
    // the chunks are closed.
    vc::test::TempDir folder_;
    std::unique_ptr<office_version_chunks> chunks_;
};

TEST_P(VersionChunks, AppendsContinueTheHeldBytesAndReplaceWhatLiesBeyond)
{
    append(5, 1, 0, "0123456789");
    append(5, 1, 10, "abcde");
    append(5, 2, 0, "other");
    EXPECT_EQ(held(*chunks_, 5, 1), 15u);
    // Offset 8 with length 4 crosses the seam between the two appends: "89" from the first and
    // "ab" from the second.
    EXPECT_EQ(read(*chunks_, 5, 1, 8, 4), text("89ab"));
    EXPECT_EQ(read(*chunks_, 5, 2, 0, 5), text("other"));

    // A chunk at a size below what is held replaces the rest (bytes a crash
    // left beyond the recorded size).
    append(5, 1, 12, "XY");
    // 15 bytes were held and the chunk starts at 12, so "cde" is dropped and "XY" added: 12 + 2 =
    // 14.
    EXPECT_EQ(held(*chunks_, 5, 1), 14u);
    EXPECT_EQ(read(*chunks_, 5, 1, 10, 4), text("abXY"));

    const bytes gap = text("gap");
    bytes out(3);
    EXPECT_TRUE(
        IsRefused(chunks_->append(5, 1, 20, gap.data(), gap.size()),
                  "office_version_chunks::append: version 1 of object 5 holds 14 bytes, not the 20 the "
                  "chunk continues"));
    // A version that holds nothing can only begin at offset 0, so even a gap of one byte is
    // refused.
    EXPECT_TRUE(IsRefused(chunks_->append(6, 1, 1, gap.data(), gap.size())));
    // Bytes 12 and 13 exist but 14 does not. The read is refused as a whole and not cut short to
    // two bytes.
    EXPECT_TRUE(IsRefused(chunks_->read(5, 1, 12, 3, out.data()),
                          "office_version_chunks::read: version 1 of object 5 does not hold bytes 12 to 15"));
    EXPECT_TRUE(IsRefused(chunks_->read(5, 3, 0, 1, out.data())));
    // The refused appends must not have changed what was held.
    EXPECT_EQ(held(*chunks_, 5, 1), 14u);
    EXPECT_EQ(held(*chunks_, 7, 1), 0u);
}

TEST_P(VersionChunks, RemovalForgetsTheVersionsNotKept)
{
    append(5, 1, 0, "one");
    append(5, 2, 0, "two");
    append(5, 3, 0, "three");
    append(6, 1, 0, "another object");
    // The list names the versions to keep, so 1 and 3 go and 2 stays.
    ASSERT_TRUE(IsOk(chunks_->remove_versions_except(5, {2})));
    EXPECT_EQ(held(*chunks_, 5, 1), 0u);
    EXPECT_EQ(held(*chunks_, 5, 2), 3u);
    EXPECT_EQ(held(*chunks_, 5, 3), 0u);
    ASSERT_TRUE(IsOk(chunks_->remove_object(5)));
    EXPECT_EQ(held(*chunks_, 5, 2), 0u);
    // "another object" is 14 characters long and belongs to object 6, which neither removal may
    // touch.
    EXPECT_EQ(held(*chunks_, 6, 1), 14u);
    EXPECT_TRUE(IsOk(chunks_->remove_object(9))) << "nothing to remove";
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndInFiles, VersionChunks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in the test report, in place of a
                             // bare index.
                             return info.param ? "Files" : "Memory";
                         });

TEST(OfficeStoreVersionChunks, FilesNamedFromTheIdsLieBelowTheStoreFolderAndSurviveAReopen)
{
    vc::test::TempDir folder;
    const auto store_folder = folder / "office";
    const bytes data = text("encrypted bytes");
    {
        // The inner scope closes the store, so the checks below see only what has reached the
        // disk.
        std::unique_ptr<office_store> store;
        ASSERT_TRUE(IsOk(office_store::create(store_folder, "office", store)));
        ASSERT_TRUE(IsOk(store->version_chunks().append(42, 3, 0, data.data(), data.size())));
    }
    const auto file = store_folder / "versions" / "42" / "3";
    // The sizes are equal, so the file holds the version's bytes and nothing more, with no header
    // of its own.
    EXPECT_EQ(std::filesystem::file_size(file), data.size());
    // Both folder levels are checked, since each is created separately and must be closed to other
    // users.
    for (const auto& inner : {store_folder / "versions", store_folder / "versions" / "42"}) {
        struct stat info
        {
        };
        ASSERT_EQ(::stat(inner.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << inner;
    }
    std::unique_ptr<office_store> reopened;
    ASSERT_TRUE(IsOk(office_store::open(store_folder, reopened)));
    // The bytes are read through the reopened store, which has to find the file again from the ids
    // alone.
    EXPECT_EQ(read(reopened->version_chunks(), 42, 3, 0, static_cast<std::uint32_t>(data.size())), data);
}

} // namespace
