/*
 * Checks the delta encoder and decoder against each other and against windows written out by hand.
 * encode() lays reference and target end to end for DeltaComputor and fetches the window; decode()
 * passes that window and the reference to DeltaReconstructor. instruction_codes() extracts the
 * opcodes, so a test can see which instructions were chosen, and window_of() assembles windows
 * from parts, broken ones included. Addresses run through the reference and on into the target:
 * with an 8-byte reference, address 8 is the first target byte.
 */
#include "engine/storage/delta/vellumcrest_delta_computor.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor.h"
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

#include "delta_test_data.h"
#include "stderr_log.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using vc::test::Bytes;

// The target has to follow the reference directly in one buffer, because CreateDelta gets a single
// pointer and the two sizes. The window is fetched in two steps: ask for its size, then fill a
// buffer of that size.
Bytes encode(DeltaComputor& computor, const Bytes& reference, const Bytes& target,
             std::optional<std::uint32_t> identity, std::uint8_t w)
{
    Bytes buffer = reference;
    buffer.insert(buffer.end(), target.begin(), target.end());
    EXPECT_TRUE(computor.CreateDelta(buffer.data(), static_cast<std::uint32_t>(reference.size()), identity,
                                     static_cast<std::uint32_t>(target.size()), w));
    Bytes window(computor.GetEncodedDeltaSize());
    computor.GetEncodedDelta(window.data());
    return window;
}

// The rebuilt target; nullopt when the decoder refuses, with its refusal in
// `refusal`.
std::optional<Bytes> decode(const Bytes& window, const Bytes& reference, std::uint64_t target_size,
                            vc::Status* refusal = nullptr)
{
    DeltaReconstructor reconstructor;
    Bytes target(target_size);
    vc::Status status = reconstructor.ReconstructTarget(window.data(), window.size(), reference.data(),
                                                        reference.size(), target.data(), target.size());
    // Set on success too, so a caller can pass the same variable each time.
    if (refusal)
        *refusal = status;
    if (!status)
        return std::nullopt;
    return target;
}

// The code bytes of a window's instructions section (codes with explicit sizes
// are followed by their varint, which this skips).
Bytes instruction_codes(const Bytes& window)
{
    // Skips the 4-byte length, then reads the header: reference size, target size, W as a single
    // plain byte (index 2), and the lengths of the data, instructions and addresses sections,
    // which follow in that order.
    std::size_t at = 4;
    std::uint64_t fields[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (i == 2) {
            fields[i] = window[at++];
            continue;
        }
        at += DecodeStreamVarint(window.data() + at, window.size() - at, &fields[i]);
    }
    const std::size_t start = at + fields[3];
    const std::size_t end = start + fields[4];
    Bytes codes;
    for (std::size_t i = start; i < end;) {
        const std::uint8_t code = window[i++];
        codes.push_back(code);
        // Code 1 is an ADD with its size behind it. Codes 19 to 162 are COPYs, 16 for each of 9
        // address modes, and the first of each 16 has an explicit size: 19, 35, 51 and so on. The
        // other COPY codes include the size, so 20 in mode 0 means W bytes and 21 means W + 1.
        if (code == 1 || (code >= 19 && code <= 162 && (code - 19) % 16 == 0)) {
            std::uint64_t ignored = 0;
            i += DecodeStreamVarint(window.data() + i, end - i, &ignored);
        }
    }
    return codes;
}

TEST(DeltaCodec, IdentityWindowIsOneCopyFromTheSameCache)
{
    const Bytes reference = vc::test::random_bytes(*std::make_unique<std::mt19937>(5), 100);
    DeltaComputor computor;
    const Bytes window = encode(computor, reference, reference, 0u, 16);
    // After the length (9) come sizes 100 and 100, W 16, and section lengths 0, 2 and 1. 0x73 is
    // 115 = 19 + 16 * 6, a COPY with explicit size in mode 6, the first same-cache mode; 0x64 is
    // its size, 100, and 0x00 its address byte.
    EXPECT_EQ(window, (Bytes{0x09, 0x00, 0x00, 0x00, 0x64, 0x64, 0x10, 0x00, 0x02, 0x01, 0x73, 0x64, 0x00}));
    EXPECT_EQ(decode(window, reference, 100), reference);
}

TEST(DeltaCodec, RoundTripsEveryPairForSeveralMinimumCopies)
{
    // Both computors are reused for all pairs, so state left over from one CreateDelta call would
    // show up as a failed round trip later.
    DeltaComputor computor;
    DeltaComputor narrow_search(1);
    for (const auto& pair : vc::test::delta_pairs()) {
        for (const std::uint8_t w : {4, 7, 16}) {
            for (const std::optional<std::uint32_t> identity :
                 {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0u)}) {
                SCOPED_TRACE(pair.name + " W=" + std::to_string(w) + (identity ? " identity" : ""));
                const Bytes window = encode(computor, pair.reference, pair.target, identity, w);
                EXPECT_EQ(decode(window, pair.reference, pair.target.size()), pair.target);
                // This computor may pick other copies, so its window is checked by decoding and
                // not compared with the first one.
                const Bytes narrow = encode(narrow_search, pair.reference, pair.target, identity, w);
                EXPECT_EQ(decode(narrow, pair.reference, pair.target.size()), pair.target);
            }
        }
    }
}

TEST(DeltaCodec, SimilarTargetsEncodeSmallAndUnrelatedOnesAsOneAdd)
{
    std::mt19937 rng(9);
    const Bytes reference = vc::test::random_bytes(rng, 4000);
    Bytes changed = reference;
    changed[2000] ^= 1;
    DeltaComputor computor;
    // One changed byte in 4000 must cost little: the unchanged stretches on both sides of it can
    // be copied.
    EXPECT_LT(encode(computor, reference, changed, std::nullopt, 4).size(), 40u);

    // The first target is the start of the reference, but its 3 bytes are below the minimum copy
    // of 8; the second is random data unrelated to the reference. Neither leaves anything to copy.
    for (const Bytes& target :
         {Bytes(reference.begin(), reference.begin() + 3), vc::test::random_bytes(rng, 500)}) {
        const Bytes window = encode(computor, reference, target, std::nullopt, 8);
        const Bytes codes = instruction_codes(window);
        ASSERT_EQ(codes.size(), 1u);
        // An ADD of 1 to 17 bytes has its size in the code, size + 1, so 3 bytes give code 4; 500
        // bytes need code 1 and an explicit size.
        EXPECT_EQ(codes[0], target.size() <= 17 ? target.size() + 1 : 1u);
        EXPECT_EQ(decode(window, reference, target.size()), target);
    }
}

TEST(DeltaCodec, MergesAddsAndCopiesAndPrefersTheSameCache)
{
    Bytes buffer(100, 0x11);
    DeltaComputor computor;
    // A target size of 0 sets up the reference and W without leaving any target to encode, so the
    // instructions come only from the calls below. The last argument of a COPY counts from the
    // start of the reference, that of an ADD from the start of the target. They must continue from
    // each other: the COPY at 108 writes 5 bytes, so the next ADD is at 13 and the COPY after it
    // at 114.
    ASSERT_TRUE(computor.CreateDelta(buffer.data(), 100, std::nullopt, 0, 4));
    const std::uint8_t byte = 0x42;
    const std::uint8_t three[] = {1, 2, 3};
    computor.NewCopyInstruction(10, 4, 100); // self mode: code 20; with the ADD below: 247
    computor.NewAddInstruction(1, &byte, 4);
    computor.NewAddInstruction(3, three, 5);
    computor.NewCopyInstruction(50, 5, 108); // near slot 0 (10) gives 40: mode 2, ADD 3, COPY W+1
    computor.NewAddInstruction(1, &byte, 13);
    computor.NewCopyInstruction(10, 4, 114);  // same[10] holds 10: mode 6 though near would give 0
    computor.NewCopyInstruction(90, 40, 118); // explicit size, here mode (28)
    Bytes window(computor.GetEncodedDeltaSize());
    computor.GetEncodedDelta(window.data());
    // Seven calls give four codes. 247 is the COPY of 4 with the one-byte ADD after it. The second
    // is 163 + 12 * mode + 3 * (ADD size - 1) + (COPY size - W), with mode 2, sizes 3 and 5, which
    // makes 194. 235 joins an ADD of 1 with a COPY of 4 in mode 6. The last COPY stands alone as
    // 35, since its 40 bytes need an explicit size; its distance 118 - 90 = 28 is smaller than the
    // plain address 90.
    EXPECT_EQ(instruction_codes(window), (Bytes{247, 163 + 12 * 2 + 3 * 2 + 1, 235, 19 + 16 * 1}));
}

// Assembles a window without checking it, so the sections may contradict the sizes in the header.
// The section lengths always match the sections given; a case that needs them wrong has to write
// its bytes out.
Bytes window_of(std::uint64_t r, std::uint64_t t, std::uint8_t w, const Bytes& data,
                const Bytes& instructions, const Bytes& addresses)
{
    Bytes body;
    // Room enough for a 64-bit varint, which takes at most 10 bytes at 7 bits each.
    std::uint8_t varint[16];
    for (const std::uint64_t value : {r, t}) {
        const std::size_t n = EncodeStreamVarint(value, varint);
        body.insert(body.end(), varint, varint + n);
    }
    body.push_back(w);
    for (const std::uint64_t value : {data.size(), instructions.size(), addresses.size()}) {
        const std::size_t n = EncodeStreamVarint(value, varint);
        body.insert(body.end(), varint, varint + n);
    }
    for (const Bytes* section : {&data, &instructions, &addresses})
        for (const std::uint8_t b : *section)
            body.push_back(b);
    const std::uint32_t length = static_cast<std::uint32_t>(body.size());
    Bytes window(4 + body.size());
    // Little-endian, and it counts only the bytes after the length field itself.
    for (int i = 0; i < 4; ++i)
        window[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(body.begin(), body.end(), window.begin() + 4);
    return window;
}

TEST(DeltaCodec, DecodesRunsAndCopiesThatSpanOrOverlap)
{
    const Bytes reference{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    struct Case
    {
        const char* name;
        Bytes window;
        Bytes expected;
    };
    // Code 0 is a RUN: size 5, and the single data byte repeated. Code 3 is an ADD of 2. In the
    // second case the COPY reads "gh", then "xy", then the "gh" it has just written itself. In the
    // third, 19 + 16 is mode 1, a distance back from the current position: 2 back, 7 bytes long,
    // so it must be copied forward byte by byte for the pattern to repeat.
    const Case cases[] = {
        {"run", window_of(8, 5, 4, {'z'}, {0, 5}, {}), Bytes(5, 'z')},
        // COPY of 6 from address 6: "gh" from the reference, then the target's own start.
        {"copy across the reference end", window_of(8, 8, 4, {'x', 'y'}, {3, 19, 6}, {6}),
         Bytes{'x', 'y', 'g', 'h', 'x', 'y', 'g', 'h'}},
        {"overlapping copy", window_of(8, 9, 4, {'p', 'q'}, {3, 19 + 16, 7}, {2}),
         Bytes{'p', 'q', 'p', 'q', 'p', 'q', 'p', 'q', 'p'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.window, reference, c.expected.size()), c.expected);
    }
}

TEST(DeltaCodec, RefusesMalformedWindows)
{
    const Bytes reference{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // Must decode first, so that the cases derived from it fail for their one change: code 20
    // copies W = 4 bytes from address 2, "cdef".
    const Bytes valid = window_of(8, 4, 4, {}, {20}, {2});
    ASSERT_EQ(decode(valid, reference, 4), (Bytes{'c', 'd', 'e', 'f'}));
    // The length field now claims one byte more than there is.
    Bytes long_length = valid;
    long_length[0] += 1;
    // The highest byte of the little-endian length, which makes it about 4 GiB.
    Bytes huge_length = valid;
    huge_length[3] = 0xFF;
    struct Case
    {
        const char* name;
        Bytes window;
        // The size the caller expects. Only "target size differs" makes it disagree with a
        // readable header, 5 against 4.
        std::uint64_t target_size;
        const char* reason;
    };
    // With an 8-byte reference the first COPY may use addresses 0 to 7, or distances 1 to 8 in
    // mode 1, so the cases try 8, 0 and 9. Varints put the high group first: 0x83 0x00 is 3 * 128
    // = 384. Mode 8 with byte 251 means same-cache index 2 * 256 + 251 = 763, one past the last.
    // In the W = 3 case code 20 would fill the 3-byte target exactly, so W is the only thing
    // wrong.
    const Case cases[] = {
        {"shorter than the length field", Bytes{1, 0}, 4, "window is shorter than its length field"},
        {"length beyond the data", long_length, 4, "window length exceeds the data"},
        {"huge length", huge_length, 4, "window length exceeds the data"},
        {"truncated header", Bytes{2, 0, 0, 0, 8, 0x84}, 4, "window header runs past the window"},
        {"reference size differs", window_of(9, 4, 4, {}, {20}, {2}), 4,
         "window sizes do not match the reference and target"},
        {"target size differs", window_of(8, 4, 4, {}, {20}, {2}), 5,
         "window sizes do not match the reference and target"},
        {"minimum copy below 4", window_of(8, 3, 3, {}, {20}, {2}), 3, "minimum copy below 4"},
        {"sections longer than the window", Bytes{7, 0, 0, 0, 8, 4, 4, 0x84, 0, 0, 0}, 4,
         "section lengths do not match the window"},
        {"same-cache index beyond 762", window_of(8, 4, 4, {}, {20 + 16 * 8}, {251}), 4,
         "same-cache index out of range"},
        {"self address at here", window_of(8, 4, 4, {}, {20}, {8}), 4, "COPY address at or beyond here"},
        {"self address far beyond", window_of(8, 4, 4, {}, {20}, {0x83, 0x00}), 4,
         "COPY address at or beyond here"},
        {"here distance 0", window_of(8, 4, 4, {}, {20 + 16}, {0}), 4, "COPY address at or beyond here"},
        {"here distance beyond the start", window_of(8, 4, 4, {}, {20 + 16}, {9}), 4,
         "COPY address at or beyond here"},
        {"near address beyond here", window_of(8, 4, 4, {}, {20 + 32}, {8}), 4,
         "COPY address at or beyond here"},
        {"near address overflowing",
         window_of(8, 4, 4, {}, {20 + 32}, {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 4,
         "COPY address at or beyond here"},
        {"copy from a target byte not yet written", window_of(8, 8, 4, {}, {20 + 16}, {0}), 8,
         "COPY address at or beyond here"},
        {"add beyond the data section", window_of(8, 4, 4, {'x', 'y'}, {1, 4}, {}), 4,
         "ADD runs past the data section"},
        {"run without its byte", window_of(8, 4, 4, {}, {0, 4}, {}), 4, "RUN runs past the data section"},
        {"explicit size cut off", window_of(8, 4, 4, {}, {1}, {}), 4,
         "instruction size runs past the instructions section"},
        {"add beyond the target", window_of(8, 4, 4, {'1', '2', '3', '4', '5'}, {6}, {}), 4,
         "instruction writes beyond the target"},
        {"huge explicit copy", window_of(8, 4, 4, {}, {19, 0x8F, 0xFF, 0xFF, 0x7F}, {0}), 4,
         "instruction writes beyond the target"},
        {"copy without its address", window_of(8, 4, 4, {}, {20}, {}), 4,
         "COPY address runs past the addresses section"},
        {"same copy without its address", window_of(8, 4, 4, {}, {20 + 16 * 6}, {}), 4,
         "COPY address runs past the addresses section"},
        {"target not complete", window_of(8, 4, 4, {'x'}, {2}, {}), 4,
         "instructions rebuild fewer bytes than the target size"},
        {"data left over", window_of(8, 1, 4, {'x', 'y'}, {2}, {}), 1,
         "data or addresses left over after the instructions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vc::test::LogCapture log;
        vc::Status refusal;
        EXPECT_EQ(decode(c.window, reference, c.target_size, &refusal), std::nullopt);
        // The exact text is compared, so a window refused by some other check than the intended
        // one fails the test.
        EXPECT_EQ(refusal.reason(), std::string("DeltaReconstructor::ReconstructTarget: ") + c.reason);
        EXPECT_TRUE(log.contains(refusal.reason()));
    }
}

TEST(DeltaCodec, WindowSizeAndReconstructionInfoStayInsideTheirInput)
{
    // 300 needs a two-byte varint, so the reference size occupies bytes 4 and 5 of the window.
    // That is what lets the 5-byte call below cut it in half.
    const Bytes window = window_of(300, 4, 4, {}, {20}, {2});
    std::uint64_t size = 0, r = 0, t = 0;
    EXPECT_TRUE(DeltaReconstructor::GetDeltaWindowSize(window.data(), window.size(), &size));
    // The reported size includes the 4-byte length field.
    EXPECT_EQ(size, window.size());
    EXPECT_TRUE(DeltaReconstructor::GetReconstructionInfo(window.data(), window.size(), &r, &t));
    EXPECT_EQ(r, 300u);
    EXPECT_EQ(t, 4u);
    vc::test::LogCapture log;
    EXPECT_EQ(DeltaReconstructor::GetDeltaWindowSize(window.data(), 3, &size).reason(),
              "DeltaReconstructor::GetDeltaWindowSize: window length field is incomplete");
    EXPECT_EQ(DeltaReconstructor::GetReconstructionInfo(window.data(), 5, &r, &t).reason(),
              "DeltaReconstructor::GetReconstructionInfo: window header runs past the data");
    EXPECT_EQ(DeltaReconstructor::GetReconstructionInfo(window.data(), 3, &r, &t).reason(),
              "DeltaReconstructor::GetReconstructionInfo: window is shorter than its length field");
    // One message for each refusal; the capture starts after the successful calls.
    EXPECT_EQ(log.messages().size(), 3u);
}

// DeltaReconstructor refuses a window with W below 4 by returning a status, but DeltaComputor ends
// the process with exit code 255 when a caller asks for it.
TEST(DeltaCodecDeathTest, MinimumCopyBelowFourIsABrokenInvariant)
{
    const Bytes buffer(10, 1);
    // The statement runs in a child process, so the hook is set inside it and the parent keeps its
    // own. The expected text is matched against the child's stderr, which is why the log has to go
    // there.
    EXPECT_EXIT(
        {
            SetLogHook(vc::test::stderr_log_hook);
            DeltaComputor computor;
            computor.CreateDelta(buffer.data(), 5, std::nullopt, 5, 3);
        },
        ::testing::ExitedWithCode(255), "DeltaComputor::CreateDelta");
}

} // namespace
