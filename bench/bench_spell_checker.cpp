// The spell checker over its built-in list: loading (inflate and split),
// CheckWord and CheckSecureWord over 1,000,000 words of which half are listed,
// beside a std::unordered_set<std::string> of the same list, and suggestions
// for 1,000 misspellings (one deletion, exchange, insertion or substitution
// each) and for a pasted 1 MiB "word". Goals: load under 50 ms, at least
// 1,000,000 checks a second, suggestions under 2 ms a word. Figures are the
// best of three runs.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "ui/components/spelling/embedded_word_list.h"
#include "ui/components/spelling/spell_checker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>
#include <zlib.h>

namespace {

using vc::test::best_measured_seconds;
using vc::test::best_seconds;
using vc::test::Stopwatch;

// The list is unpacked twice: list_words gives the plain strings from which the queries, the
// misspellings and the reference set are drawn, while each SpellChecker loads its own copy in
// Initialize. Every timed loop works on inputs prepared beforehand, so drawing random words and
// building strings stay out of the figures.
constexpr int kRepetitions = 3;
constexpr std::size_t kChecks = 1'000'000;
constexpr std::size_t kSecureWords = 100'000; // cycled: each masked word holds a block of its own
constexpr std::size_t kMisspellings = 1'000;

// The resource is a four-byte length, lowest byte first, then a zlib stream of that unpacked size.
// A word counts once a tab follows it.
std::vector<std::string> list_words(const std::vector<std::uint8_t>& packed)
{
    // The top byte is widened to unsigned before the shift, as a value of 128 or more shifted by
    // 24 would not fit an int. Bytes 0, 16, 0, 0 give 4096.
    const std::uint32_t length =
        packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<std::uint32_t>(packed[3]) << 24;
    std::string text(length, '\0');
    // zlib reads this as the room in the buffer and overwrites it with the size it produced.
    uLongf unpacked = length;
    uncompress(reinterpret_cast<Bytef*>(text.data()), &unpacked, packed.data() + 4, packed.size() - 4);
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
        // Two tabs in a row yield no empty word: "ab", tab, tab, "cd", tab gives just "ab" and
        // "cd". misspell relies on this.
        if (tab > start)
            words.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return words;
}

// Makes one random edit. The word must not be empty, since size() - 1 would wrap round. The
// position starts at 1, so words of two or more letters keep their first letter. Some words come
// back unchanged, such as when a letter is replaced by itself.
std::string misspell(const std::string& word, std::mt19937& random)
{
    std::string result = word;
    const std::size_t at = 1 + random() % std::max<std::size_t>(1, word.size() - 1);
    switch (random() % 4) {
    case 0:
        // Words of one or two letters are left whole.
        if (result.size() > 2)
            result.erase(std::min(at, result.size() - 1), 1);
        break;
    case 1:
        // The position is held to the last but one, so that a right-hand neighbour exists: in
        // "house" position 4 becomes 3 and gives "houes".
        if (result.size() > 3)
            std::swap(result[std::min(at, result.size() - 2)], result[std::min(at, result.size() - 2) + 1]);
        break;
    case 2:
        result.insert(std::min(at, result.size()), 1, static_cast<char>('a' + random() % 26));
        break;
    default:
        result[std::min(at, result.size() - 1)] = static_cast<char>('a' + random() % 26);
        break;
    }
    return result;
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
    const std::vector<std::string> words = list_words(*resource);
    std::printf("list: %zu words, resource %zu bytes\n", words.size(), resource->size());

    // The lambda returns its own reading, taken after the checker is constructed, so that only
    // Initialize counts.
    const double load_seconds = best_measured_seconds(kRepetitions, [] {
        SpellChecker checker;
        const Stopwatch watch;
        checker.Initialize();
        return watch.seconds();
    });
    std::printf("%-40s %10.2f ms (goal < 50)\n", "load (read resource, inflate, split)", load_seconds * 1000);

    // Half listed words, half the same words with one byte changed (almost
    // never listed), shuffled.
    std::mt19937 random(20261212);
    std::vector<std::string> queries;
    queries.reserve(kChecks);
    std::size_t listed = 0;
    for (std::size_t i = 0; i < kChecks; ++i) {
        const std::string& word = words[random() % words.size()];
        // Even turns append a letter, odd ones keep the word: "house" becomes "houseq".
        queries.push_back(i % 2 ? word : word + "q");
    }
    // The mixing also matters to the secure queries, which take just the first 100,000 entries and
    // should hold both kinds.
    std::shuffle(queries.begin(), queries.end(), random);

    SpellChecker checker;
    checker.Initialize();
    const double check_seconds = best_seconds(kRepetitions, [&] {
        // Reset in each run, or the count printed would add up all three.
        listed = 0;
        for (const std::string& query : queries)
            listed += checker.CheckWord(query) ? 1 : 0;
    });
    const std::unordered_set<std::string> set(words.begin(), words.end());
    std::size_t set_listed = 0;
    const double set_seconds = best_seconds(kRepetitions, [&] {
        set_listed = 0;
        for (const std::string& query : queries)
            set_listed += set.count(query);
    });
    std::vector<ObfuscatedString> secure_queries;
    secure_queries.reserve(kSecureWords);
    for (std::size_t i = 0; i < kSecureWords; ++i)
        secure_queries.emplace_back(queries[i].c_str());
    std::size_t secure_listed = 0;
    const double secure_seconds = best_seconds(kRepetitions, [&] {
        secure_listed = 0;
        // Goes round the 100,000 masked words ten times.
        for (std::size_t i = 0; i < kChecks; ++i)
            secure_listed += checker.CheckSecureWord(secure_queries[i % kSecureWords]) ? 1 : 0;
    });
    std::printf("%-40s %12s %10s %10s\n", "checks of 1,000,000 words", "checks/s", "listed", "to set");
    // The last column is the set's time over the checker's, so above 1 means faster than the set:
    // 0.10 s against 0.05 s prints 2.00.
    std::printf("%-40s %12.0f %10zu %10.2f\n", "CheckWord", kChecks / check_seconds, listed,
                set_seconds / check_seconds);
    std::printf("%-40s %12.0f %10zu %10.2f\n", "CheckSecureWord", kChecks / secure_seconds, secure_listed,
                set_seconds / secure_seconds);
    std::printf("%-40s %12.0f %10zu %10.2f\n", "std::unordered_set<std::string>", kChecks / set_seconds,
                set_listed, 1.0);

    std::vector<std::string> misspellings;
    for (std::size_t i = 0; i < kMisspellings; ++i)
        misspellings.push_back(misspell(words[random() % words.size()], random));
    // Not reset between runs: the slowest word is taken over all three, while the average comes
    // from the best run.
    double slowest = 0;
    std::size_t offered = 0;
    const double suggestion_seconds = best_seconds(kRepetitions, [&] {
        offered = 0;
        for (const std::string& word : misspellings) {
            const Stopwatch watch;
            offered += checker.GetSuggestions(word, 10).size();
            slowest = std::max(slowest, watch.seconds());
        }
    });
    std::printf("%-40s %10.3f ms a word, slowest %.3f ms, %zu offered (goal < 2)\n",
                "GetSuggestions (limit 10)", suggestion_seconds * 1000 / kMisspellings, slowest * 1000,
                offered);
    const std::string pasted(1 << 20, 's');
    const double pasted_seconds = best_seconds(kRepetitions, [&] { checker.GetSuggestions(pasted, 10); });
    std::printf("%-40s %10.3f ms\n", "GetSuggestions of a pasted 1 MiB word", pasted_seconds * 1000);
    return 0;
}
