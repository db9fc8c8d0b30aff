// A file iterator written and read back keeps its fields, paths, sizes and
// index; its path list is compressed once, so two writes give the same
// bytes. A stored iterator whose path block is damaged (this computer's disk
// can fail) is refused with a logged reason, and the program goes on.
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/temp_dir.h"
#include "support/ui/front_end_objects.h"
#include "ui/backup/iterator/path_block.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using Iterator = VellumcrestFileIterator;
using Strings = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Compares through the getters with EXPECT and not ASSERT, so one run shows every field that
// differs. A newly stored field needs its own line here, or its loss goes unnoticed by the round
// trip.
void ExpectSameIterator(const Iterator& read, const Iterator& written)
{
    EXPECT_EQ(read.GetKind(), written.GetKind());
    EXPECT_EQ(read.IsRecursive(), written.IsRecursive());
    EXPECT_EQ(read.GetJobID(), written.GetJobID());
    EXPECT_EQ(read.GetJobName(), written.GetJobName());
    EXPECT_EQ(read.GetDestination(), written.GetDestination());
    EXPECT_EQ(read.GetPaths(), written.GetPaths());
    EXPECT_EQ(read.GetSizes(), written.GetSizes());
    EXPECT_EQ(read.GetIndex(), written.GetIndex());
}

// Gives each test its own small tree of three files at three depths.
class FileIteratorStored : public ::testing::Test
{
protected:
    FileIteratorStored()
    {
        for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
            fs::create_directories((tree_ / name).parent_path());
            // Each file holds its own name, so the sizes differ (5, 9 and 16 bytes) and a mix-up
            // of stored sizes would show.
            std::ofstream(tree_ / name) << name;
        }
    }

    std::string Root() const { return tree_.path().string(); }

    vc::test::TempDir tree_;
};

TEST_F(FileIteratorStored, KeepsEverythingAndWritesTheSameBytesTwice)
{
    Iterator folder(Root(), true, Strings{"Imports", "May"});
    // Two steps take the index from -1 to 1, so the stored index differs from a new iterator's and
    // the processed size is that of the first file.
    folder.AdvanceIndex();
    folder.AdvanceIndex();
    // A negative job number and a destination with an apostrophe and a space must survive as well.
    // The single file and the two below "sub" make the three paths counted at the end.
    Iterator job(Strings{Root() + "/sub"}, -5, "Nightly", Strings{Root() + "/a.txt"}, "alice's backups");
    // Without any paths, this one checks that an empty list is stored and read back too.
    Iterator empty;

    for (Iterator* written : {&folder, &job, &empty}) {
        const Bytes first = vc::test::write_front_end_object(*written);
        EXPECT_EQ(vc::test::write_front_end_object(*written), first);
        const auto read = vc::test::read_front_end_object<Iterator>(first);
        ASSERT_NE(read, nullptr);
        ExpectSameIterator(*read, *written);
        // Writing the iterator that was read must give the original bytes again, so loading and
        // saving does not alter the stored state.
        EXPECT_EQ(vc::test::write_front_end_object(*read), first);
    }
    // Only the folder import is asked for its root, because GetRootDirectory is fatal for another
    // kind.
    const auto read = vc::test::read_front_end_object<Iterator>(vc::test::write_front_end_object(folder));
    EXPECT_EQ(read->GetRootDirectory(), Root());
    EXPECT_EQ(read->GetProcessedSize(), folder.GetProcessedSize());
    EXPECT_EQ(job.GetPathCount(), 3);
}

TEST_F(FileIteratorStored, ADamagedPathBlockIsRefused)
{
    const Iterator folder(Root(), true, Strings{"Imports"});
    // The damage is done to the bare object bytes and the envelope is put around them afterwards,
    // so it is the path block that gets refused.
    const Bytes body = vc::test::object_bytes(const_cast<Iterator&>(folder));
    const Bytes block = EncodePathBlock(folder.GetPaths());
    // Encoding the same paths again gives the same bytes, which is how the block is found within
    // the object. If it were not found, the offset would point past the end, hence the ASSERT.
    const auto at = std::search(body.begin(), body.end(), block.begin(), block.end());
    ASSERT_NE(at, body.end());
    const std::size_t offset = static_cast<std::size_t>(at - body.begin());

    struct Case
    {
        const char* what;
        std::size_t byte; // from the start of the stored block
        std::uint8_t xor_mask;
        const char* reason;
    };
    // Bytes 0 to 3 are the length, lowest byte first, and the zlib stream follows. The first two
    // masks move the length by 1 or by 2, up or down depending on the bits already set; either way
    // it no longer matches what inflates. Byte 8 lies inside the stream.
    const Case cases[] = {
        {"a longer stated length", 0, 0x01, "path block does not inflate to its length"},
        {"a shorter stated length", 0, 0x02, "path block does not inflate to its length"},
        {"a damaged stream", 8, 0xFF, "path block does not inflate to its length"},
    };
    for (const Case& c : cases) {
        // A fresh copy and a fresh log for each case, so that neither damage nor a logged reason
        // carries over to the next.
        Bytes damaged = body;
        damaged[offset + c.byte] ^= c.xor_mask;
        vc::test::LogCapture log;
        EXPECT_EQ(vc::test::read_front_end_object<Iterator>(vc::test::envelope(damaged)), nullptr) << c.what;
        EXPECT_TRUE(log.contains(std::string("VellumcrestFileIterator::bufferize: ") + c.reason)) << c.what;
    }
}

TEST(FileIteratorPathBlock, SplitsAtTheZeroBytesAndRefusesAnUnendedPath)
{
    const Strings paths{"/a", "/b/c", "/d e"};
    EXPECT_EQ(DecodePathBlock(EncodePathBlock(paths)), paths);
    EXPECT_TRUE(DecodePathBlock(EncodePathBlock({})).empty());

    // "/a" stored without its zero byte.
    const std::string unended = "/a";
    // compressBound gives the most room the stream can need; four more bytes in front hold the
    // length.
    uLongf length = compressBound(static_cast<uLong>(unended.size()));
    Bytes stored(4 + length);
    // The other three length bytes stay zero from the vector's construction, which is enough for a
    // length of 2.
    stored[0] = static_cast<std::uint8_t>(unended.size());
    ASSERT_EQ(compress2(stored.data() + 4, &length, reinterpret_cast<const Bytef*>(unended.data()),
                        static_cast<uLong>(unended.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    // compress2 has put the stream's real length into the variable, so this cuts off the unused
    // rest.
    stored.resize(4 + length);
    vc::test::LogCapture log;
    // Length and stream agree here, so the missing zero byte is the only thing left to refuse.
    EXPECT_THROW(DecodePathBlock(stored), vellumcrest_serialization_exception);
    EXPECT_TRUE(log.contains("VellumcrestFileIterator::bufferize: path block does not end a path"));
    // A length of zero without a stream is refused, although an empty list is valid:
    // EncodePathBlock writes a stream for that one too. The next block is too short even for its
    // four length bytes.
    EXPECT_THROW(DecodePathBlock(Bytes{0, 0, 0, 0}), vellumcrest_serialization_exception);
    EXPECT_THROW(DecodePathBlock(Bytes{1, 0}), vellumcrest_serialization_exception);
}

// The stored form of a stated length and a stream.
Bytes StoredBlock(std::uint32_t stated, const Bytes& stream)
{
    // Lowest byte first, so 1 << 20 is stored as 0, 0, 0x10, 0. The stated length is not compared
    // with the stream, which lets the cases below state a wrong one.
    Bytes stored{static_cast<std::uint8_t>(stated), static_cast<std::uint8_t>(stated >> 8),
                 static_cast<std::uint8_t>(stated >> 16), static_cast<std::uint8_t>(stated >> 24)};
    stored.insert(stored.end(), stream.begin(), stream.end());
    return stored;
}

Bytes Deflated(const std::string& block)
{
    uLongf length = compressBound(static_cast<uLong>(block.size()));
    Bytes stream(length);
    // ADD_FAILURE is used because ASSERT macros need a function that returns void.
    if (compress2(stream.data(), &length, reinterpret_cast<const Bytef*>(block.data()),
                  static_cast<uLong>(block.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        ADD_FAILURE() << "compress2";
    stream.resize(length);
    return stream;
}

// The reason the block is refused with, or "" when it is not.
std::string RefusalOf(const Bytes& stored)
{
    // Only the serializer's own exception counts as a refusal. A std::bad_alloc from too large an
    // allocation passes through and fails the test.
    try {
        DecodePathBlock(stored);
    } catch (const vellumcrest_serialization_exception& refused) {
        return refused.reason();
    }
    return std::string();
}

// Lets this process's address space grow by at most the given bytes more.
bool CapAddressSpaceGrowth(std::size_t growth)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) != 0)
            continue;
        // The line reads like "VmSize: 1234 kB": substr skips the seven characters of the label,
        // stoull skips the blanks and stops before the unit, and the factor turns kB into bytes.
        const rlim_t now = static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
        // RLIMIT_AS limits the whole address space, not its growth, so the present size is added.
        // The hard limit is lowered too and an ordinary process cannot raise it again, so call
        // this only in a child process.
        const rlimit cap{now + growth, now + growth};
        return setrlimit(RLIMIT_AS, &cap) == 0;
    }
    return false;
}

TEST(FileIteratorPathBlock, AMalformedBlockIsRefusedWithAReasonBeforeAnyLargeAllocation)
{
    // The explicit length keeps the zero bytes; without it the string would end after "/a".
    const std::string two_paths("/a\0/b\0", 6);
    const Bytes stream = Deflated(two_paths);
    // Long enough to inflate beyond the bound, so only the bound refuses it.
    const Bytes long_stream(kMaxPathBlockLength / 1000, 0x5A);

    struct Case
    {
        const char* what;
        Bytes stored;
        const char* reason;
    };
    // Deflate shrinks data about 1032 times at best, so 1 << 20 bytes would need a stream of
    // roughly a thousand bytes, far more than this one has. The true length is 6, hence 7 and 5
    // for one off. Cutting three bytes hits the checksum at the stream's end, so a stream must
    // also be complete.
    const Case cases[] = {
        {"4 GiB stated by a short stream", StoredBlock(0xFFFFFFFF, stream),
         "path block longer than a path list may be"},
        {"one byte over the bound", StoredBlock(kMaxPathBlockLength + 1, long_stream),
         "path block longer than a path list may be"},
        {"more than the stream can inflate to", StoredBlock(1 << 20, stream),
         "path block longer than its stream can inflate to"},
        {"no stream at all", StoredBlock(6, Bytes{}), "path block longer than its stream can inflate to"},
        {"one byte more than the stream holds", StoredBlock(7, stream),
         "path block does not inflate to its length"},
        {"one byte less than the stream holds", StoredBlock(5, stream),
         "path block does not inflate to its length"},
        {"a truncated stream", StoredBlock(6, Bytes(stream.begin(), stream.end() - 3)),
         "path block does not inflate to its length"},
        {"a truncated length", Bytes{6, 0}, "path block too short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefusalOf(c.stored), std::string("VellumcrestFileIterator::bufferize: ") + c.reason)
            << c.what;
    // The same stream with its true length is accepted, so the refusals above come from what each
    // case changed.
    EXPECT_EQ(DecodePathBlock(StoredBlock(6, stream)), (Strings{"/a", "/b"}));

#if defined(__SANITIZE_ADDRESS__)
    // The skip leaves the test here, after the checks in this process have run; only the capped
    // child is left out.
    GTEST_SKIP() << "the address sanitizer reserves address space beyond any cap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves address space beyond any cap";
#endif
#endif
    // Again in a child that may not grow by a large allocation: the cases
    // must be refused there for the same reasons.
    EXPECT_EXIT(
        {
            if (!CapAddressSpaceGrowth(std::size_t{64} << 20))
                std::_Exit(2);
            for (const Case& c : cases)
                if (RefusalOf(c.stored) != std::string("VellumcrestFileIterator::bufferize: ") + c.reason) {
                    // The child's standard error is shown when its exit code is not the expected
                    // one, so this names the failing case. Code 1 means a wrong reason, code 2
                    // that the cap could not be set.
                    std::fprintf(stderr, "%s\n", c.what);
                    std::_Exit(1);
                }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
