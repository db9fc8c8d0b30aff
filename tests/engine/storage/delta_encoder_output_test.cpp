// The encoder's exact output on a fixed corpus. Deltas already stored must stay
// readable and reproducible, and speed work on the matcher must not change a
// single byte: every case is pinned by the SHA-256 of what it produced when
// the digests were recorded. A deliberate change of the encoding updates them.
#include "engine/storage/delta/vellumcrest_delta_computor.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include "recording_output_stream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- generated inputs (rng() % n only, so every library gives the same bytes) ---

Bytes random_bytes(std::mt19937& rng, std::size_t size, unsigned alphabet = 256)
{
    Bytes bytes(size);
    // Each byte costs one draw, so the size asked for decides where the shared generator stands
    // afterwards: changing one input's length changes what is generated after it.
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng() % alphabet);
    return bytes;
}

// Appends whole words until the size is reached and then cuts the last one, so the text can end in
// mid-word. Words are picked by index, which makes the order and number of table entries part of
// the digests built on them.
Bytes text(std::mt19937& rng, std::size_t size)
{
    static const char* const words[] = {"the ",    "version ", "of ",    "a ",     "document ", "\n",
                                        "stream ", "delta ",   "key ",   "user ",  "folder ",   "copy ",
                                        "window ", "chunk ",   "share ", "block ", "reference "};
    Bytes out;
    while (out.size() < size) {
        const std::string word = words[rng() % (sizeof words / sizeof *words)];
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

// Records of a counter, a small integer and a random payload.
Bytes structured_binary(std::mt19937& rng, std::size_t size)
{
    Bytes out(size);
    // Only whole 16-byte records are filled; a remainder of size % 16 bytes stays zero and costs
    // no draws.
    for (std::size_t i = 0; i + 16 <= size; i += 16) {
        const auto counter = static_cast<std::uint32_t>(i / 16);
        const auto small = static_cast<std::uint32_t>(rng() % 1000);
        // Shifting the bytes out by hand gives a little-endian layout on any host: record 258
        // starts with 02 01 00 00.
        for (int k = 0; k < 4; ++k) {
            out[i + k] = static_cast<std::uint8_t>(counter >> (8 * k));
            out[i + 4 + k] = static_cast<std::uint8_t>(small >> (8 * k));
        }
        for (int k = 8; k < 16; ++k)
            out[i + k] = static_cast<std::uint8_t>(rng());
    }
    return out;
}

// `period` must not be zero when `size` is not, or the loop below would add nothing and never end.
// For 24000 bytes of period 37 the unit is added 649 times, giving 24013 bytes, and the last 13
// are cut off.
Bytes periodic(std::mt19937& rng, std::size_t size, std::size_t period)
{
    const Bytes unit = random_bytes(rng, period);
    Bytes out;
    while (out.size() < size)
        out.insert(out.end(), unit.begin(), unit.end());
    out.resize(size);
    return out;
}

// Changed bytes, then inserted and deleted blocks of up to `block` bytes.
Bytes edit(std::mt19937& rng, Bytes data, int changes, int inserts, int deletes, std::size_t block)
{
    // The mask is 1 to 255, never 0, so each pass alters the byte it hits, though two passes may
    // hit the same one. C++17 evaluates the right side of ^= first, so the mask is drawn before
    // the position.
    for (int i = 0; i < changes && !data.empty(); ++i)
        data[rng() % data.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    for (int i = 0; i < inserts; ++i) {
        const Bytes insert = random_bytes(rng, 1 + rng() % block);
        // The position is below the current size, so a block never lands after the last byte;
        // empty data takes it at 0 without a draw, which also avoids a modulo by zero.
        data.insert(data.begin() + (data.empty() ? 0 : rng() % data.size()), insert.begin(), insert.end());
    }
    for (int i = 0; i < deletes && !data.empty(); ++i) {
        const std::size_t at = rng() % data.size();
        // `at` is inside the data, so at least one byte goes. With `at` 5 bytes before the end, a
        // drawn length of 40 becomes 5.
        const std::size_t size = std::min<std::size_t>(1 + rng() % block, data.size() - at);
        data.erase(data.begin() + at, data.begin() + at + size);
    }
    return data;
}

// Cuts `count` blocks of `block` bytes and puts each back somewhere else.
Bytes move_blocks(std::mt19937& rng, Bytes data, int count, std::size_t block)
{
    // The strict comparison keeps both modulo operands above zero: size - block here, and the size
    // left after the erase below, which is the same number.
    for (int i = 0; i < count && data.size() > block; ++i) {
        const std::size_t from = rng() % (data.size() - block);
        const Bytes moved(data.begin() + from, data.begin() + from + block);
        data.erase(data.begin() + from, data.begin() + from + block);
        const std::size_t to = rng() % data.size();
        data.insert(data.begin() + to, moved.begin(), moved.end());
    }
    return data;
}

std::string sha256_hex(const Bytes& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr), 1);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// --- delta streams: many windows, sliding reference, identity shortcut ----------

struct StreamCase
{
    const char* name;
    Bytes reference;
    Bytes target;
    // Target bytes per window, B. The first reference read is B times `factor`, so 2048 and 2 give
    // 4096 bytes.
    std::uint32_t block;
    std::uint8_t factor;
    std::uint8_t minimum_copy;
    const char* digest;
};

// Uses a new computor for each case, so nothing the matcher keeps can pass from one case to the
// next; reuse is tested separately through encoded_windows. The computor and the record are
// declared before the stream, which is given their addresses, and so outlive it.
Bytes delta_stream(const StreamCase& c)
{
    DeltaComputor computor;
    vc::test::OutputRecord record;
    const auto memory = [](const Bytes& bytes) {
        // Sources deliver chunks of 1000 bytes, which do not line up with the block sizes used
        // here, so windows have to be put together across chunk ends.
        return std::make_unique<MemoryConstructorInputStream>(1000, 0, 0, 0, nullptr, bytes.data(),
                                                              static_cast<std::uint32_t>(bytes.size()));
    };
    DeltaConstructorInputStream stream(4096, 0, 0, 0, vc::test::recording_outputs(&record), c.block,
                                       memory(c.reference), memory(c.target), &computor, c.factor,
                                       c.minimum_copy);
    while (!stream.IsEndOfData())
        EXPECT_TRUE(stream.ProcessNextChunk()) << c.name;
    return record.bytes;
}

TEST(DeltaEncoderOutput, DeltaStreamsOfAFixedCorpusKeepTheirDigests)
{
    // One generator feeds the whole test, so the order of the lines below is part of the corpus:
    // adding, removing or resizing a generated input moves the draws of those after it and changes
    // their digests.
    std::mt19937 rng(1207);
    const Bytes prose = text(rng, 40000);
    const Bytes records = structured_binary(rng, 48000);
    const Bytes noise = random_bytes(rng, 20000);
    const Bytes repeats = periodic(rng, 24000, 37);
    const Bytes long_period = periodic(rng, 24000, 4099);
    const Bytes two_symbols = random_bytes(rng, 12000, 2);
    Bytes zeros(20000, 0);
    // The target runs 9000 bytes past its 20000-byte reference. With blocks of 2048, the windows
    // from offset 20480 on lie wholly beyond the reference's end.
    Bytes appended = noise;
    appended.insert(appended.end(), prose.begin(), prose.begin() + 9000);

    // A braced list is evaluated from left to right, so the calls to edit, move_blocks and
    // random_bytes in it draw in table order. A new case that draws belongs at the end, or the
    // digests of later drawing cases change.
    std::vector<StreamCase> cases = {
        {"text with edits", prose, edit(rng, prose, 30, 10, 10, 40), 4096, 2, 5,
         "e2eae8750d9d23754b295c9d87ce72b83d162d4fe533f6b43237f9823724f9f8"},
        {"text, one window factor", prose, edit(rng, prose, 5, 3, 3, 300), 2048, 1, 4,
         "a1c6b8b164091e95421eccf16d9fa692ce105c145fa5516e0bffc630a9fc8db0"},
        {"binary with moved blocks", records, move_blocks(rng, records, 6, 1500), 8192, 2, 4,
         "fb510c7070dda8fb7055493afb59cf7c7d69b31b1bdc63c2a81ae7f82c6018c9"},
        {"binary with inserted and deleted blocks", records, edit(rng, records, 0, 4, 4, 3000), 4096, 3, 8,
         "caab83017978462f13ab331561cf7ad14b9a2d5e0109acb4b077030645c84b9a"},
        {"zeros with a few changed bytes", zeros, edit(rng, zeros, 6, 0, 0, 1), 4096, 2, 16,
         "6e3ee20ef98f77a917cbc58e91923eca350dcf1fac7e5a8784949790d3f4cc42"},
        {"period 37", repeats, edit(rng, repeats, 10, 3, 3, 20), 2048, 2, 4,
         "370734ad9534a80f5ee12f8f278e81308ddde666b4fc4cfd840564c6ab6bfd9a"},
        {"period 4099", long_period, edit(rng, long_period, 10, 3, 3, 50), 4096, 2, 6,
         "c79decd6cc80165e39f6cde1395851691ee2975880b82bc269ac25ce0f897488"},
        {"two symbols", two_symbols, edit(rng, two_symbols, 20, 5, 5, 10), 2048, 2, 4,
         "2887cf883d92cb73b11ad1b41ec4297b546b133905664a060d674a200a020bb2"},
        {"random, unrelated target", noise, random_bytes(rng, 9000), 4096, 2, 4,
         "0f65d71f957fabd6dbf90270044a0cfaea9bb419691111e782198c4da8c6d3f3"},
        {"identical", noise, noise, 4096, 2, 4,
         "2db374165c0f572a553f4997ad7baaa636a4c79f6d38129d1cc70e5436bdcf3a"},
        {"appended after the reference ends", noise, appended, 2048, 2, 5,
         "87ccff44276c4c71aef0e97c863c13e843a7b4a56e19d94b39e43e58bff43a01"},
    };
    // Targets and references just around the block size (2048) and the first
    // reference read (4096 bytes with M = 2).
    const struct
    {
        std::size_t size;
        const char* as_target;
        const char* as_reference;
    } boundaries[] = {
        {2047, "3e5aafa23d69843381166da4741457836959ff9eef03cf3ea097a4a954fbeaff",
         "242f08fdb6aa7692d752ef21bc6ace39b417d12e001d45e61355c3313742e3a5"},
        {2048, "63a7aa4ce8a044dbb2ffeed367b48a2c12315ac0b3efb5e185156d4bf04c8e51",
         "b1c8cc3906422fbb28ba0c63495bab58b70c1ef88e3b5f8662bfa9d1139b9420"},
        {2049, "75f1bc260aa632bf2c70ca732563f97fe9892112fd06f6d779f2c502027a7680",
         "dcbc4f44cf4fbb54476b200bf12ddc4a8b6c6d5fd03c4800e39a58db1c55556d"},
        {4095, "020934d2288416a24b6eba14d98511eb98bc0f486e96ffcbf4d1e2c50cefe586",
         "c608ba48e2400a4ef0e037ffa9cf1b61ea5a2a38e3f438364c47b51fe65b9496"},
        {4096, "a772ec3d5618d2f1d63d1bc6d141b889d94a6005a8232eeb4ed7f79c9363ddc1",
         "ee99cec72592c457ab11936ab600878deb180ae2d3f2bd0572e5e73e89441704"},
        {4097, "5ca30f3ce75064a02e93598e48aa302907a070b51d819c967e77c4424b638a21",
         "5c3f5169c331128408632eb0d1ad00f1fe0fc3f5812f55f3bf8bb48eda1c3585"},
        {6144, "b0592082f51cbbe52087073e6baa03a32aa7838083bc80e4fa55a0975fe76f19",
         "eff99087c01c87c4e6050afa652a7d7299e5e5b67f2c46b58255c3b8815a1fd5"},
    };
    for (const auto& b : boundaries) {
        // Starting at 100 puts the same bytes at different offsets in reference and target. As
        // targets, 2047 and 2048 bytes make one window, while 2049 adds a second one of a single
        // byte. Nothing is drawn here, so a new size leaves the other digests alone.
        const Bytes cut(prose.begin() + 100, prose.begin() + 100 + b.size);
        cases.push_back({"target around the block size", prose, cut, 2048, 2, 4, b.as_target});
        cases.push_back({"reference around the block size", cut, prose, 2048, 2, 4, b.as_reference});
    }
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT lets the remaining cases run, so one run shows every digest
        // that a deliberate change has moved.
        const Bytes delta = delta_stream(c);
        EXPECT_EQ(sha256_hex(delta), c.digest) << c.name << ", target of " << c.target.size() << " bytes";
    }
}

// --- one long-lived computor: windows of changing sizes, bounds, identity ------

struct WindowCase
{
    const char* name;
    Bytes reference;
    Bytes target;
    // Offset in the reference at which the target is expected to stand unchanged. It is only a
    // hint: one case below passes 15000 for a target with one altered byte, and CreateDelta must
    // still succeed.
    std::optional<std::uint32_t> identity;
    std::uint8_t minimum_copy;
};

// Runs the cases in order through the caller's computor and joins their deltas without separators.
// One digest thus covers the whole sequence, and a mismatch does not tell which window moved.
Bytes encoded_windows(DeltaComputor& computor, const std::vector<WindowCase>& cases)
{
    Bytes out;
    for (const auto& c : cases) {
        Bytes buffer = c.reference;
        buffer.insert(buffer.end(), c.target.begin(), c.target.end());
        EXPECT_TRUE(computor.CreateDelta(buffer.data(), static_cast<std::uint32_t>(c.reference.size()),
                                         c.identity, static_cast<std::uint32_t>(c.target.size()),
                                         c.minimum_copy))
            << c.name;
        // The old size is kept because resize changes it, and the write pointer is taken after
        // resize, which may move the storage.
        const std::size_t start = out.size();
        out.resize(start + computor.GetEncodedDeltaSize());
        computor.GetEncodedDelta(out.data() + start);
    }
    return out;
}

TEST(DeltaEncoderOutput, WindowsOfOneReusedComputorKeepTheirDigests)
{
    std::mt19937 rng(3001);
    const Bytes prose = text(rng, 30000);
    const Bytes records = structured_binary(rng, 30000);
    const Bytes two_symbols = random_bytes(rng, 6000, 2);
    const Bytes repeats = periodic(rng, 8000, 5);
    // Large first, then smaller and larger again: the index keeps the size of
    // the largest window seen, and a smaller one must not see stale entries.
    const std::vector<WindowCase> windows = {
        {"large text", prose, edit(rng, prose, 20, 5, 5, 60), std::nullopt, 5},
        {"small binary", Bytes(records.begin(), records.begin() + 3000),
         move_blocks(rng, Bytes(records.begin(), records.begin() + 3000), 3, 200), std::nullopt, 4},
        {"empty reference",
         {},
         edit(rng, Bytes(prose.begin(), prose.begin() + 5000), 0, 0, 0, 1),
         std::nullopt,
         4},
        {"target shorter than W", records, Bytes(records.begin() + 7, records.begin() + 10), std::nullopt, 4},
        {"identity", records, Bytes(records.begin() + 15000, records.begin() + 25000), 15000u, 4},
        {"identity that differs", records,
         edit(rng, Bytes(records.begin() + 15000, records.end()), 1, 0, 0, 1), 15000u, 4},
        {"two symbols", two_symbols, edit(rng, two_symbols, 10, 4, 4, 9), std::nullopt, 4},
        {"period 5", repeats, edit(rng, repeats, 5, 2, 2, 7), std::nullopt, 4},
        {"larger than any before", records, edit(rng, prose, 10, 10, 10, 100), std::nullopt, 7},
    };
    struct Bound
    {
        std::uint32_t candidates;
        std::uint32_t probes;
        const char* digest;
    };
    // The first row takes its limits from the class constants, so a changed default is checked
    // here too.
    const Bound bounds[] = {
        {DeltaComputor::kDefaultMaxChainCandidates, DeltaComputor::kDefaultMaxProbes,
         "47c1e2405dadae44688c952ff2e401146e499fc95c2b3c41d50ad2caba5fc0a0"},
        {1, 1, "ce49844a2342042292b53f2156fe369b49f24a23f8fc73b292e963330cd697a0"},
        {3, 2, "f4cf32b1c3d97f941965f2ab123ac6c750555c66185bdc827bd7aff75f29a4eb"},
        {DeltaComputor::kUnbounded, DeltaComputor::kUnbounded,
         "99af4306b48b8b0f4fb1f5393ed033eb6763e46bb80db8723d82273c8cbf9356"},
    };
    for (const Bound& bound : bounds) {
        // A new computor for each pair of limits, but one for all nine windows: index state can
        // carry over between windows and not between rows.
        DeltaComputor computor(bound.candidates, bound.probes);
        EXPECT_EQ(sha256_hex(encoded_windows(computor, windows)), bound.digest)
            << bound.candidates << " x " << bound.probes;
    }
}

} // namespace
