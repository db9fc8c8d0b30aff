#include "engine/foundation/utilities/vellumcrest_file_checksum.h"

#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kKiB = 1024;

struct Posted
{
    std::uint32_t message;
    std::uintptr_t first;
    std::intptr_t second;
    bool operator==(const Posted&) const = default;
};

const Posted kFinal{kChecksumProgressMessage, static_cast<std::uintptr_t>(-1), -1};

// Records what the pass posts; optionally raises the cancel flag once it has
// seen a given number of progress messages.
class RecordingWindow : public MessageTarget
{
public:
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override
    {
        posted.push_back({message, first, second});
        if (cancel_after != 0 && posted.size() == cancel_after)
            cancel.store(true);
        return true;
    }
    std::vector<Posted> posted;
    std::atomic<bool> cancel{false};
    std::size_t cancel_after = 0;
};

std::vector<unsigned char> sample_bytes(std::uint64_t size)
{
    std::vector<unsigned char> bytes(size);
    std::uint32_t state = 0x12345678;
    for (auto& byte : bytes) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Adler-32 of the first prefix bytes in one call, the reference the chunked
// pass must agree with.
std::uint32_t adler_of_prefix(const std::vector<unsigned char>& bytes, std::uint64_t prefix)
{
    return static_cast<std::uint32_t>(
        adler32(adler32(0, Z_NULL, 0), bytes.data(), static_cast<uInt>(prefix)));
}

std::vector<std::uint32_t> expected_list(const std::vector<unsigned char>& bytes,
                                         const std::vector<std::uint64_t>& checkpoints)
{
    std::vector<std::uint32_t> list{static_cast<std::uint32_t>(bytes.size() >> 32),
                                    static_cast<std::uint32_t>(bytes.size())};
    for (const std::uint64_t prefix : checkpoints)
        list.push_back(adler_of_prefix(bytes, prefix));
    return list;
}

class FileChecksum : public ::testing::Test
{
protected:
    ~FileChecksum() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int open_with(const std::vector<unsigned char>& bytes, int flags = O_RDWR)
    {
        if (fd_ >= 0)
            ::close(fd_);
        const auto path = dir_ / "work";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
        return fd_;
    }
    std::int64_t position() const { return ::lseek(fd_, 0, SEEK_CUR); }

    vc::test::TempDir dir_;
    int fd_ = -1;
};

TEST_F(FileChecksum, ComputesLengthAndACheckpointPerMebibyteAndAtAnEndBetweenThem)
{
    struct Case
    {
        std::uint64_t size;
        std::vector<std::uint64_t> checkpoints;
    };
    const Case cases[] = {
        {0, {0}}, // the start value alone: 0, 0, 1
        {1, {1}},
        {256 * kKiB, {256 * kKiB}},
        {768 * kKiB, {768 * kKiB}},
        {kMiB, {kMiB}},
        {1'300'000, {kMiB, 1'300'000}},
        {1'310'720, {kMiB, 1'310'720}},
        {2 * kMiB, {kMiB, 2 * kMiB}},
        {2 * kMiB + 5, {kMiB, 2 * kMiB, 2 * kMiB + 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto bytes = sample_bytes(c.size);
        const int fd = open_with(bytes);
        ASSERT_EQ(::lseek(fd, static_cast<off_t>(c.size / 2), SEEK_SET), static_cast<off_t>(c.size / 2));
        RecordingWindow window;
        std::vector<std::uint32_t> list;
        bool mismatch = true;
        EXPECT_TRUE(file_checksum(fd, list, false, &window, window.cancel, mismatch));
        EXPECT_FALSE(mismatch);
        EXPECT_EQ(list, expected_list(bytes, c.checkpoints));
        EXPECT_EQ(position(), 0);
        const std::uint64_t chunks = (c.size + kChecksumChunkSize - 1) / kChecksumChunkSize;
        ASSERT_EQ(window.posted.size(), chunks + 1);
        for (std::uint64_t i = 0; i < chunks; ++i)
            EXPECT_EQ(window.posted[i],
                      (Posted{kChecksumProgressMessage, i, static_cast<std::intptr_t>(chunks)}));
        EXPECT_EQ(window.posted.back(), kFinal);
    }
}

TEST_F(FileChecksum, VerifiesAgainstAStoredList)
{
    const auto bytes = sample_bytes(1'300'000);
    const auto good = expected_list(bytes, {kMiB, 1'300'000});
    auto with = [&](std::size_t index, std::uint32_t value) {
        auto list = good;
        list[index] = value;
        return list;
    };
    auto without_last = good;
    without_last.pop_back();
    auto flipped_at = [&](std::size_t offset) {
        auto changed = bytes;
        changed[offset] ^= 0x01;
        return changed;
    };

    struct Case
    {
        const char* what;
        std::vector<unsigned char> file;
        std::vector<std::uint32_t> list;
        bool mismatch;
    };
    const Case cases[] = {
        {"unchanged", bytes, good, false},
        {"a list with more entries than checkpoints", bytes,
         [&] {
             auto l = good;
             l.push_back(7);
             return l;
         }(),
         false},
        {"length high differs", bytes, with(0, 1), true},
        {"length low differs", bytes, with(1, 1'300'001), true},
        {"first checkpoint differs", bytes, with(2, good[2] + 1), true},
        {"last checkpoint missing", bytes, without_last, true},
        {"a byte changed in the first MiB", flipped_at(10), good, true},
        {"a byte changed in the short end", flipped_at(1'299'999), good, true},
        {"only the length is known", bytes, {0, 1'300'000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = open_with(c.file);
        RecordingWindow window;
        auto list = c.list;
        bool mismatch = !c.mismatch;
        EXPECT_TRUE(file_checksum(fd, list, true, &window, window.cancel, mismatch));
        EXPECT_EQ(mismatch, c.mismatch);
        EXPECT_EQ(list, c.list);
        ASSERT_FALSE(window.posted.empty());
        EXPECT_EQ(window.posted.back(), kFinal);
    }
}

TEST_F(FileChecksum, VerifyingSeesEveryByteOfItsOwnList)
{
    const std::atomic<bool> no_cancel{false};
    bool mismatch = true;

    // An empty file matches its own list 0, 0, 1.
    std::vector<std::uint32_t> list;
    const int empty = open_with({});
    ASSERT_TRUE(file_checksum(empty, list, false, nullptr, no_cancel, mismatch));
    ASSERT_EQ(list, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_TRUE(file_checksum(empty, list, true, nullptr, no_cancel, mismatch));
    EXPECT_FALSE(mismatch);

    // A same-length edit after the last whole MiB, at lengths that are a
    // multiple of 256 KiB and not of 1 MiB, is seen.
    for (const std::uint64_t size : {256 * kKiB, std::uint64_t{1'310'720}, 2 * kMiB + 768 * kKiB}) {
        SCOPED_TRACE(size);
        auto bytes = sample_bytes(size);
        list.clear();
        ASSERT_TRUE(file_checksum(open_with(bytes), list, false, nullptr, no_cancel, mismatch));
        EXPECT_TRUE(file_checksum(open_with(bytes), list, true, nullptr, no_cancel, mismatch));
        EXPECT_FALSE(mismatch);
        bytes[size - 1] ^= 0xFF;
        EXPECT_TRUE(file_checksum(open_with(bytes), list, true, nullptr, no_cancel, mismatch));
        EXPECT_TRUE(mismatch);
    }
}

TEST_F(FileChecksum, CancelStopsBetweenChunksAndStillPostsTheEnd)
{
    const auto bytes = sample_bytes(1'300'000);
    struct Case
    {
        std::size_t cancel_after_posts; // 0: cancelled before the pass
        std::vector<Posted> posted;
    };
    const Case cases[] = {
        {0, {kFinal}},
        {1, {{kChecksumProgressMessage, 0, 5}, kFinal}},
        {4,
         {{kChecksumProgressMessage, 0, 5},
          {kChecksumProgressMessage, 1, 5},
          {kChecksumProgressMessage, 2, 5},
          {kChecksumProgressMessage, 3, 5},
          kFinal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancel_after_posts);
        RecordingWindow window;
        window.cancel = c.cancel_after_posts == 0;
        window.cancel_after = c.cancel_after_posts;
        std::vector<std::uint32_t> list;
        bool mismatch = true;
        EXPECT_FALSE(file_checksum(open_with(bytes), list, false, &window, window.cancel, mismatch));
        EXPECT_EQ(window.posted, c.posted);
        // The list keeps what was appended: the length, and after four chunks
        // the first checkpoint.
        EXPECT_EQ(list, expected_list(bytes, c.cancel_after_posts == 4 ? std::vector<std::uint64_t>{kMiB}
                                                                       : std::vector<std::uint64_t>{}));
    }
}

TEST_F(FileChecksum, SeekAndReadErrorsAreLoggedAndEndThePass)
{
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(::write(pipe_ends[1], "abc", 3), 3);
    const int write_only = open_with(sample_bytes(1000), O_WRONLY);

    struct Case
    {
        const char* what;
        int fd;
        std::string logged;
    };
    const Case cases[] = {
        {"a pipe cannot seek", pipe_ends[0], "file_checksum: FileSeek error " + std::to_string(ESPIPE)},
        {"a closed descriptor", 1000, "file_checksum: FileSeek error " + std::to_string(EBADF)},
        {"a write-only file cannot be read", write_only,
         "file_checksum: ReadFile error " + std::to_string(EBADF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::test::LogCapture log;
        RecordingWindow window;
        std::vector<std::uint32_t> list;
        bool mismatch = true;
        EXPECT_FALSE(file_checksum(c.fd, list, false, &window, window.cancel, mismatch));
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.logged});
        EXPECT_EQ(window.posted, std::vector<Posted>{kFinal});
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

TEST(FileChecksumMisuse, ComputingIntoAFilledListIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"compute mode with a non-empty list",
         [] {
             std::vector<std::uint32_t> list{0};
             const std::atomic<bool> cancel{false};
             bool mismatch = false;
             file_checksum(0, list, false, nullptr, cancel, mismatch);
         },
         "file_checksum"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
