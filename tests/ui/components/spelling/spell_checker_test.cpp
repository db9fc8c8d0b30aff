// The spell checker over small crafted lists, and the built-in list.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/log_to_stderr.h"
#include "ui/components/spelling/embedded_word_list.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vc::test::PackWordList;
using vc::test::ReaderOf;
using vc::test::WordListText;

// Sorted by unsigned bytes: the accented words come after every ASCII word
// that shares their prefix, which a signed comparison would get wrong.
const std::vector<std::string> kFixtureWords = {
    "abc",
    "halo",
    "hell",
    "hello",
    "helot",
    "help",
    "hero",
    "hotel",
    "receive",
    "tea",
    "teeth",
    "the",
    "then",
    "th\xC3\xA9\xC3\xA2tre",
    "zebra",
    "\xC3\xA7"
    "a",
};

// Packs the fixture words and hands them over through a reader, so they pass through the checker's
// own loader. Each call builds a separate checker.
SpellChecker FixtureChecker()
{
    return SpellChecker(ReaderOf(PackWordList(WordListText(kFixtureWords))));
}

// The suggestions as the plain scan makes them: every word of the list that
// shares the first byte, one distance each, no shortcuts.
std::vector<std::string> PlainSuggestions(const std::vector<std::string>& list, std::string word,
                                          std::size_t limit)
{
    // Only 'A' to 'Z' move, by 32: 'H' (72) becomes 'h' (104). Bytes of accented letters stay as
    // they are. The fold must come before the loop, which compares first bytes directly.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    std::vector<std::string> one;
    std::vector<std::string> two;
    if (word.empty())
        return one;
    for (const std::string& listed : list) {
        // Stopping early loses nothing: once words at distance one fill the limit, no later word
        // can get in, and those at distance two are not needed.
        if (one.size() >= limit)
            break;
        if (listed[0] != word[0])
            continue;
        // Distance 0, the word itself, falls through both branches and is never suggested.
        const int distance = SpellChecker::EditDistance(listed, word);
        if (distance == 1)
            one.push_back(listed);
        else if (distance == 2)
            two.push_back(listed);
    }
    // Words at distance two only take the places left over, in list order. For "teh" with limit 3,
    // one holds "tea" and "the", two holds "teeth" and "then", and the result is "tea", "the",
    // "teeth".
    for (std::size_t i = 0; i < two.size() && one.size() < limit; ++i)
        one.push_back(two[i]);
    return one;
}

TEST(SpellChecker, EditDistanceCountsExchangesFromTheSecondByteOn)
{
    // Exchanging two neighbouring bytes costs 1, as in "teh" and "the", but 2 if the first byte
    // takes part, as in "hte" and "the". Distances count bytes, not letters: the two-byte accented
    // letter against "e" needs one replacement and one removal.
    const struct
    {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"teh", "the", 1},        {"the", "teh", 1},    {"hte", "the", 2},    {"ab", "ba", 2},
        {"abcd", "acbd", 1},      {"", "abc", 3},       {"abc", "", 3},       {"same", "same", 0},
        {"kitten", "sitting", 3}, {"helo", "hello", 1}, {"\xC3\xA9", "e", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpellChecker::EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(SpellChecker, CheckWordFoldsAsciiCaseOnly)
{
    SpellChecker checker = FixtureChecker();
    // "receiv" and "receives" lie one byte either side of a listed word, so a lookup that compared
    // only a common prefix would fail here. The accented bytes in the upper-case row are already
    // those of the list, since only ASCII letters are folded.
    const struct
    {
        const char* word;
        bool listed;
    } cases[] = {
        {"receive", true},
        {"Receive", true},
        {"RECEIVE", true},
        {"recieve", false},
        {"", false},
        {"th\xC3\xA9\xC3\xA2tre", true},
        {"TH\xC3\xA9\xC3\xA2TRE", true},
        {"\xC3\xA7"
         "a",
         true},
        {"receiv", false},
        {"receives", false},
        {"zebras", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checker.CheckWord(c.word), c.listed) << c.word;
}

TEST(SpellChecker, SuggestionsShareTheFirstLetterAndPutOneEditFirst)
{
    SpellChecker checker = FixtureChecker();
    // All six answers for "helo" are at distance one and come in list order, not ranked further.
    // With "teh" and limit 3 the cut falls among the words at distance two.
    const struct
    {
        const char* word;
        std::size_t limit;
        std::vector<std::string> expected;
    } cases[] = {
        {"helo", 10, {"halo", "hell", "hello", "helot", "help", "hero"}},
        {"helo", 3, {"halo", "hell", "hello"}},
        {"Helo", 10, {"halo", "hell", "hello", "helot", "help", "hero"}},
        {"teh", 10, {"tea", "the", "teeth", "then"}},
        {"teh", 3, {"tea", "the", "teeth"}},
        {"", 10, {}},
        {"qwerty", 10, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checker.GetSuggestions(c.word, c.limit), c.expected) << c.word << " limit " << c.limit;

    // A correctly spelled word must not be offered as a correction of itself, although similar
    // listed words may be.
    for (const std::string& listed : kFixtureWords) {
        const auto suggestions = checker.GetSuggestions(listed, 10);
        EXPECT_EQ(std::count(suggestions.begin(), suggestions.end(), listed), 0) << listed;
    }
}

TEST(SpellChecker, AWordFarLongerThanAnyListedWordCostsNoDistance)
{
    SpellChecker checker = FixtureChecker();
    // This is 1,048,576 bytes of 'h'. Several listed words begin with 'h', so the first-letter
    // rule alone would not rule out every candidate; the zero count below shows that length does.
    // The longest fixture word has 9 bytes, because each accented letter in it takes two.
    const std::string pasted(1 << 20, 'h');
    EXPECT_TRUE(checker.GetSuggestions(pasted, 10).empty());
    EXPECT_EQ(checker.DistanceComputationCount(), 0u);

    // Within two bytes of the longest word the scan still runs.
    EXPECT_EQ(checker.GetSuggestions("hellooo", 10), (std::vector<std::string>{"hello"}));
    // The count is read as zero before the "hellooo" lookup and above zero after it, so these
    // calls must keep their order.
    EXPECT_GT(checker.DistanceComputationCount(), 0u);
}

// Unlike CheckWord, this lookup does not fold case: "Receive" is refused here though CheckWord
// accepts it. The other absent words cover the empty word, a prefix, an extension, and "zzz",
// which sorts between "zebra" and the accented last word.
TEST(SpellChecker, CheckSecureWordFindsListedWordsUnchanged)
{
    SpellChecker checker = FixtureChecker();
    for (const std::string& listed : kFixtureWords)
        EXPECT_TRUE(checker.CheckSecureWord(ObfuscatedString(listed.c_str()))) << listed;
    for (const char* absent : {"Receive", "TH\xC3\xA9\xC3\xA2TRE", "", "hel", "helloo", "zzz", "\xC3\xA7"})
        EXPECT_FALSE(checker.CheckSecureWord(ObfuscatedString(absent))) << absent;
}

TEST(SpellChecker, LoaderSplitsAtTabsAndLowerCasesEachPiece)
{
    // The lengths are passed explicitly because a string built from a plain literal would stop at
    // its first zero byte. The first row has 5 + 1 + 4 + 1 = 11 bytes: "alpha", the TAB, "beta"
    // and the zero byte. As only a TAB ends a word, "beta" is not counted there.
    const struct
    {
        const char* what;
        std::string text;
        std::size_t count;
        const char* present;
        const char* absent;
    } cases[] = {
        {"last word without TAB is lost", std::string("alpha\tbeta\0", 11), 1, "alpha", "beta"},
        {"empty pieces are skipped", std::string("\talpha\t\t\tbeta\t\0", 15), 2, "beta", ""},
        {"upper case in the list is folded", std::string("Alpha\tbeta\t\0", 12), 2, "ALPHA", "gamma"},
        {"only the final zero byte", std::string("\0", 1), 0, "", "a"},
    };
    for (const auto& c : cases) {
        SpellChecker checker(ReaderOf(PackWordList(c.text)));
        EXPECT_EQ(checker.WordCount(), c.count) << c.what;
        // The row without words has nothing to look up, so its present entry is empty and is
        // skipped.
        if (*c.present) {
            EXPECT_TRUE(checker.CheckWord(c.present)) << c.what;
        }
        EXPECT_FALSE(checker.CheckWord(c.absent)) << c.what;
    }
}

TEST(SpellCheckerDeathTest, BrokenListsStopTheProgram)
{
    // The good text is 12 bytes long: "alpha", TAB, "beta", TAB and the zero byte. The stated
    // lengths 5 and 4000 therefore miss it on either side. The row that is not a zlib stream also
    // states 12, a plausible length, so that it gets as far as unpacking.
    const std::string good = WordListText({"alpha", "beta"});
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> resource;
        bool present;
        const char* expected_output;
    } cases[] = {
        {"no final zero byte", PackWordList("alpha\tbeta\t"), true,
         "SpellChecker::Initialize: invalid dictionary"},
        {"stated length 0", PackWordList("", 0u), true, "SpellChecker::Initialize: invalid dictionary"},
        {"stated length above 8,000,000", PackWordList(good, 8'000'001u), true,
         "Function: SpellChecker::LoadDictionary"},
        {"stated length too short", PackWordList(good, 5u), true,
         "SpellChecker::Initialize: uncompress failed"},
        {"stated length too long", PackWordList(good, 4000u), true,
         "SpellChecker::Initialize: uncompress failed"},
        {"not a zlib stream",
         {12, 0, 0, 0, 'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'},
         true,
         "SpellChecker::Initialize: uncompress failed"},
        {"shorter than the length field", {1, 0, 0}, true, "Function: SpellChecker::LoadDictionary"},
        {"no resource", {}, false, "SpellChecker::Initialize: FindResource failed"},
    };
    for (const auto& c : cases) {
        SpellChecker::WordListReader reader = ReaderOf(c.resource);
        // A missing resource is an empty optional, which differs from a resource of no bytes.
        // ReaderOf returns a vector in every case, so this row needs a reader of its own.
        if (!c.present)
            reader = [] { return std::optional<std::vector<std::uint8_t>>(); };
        // The statement runs in a child process, so ending the program there leaves the test run
        // alive. Logging is sent to stderr inside that child because EXPECT_EXIT matches its
        // pattern against the child's stderr.
        EXPECT_EXIT(
            {
                vc::test::log_to_stderr();
                SpellChecker(reader).CheckWord("alpha");
            },
            ::testing::ExitedWithCode(255), c.expected_output)
            << c.what;
    }
}

TEST(SpellChecker, BuiltInListIsSortedUniqueAndLowerCase)
{
    const auto resource = ReadEmbeddedWordList();
    ASSERT_TRUE(resource.has_value());
    const std::vector<std::string> words = vc::test::UnpackWords(*resource);
    // UnpackWords returns an empty list on failure, and the checks that loop over the words would
    // then pass without testing anything. This floor prevents that.
    ASSERT_GT(words.size(), 90'000u);
    // The search looks for a neighbour pair whose left word is greater than or equal to the right
    // one. Finding none proves both the order and the absence of duplicates. Strings compare their
    // bytes as unsigned, which puts accented letters after ASCII.
    EXPECT_TRUE(std::adjacent_find(words.begin(), words.end(), std::greater_equal<>()) == words.end());
    for (const std::string& word : words)
        ASSERT_TRUE(std::none_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            << word;

    SpellChecker checker;
    EXPECT_EQ(checker.WordCount(), words.size());
    for (const char* word : {"receive", "colour", "color", "don't", "the"})
        EXPECT_TRUE(checker.CheckWord(word)) << word;
    // Looks for a word whose last byte is outside ASCII. The cast matters where char is signed, as
    // such a byte would be negative there and never reach 0x80. Calling back() is valid because
    // UnpackWords drops empty pieces.
    const auto accented = std::find_if(words.begin(), words.end(), [](const std::string& w) {
        return static_cast<unsigned char>(w.back()) >= 0x80;
    });
    ASSERT_NE(accented, words.end());
    EXPECT_TRUE(checker.CheckSecureWord(ObfuscatedString(accented->c_str()))) << *accented;
}

TEST(SpellChecker, SuggestionsAgreeWithThePlainScanOnTheBuiltInList)
{
    const std::vector<std::string> words = vc::test::UnpackWords(*ReadEmbeddedWordList());
    SpellChecker checker;
    // Listed words and three kinds of misspelling of each, spread over the list.
    std::vector<std::string> sample;
    // The step spreads the picks over the whole list: 90,001 words would give 91 of them.
    for (std::size_t i = 0; i < words.size(); i += 997) {
        const std::string& word = words[i];
        sample.push_back(word);
        // More than three bytes means that bytes 1 and 2 exist and that the shortened form keeps
        // at least three. "hello" would add "hell", "hlelo" and "hellox". The exchange leaves the
        // first byte alone, so the original word remains a candidate.
        if (word.size() > 3) {
            sample.push_back(word.substr(0, word.size() - 1));
            std::string exchanged = word;
            std::swap(exchanged[1], exchanged[2]);
            sample.push_back(exchanged);
            sample.push_back(word + "x");
        }
    }
    // The vectors must agree in order as well as in content. The first disagreement ends the test.
    for (const std::string& word : sample)
        ASSERT_EQ(checker.GetSuggestions(word, 10), PlainSuggestions(words, word, 10)) << word;
}

} // namespace
