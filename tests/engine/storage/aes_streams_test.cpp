/*
 * Checks the AES constructor and reconstructor streams against each other and against direct zlib
 * and crypto calls. Content is deflated, padded to 16-byte blocks, encrypted and closed with an
 * HMAC, which goes into a metadata block together with a wrapped pad count; the rebuild takes the
 * stored bytes and that block and undoes this. Most tests go through a Fixture, whose one key and
 * IV join its protect and rebuild steps, while an OutputRecord notes what the outputs saw.
 * Metadata and HMAC may be read only after a constructor has been driven to its end. The later
 * tests damage, cut short or misuse the streams and check the reason, the abort and that no end
 * was announced.
 */
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes_common.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_output.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include "recording_output_stream.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/sample_content.h"
#include "support/temp_dir.h"
#include "support/test_crypto_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace aes_streams_test {

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using bytes = std::vector<std::uint8_t>;
using vc::test::OutputRecord;

namespace {

using vc::test::text_like;

// The same size and seed give the same bytes on every run. The top byte of the state is used,
// since the low bits of such a generator repeat after short periods; zlib finds next to nothing to
// compress in the result.
bytes random_bytes(std::size_t n, std::uint32_t seed = 7)
{
    bytes out(n);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        out[i] = static_cast<std::uint8_t>(state >> 56);
    }
    return out;
}

// The source has a chunk size of its own, which need not be that of the stream reading it; some
// tests set them apart on purpose.
std::unique_ptr<MemoryConstructorInputStream> memory_source(const bytes& data,
                                                            std::uint32_t chunk_size = 4096)
{
    return std::make_unique<MemoryConstructorInputStream>(chunk_size, 0, 1, 1, nullptr, data.data(),
                                                          static_cast<std::uint32_t>(data.size()));
}

struct Protected
{
    bytes data;
    // One entry for each chunk the outputs were given, in order, so tests can check how the stored
    // bytes were cut up.
    std::vector<std::uint32_t> chunk_sizes;
    bytes metadata;
    // Read from the stream itself, to be compared with the copy inside the metadata.
    bytes hmac;
};

// Holds what both directions must share: one crypto session, one key and one IV. The members
// depend on each other in the order of declaration, crypto on the session and the key on both the
// session and its curve number.
struct Fixture
{
    vc::test::CryptoSession session;
    manager& crypto = session.crypto();
    symmetric_ref key = session.symmetric_key(0);
    ClearBuffer iv;
    Fixture() { crypto.make_iv(iv); }

    // Reads metadata and HMAC after the drive, because asking for them before the last chunk is
    // fatal. The checks are EXPECT and not ASSERT, as gtest allows ASSERT only in functions that
    // return void.
    Protected protect(const bytes& content, std::uint32_t chunk_size)
    {
        OutputRecord record;
        AesConstructorInputStream stream(chunk_size, 0, 1, 1, vc::test::recording_outputs(&record),
                                         memory_source(content), &crypto, key, iv);
        EXPECT_TRUE(vc::test::drive(stream));
        EXPECT_EQ(record.end_calls, 1);
        Protected out{record.bytes, record.chunk_sizes, {}, {}};
        out.metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
        out.hmac.assign(stream.GetHmac(), stream.GetHmac() + stream.GetHmacSize());
        return out;
    }

    // Rebuilds content, pulled as a stage would; the record tells what the
    // outputs saw, `failure` receives the stream's refusal.
    bool rebuild(const bytes& data, const bytes& metadata, std::uint32_t chunk_size, OutputRecord& record,
                 const ClearBuffer* other_iv = nullptr, const symmetric_ref* other_key = nullptr,
                 vc::Status* failure = nullptr)
    {
        // A null other_key or other_iv means the fixture's own, so a test names only what it wants
        // to be wrong.
        AesReconstructorInputStream stream(chunk_size, 0, 1, 1, vc::test::recording_outputs(&record),
                                           metadata.data(), static_cast<std::uint32_t>(metadata.size()),
                                           memory_source(data), &crypto, other_key ? *other_key : key,
                                           other_iv ? *other_iv : iv);
        const StreamChunkResult result = vc::test::pull_to_end(stream);
        EXPECT_TRUE(result == StreamChunkResult::end_of_data || result == StreamChunkResult::failed);
        const bool ok = result == StreamChunkResult::end_of_data;
        // The pull result, HasFailed and failure() must tell the same story: exactly one of
        // success and failure, with a reason set only for failure.
        EXPECT_NE(ok, stream.HasFailed());
        EXPECT_EQ(ok, stream.failure().is_ok());
        if (failure)
            *failure = stream.failure();
        return ok;
    }

    // The pad count inside the metadata's package.
    int pad_count(const bytes& metadata)
    {
        // The package starts behind the type byte, the version byte and the digest, so the block
        // must be at least 2 + h bytes long. The count is the first plain byte; -1, which no count
        // can be, tells that the package did not open.
        const std::uint32_t h = crypto.get_expected_hmac_digest_size(key);
        ClearBuffer plain;
        if (!crypto.unwrap_package(key, 0, metadata.data() + 2 + h,
                                   static_cast<std::uint32_t>(metadata.size() - 2 - h), plain))
            return -1;
        return plain[0];
    }

    // Decrypts the protected bytes independently of the streams.
    bytes decrypt(const bytes& data)
    {
        // Works in one call over all chunks, which shows that the chunks are one continuous cipher
        // run and do not start over. The HMAC is not looked at, and the pad is still on the end of
        // the result.
        bytes plain(data.size());
        manager::reference<manager::aes_context_data> aes;
        crypto.initialize_aes_decrypt(key, iv, aes);
        crypto.decrypt_aes_chunk(aes, data.data(), static_cast<std::uint32_t>(data.size()), plain.data());
        return plain;
    }
};

// Inflates a zlib stream that must fill exactly `length` bytes of `data`.
bytes inflate_exactly(const bytes& data, std::size_t length, std::size_t expected_size)
{
    // One byte more than expected gives an empty result somewhere to go and lets content that is
    // one byte too long show up as a wrong size; anything longer makes zlib return an error
    // instead of Z_OK.
    bytes out(expected_size + 1);
    uLongf size = out.size();
    // Goes in as the bytes zlib may read and comes back as the bytes it did read. Equality
    // afterwards proves that the zlib stream ends exactly where the pad begins: for empty content
    // 8 of 16 bytes.
    uLong used = length;
    EXPECT_EQ(uncompress2(out.data(), &size, data.data(), &used), Z_OK);
    EXPECT_EQ(used, length);
    out.resize(size);
    return out;
}

// Generates text-like content chunk by chunk, never whole, and keeps a
// running CRC of what it produced.
class GeneratedContentStream : public ConstructorInputStream
{
public:
    GeneratedContentStream(std::uint32_t chunk_size, std::uint64_t size)
        : ConstructorInputStream(chunk_size, 0, 1, 1, nullptr), size_(size)
    {}
    // Makes one chunk for each call. The end is a call of its own, after the last bytes: 4 MiB in
    // chunks of 64 KiB take 64 calls with data and a 65th that sets end_of_data_ and pushes an
    // empty chunk.
    bool ProcessNextChunk() override
    {
        chunk_valid_ = true;
        if (produced_ >= size_) {
            end_of_data_ = true;
            length_ = 0;
            return PushChunkToOutputs();
        }
        // The minimum is taken in 64 bits and narrowed afterwards; it is at most chunk_size_, so
        // the cast loses nothing.
        length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_size_, size_ - produced_));
        buffer_.resize(length_);
        for (std::uint32_t i = 0; i < length_; ++i) {
            state_ = state_ * 1664525u + 1013904223u;
            // The text has 40 characters, so the index of 0 to 39 never reaches its closing zero
            // byte. Text of so few letters compresses well.
            buffer_[i] =
                static_cast<std::uint8_t>("lorem ipsum dolor sit amet, consectetur "[(state_ >> 9) % 40]);
        }
        // The CRC runs on from chunk to chunk, so it can be compared with one taken over the
        // rebuilt content in other chunk sizes.
        crc_ = crc32(crc_, buffer_.data(), length_);
        produced_ += length_;
        return PushChunkToOutputs();
    }
    // The empty chunk of the closing call does not count as a valid one.
    bool IsChunkValid() const override { return chunk_valid_ && length_ > 0; }
    const std::uint8_t* GetChunk() const override { return buffer_.data(); }
    std::uint32_t GetChunkSize() const override { return length_; }
    bool IsEndOfData() const override { return end_of_data_; }
    // Turns true with the call that makes the last bytes, one call before IsEndOfData does.
    bool IsLastChunk() const override { return produced_ >= size_; }
    void Abort() override { AbortOutputStreams(); }
    // Full progress is kept for the closing call, since all bytes are already produced one call
    // earlier.
    double GetProgress() const override { return end_of_data_ ? 1.0 : StreamProgress(produced_, size_); }
    std::uint64_t GetTotalSize() const override { return size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override { return nullptr; }
    std::uint32_t GetMetadataSize() override { return 0; }
    uLong crc() const { return crc_; }

private:
    std::uint64_t size_;
    std::uint64_t produced_ = 0;
    std::uint32_t length_ = 0;
    std::uint32_t state_ = 77;
    bool end_of_data_ = false;
    bytes buffer_;
    // crc32 with a null buffer returns zlib's start value, to which the chunks are then added.
    uLong crc_ = crc32(0, nullptr, 0);
};

// Keeps only a CRC of what it is given.
class CrcOutputStream : public OutputStream
{
public:
    // Writes through the caller's pointer, because the stream itself is handed over to an output
    // array; the target must outlive the stream. It is set to the start value here, so no output
    // at all leaves the CRC of empty data.
    explicit CrcOutputStream(uLong* crc) : crc_(crc) { *crc_ = crc32(0, nullptr, 0); }
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        *crc_ = crc32(*crc_, data, size);
        return true;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}

private:
    uLong* crc_;
};

} // namespace

TEST(AesStreams, EmptyContentIsOneSixteenByteChunkWithEightPadBytes)
{
    Fixture f;
    const Protected p = f.protect({}, 4096);
    // An empty zlib stream is 8 bytes long: 2 of header, 2 for an empty final block and 4 of
    // checksum. Padding brings that to one block of 16, so even empty content has a stored form.
    ASSERT_EQ(p.chunk_sizes, std::vector<std::uint32_t>{16});
    EXPECT_EQ(f.pad_count(p.metadata), 8);
    const std::uint32_t h = f.crypto.get_expected_hmac_digest_size(f.key);
    ASSERT_GT(p.metadata.size(), h + 2);
    EXPECT_EQ(p.metadata[0], 0);
    EXPECT_EQ(p.metadata[1], 0);
    // The digest sits directly behind the type and version bytes and must be the one the stream
    // reports.
    EXPECT_EQ(bytes(p.metadata.begin() + 2, p.metadata.begin() + 2 + h), p.hmac);
    EXPECT_TRUE(inflate_exactly(f.decrypt(p.data), 8, 0).empty());

    OutputRecord record;
    ASSERT_TRUE(f.rebuild(p.data, p.metadata, 4096, record));
    EXPECT_TRUE(record.bytes.empty());
    // Rebuilding nothing gives the outputs no empty chunk, just the one call that marks the end.
    EXPECT_TRUE(record.chunk_sizes.empty());
    EXPECT_EQ(record.end_calls, 1);
    EXPECT_EQ(record.abort_calls, 0);
}

TEST(AesStreams, RoundTripsAcrossContentAndChunkSizes)
{
    Fixture f;
    struct Case
    {
        std::size_t size;
        std::uint32_t constructor_chunk;
        std::uint32_t reconstructor_chunk; // also the source's chunk size
        bool random;
    };
    // The sizes 4095, 4096 and 4097 lie around a chunk border, and 16 is the smallest constructor
    // chunk that holds a block. The rebuild side also runs with 1, 17, 333 and 1000, as only the
    // constructor's chunks have to be whole blocks.
    const Case cases[] = {
        {1, 4096, 4096, false},    {100, 16, 16, false},     {4095, 4096, 4096, true},
        {4096, 4096, 4096, true},  {4097, 4096, 4096, true}, {3 * 4096, 4096, 1000, true},
        {50000, 64, 4096, false},  {50000, 4096, 17, false}, {200000, 65536, 65536, true},
        {200000, 1024, 333, true}, {1000, 1024, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << " " << c.constructor_chunk << " " << c.reconstructor_chunk);
        const bytes content = c.random ? random_bytes(c.size) : text_like(c.size);
        const Protected p = f.protect(content, c.constructor_chunk);

        // Every chunk but the last is full; all are whole blocks.
        ASSERT_FALSE(p.chunk_sizes.empty());
        // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
        for (std::size_t i = 0; i + 1 < p.chunk_sizes.size(); ++i)
            ASSERT_EQ(p.chunk_sizes[i], c.constructor_chunk);
        EXPECT_LE(p.chunk_sizes.back(), c.constructor_chunk);
        EXPECT_EQ(p.data.size() % 16, 0u);

        // The stored form: a zlib stream, then exactly pad-count bytes.
        const int pad = f.pad_count(p.metadata);
        ASSERT_GE(pad, 0);
        ASSERT_LT(pad, 16);
        // Checks the form without the reconstructor, so a mistake made alike in both streams
        // cannot cancel itself out.
        EXPECT_EQ(inflate_exactly(f.decrypt(p.data), p.data.size() - static_cast<std::size_t>(pad), c.size),
                  content);

        OutputRecord record;
        ASSERT_TRUE(f.rebuild(p.data, p.metadata, c.reconstructor_chunk, record));
        EXPECT_EQ(record.bytes, content);
        EXPECT_EQ(record.end_calls, 1);
        EXPECT_EQ(record.abort_calls, 0);
        // The rebuilt content must come in full chunks too, with the last flag on the final one
        // and nowhere else. For 50000 bytes in chunks of 4096 that is 12 full chunks and one of
        // 848.
        for (std::size_t i = 0; i + 1 < record.chunk_sizes.size(); ++i) {
            ASSERT_EQ(record.chunk_sizes[i], c.reconstructor_chunk);
            ASSERT_FALSE(record.last_flags[i]);
        }
        // Needs at least one chunk, which holds because no case above is empty; empty content
        // would leave the list without a last element.
        EXPECT_TRUE(record.last_flags.back());
    }
}

// A source whose size was measured before it grew (a file written to
// meanwhile) says less than it gives.
class ShortSaidSource final : public MemoryConstructorInputStream
{
public:
    ShortSaidSource(const bytes& data, std::uint64_t said)
        : MemoryConstructorInputStream(4096, 0, 1, 1, nullptr, data.data(),
                                       static_cast<std::uint32_t>(data.size())),
          said_(said)
    {}
    // Only the announced size is changed; the base class still hands out all of the data.
    std::uint64_t GetTotalSize() const override { return said_; }

private:
    std::uint64_t said_;
};

TEST(AesStreams, ASourceLongerThanItSaidStillGivesFullChunks)
{
    Fixture f;
    struct Case
    {
        std::size_t size;
        std::uint64_t said;
        bool random;
    };
    // The announced sizes run from 0 to 4000 bytes, all below the real ones, with content that
    // compresses well and content that hardly does. What is announced may guide the first
    // allocation but must not limit what is read.
    const Case cases[] = {{5000, 0, true},  {5000, 10, true},    {50000, 100, false},
                          {50000, 0, true}, {20000, 4000, true}, {300, 0, false}};
    constexpr std::uint32_t kChunk = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " said " << c.said);
        const bytes content = c.random ? random_bytes(c.size) : text_like(c.size);
        OutputRecord record;
        AesConstructorInputStream stream(kChunk, 0, 1, 1, vc::test::recording_outputs(&record),
                                         std::make_unique<ShortSaidSource>(content, c.said), &f.crypto, f.key,
                                         f.iv);
        ASSERT_TRUE(vc::test::drive(stream));
        // The honest form has the same key, IV and content, so its compressed length and chunk
        // sizes must match. The bytes are not compared, as the pad is drawn at random for each
        // form.
        const Protected honest = f.protect(content, kChunk);
        // The same chunks as from a source that told its size, whole blocks.
        EXPECT_EQ(record.chunk_sizes, honest.chunk_sizes);
        EXPECT_EQ(record.bytes.size() % 16, 0u);
        const bytes metadata(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
        OutputRecord rebuilt;
        ASSERT_TRUE(f.rebuild(record.bytes, metadata, kChunk, rebuilt));
        EXPECT_EQ(rebuilt.bytes, content);
    }
}

TEST(AesStreams, ARebuildFromAStoredFormLongerThanItSaidGivesTheWholeContent)
{
    // The rebuild sizes its first blocks by the stored size; more stored
    // bytes, or content that inflates far beyond them, make the blocks grow.
    Fixture f;
    struct Case
    {
        std::size_t size;
        std::uint64_t said;
        bool random;
    };
    // Here `said` is the announced length of the stored form, not of the content. The 50000 bytes
    // of text announced as 100 have both causes of growth at once.
    const Case cases[] = {{5000, 0, true}, {50000, 100, false}, {20000, 4000, true}, {300, 0, false}};
    constexpr std::uint32_t kChunk = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " said " << c.said);
        const bytes content = c.random ? random_bytes(c.size) : text_like(c.size);
        const Protected p = f.protect(content, kChunk);
        OutputRecord record;
        AesReconstructorInputStream stream(kChunk, 0, 1, 1, vc::test::recording_outputs(&record),
                                           p.metadata.data(), static_cast<std::uint32_t>(p.metadata.size()),
                                           std::make_unique<ShortSaidSource>(p.data, c.said), &f.crypto,
                                           f.key, f.iv);
        ASSERT_EQ(vc::test::pull_to_end(stream), StreamChunkResult::end_of_data);
        EXPECT_EQ(record.bytes, content);
    }
}

TEST(AesStreams, LargeGeneratedContentStreamsThroughInBoundedMemory)
{
    Fixture f;
    // 4 MiB, that is 64 chunks of 64 KiB.
    constexpr std::uint64_t kSize = 4u << 20;
    constexpr std::uint32_t kChunk = 64 * 1024;
    OutputRecord stored;
    // The constructor takes ownership below; the raw pointer is kept for the CRC and is good for
    // as long as `constructor` lives.
    auto* source = new GeneratedContentStream(kChunk, kSize);
    AesConstructorInputStream constructor(kChunk, 0, 1, 1, vc::test::recording_outputs(&stored),
                                          std::unique_ptr<ConstructorInputStream>(source), &f.crypto, f.key,
                                          f.iv);
    // One chunk of its own plus the one its source reports, and so independent of the 4 MiB of
    // content.
    EXPECT_EQ(constructor.GetMemoryUsage(), 2 * kChunk);
    ASSERT_TRUE(vc::test::drive(constructor));
    const bytes metadata(constructor.GetMetadata(),
                         constructor.GetMetadata() + constructor.GetMetadataSize());

    uLong rebuilt_crc = 0;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<CrcOutputStream>(&rebuilt_crc));
    AesReconstructorInputStream reconstructor(kChunk, 0, 1, 1, std::move(outputs), metadata.data(),
                                              static_cast<std::uint32_t>(metadata.size()),
                                              memory_source(stored.bytes, kChunk), &f.crypto, f.key, f.iv);
    ASSERT_TRUE(vc::test::drive(reconstructor));
    // Neither end kept the whole content, so the two running CRCs stand in for a comparison;
    // total() below confirms the length.
    EXPECT_EQ(rebuilt_crc, source->crc());
    EXPECT_EQ(reconstructor.total(), kSize);
}

TEST(AesStreams, PadCountMatchesTheCompressedLength)
{
    // Over many small contents every pad count appears, 0 included (a
    // compressed length that is already whole blocks gets no pad).
    Fixture f;
    std::vector<bool> seen(16, false);
    // The pad fills up to the next multiple of 16: a compressed length of 8 gets 8 bytes, 16 gets
    // none and 17 gets 15. Contents growing byte by byte move the length through all remainders.
    for (std::size_t size = 0; size < 96; ++size) {
        const bytes content = random_bytes(size, static_cast<std::uint32_t>(size) + 3);
        const Protected p = f.protect(content, 256);
        const int pad = f.pad_count(p.metadata);
        ASSERT_GE(pad, 0);
        seen[static_cast<std::size_t>(pad)] = true;
        EXPECT_EQ(inflate_exactly(f.decrypt(p.data), p.data.size() - static_cast<std::size_t>(pad), size),
                  content);
    }
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_TRUE(seen[static_cast<std::size_t>(pad)]) << pad;
}

TEST(AesStreams, AnyFaultInTheStoredFormIsRefusedAndTheOutputsAborted)
{
    Fixture f;
    const bytes content = text_like(20000);
    const Protected p = f.protect(content, 1024);
    ASSERT_GE(p.chunk_sizes.size(), 3u);
    const std::uint32_t h = f.crypto.get_expected_hmac_digest_size(f.key);
    // A second call for the same curve gives a different key, so the case differs in the key alone
    // and not in its length or curve.
    const symmetric_ref other_key = f.session.symmetric_key(0);
    ClearBuffer other_iv = f.iv;
    other_iv[0] ^= 0x80;
    // One byte short of an AES block, the closest wrong length from below.
    const ClearBuffer short_iv(15, f.iv.GetData());

    // Both helpers change one bit in a copy, so each case starts from the intact form.
    const auto flip_data = [&](std::size_t at) {
        bytes d = p.data;
        d[at] ^= 0x01;
        return d;
    };
    const auto flip_metadata = [&](std::size_t at) {
        bytes m = p.metadata;
        m[at] ^= 0x01;
        return m;
    };
    // A null reason means that any refusal will do; a null iv or key means the fixture's own.
    struct Case
    {
        const char* what;
        bytes data;
        bytes metadata;
        const char* reason;
        const ClearBuffer* iv = nullptr;
        const symmetric_ref* key = nullptr;
    };
    // A refusal carries the name of the step that made it. The metadata and the IV can be judged
    // at the start, the stored bytes only while chunks are processed; the check below accepts
    // either prefix.
    const std::string refusal_at_start = "AesReconstructorInputStream::ARISInitialize: ";
    const std::string refusal = "AesReconstructorInputStream::ProcessNextChunk: ";
    // The metadata cases go through the block by position: byte 0 is the type, byte 1 the version,
    // 2 + h - 1 the last digest byte, and what follows is the package. A block of exactly 2 + h
    // bytes has no package and is refused for its size, just like a shorter one.
    const std::vector<Case> cases = {
        {"first byte", flip_data(0), p.metadata, nullptr},
        // Damage inside the compressed data may stop inflation before the
        // HMAC is reached; either way the rebuild is refused.
        {"middle chunk", flip_data(p.data.size() / 2), p.metadata, nullptr},
        {"last byte", flip_data(p.data.size() - 1), p.metadata, "invalid HMAC"},
        {"last chunk missing", bytes(p.data.begin(), p.data.end() - p.chunk_sizes.back()), p.metadata,
         "invalid HMAC"},
        {"a block added",
         [&] {
             bytes d = p.data;
             d.insert(d.end(), 16, 0);
             return d;
         }(),
         p.metadata, "invalid HMAC"},
        {"HMAC in the metadata", p.data, flip_metadata(2 + h - 1), "invalid HMAC"},
        {"metadata package", p.data, flip_metadata(p.metadata.size() - 1), "invalid metadata package"},
        {"metadata type", p.data, flip_metadata(0), "invalid metadata type"},
        {"metadata version", p.data, flip_metadata(1), "invalid metadata version"},
        {"metadata without package", p.data, bytes(p.metadata.begin(), p.metadata.begin() + 2 + h),
         "invalid metadata size"},
        {"metadata cut short", p.data, bytes(p.metadata.begin(), p.metadata.begin() + 2 + h - 1),
         "invalid metadata size"},
        {"no metadata", p.data, {}, "invalid metadata size"},
        {"other key", p.data, p.metadata, "invalid metadata package", nullptr, &other_key},
        // Not covered by the HMAC: decrypts to bytes that do not inflate.
        {"other IV", p.data, p.metadata, "inflate failed", &other_iv},
        {"IV of 15 bytes", p.data, p.metadata, "invalid initialization vector", &short_iv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::test::LogCapture log;
        OutputRecord record;
        vc::Status failure;
        EXPECT_FALSE(f.rebuild(c.data, c.metadata, 4096, record, c.iv, c.key, &failure));
        EXPECT_EQ(record.end_calls, 0);
        // The stream itself aborts its outputs on refusal, and does so exactly once; the test
        // never calls Abort.
        EXPECT_EQ(record.abort_calls, 1);
        // The content is never complete before the HMAC has been checked. Of 20000 bytes in chunks
        // of 4096, four chunks or 16384 bytes may be out by then, but not the remaining 3616.
        EXPECT_LT(record.bytes.size(), content.size());
        // A refusal at the start gives the outputs nothing, so there may be no flag to look at.
        if (!record.last_flags.empty()) {
            EXPECT_FALSE(record.last_flags.back());
        }
        const auto messages = log.messages();
        ASSERT_FALSE(messages.empty());
        // The caller gets the logged line.
        EXPECT_EQ(failure.reason(), messages.back());
        if (c.reason != nullptr) {
            const std::string at_start = refusal_at_start + c.reason;
            const std::string later = refusal + c.reason;
            EXPECT_TRUE(messages.back() == at_start || messages.back() == later) << messages.back();
        }
    }
}

TEST(AesStreams, AStoredFormAuthenticatedAheadInflatesWithoutAnotherCryptoCall)
{
    const bytes content = text_like(20000);
    const struct
    {
        const char* what;
        std::uint32_t chunk_size;
        bool damaged;
    } cases[] = {
        // Every later call would be fatal with the crypto session closed.
        {"the whole form in one chunk", 64 * 1024, false},
        {"the form in several chunks", 1024, false},
        {"a damaged form", 64 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fixture of its own, because one of them closes the crypto session.
        Fixture f;
        const Protected p = f.protect(content, 1024);
        bytes data = p.data;
        if (c.damaged)
            data.back() ^= 0x01;
        vc::test::LogCapture log;
        OutputRecord record;
        AesReconstructorInputStream stream(c.chunk_size, 0, 1, 1, vc::test::recording_outputs(&record),
                                           p.metadata.data(), static_cast<std::uint32_t>(p.metadata.size()),
                                           memory_source(data), &f.crypto, f.key, f.iv);
        if (c.damaged) {
            EXPECT_FALSE(stream.AuthenticateAhead());
            // The outputs are aborted by AuthenticateAhead itself, before anything has been
            // pulled, and the reason is the one an ordinary rebuild would give.
            EXPECT_EQ(record.abort_calls, 1);
            EXPECT_EQ(stream.failure().reason(),
                      "AesReconstructorInputStream::ProcessNextChunk: invalid HMAC");
            // A refused stream stays refused: the next call returns false again and is not a fatal
            // misuse.
            EXPECT_FALSE(stream.ProcessNextChunk());
            continue;
        }
        ASSERT_TRUE(stream.AuthenticateAhead());
        const bool whole = data.size() <= c.chunk_size;
        // Guards the table: the compressed text must be longer than 1024 bytes and fit into 64
        // KiB, or the cases would not test what they say.
        EXPECT_EQ(whole, c.chunk_size > 1024);
        // With the session closed, any crypto call during the pull would be fatal, so reaching the
        // end proves that decryption and HMAC were already done. This is tried only when the whole
        // form is in a single chunk.
        if (whole)
            f.crypto.close_session();
        EXPECT_EQ(vc::test::pull_to_end(stream), StreamChunkResult::end_of_data);
        EXPECT_EQ(record.bytes, content);
        EXPECT_EQ(record.end_calls, 1);
        EXPECT_EQ(record.abort_calls, 0);
    }
}

TEST(AesStreams, AFlippedBitAnywhereInTheStoredDataIsRefused)
{
    Fixture f;
    const Protected p = f.protect(random_bytes(6000), 512);
    vc::test::LogCapture log;
    // 97 is 6 * 16 + 1, so each step lands one byte further inside its AES block (0, 1, 2 and so
    // on) and all 16 positions are tried without testing every byte.
    for (std::size_t at = 0; at < p.data.size(); at += 97) {
        // The lowest and the highest bit of the byte.
        for (const std::uint8_t bit : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
            SCOPED_TRACE(testing::Message() << at << " " << int(bit));
            bytes damaged = p.data;
            damaged[at] ^= bit;
            OutputRecord record;
            vc::Status failure;
            EXPECT_FALSE(f.rebuild(damaged, p.metadata, 512, record, nullptr, nullptr, &failure));
            EXPECT_EQ(record.end_calls, 0);
            EXPECT_EQ(record.abort_calls, 1);
            // rfind from position 0 tests for a prefix. The reason after it is left open, as
            // damage may be noticed by zlib or by the HMAC depending on where it lies.
            EXPECT_EQ(failure.reason().rfind("AesReconstructorInputStream::ProcessNextChunk: ", 0), 0u);
        }
    }
}

TEST(AesStreams, ARefusedRebuildLeavesNoPartialOutputFile)
{
    Fixture f;
    const bytes content = random_bytes(20000);
    const Protected p = f.protect(content, 1024);
    bytes tampered = p.data;
    // So close to the end the change lies in the last chunk, whose content must still be held back
    // when the HMAC fails.
    tampered[tampered.size() - 5] ^= 0x10;
    vc::test::TempDir dir;
    const std::string path = (dir.path() / "rebuilt.bin").string();

    // The order matters: the intact run leaves a finished file at the path, and the refused run
    // must then end with no file there at all, neither the old one nor part of a new one.
    for (const bool intact : {true, false}) {
        SCOPED_TRACE(intact);
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<FileOutputStream>(path, false, false, vc::platform::File()));
        const bytes& data = intact ? p.data : tampered;
        AesReconstructorInputStream stream(1024, 0, 1, 1, std::move(outputs), p.metadata.data(),
                                           static_cast<std::uint32_t>(p.metadata.size()), memory_source(data),
                                           &f.crypto, f.key, f.iv);
        vc::test::LogCapture log;
        EXPECT_EQ(vc::test::drive(stream), intact);
        // Checked while the stream still exists, so the file must be in place or gone when the
        // drive returns, not just after the destructor has run.
        EXPECT_EQ(std::filesystem::exists(path), intact);
        if (intact) {
            EXPECT_EQ(std::filesystem::file_size(path), content.size());
        } else {
            EXPECT_TRUE(log.contains("AesReconstructorInputStream::ProcessNextChunk: invalid HMAC"));
            EXPECT_EQ(stream.failure().reason(),
                      "AesReconstructorInputStream::ProcessNextChunk: invalid HMAC");
        }
    }
}

// Forms only a key holder can make: authenticated bytes whose zlib stream is
// cut short or runs on past its end are refused, whether the last chunk
// inflates in many calls (small chunks) or in one finishing call.
TEST(AesStreams, AnAuthenticatedStreamThatDoesNotEndRightIsRefused)
{
    Fixture f;
    const bytes content = text_like(5000);
    // compressBound gives the largest size zlib can need; deflated_size goes in as that room and
    // comes back as the real length, to which the buffer is then cut.
    bytes deflated(compressBound(static_cast<uLong>(content.size())));
    uLongf deflated_size = deflated.size();
    ASSERT_EQ(
        compress2(deflated.data(), &deflated_size, content.data(), content.size(), Z_DEFAULT_COMPRESSION),
        Z_OK);
    deflated.resize(deflated_size);
    // Encrypts the stored bytes with their pad and closes them with their
    // HMAC and metadata, as the constructor does.
    const auto seal = [&f](bytes plain, bytes& metadata) {
        // The pad is counted from the given bytes, whether they are a whole zlib stream or not, so
        // the metadata is right for them and the stream's end is the only thing wrong. The pad's
        // value is free, as just its length is recorded.
        const std::uint32_t pad = vc::aes_streams::pad_count_for(plain.size());
        plain.resize(plain.size() + pad, 0x5A);
        bytes data(plain.size());
        manager::reference<manager::aes_context_data> aes;
        f.crypto.initialize_aes_encrypt(f.key, f.iv, aes);
        f.crypto.encrypt_aes_chunk(aes, plain.data(), static_cast<std::uint32_t>(plain.size()), data.data());
        manager::reference<manager::hmac_context_data> hmac;
        f.crypto.initialize_hmac(f.key, hmac);
        // The HMAC is taken over the encrypted bytes, pad included, so it can come only after the
        // encryption; build_metadata then needs the finished digest.
        f.crypto.hmac_chunk(hmac, data.data(), static_cast<std::uint32_t>(data.size()));
        ClearBuffer mac;
        f.crypto.finalize_hmac(hmac, mac);
        const vc::platform::SecureBytes block =
            vc::aes_streams::build_metadata(f.crypto, f.key, mac, static_cast<std::uint8_t>(pad), nullptr, 0);
        metadata.assign(block.data(), block.data() + block.size());
        return data;
    };
    const auto first = [&deflated](std::size_t n) { return bytes(deflated.begin(), deflated.begin() + n); };
    bytes longer = deflated;
    // The added byte counts as data and not as pad, so inflation ends one byte before the place
    // the pad count names.
    longer.push_back(0);
    struct Case
    {
        const char* what;
        bytes stored;
        bool whole;
    };
    const Case cases[] = {
        {"the whole stream", deflated, true},
        {"its last byte missing", first(deflated.size() - 1), false},
        {"cut in half", first(deflated.size() / 2), false},
        {"a byte after its end", longer, false},
    };
    for (const Case& c : cases)
        for (const std::uint32_t chunk : {17u, 65536u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", chunks of " << chunk);
            bytes metadata;
            const bytes data = seal(c.stored, metadata);
            OutputRecord record;
            vc::Status failure;
            vc::test::LogCapture log;
            ASSERT_EQ(f.rebuild(data, metadata, chunk, record, nullptr, nullptr, &failure), c.whole);
            if (c.whole) {
                EXPECT_EQ(record.bytes, content);
                EXPECT_EQ(record.end_calls, 1);
            } else {
                // The HMAC is correct here, so the refusal has to come from zlib's result: the
                // stream must end, and end exactly before the pad.
                EXPECT_EQ(failure.reason(), "AesReconstructorInputStream::ProcessNextChunk: inflate failed");
                EXPECT_EQ(record.end_calls, 0);
                EXPECT_EQ(record.abort_calls, 1);
            }
        }
}

TEST(AesStreams, ContentMetadataTravelsInsideThePackage)
{
    Fixture f;
    const bytes content = text_like(5000);
    const bytes content_metadata = {1, 2, 3, 4, 5};
    OutputRecord stored;
    {
        AesConstructorOutputStream output(std::make_unique<vc::test::RecordingOutputStream>(&stored),
                                          &f.crypto, f.key, f.iv);
        // Set before the first data, and wrapped later behind the pad count in the package; it is
        // no part of the compressed content.
        output.SetMetadata(vc::platform::SecureBytes(content_metadata.data(), content_metadata.size()));
        ASSERT_TRUE(output.AppendData(content.data(), 4096, false));
        // The remaining 904 bytes, marked as the last piece.
        ASSERT_TRUE(output.AppendData(content.data() + 4096,
                                      static_cast<std::uint32_t>(content.size() - 4096), true));
        ASSERT_TRUE(output.SetEndOfData());
    }
    EXPECT_EQ(stored.end_calls, 1);
    EXPECT_TRUE(stored.last_flags.back());
    // The push form passes on chunks of its own sizing, so only whole blocks are asked for, not
    // full chunks.
    for (std::uint32_t size : stored.chunk_sizes)
        EXPECT_EQ(size % 16, 0u);

    OutputRecord record;
    AesReconstructorInputStream stream(4096, 0, 1, 1, vc::test::recording_outputs(&record),
                                       stored.metadata.data(),
                                       static_cast<std::uint32_t>(stored.metadata.size()),
                                       memory_source(stored.bytes), &f.crypto, f.key, f.iv);
    // No chunk has been processed yet at this point, so the package has already been opened by the
    // reconstructor's own construction.
    EXPECT_EQ(record.metadata, content_metadata); // handed on at construction
    const vc::platform::SecureBytes slave = stream.GetSlaveMetadata();
    EXPECT_EQ(bytes(slave.data(), slave.data() + slave.size()), content_metadata);
    ASSERT_TRUE(vc::test::drive(stream));
    EXPECT_EQ(record.bytes, content);
}

TEST(AesStreams, PushFormMatchesThePullForm)
{
    Fixture f;
    struct Case
    {
        std::size_t size;
        std::uint32_t piece; // appended in pieces of this size, the rest last
    };
    // The last case has a piece larger than the content, so everything arrives in one append.
    const Case cases[] = {{0, 16}, {10, 16}, {5000, 16}, {5000, 4096}, {100000, 8192}, {100000, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.piece);
        const bytes content = text_like(c.size, 9);
        OutputRecord stored;
        {
            AesConstructorOutputStream output(std::make_unique<vc::test::RecordingOutputStream>(&stored),
                                              &f.crypto, f.key, f.iv);
            std::size_t at = 0;
            // Strictly greater, so that something is always left to carry the last flag. 5000
            // bytes in pieces of 16 make 312 appends and a last one of 8; content of exactly one
            // piece skips the loop.
            while (c.size - at > c.piece) {
                ASSERT_TRUE(output.AppendData(content.data() + at, c.piece, false));
                at += c.piece;
            }
            // Empty content makes no append at all, so SetEndOfData alone has to produce the
            // 16-byte chunk.
            if (c.size > 0) {
                ASSERT_TRUE(
                    output.AppendData(content.data() + at, static_cast<std::uint32_t>(c.size - at), true));
            }
            ASSERT_TRUE(output.SetEndOfData());
        }
        if (c.size == 0) {
            EXPECT_EQ(stored.chunk_sizes, std::vector<std::uint32_t>{16});
            EXPECT_EQ(f.pad_count(stored.metadata), 8);
        }
        OutputRecord record;
        ASSERT_TRUE(f.rebuild(stored.bytes, stored.metadata, 4096, record));
        EXPECT_EQ(record.bytes, content);
    }
}

TEST(AesStreams, SlaveAndSourceFailuresAreReturnedNotFatal)
{
    Fixture f;
    const bytes content = random_bytes(10000);
    // The slave fails on its second chunk.
    OutputRecord record;
    // The second argument is the number of chunks the recording output takes before it fails: 1
    // lets the first through, 0 refuses at once.
    AesConstructorOutputStream output(std::make_unique<vc::test::RecordingOutputStream>(&record, 1),
                                      &f.crypto, f.key, f.iv);
    EXPECT_TRUE(output.AppendData(content.data(), 4096, false));
    EXPECT_FALSE(output.AppendData(content.data() + 4096, 4096, false));
    // The slave's own reason is passed up unchanged, so the caller learns the cause and not just
    // that an append failed.
    EXPECT_EQ(output.failure().reason(), "disk full");
    output.Abort();
    EXPECT_EQ(record.abort_calls, 1);

    // Empty content into a slave that refuses its only chunk.
    OutputRecord empty_record;
    AesConstructorOutputStream empty_output(
        std::make_unique<vc::test::RecordingOutputStream>(&empty_record, 0), &f.crypto, f.key, f.iv);
    // Nothing was appended, so the only chunk is written here and the slave's refusal shows up as
    // the result of this call.
    EXPECT_FALSE(empty_output.SetEndOfData());
    EXPECT_EQ(empty_output.failure().reason(), "disk full");

    // A source that cannot be read: both streams fail with its reason.
    vc::test::TempDir dir;
    const std::string missing = (dir / "missing").string();
    // The file does not exist. The source can still be built and handed over; its failure comes
    // out only when the stream is pulled.
    const auto unreadable = [&] {
        return std::make_unique<FileConstructorInputStream>(4096, 0, 1, 1, nullptr, missing,
                                                            vc::platform::File(), false);
    };
    vc::test::LogCapture log;
    AesConstructorInputStream constructor(4096, 0, 1, 1, nullptr, unreadable(), &f.crypto, f.key, f.iv);
    EXPECT_EQ(vc::test::pull_to_end(constructor), StreamChunkResult::failed);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(constructor.failure().reason(), log.messages().back());
    EXPECT_EQ(constructor.failure().reason().rfind(
                  "FileConstructorInputStream::FCISInitialize: open file failed - ", 0),
              0u);
    // A valid form is needed for its metadata alone, so that the reconstructor fails because of
    // its source and not because of the block.
    const Protected p = f.protect(content, 4096);
    AesReconstructorInputStream reconstructor(4096, 0, 1, 1, nullptr, p.metadata.data(),
                                              static_cast<std::uint32_t>(p.metadata.size()), unreadable(),
                                              &f.crypto, f.key, f.iv);
    EXPECT_EQ(vc::test::pull_to_end(reconstructor), StreamChunkResult::failed);
    EXPECT_EQ(reconstructor.failure().reason(), constructor.failure().reason());
}

TEST(AesStreams, PulledWithoutWaitingAStageIsPendingUntilItHasAWholeChunk)
{
    Fixture f;
    const bytes content = text_like(20000);
    // The source gives 1024 bytes at a time and the stage wants 4096 compressed ones, so several
    // source chunks go in before one comes out.
    AesConstructorInputStream stream(4096, 0, 1, 1, nullptr, memory_source(content, 1024), &f.crypto, f.key,
                                     f.iv);
    std::map<StreamChunkResult, int> seen;
    StreamChunkResult result = StreamChunkResult::pending;
    // The limit of 1000 calls turns a stage that never finishes into a failed check below instead
    // of a test that hangs.
    for (int calls = 0;
         calls < 1000 && result != StreamChunkResult::end_of_data && result != StreamChunkResult::failed;
         ++calls) {
        // With false the call does not wait: it returns `pending` when one step has not yet filled
        // a chunk.
        result = GetNextStreamChunk(&stream, false);
        ++seen[result];
    }
    EXPECT_EQ(result, StreamChunkResult::end_of_data);
    EXPECT_GT(seen[StreamChunkResult::pending], 0);
    EXPECT_GT(seen[StreamChunkResult::chunk], 0);
    // operator[] adds a zero for a result that never came up, so looking it up is enough.
    EXPECT_EQ(seen[StreamChunkResult::failed], 0);
}

TEST(AesStreams, ProgressAndMemoryStayBoundedByTheChunkSizes)
{
    Fixture f;
    const bytes content = random_bytes(300000);
    OutputRecord record;
    AesConstructorInputStream stream(16384, 0, 1, 1, vc::test::recording_outputs(&record),
                                     memory_source(content, 8192), &f.crypto, f.key, f.iv);
    EXPECT_EQ(stream.GetTotalSize(), content.size());
    // The stream adds its own chunk to what its source reports; a memory source reports its whole
    // content, which gives 16384 + 300000 = 316384.
    EXPECT_EQ(stream.GetMemoryUsage(), 16384u + static_cast<std::uint32_t>(content.size()));
    EXPECT_EQ(stream.GetCostWeight(), 200u);
    double last = 0.0;
    while (!stream.IsEndOfData()) {
        ASSERT_TRUE(stream.ProcessNextChunk());
        const double progress = stream.GetProgress();
        EXPECT_GE(progress, last);
        // Progress may reach 1.0 only together with the end of the data, and by the check above it
        // never goes back.
        EXPECT_TRUE(stream.IsEndOfData() ? progress == 1.0 : progress < 1.0);
        last = progress;
    }
}

TEST(AesStreamsDeath, MisuseIsFatal)
{
    // Each case pairs an action with the function name its fatal message must carry. The lambdas
    // capture nothing and build their own fixture, so no state passes between cases.
    const vc::test::FatalCase cases[] = {
        {"chunk size 1000",
         [] {
             Fixture f;
             // 1000 is 62 * 16 + 8 and so not a whole number of AES blocks, which the constructor
             // requires of its chunk size.
             AesConstructorInputStream stream(1000, 0, 1, 1, nullptr, memory_source({}), &f.crypto, f.key,
                                              f.iv);
         },
         "AesConstructorInputStream::ACISInitialize"},
        {"metadata before the last chunk",
         [] {
             Fixture f;
             const bytes content = random_bytes(100000);
             AesConstructorInputStream stream(1024, 0, 1, 1, nullptr, memory_source(content), &f.crypto,
                                              f.key, f.iv);
             // With 100000 bytes that hardly compress and chunks of 1024, one step is far from the
             // end, so there is no HMAC for the metadata yet.
             stream.ProcessNextChunk();
             stream.GetMetadata();
         },
         "AesConstructorInputStream::GetMetadata"},
        {"a chunk after the end",
         [] {
             Fixture f;
             AesConstructorInputStream stream(1024, 0, 1, 1, nullptr, memory_source({}), &f.crypto, f.key,
                                              f.iv);
             // The drive takes the stream to its regular end; the one call after it is the misuse.
             vc::test::drive(stream);
             stream.ProcessNextChunk();
         },
         "AesConstructorInputStream::ProcessNextChunk"},
        {"appending after the last chunk",
         [] {
             Fixture f;
             OutputRecord record;
             AesConstructorOutputStream output(std::make_unique<vc::test::RecordingOutputStream>(&record),
                                               &f.crypto, f.key, f.iv);
             // An empty append with the last flag is allowed and closes the data; only the second
             // one is fatal.
             output.AppendData(nullptr, 0, true);
             output.AppendData(nullptr, 0, true);
         },
         "AesConstructorOutputStream::AppendData"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace aes_streams_test
