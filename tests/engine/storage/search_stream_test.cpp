/*
 * Checks a stream that looks for a byte pattern in data arriving in chunks and reports through a
 * bool owned by the caller. Two helpers feed a text, cut up or whole, and return that flag. Fixed
 * cases cover case folding, matches split between chunks, empty patterns and data after a match.
 * The last test compares the stream with a plain search of the whole text over many random inputs.
 */
#include "engine/storage/streams/vellumcrest_data_streams_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds `text` in chunks of the given sizes (the last size repeats).
bool search_in_chunks(const std::string& pattern, const std::string& text, bool case_sensitive,
                      const std::vector<std::size_t>& chunk_sizes)
{
    // Starts as true so that the check below proves the constructor clears it.
    bool found = true;
    SearchOutputStream stream(static_cast<std::uint32_t>(pattern.size()),
                              reinterpret_cast<const std::uint8_t*>(pattern.data()), case_sensitive, &found);
    EXPECT_FALSE(found);
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        // Sizes {5, 1} cut 10 bytes into 5, 1, 1, 1, 1, 1. The list must not be empty and its last
        // size must not be 0, or the loop would never advance. An empty text makes no append at
        // all.
        const std::size_t size = std::min(chunk_sizes[std::min(i, chunk_sizes.size() - 1)], text.size() - at);
        EXPECT_TRUE(stream.AppendData(reinterpret_cast<const std::uint8_t*>(text.data() + at),
                                      static_cast<std::uint32_t>(size), at + size == text.size()));
        at += size;
    }
    EXPECT_TRUE(stream.SetEndOfData());
    return found;
}

bool search(const std::string& pattern, const std::string& text, bool case_sensitive)
{
    // One more than the length keeps the size above 0 for an empty text; it is clipped, so the
    // text goes in as one chunk.
    return search_in_chunks(pattern, text, case_sensitive, {text.size() + 1});
}

// Folds by hand instead of with tolower, whose result depends on the locale; bytes above 0x7F stay
// as they are.
std::string ascii_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The whole-text answer the stream must give.
bool reference(const std::string& pattern, const std::string& text, bool case_sensitive)
{
    // Needed for the empty pattern, which memmem would find even in an empty text.
    if (text.empty())
        return false; // nothing reached the stream
    const std::string p = case_sensitive ? pattern : ascii_lower(pattern);
    const std::string t = case_sensitive ? text : ascii_lower(text);
    return ::memmem(t.data(), t.size(), p.data(), p.size()) != nullptr;
}

TEST(SearchStream, CaseRulesFoldAsciiLettersOnly)
{
    struct Case
    {
        std::string pattern;
        std::string text;
        bool case_sensitive;
        bool found;
    };
    // In "aaab" the pattern "aab" fails at position 0 and matches at 1, so a search that skips too
    // far after a near miss would lose it.
    const Case cases[] = {
        {"Report", "the annual report is due", false, true},
        {"Report", "THE ANNUAL REPORT", false, true},
        {"Report", "the annual report is due", true, false},
        {"Report", "THE ANNUAL REPORT", true, false},
        {"Report", "a Report", true, true},
        {"REPORT", "rEpOrT", false, true},
        {"Report", "Repor", false, false},
        // Neighbours of the letters differ from them by 0x20 too, but are no letters.
        {"[", "{", false, false},
        {"@", "`", false, false},
        {"]^_", "}~\x7f", false, false},
        // Bytes above 0x7F compare exactly (a capital A with diaeresis in Latin-1 and its small form).
        {"\xC4", "\xE4", false, false},
        {"\xC4x", "a\xC4X", false, true},
        {"abc", "ab", false, false},
        {"aab", "aaab", true, true},
        {"b", "", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.pattern, c.text, c.case_sensitive), c.found)
            << c.pattern << " in " << c.text << (c.case_sensitive ? " (case)" : "");
}

TEST(SearchStream, MatchSplitAtEveryPositionOverEveryShortChunkSize)
{
    const std::string pattern = "Report";
    const std::size_t n = pattern.size();
    // Offsets 0 to 7 with chunks of 1 to 7 bytes move the six-byte match across the chunk borders,
    // from one byte per chunk to a chunk longer than the pattern. The trailing dots supply data
    // after the match.
    for (std::size_t offset = 0; offset <= n + 1; ++offset) {
        const std::string text = std::string(offset, '.') + "rEPORT" + "...";
        for (std::size_t chunk = 1; chunk <= n + 1; ++chunk) {
            EXPECT_TRUE(search_in_chunks(pattern, text, false, {chunk})) << offset << " " << chunk;
            // The same text differs from the pattern in case only, so an exact search must not
            // find it however it is cut.
            EXPECT_FALSE(search_in_chunks(pattern, text, true, {chunk})) << offset << " " << chunk;
        }
    }
    // One byte per chunk after a long chunk: the carried bytes come from both.
    EXPECT_TRUE(search_in_chunks("abcdef", "xxxxabcdef", true, {5, 1}));
    // The chunks are "xxxxa", "bc", "d", "e" and "f", so the match is put together from five
    // pieces of different lengths.
    EXPECT_TRUE(search_in_chunks("abcdef", "xxxxabcdef", true, {5, 2, 1}));
}

TEST(SearchStream, EmptyPatternMatchesAtTheFirstNonEmptyChunk)
{
    bool found = true;
    SearchOutputStream stream(0, nullptr, false, &found);
    EXPECT_FALSE(found);
    const std::uint8_t byte = 'x';
    // A chunk of size 0 holds no position to match at, so even the empty pattern must wait for the
    // next one.
    EXPECT_TRUE(stream.AppendData(&byte, 0, false));
    EXPECT_FALSE(found);
    EXPECT_TRUE(stream.AppendData(&byte, 1, true));
    EXPECT_TRUE(found);
}

TEST(SearchStream, ChunksAfterAMatchAreAcceptedAndTheFlagStays)
{
    bool found = false;
    const std::string pattern = "needle";
    SearchOutputStream stream(6, reinterpret_cast<const std::uint8_t*>(pattern.data()), true, &found);
    const std::string chunk = "a needle in a haystack";
    // 22 is the length of the chunk text, and the match lies entirely inside it.
    EXPECT_TRUE(stream.AppendData(reinterpret_cast<const std::uint8_t*>(chunk.data()), 22, false));
    EXPECT_TRUE(found);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(stream.AppendData(reinterpret_cast<const std::uint8_t*>(chunk.data()), 22, false));
    EXPECT_TRUE(stream.SetEndOfData());
    EXPECT_TRUE(found);
}

TEST(SearchStream, AgreesWithAWholeTextSearchOverRandomTextsPatternsAndChunkings)
{
    // A small alphabet with letters of both cases, their non-letter neighbours
    // and high bytes, so that matches, near misses and folding all occur.
    const std::string alphabet = "aAbB[{`@\xC4\xE4";
    // Short texts in short chunks carry matches over many chunk boundaries;
    // long chunks are screened 16 positions at a time, with the last
    // positions of each left to the quick search.
    struct Shape
    {
        int rounds;
        std::size_t longest_text;
        std::size_t longest_pattern;
        std::size_t longest_chunk;
    };
    const Shape shapes[] = {{20000, 40, 8, 9}, {4000, 300, 24, 400}};
    // The fixed seed repeats the same sequence of raw numbers, so a failing round can be run
    // again.
    std::mt19937 random(19);
    // Both bounds are included, so a low bound of 0 also yields empty texts and patterns.
    auto pick = [&](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    for (const Shape& shape : shapes) {
        for (int round = 0; round < shape.rounds; ++round) {
            std::string text(pick(0, shape.longest_text), ' ');
            for (char& c : text)
                c = alphabet[pick(0, alphabet.size() - 1)];
            std::string pattern;
            // About half of the patterns are cut from the text and are therefore certain to occur
            // in it; random ones alone would seldom match once they are long. substr stops at the
            // end of the text, so the piece may be shorter than drawn.
            if (!text.empty() && pick(0, 1) == 0) {
                const std::size_t start = pick(0, text.size() - 1);
                pattern = text.substr(start, pick(0, shape.longest_pattern));
            } else {
                pattern.resize(pick(0, 6));
                for (char& c : pattern)
                    c = alphabet[pick(0, alphabet.size() - 1)];
            }
            // Sizes start at 1, which guarantees that the feeding loop ends; the last size is
            // repeated for the rest of the text.
            std::vector<std::size_t> chunks(pick(1, 6));
            for (std::size_t& size : chunks)
                size = pick(1, shape.longest_chunk);
            const bool case_sensitive = pick(0, 1) == 0;
            // ASSERT ends the test at the first disagreement, so the output shows one failing
            // input instead of thousands.
            ASSERT_EQ(search_in_chunks(pattern, text, case_sensitive, chunks),
                      reference(pattern, text, case_sensitive))
                << "round " << round << " of texts up to " << shape.longest_text << ", pattern \"" << pattern
                << "\" text \"" << text << "\"";
        }
    }
}

} // namespace
