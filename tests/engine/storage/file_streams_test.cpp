/*
 * Checks the file-backed input and output streams against real files in temporary folders: the
 * bytes on disk, the chunks passed on, and the reason given on failure. Small helpers write a file
 * through an output stream and drive an input stream into a recorder, so most tests compare what
 * went in with what came out. Files that are replaced or abandoned go through a global deletion
 * hook, which a test sets and must reset. The last test swaps in a file system that counts
 * operations and fails a chosen one.
 */
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_output.h"
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"

#include "recording_output_stream.h"
#include "support/fault_file_system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace file_streams_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using vc::test::OutputRecord;

// A file that cannot be opened reads as empty, so comparing with an empty result does not prove
// that the file exists.
Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    // Truncating lets a test reuse a path without old bytes showing behind shorter content. The
    // file is closed on return, so a stream made next sees it complete.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes content and metadata through a FileOutputStream the way an input
// stream drives it.
void write_with_stream(const std::string& path, const Bytes& content, const Bytes& metadata,
                       bool with_trailer, std::size_t chunk = 4,
                       vc::platform::FileSystem& file_system = vc::platform::real_file_system())
{
    // The metadata is set before the first append. The ASSERT macros return from this helper only,
    // which is why it returns void; the calling test is marked failed but goes on.
    FileOutputStream stream(path, false, with_trailer, vc::platform::File(), file_system);
    stream.SetMetadata(vc::platform::SecureBytes(metadata.data(), metadata.size()));
    // With 100 bytes and a chunk of 30 the appends are 30, 30, 30 and 10, and only the final one
    // carries the last-chunk flag. Empty content makes no append, so SetEndOfData alone has to
    // produce the file.
    for (std::size_t at = 0; at < content.size(); at += chunk) {
        const std::size_t size = std::min(chunk, content.size() - at);
        ASSERT_TRUE(stream.AppendData(content.data() + at, static_cast<std::uint32_t>(size),
                                      at + size == content.size()));
    }
    ASSERT_TRUE(stream.SetEndOfData());
}

// Results copied out of an input stream, so that they can be checked after the stream is gone.
struct ReadBack
{
    bool ok = false;
    OutputRecord record;
    Bytes metadata;
    vc::Status failure;
};

ReadBack read_with_stream(const std::string& path, bool with_trailer, std::uint32_t chunk = 4,
                          vc::platform::FileSystem& file_system = vc::platform::real_file_system())
{
    ReadBack result;
    // The outputs write into result.record through a plain pointer, so result is declared first
    // and outlives the stream.
    FileConstructorInputStream stream(chunk, 0, 0, 0, vc::test::recording_outputs(&result.record), path,
                                      vc::platform::File(), with_trailer, file_system);
    // A false result covers failures while opening the file or reading its trailer as well as
    // while reading chunks, since the constructor has no result to return.
    result.ok = vc::test::drive(stream);
    result.metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
    result.failure = stream.failure();
    return result;
}

// A stand-in for the secure-delete queue: moves the file aside and remembers it.
std::vector<std::string> g_handed_over;
// Renaming replaces an earlier ".wipe" file of the same name on POSIX systems, so after two calls
// for one path only the later content remains, while the list keeps both calls.
bool recording_hook(const std::string& path)
{
    g_handed_over.push_back(path);
    std::filesystem::rename(path, path + ".wipe");
    return true;
}

// Installs the recording hook for one scope. The destructor resets it even when an ASSERT leaves
// the test early, so later tests do not inherit it.
struct HookGuard
{
    HookGuard()
    {
        // The list is global and would otherwise still hold the paths of an earlier test.
        g_handed_over.clear();
        SetSecureDeleteHook(recording_hook);
    }
    ~HookGuard() { SetSecureDeleteHook(nullptr); }
};

TEST(FileStreams, TrailerLayoutAndReadBack)
{
    vc::test::TempDir dir;
    const std::string path = (dir / "version.dat").string();
    write_with_stream(path, {'a', 'b', 'c'}, {1, 2, 3, 4, 5}, true);
    // The layout is an 8-byte little-endian offset of the metadata, the content, a 4-byte
    // little-endian metadata size, then the metadata. Here the offset is 8 + 3 = 11 and the size
    // is 5.
    EXPECT_EQ(read_file(path), (Bytes{11, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 5, 0, 0, 0, 1, 2, 3, 4, 5}));
    ReadBack back = read_with_stream(path, true);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(back.record.bytes, (Bytes{'a', 'b', 'c'}));
    // Three bytes fit in one chunk of 4, so there is a single chunk and it is flagged as the last.
    EXPECT_EQ(back.record.last_flags, (std::vector<bool>{true}));
    EXPECT_EQ(back.metadata, (Bytes{1, 2, 3, 4, 5}));

    const std::string empty = (dir / "empty.dat").string();
    write_with_stream(empty, {}, {}, true);
    // With no content the offset points right behind its own field, at 8, and a size of 0 ends the
    // file after 12 bytes.
    EXPECT_EQ(read_file(empty), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    back = read_with_stream(empty, true);
    EXPECT_TRUE(back.ok);
    EXPECT_TRUE(back.record.bytes.empty());
    EXPECT_TRUE(back.metadata.empty());
    // An input without content still has to end its output, exactly once.
    EXPECT_EQ(back.record.end_calls, 1);
}

TEST(FileStreams, PlainFilesChunkLikeMemory)
{
    vc::test::TempDir dir;
    // The test does not create "sub"; the output stream has to make the folder.
    const std::string path = (dir / "sub" / "plain.bin").string();
    const Bytes content{1, 2, 3, 4, 5, 6, 7, 8};
    write_with_stream(path, content, {9, 9}, false, 3);
    // Without a trailer the metadata {9, 9} is accepted but must leave no trace in the file.
    EXPECT_EQ(read_file(path), content);
    // A chunk larger than the file gives the file in one chunk.
    for (const std::uint32_t chunk : {8u, 3u, 4096u}) {
        ReadBack back = read_with_stream(path, false, chunk);
        EXPECT_TRUE(back.ok);
        EXPECT_EQ(back.record.bytes, content);
        EXPECT_EQ(back.record.last_flags.back(), true);
        // Eight bytes in chunks of 3 give 3, 3 and 2. A chunk of exactly 8 gives one chunk, with
        // no empty one after it.
        EXPECT_EQ(back.record.chunk_sizes.size(), chunk == 3 ? 3u : 1u);
    }
}

TEST(FileStreams, ExistingAndAbandonedFilesGoToSecureDeletion)
{
    vc::test::TempDir dir;
    const std::string path = (dir / "out.bin").string();
    write_file(path, {7, 7, 7});
    HookGuard hook;
    {
        FileOutputStream stream(path, true, false, vc::platform::File());
        // Constructing the stream is enough to hand over the existing file; nothing has been
        // written yet.
        EXPECT_EQ(g_handed_over, (std::vector<std::string>{path}));
        EXPECT_FALSE(std::filesystem::exists(path));
        const std::uint8_t data[] = {1, 2};
        ASSERT_TRUE(stream.AppendData(data, 2, false));
        // The output is still unfinished here, so Abort must hand over the partial file as well,
        // which makes the same path appear twice in the list.
        stream.Abort();
    }
    EXPECT_EQ(g_handed_over, (std::vector<std::string>{path, path}));
    // The second handover replaced the first ".wipe" file, so these are the two abandoned bytes
    // and not the original {7, 7, 7}.
    EXPECT_EQ(read_file(path + ".wipe"), (Bytes{1, 2}));

    // With no hook set, the old file must still be gone once the stream is constructed.
    SetSecureDeleteHook(nullptr);
    write_file(path, {5});
    FileOutputStream plain(path, false, false, vc::platform::File());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FileStreams, RefusesBadTrailersAndMissingOrShrinkingFiles)
{
    vc::test::TempDir dir;
    struct Case
    {
        const char* name;
        Bytes file;
        const char* message;
    };
    // To be accepted, an offset must lie between 8 and the file length minus 4, and the metadata
    // must end exactly at the end of the file. Offset 10 in a 12-byte file leaves 2 bytes for a
    // 4-byte size. In the last case the metadata would end at 8 + 4 + 1 = 13 of 14 bytes. The
    // offset of eight 0xFF bytes also catches a check that adds to it first, because the 64-bit
    // sum would wrap to a small number.
    const Case cases[] = {
        {"shorter than the offset", {8, 0, 0}, "FileConstructorInputStream::ReadMetadata: read file failed"},
        {"offset inside the field",
         {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "FileConstructorInputStream::ReadMetadata: metadata offset outside the file"},
        {"offset beyond the file",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         "FileConstructorInputStream::ReadMetadata: metadata offset outside the file"},
        {"no room for the size",
         {10, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0, 0},
         "FileConstructorInputStream::ReadMetadata: metadata offset outside the file"},
        {"size beyond the file",
         {8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
         "FileConstructorInputStream::ReadMetadata: metadata size does not match the file length"},
        {"size short of the end",
         {8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'x', 'y'},
         "FileConstructorInputStream::ReadMetadata: metadata size does not match the file length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "bad.dat").string();
        write_file(path, c.file);
        // A fresh capture for each case keeps the messages of the previous one out of the search
        // below.
        vc::test::LogCapture log;
        ReadBack back = read_with_stream(path, true);
        EXPECT_FALSE(back.ok);
        // The trailer is checked before content is passed on, so a bad one must leave the output
        // untouched.
        EXPECT_TRUE(back.record.bytes.empty());
        bool found = false;
        for (const auto& message : log.messages())
            found = found || message.rfind(c.message, 0) == 0;
        EXPECT_TRUE(found);
        // The caller gets the logged line.
        EXPECT_EQ(back.failure.reason().rfind(c.message, 0), 0u) << back.failure.reason();
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(back.failure.reason(), log.messages().back());
    }

    vc::test::LogCapture log;
    const ReadBack missing = read_with_stream((dir / "missing").string(), false);
    EXPECT_FALSE(missing.ok);
    // A failed open is logged once, although driving the stream afterwards meets the same failure.
    ASSERT_EQ(log.messages().size(), 1u);
    // Only the start is compared, because the text after the dash describes the system's error.
    EXPECT_EQ(log.messages()[0].rfind("FileConstructorInputStream::FCISInitialize: open file failed - ", 0),
              0u);
    EXPECT_EQ(missing.failure.reason(), log.messages()[0]);

    const std::string shrinking = (dir / "shrinking").string();
    write_file(shrinking, Bytes(100, 1));
    OutputRecord record;
    FileConstructorInputStream stream(40, 0, 0, 0, vc::test::recording_outputs(&record), shrinking,
                                      vc::platform::File(), false);
    // Whoever made the stream learns of the cut through the flag, which
    // outlives the stream.
    std::shared_ptr<const std::atomic<bool>> cut = stream.ShortReadFlag();
    // The stream has already taken the length as 100. After the cut it delivers a chunk of 40,
    // then finds only 10 of the next 40 bytes; those 10 still reach the output, which makes 50,
    // before the stream fails.
    std::filesystem::resize_file(shrinking, 50);
    EXPECT_FALSE(vc::test::drive(stream));
    EXPECT_EQ(record.bytes.size(), 50u);
    EXPECT_TRUE(log.contains("FileConstructorInputStream::ProcessNextChunk: file ended before its length"));
    EXPECT_EQ(stream.failure().reason(),
              "FileConstructorInputStream::ProcessNextChunk: file ended before its length");
    EXPECT_TRUE(cut->load());

    // Read whole, or failing for another reason, a file was not cut.
    FileConstructorInputStream whole(40, 0, 0, 0, std::make_unique<OutputStreamArray>(), shrinking,
                                     vc::platform::File(), false);
    cut = whole.ShortReadFlag();
    EXPECT_TRUE(vc::test::drive(whole));
    EXPECT_FALSE(cut->load());
    // This one fails at opening, which must not be reported as a short read.
    FileConstructorInputStream absent(40, 0, 0, 0, std::make_unique<OutputStreamArray>(),
                                      (dir / "missing").string(), vc::platform::File(), false);
    cut = absent.ShortReadFlag();
    EXPECT_FALSE(vc::test::drive(absent));
    EXPECT_FALSE(cut->load());
}

TEST(FileStreams, AFileThatCannotBeCreatedFailsTheOutputWithItsReason)
{
    vc::test::TempDir dir;
    write_file(dir / "plain", {1});
    // Its folder would be a regular file.
    const std::string path = (dir / "plain" / "out.bin").string();
    // The file is opened by the first call that needs it: AppendData when there is data,
    // SetEndOfData when there is none. The constructor succeeds either way, and the reason names
    // the call that tried to open.
    for (const bool with_data : {true, false}) {
        SCOPED_TRACE(with_data);
        vc::test::LogCapture log;
        FileOutputStream stream(path, false, false, vc::platform::File());
        const std::uint8_t data[] = {1};
        EXPECT_FALSE(with_data ? stream.AppendData(data, 1, true) : stream.SetEndOfData());
        const std::string prefix =
            with_data ? "FileOutputStream::AppendData" : "FileOutputStream::SetEndOfData";
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(stream.failure().reason(), log.messages().back());
        EXPECT_EQ(stream.failure().reason().rfind(prefix + ": open file failed - ", 0), 0u);
    }
}

// A stand-in for a secure deletion that could not move the file away.
bool refusing_hook(const std::string&)
{
    return false;
}

TEST(FileStreams, ALinkAtThePathIsNeverWrittenThrough)
{
    struct Case
    {
        const char* name;
        // Planted before the stream is made (and kept there by a secure
        // deletion that fails), or after, before the first write.
        bool planted_before;
        // Chooses which call is the first to open the file, AppendData or SetEndOfData.
        bool with_data;
    };
    const Case cases[] = {
        {"left by a failed secure deletion", true, true},
        {"planted after the stream was made", false, true},
        {"planted before an empty output ends", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc::test::TempDir dir;
        const std::filesystem::path elsewhere = dir / "elsewhere.txt";
        write_file(elsewhere, {'k', 'e', 'e', 'p'});
        const std::string path = (dir / "export.txt").string();
        // The refusing hook leaves a link planted beforehand in place, so the open itself has to
        // reject it. A hook that moved the link away would let the open succeed.
        SetSecureDeleteHook(refusing_hook);
        if (c.planted_before)
            std::filesystem::create_symlink(elsewhere, path);
        vc::test::LogCapture log;
        {
            FileOutputStream stream(path, false, false, vc::platform::File());
            // The path was free when the stream was constructed, so a check made only there would
            // miss this link.
            if (!c.planted_before)
                std::filesystem::create_symlink(elsewhere, path);
            const std::uint8_t data[] = {'g', 'o', 'n', 'e'};
            EXPECT_FALSE(c.with_data ? stream.AppendData(data, 4, true) : stream.SetEndOfData());
            EXPECT_NE(stream.failure().reason().find(": open file failed - "), std::string::npos)
                << stream.failure().reason();
        }
        // Set without a guard, so it is reset by hand. The checks in between are EXPECTs, which do
        // not leave the test early. The stream is already destroyed here, so the checks below also
        // cover what its destructor did.
        SetSecureDeleteHook(nullptr);
        EXPECT_EQ(read_file(elsewhere), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_TRUE(std::filesystem::is_symlink(path));
    }
}

TEST(FileStreams, CopiesAFileWithItsMetadataThroughAChain)
{
    vc::test::TempDir dir;
    const std::string source = (dir / "a.dat").string();
    const std::string copy = (dir / "b.dat").string();
    // The pattern repeats after 251 bytes, a prime, so it does not line up with the chunks of 64
    // or 333, and a swapped or repeated chunk would show.
    Bytes content(1000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i % 251);
    write_with_stream(source, content, {4, 5, 6}, true, 333);

    // Made without outputs, because the metadata to pass on comes from this stream, which has it
    // ready before the first chunk is processed.
    FileConstructorInputStream input(64, 0, 0, 0, nullptr, source, vc::platform::File(), true);
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<FileOutputStream>(copy, false, true, vc::platform::File()));
    // The outputs are attached before their metadata is set, as there would be nothing to receive
    // it otherwise, and both steps come before the stream is driven.
    input.SetOutputStreams(std::move(outputs));
    input.SetOutputStreamsMetadata(vc::platform::SecureBytes(input.GetMetadata(), input.GetMetadataSize()));
    EXPECT_TRUE(vc::test::drive(input));
    // The source was written in chunks of 333 and the copy in chunks of 64, so the file must not
    // depend on the chunking.
    EXPECT_EQ(read_file(copy), read_file(source));
    EXPECT_EQ(input.GetProgress(), 1.0);
}

// Crash tests reach the file streams through the FileSystem they are given:
// every operation shows there, and the failure of any one fails the stream
// with its reason.
TEST(FileStreams, EveryFileOperationGoesThroughTheGivenFileSystem)
{
    using vc::test::FaultFileSystem;
    vc::test::TempDir dir;
    const std::string path = (dir / "sub" / "version.dat").string();
    const Bytes content(100, 'c');
    {
        FaultFileSystem file_system(dir.path());
        write_with_stream(path, content, {1, 2}, true, 30, file_system);
        EXPECT_EQ(file_system.count(vc::test::kOpStatus), 1u); // Is there a file to replace?
        EXPECT_EQ(file_system.count(vc::test::kOpDirectory), 1u);
        EXPECT_EQ(file_system.count(vc::test::kOpOpen), 1u);
        // Placeholder, four chunks, metadata size, metadata, trailer offset.
        EXPECT_EQ(file_system.count(vc::test::kOpWrite), 8u);
    }
    {
        // A new file system starts its counts at zero, so the writes above are not included.
        FaultFileSystem file_system(dir.path());
        const ReadBack back = read_with_stream(path, true, 64, file_system);
        EXPECT_TRUE(back.ok);
        EXPECT_EQ(back.record.bytes, content);
        EXPECT_EQ(back.metadata, (Bytes{1, 2}));
        EXPECT_EQ(file_system.count(vc::test::kOpOpen), 1u);
        EXPECT_EQ(file_system.count(vc::test::kOpSize), 1u);
        // Offset, metadata size, metadata, two chunks.
        EXPECT_EQ(file_system.count(vc::test::kOpRead), 5u);
    }

    struct Case
    {
        unsigned kind;
        // Which operation of that kind fails, counted from 1.
        std::uint64_t n;
        const char* message;
    };
    // The writes are numbered as counted above: 1 is the placeholder, 2 to 5 the chunks, 6 the
    // metadata size, 7 the metadata and 8 the trailer offset. Write 3 is therefore the second
    // chunk.
    const Case output_cases[] = {
        {vc::test::kOpOpen, 1, "FileOutputStream::AppendData: open file failed - "},
        {vc::test::kOpTruncate, 1, "FileOutputStream::AppendData: truncate file failed - "},
        {vc::test::kOpWrite, 1, "FileOutputStream::WriteMetadataOffsetPlaceHolder: write file failed - "},
        {vc::test::kOpWrite, 3, "FileOutputStream::AppendData: write file failed - "},
        {vc::test::kOpWrite, 6, "FileOutputStream::WriteMetadata: write file failed - "},
        {vc::test::kOpWrite, 8, "FileOutputStream::WriteMetadata: write file failed - "},
    };
    for (const auto& c : output_cases) {
        SCOPED_TRACE(c.message + std::to_string(c.n));
        FaultFileSystem file_system(dir.path());
        file_system.fail_at(c.n, c.kind, vc::test::FaultAction::error, EIO);
        FileOutputStream stream((dir / "out.dat").string(), false, true, vc::platform::File(), file_system);
        stream.SetMetadata(vc::platform::SecureBytes(std::size_t{2}));
        bool written = true;
        // Stops at the first failed append. SetEndOfData is never called, so the failing writes 6
        // and 8 show that the append flagged as last also writes the metadata and the offset, and
        // reports their failure.
        for (std::size_t at = 0; written && at < content.size(); at += 30) {
            const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(30, content.size() - at));
            written = stream.AppendData(content.data() + at, size, at + size == content.size());
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(file_system.triggered());
        EXPECT_EQ(stream.failure().reason().rfind(c.message, 0), 0u) << stream.failure().reason();
    }

    // Read 1 is the offset, 2 the metadata size, 3 the metadata, and 4 and 5 the chunks, so the
    // last case fails after 64 bytes were already delivered.
    const Case input_cases[] = {
        {vc::test::kOpOpen, 1, "FileConstructorInputStream::FCISInitialize: open file failed - "},
        {vc::test::kOpSize, 1, "FileConstructorInputStream::FCISInitialize: get file size failed - "},
        {vc::test::kOpRead, 1, "FileConstructorInputStream::ReadMetadata: read file failed - "},
        {vc::test::kOpRead, 3, "FileConstructorInputStream::ReadMetadata: read file failed - "},
        {vc::test::kOpRead, 5, "FileConstructorInputStream::ProcessNextChunk: read file failed - "},
    };
    for (const auto& c : input_cases) {
        SCOPED_TRACE(c.message + std::to_string(c.n));
        FaultFileSystem file_system(dir.path());
        file_system.fail_at(c.n, c.kind, vc::test::FaultAction::error, EIO);
        // Reads the file written by the first block of this test, which has to run before.
        const ReadBack back = read_with_stream(path, true, 64, file_system);
        EXPECT_FALSE(back.ok);
        // Shows that the planted fault was reached, so the failure does not come from something
        // else.
        EXPECT_TRUE(file_system.triggered());
        EXPECT_EQ(back.failure.reason().rfind(c.message, 0), 0u) << back.failure.reason();
    }
}

} // namespace

} // namespace file_streams_test
