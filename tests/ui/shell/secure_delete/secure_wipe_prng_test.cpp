// The wipe generator against the reference ISAAC stream: seeded with 1024
// zero bytes, the reference prints the second and third generation steps
// (tests/data/isaac-zero-seed.txt, 8 words a line); the generator hands each
// batch out from its last word to its first.
#include "support/fatal_cases.h"
#include "support/test_paths.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vc::test {
namespace secure_wipe_prng_test {
namespace {

using vc::shell::SecureWipePRNG;

// Reads the reference words that the first test holds against the generator. The other tests need
// no file: one compares Fill with words drawn singly from a twin generator, the last draws without
// a seed. Seeding has to come before any draw, and each draw moves the stream on, so the tests
// count their draws exactly.
std::vector<std::uint32_t> ReferenceWords()
{
    std::ifstream in(source_dir() / "tests/data/isaac-zero-seed.txt");
    std::vector<std::uint32_t> words;
    std::string line;
    // A line is cut into groups of eight hex digits without separators, and an incomplete group at
    // its end is ignored.
    while (std::getline(in, line))
        for (std::size_t i = 0; i + 8 <= line.size(); i += 8)
            words.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(i, 8), nullptr, 16)));
    return words;
}

void SeedWithZeros(SecureWipePRNG& generator)
{
    const std::array<std::uint8_t, SecureWipePRNG::kSeedBytes> zeros{};
    generator.Seed(zeros.data());
}

TEST(SecureWipePRNG, MatchesTheReferenceStreamBatchByBatchFromTheEnd)
{
    const std::vector<std::uint32_t> reference = ReferenceWords();
    ASSERT_EQ(reference.size(), 512u);
    SecureWipePRNG generator;
    SeedWithZeros(generator);
    // The reference begins with the second generation step, so the first batch of 256 words is
    // drawn and dropped.
    for (int word = 1; word <= 256; ++word)
        generator.PseudoRandomWord();
    // Within a batch the index runs backwards: the first word drawn is compared with
    // reference[255], the 256th with reference[0], and the next batch starts at reference[511].
    for (std::size_t batch = 0; batch < 2; ++batch)
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_EQ(generator.PseudoRandomWord(), reference[batch * 256 + 255 - i])
                << "word " << 257 + batch * 256 + i;

    // A second seed starts the stream afresh.
    SeedWithZeros(generator);
    for (int word = 1; word <= 256; ++word)
        generator.PseudoRandomWord();
    EXPECT_EQ(generator.PseudoRandomWord(), reference[255]);
}

TEST(SecureWipePRNG, FillStoresWordsLittleEndianAndATailFromOneMoreWord)
{
    std::array<std::uint8_t, SecureWipePRNG::kSeedBytes> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Both get the same seed, so the words drawn from one foretell the bytes that the other
    // stores.
    SecureWipePRNG filled;
    SecureWipePRNG drawn;
    filled.Seed(seed.data());
    drawn.Seed(seed.data());
    // The streams run on from case to case without a new seed, so a wrong number of words in one
    // case also upsets the next.
    const struct
    {
        std::uint32_t length;
        int words;
    } cases[] = {{0, 0}, {3, 1}, {5, 2}, {8, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::array<std::uint8_t, 9> buffer;
        // The filler shows writes beyond the length: even after the longest fill of 8 bytes the
        // ninth must still be 0xEE.
        buffer.fill(0xEE);
        filled.Fill(buffer.data(), c.length);
        std::array<std::uint8_t, 9> expected;
        expected.fill(0xEE);
        for (int w = 0; w < c.words; ++w) {
            const std::uint32_t word = drawn.PseudoRandomWord();
            // Lowest byte first. For length 5 the second word gives only its lowest byte, at index
            // 4, and the rest of it is lost.
            for (std::uint32_t b = 0; b < 4 && 4 * static_cast<std::uint32_t>(w) + b < c.length; ++b)
                expected[4 * static_cast<std::size_t>(w) + b] = static_cast<std::uint8_t>(word >> (8 * b));
        }
        EXPECT_EQ(buffer, expected);
    }
    // Both drew the same number of words: their streams still agree.
    EXPECT_EQ(filled.PseudoRandomWord(), drawn.PseudoRandomWord());
}

TEST(SecureWipePRNG, ADrawBeforeTheSeedIsFatal)
{
    const FatalCase cases[] = {
        {"a word", [] { SecureWipePRNG().PseudoRandomWord(); }, "SecureWipePRNG::PseudoRandomWord"},
        {"a fill",
         [] {
             std::uint8_t byte = 0;
             // A length of one already needs a word, so the failure is reported from the word draw
             // and not from Fill.
             SecureWipePRNG().Fill(&byte, 1);
         },
         "SecureWipePRNG::PseudoRandomWord"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace secure_wipe_prng_test
} // namespace vc::test
