// The pass-phrase rules as the password dialogs run them: a 32-character
// pass phrase typed one key at a time through CheckPassphraseValidity
// (default policy, a 24-entry history, six known values, the built-in word
// list loaded beforehand), and CheckDictionaryWords on ten-word phrases with
// phrases not allowed. Beside each, the same searches on std::string:
// case-folded std::search for the 4-byte pieces, std::binary_search over the
// list for the words. Goal: each within 3 times its plain baseline per key
// press. Figures are the best of five runs.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "ui/components/spelling/embedded_word_list.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using vc::test::best_seconds;

constexpr int kRepetitions = 5;
// One timed run types the 32-character pass phrase 200 times, which makes 6400 checks.
constexpr int kTypingRounds = 200;
constexpr std::size_t kHistoryEntries = 24;
constexpr std::size_t kPhrases = 2'000;
constexpr std::size_t kWordsPerPhrase = 10;
constexpr std::size_t kPiece = 4;

// Its first 15 prefixes hold fewer than three words, so PlainRules looks them up in the list. From
// the 16th key on there are three, and the phrase exemption ends the dictionary step early.
const std::string kPassphrase = "Vivid7-Orchard!Lantern+Quasar42x";

struct Known
{
    std::string user_name = "jsmith";
    std::string full_name = "Jordan Smith";
    std::string office_name = "Northwind Research";
    std::string email = "jordan.smith@northwind.example";
    std::string description = "Laboratory manager, building 4";
    std::string phone = "+1 555 0142 7781";
};

// Expects four bytes of unpacked length, lowest byte first, and then a zlib stream of words that
// each end in a tab. Letters after the last tab are dropped. The order is kept as it is, and the
// binary searches on the result rely on the list being sorted.
std::vector<std::string> ListWords(const std::vector<std::uint8_t>& packed)
{
    // The bytes 10 00 01 00 (hex) give 0x10 + 0x10000 = 65552. The top byte is cast before its
    // shift, because a value from 0x80 up would not fit a signed int.
    const std::uint32_t length =
        packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<std::uint32_t>(packed[3]) << 24;
    std::string text(length, '\0');
    uLongf unpacked = length;
    uncompress(reinterpret_cast<Bytef*>(text.data()), &unpacked, packed.data() + 4, packed.size() - 4);
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
        // Two tabs in a row enclose no word and are skipped.
        if (tab > start)
            words.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return words;
}

// Folds ASCII letters alone, without the locale; other bytes pass unchanged.
char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Folds both sides while comparing, so neither string is copied. A text shorter than the piece
// cannot match, so the first three key presses find nothing.
bool ContainsFolded(const std::string& text, const std::string& piece)
{
    return std::search(text.begin(), text.end(), piece.begin(), piece.end(),
                       [](char a, char b) { return Fold(a) == Fold(b); }) != text.end();
}

// The rules on plain strings, step for step: pieces of the history and the
// known values, forward and reversed, the words of the candidate and its
// reversal, the quality counts.
class PlainRules
{
public:
    // Words and history are held by reference and must outlive the object. The known values are
    // copied, because their blanks are removed.
    PlainRules(const std::vector<std::string>& words, const std::vector<std::string>& history,
               const Known& known)
        : words_(words), history_(history)
    {
        for (std::string value : {known.user_name, known.full_name, known.office_name, known.email,
                                  known.description, known.phone}) {
            // Without its blanks a value also yields pieces across word borders: "building 4"
            // becomes "building4" and gives the piece "ing4".
            value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
            known_.push_back(value);
        }
    }

    // Returns a mask in which 0 means that no rule was broken. History hits set 0x1 (forward) and
    // 0x2 (reversed), known values 0x20 and 0x40, listed words 0x8 and 0x10, a length under 8 sets
    // 0x4, and Quality adds the bits from 0x20000 up.
    std::uint32_t Check(const std::string& candidate) const
    {
        std::uint32_t bits = candidate.size() < 8 ? 0x4 : 0;
        // Runs from the back, where the newest entry is, and stops at the first entry with a hit.
        // The known values below have no such stop, and all six are searched to the end.
        for (auto entry = history_.rbegin(); entry != history_.rend() && (bits & 0x3) == 0; ++entry)
            bits |= Pieces(*entry, candidate, 0x1, 0x2, true);
        for (const std::string& value : known_)
            bits |= Pieces(value, candidate, 0x20, 0x40, false);
        if (!candidate.empty() && !Dictionary(candidate, true))
            bits |= 0x8;
        // Finds words typed backwards: "drahcro" is looked up as "orchard".
        std::string reversed(candidate.rbegin(), candidate.rend());
        if (!reversed.empty() && !Dictionary(reversed, true))
            bits |= 0x10;
        return bits | Quality(candidate);
    }

    // Returns true when the candidate passes. It is split into runs of ASCII letters, folded to
    // lower case to match the list.
    bool Dictionary(const std::string& candidate, bool allow_phrases) const
    {
        std::vector<std::string> found;
        std::string word;
        // Runs one step past the end, where a blank stands in and closes the last word:
        // "Vivid7-Or" gives "vivid" and "or".
        for (std::size_t i = 0; i <= candidate.size(); ++i) {
            const char c = i < candidate.size() ? candidate[i] : ' ';
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                word += Fold(c);
            } else if (!word.empty()) {
                found.push_back(word);
                word.clear();
            }
        }
        // Without letters there is nothing to look up. Where phrases are allowed, three or more
        // words count as a phrase and pass without a search.
        if (found.empty() || (allow_phrases && found.size() >= 3))
            return true;
        // Words of one or two letters are not looked up. The first listed word settles the result.
        for (const std::string& w : found)
            if (w.size() >= 3 && std::binary_search(words_.begin(), words_.end(), w))
                return false;
        return true;
    }

private:
    static std::uint32_t Pieces(const std::string& value, const std::string& candidate, std::uint32_t forward,
                                std::uint32_t reverse, bool stop_at_hit)
    {
        std::uint32_t bits = 0;
        // A value of n characters has n - 3 pieces, and one shorter than four has none. The sum on
        // the left avoids an unsigned subtraction that would wrap for short values. An early stop
        // takes effect after both directions of the current piece were tried.
        for (std::size_t start = 0; start + kPiece <= value.size() && !(stop_at_hit && bits); ++start) {
            std::string piece = value.substr(start, kPiece);
            if (ContainsFolded(candidate, piece))
                bits |= forward;
            // Reversed in place, so the forward search has to come first.
            std::reverse(piece.begin(), piece.end());
            if (ContainsFolded(candidate, piece))
                bits |= reverse;
        }
        return bits;
    }

    // Four independent marks: fewer than three character classes, a run of neighbouring
    // characters, too few different characters, and too few letters.
    static std::uint32_t Quality(const std::string& candidate)
    {
        std::array<bool, 256> seen{};
        std::array<int, 4> classes{};
        int unique = 0;
        int links = 0;
        bool pattern = false;
        for (std::size_t i = 0; i < candidate.size(); ++i) {
            const char c = candidate[i];
            // Counted before the character is marked as seen. The cast keeps the index within 0 to
            // 255 where char is signed.
            unique += seen[static_cast<unsigned char>(c)] ? 0 : 1;
            seen[static_cast<unsigned char>(c)] = true;
            ++classes[(c >= 'a' && c <= 'z')   ? 0
                      : (c >= 'A' && c <= 'Z') ? 1
                      : (c >= '0' && c <= '9') ? 2
                                               : 3];
            if (i > 0) {
                const int difference =
                    static_cast<signed char>(candidate[i - 1]) - static_cast<signed char>(c);
                // Counts successive neighbours whose codes differ by at most 1, and two such links
                // in a row make a pattern: "aaa", "abc" and "aba" do. In "ab7" the jump sets the
                // count back to 0.
                links = difference >= -1 && difference <= 1 ? links + 1 : 0;
                pattern = pattern || links >= 2;
            }
        }
        const auto present = std::count_if(classes.begin(), classes.end(), [](int n) { return n > 0; });
        // More than half of the length: 17 for 32 characters, 4 for 7. For an empty candidate it
        // is 1, so both majority marks are set.
        const int majority = static_cast<int>(candidate.size() / 2 + 1);
        return (present < 3 ? 0x20000 : 0) | (pattern ? 0x40000 : 0) | (unique < majority ? 0x80000 : 0) |
               (classes[0] + classes[1] < majority ? 0x100000 : 0);
    }

    const std::vector<std::string>& words_;
    const std::vector<std::string>& history_;
    std::vector<std::string> known_;
};

std::string RandomPassphrase(std::mt19937& random, std::size_t length)
{
    static const char kCharacters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#%&*+-=?@";
    std::string text;
    // The subtraction keeps the terminating zero of the array out of the choice.
    for (std::size_t i = 0; i < length; ++i)
        text += kCharacters[random() % (sizeof kCharacters - 1)];
    return text;
}

// Takes the seconds of a whole run and divides them by the items in it: 0.064 s over 6400 keys is
// 10 us per key.
void PrintRow(const char* name, double ours, double plain, std::size_t keys)
{
    const double ratio = ours / plain;
    std::printf("%-44s %10.2f us %10.2f us %8.2f %s\n", name, ours * 1e6 / static_cast<double>(keys),
                plain * 1e6 / static_cast<double>(keys), ratio, ratio <= 3 ? "ok" : "OVER GOAL");
}

} // namespace

int main()
{
    vellumcrest_engine_init();
    const auto resource = ReadEmbeddedWordList();
    if (!resource) {
        std::fprintf(stderr, "no built-in word list\n");
        return 1;
    }
    const std::vector<std::string> words = ListWords(*resource);
    // Set up before the first timed call, so that loading the list is not part of a key press.
    SpellChecker checker;
    checker.Initialize();

    // The fixed seed gives the same history and phrases in each run.
    std::mt19937 random(20240331);
    std::vector<std::string> plain_history;
    std::vector<ObfuscatedString> history;
    std::vector<std::int64_t> times;
    const std::int64_t now = std::time(nullptr);
    for (std::size_t i = 0; i < kHistoryEntries; ++i) {
        plain_history.push_back(RandomPassphrase(random, 12 + random() % 12));
        history.emplace_back(plain_history.back().c_str());
        // Entries lie 30 days apart, from 720 days ago down to 30, so the last one is the newest,
        // as the backward loop in Check expects.
        times.push_back(now - static_cast<std::int64_t>(kHistoryEntries - i) * 86'400 * 30);
    }
    const Known known;
    const COfficeOptions policy;
    const PlainRules plain(words, plain_history, known);

    // The candidate after each key press.
    std::vector<ObfuscatedString> typed;
    // Both forms of each prefix are made here, so that building the strings stays out of the
    // measured time.
    std::vector<std::string> plain_typed;
    for (std::size_t length = 1; length <= kPassphrase.size(); ++length) {
        plain_typed.push_back(kPassphrase.substr(0, length));
        typed.emplace_back(plain_typed.back().c_str());
    }
    // Collects the masks and is printed at the end, so the compiler cannot drop the calls as
    // unused.
    std::uint32_t ours_bits = 0;
    const double ours = best_seconds(kRepetitions, [&] {
        for (int round = 0; round < kTypingRounds; ++round)
            for (const ObfuscatedString& candidate : typed)
                ours_bits ^= CheckPassphraseValidity(policy, candidate, known.user_name, known.full_name,
                                                     known.office_name, known.email, known.description,
                                                     known.phone, checker, {&history, &times});
    });
    std::uint32_t plain_bits = 0;
    const double baseline = best_seconds(kRepetitions, [&] {
        for (int round = 0; round < kTypingRounds; ++round)
            for (const std::string& candidate : plain_typed)
                plain_bits ^= plain.Check(candidate);
    });
    // One untimed call on the full pass phrase, whose mask can be read by itself, unlike the
    // folded ones.
    std::uint32_t final_bits =
        CheckPassphraseValidity(policy, typed.back(), known.user_name, known.full_name, known.office_name,
                                known.email, known.description, known.phone, checker, {&history, &times});
    std::printf("32 keys, 24 history entries, %zu listed words; final mask 0x%X\n", words.size(), final_bits);
    std::printf("%-44s %13s %13s %8s\n", "per key press", "ours", "plain", "ratio");
    const std::size_t keys = kTypingRounds * typed.size();
    PrintRow("CheckPassphraseValidity", ours, baseline, keys);

    // Ten words that are not listed (each listed word with a letter added),
    // so that every word is looked up.
    std::vector<std::string> plain_phrases;
    std::vector<ObfuscatedString> phrases;
    for (std::size_t i = 0; i < kPhrases; ++i) {
        std::string phrase;
        for (std::size_t w = 0; w < kWordsPerPhrase; ++w) {
            std::string word;
            // Draws again if the longer word happens to be listed too or holds anything but a to
            // z, since another character would split it into several words.
            do
                word = words[random() % words.size()] + "q";
            while (std::binary_search(words.begin(), words.end(), word) ||
                   !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
            phrase += (w ? " " : "") + word;
        }
        plain_phrases.push_back(phrase);
        phrases.emplace_back(phrase.c_str());
    }
    std::size_t ours_passed = 0;
    const double dictionary = best_seconds(kRepetitions, [&] {
        // Reset in each run, so that it ends as the count of a single run, at most 2000.
        ours_passed = 0;
        for (const ObfuscatedString& phrase : phrases)
            ours_passed += CheckDictionaryWords(checker, phrase, false) ? 1 : 0;
    });
    std::size_t plain_passed = 0;
    const double dictionary_baseline = best_seconds(kRepetitions, [&] {
        plain_passed = 0;
        // With phrases not allowed the ten words get no exemption. As none of them is listed, the
        // search goes through the whole phrase and does not stop at an early hit.
        for (const std::string& phrase : plain_phrases)
            plain_passed += plain.Dictionary(phrase, false) ? 1 : 0;
    });
    std::printf("%-44s %13s %13s %8s\n", "per ten-word phrase", "ours", "plain", "ratio");
    PrintRow("CheckDictionaryWords", dictionary, dictionary_baseline, kPhrases);
    // Printing the counts and masks makes the timed results observable. The plain count should
    // equal the number of phrases, because no word in them is listed.
    std::printf("(passed %zu and %zu of %zu; masks folded 0x%X and 0x%X)\n", ours_passed, plain_passed,
                kPhrases, ours_bits, plain_bits);
    return 0;
}
