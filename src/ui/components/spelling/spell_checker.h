#pragma once
// Answers two questions about single words against the built-in English word
// list: is the word listed, and which listed words are one or two edits away.
// The pass-phrase rules ask about runs of letters through CheckSecureWord; the
// rich edit underlines unlisted words and offers suggestions.
//
// The list is loaded once, on the first query or an explicit Initialize, and
// kept until the checker goes. One re-entrant lock guards loading and every
// query. A list that cannot be read or does not have the format of
// word_list_format.h is a broken build, so it is fatal (FatalError naming
// SpellChecker::LoadDictionary, after a "SpellChecker::Initialize: ..." line).
//
// Words are UTF-8 bytes; "lower case" folds ASCII A to Z only, and every
// comparison orders bytes as unsigned values, the order of the list.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ObfuscatedString;

class SpellChecker
{
public:
    // Hands over the compressed list, or nothing when there is none.
    using WordListReader = std::function<std::optional<std::vector<std::uint8_t>>()>;

    // Reads the list embedded in the program.
    SpellChecker();
    // Reads the list from elsewhere (tests give crafted lists).
    explicit SpellChecker(WordListReader reader);
    virtual ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Loads the list unless it is loaded.
    void Initialize();

    // The lower-cased word is listed; an empty word is not.
    bool CheckWord(std::string_view word);
    // At most limit listed words that start with the lower-cased word's first
    // byte and lie one edit from it, in list order, then those two edits away;
    // never the word itself. A word longer than the longest listed word plus
    // two has none.
    std::vector<std::string> GetSuggestions(std::string_view word, std::size_t limit);
    // The word, unchanged (callers lower-case it), is listed. No clear copy of
    // it is made: each probed list word is copied into a masked string instead.
    bool CheckSecureWord(const ObfuscatedString& word);

    // Edits (insertions, deletions, substitutions, and exchanges of neighbours
    // from the second and third bytes on) that turn a into b.
    static std::int32_t EditDistance(std::string_view a, std::string_view b);

    std::size_t WordCount();
    // How many distances GetSuggestions has computed, for checks that a
    // hopeless word costs no distance table.
    std::uint64_t DistanceComputationCount() const { return distance_computations_; }

private:
    void LoadDictionary();
    // The words that start with the byte, a contiguous run of the sorted list.
    std::pair<std::size_t, std::size_t> RangeStartingWith(std::uint8_t first) const;

    std::recursive_mutex lock_;
    WordListReader reader_;
    bool loaded_ = false;
    // The decompressed text, lower-cased in place; the words point into it.
    std::unique_ptr<char[]> text_;
    std::vector<std::string_view> words_;
    std::size_t longest_word_ = 0;
    std::uint64_t distance_computations_ = 0;
};
