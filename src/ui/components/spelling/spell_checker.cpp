#include "ui/components/spelling/spell_checker.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/spelling/edit_distance_table.h"
#include "ui/components/spelling/embedded_word_list.h"
#include "ui/components/spelling/word_list_format.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

constexpr const char* kLoadFunction = "SpellChecker::LoadDictionary";

char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower_copy(std::string_view word)
{
    std::string copy(word);
    std::transform(copy.begin(), copy.end(), copy.begin(), fold_ascii);
    return copy;
}

[[noreturn]] void refuse_list(const char* reason)
{
    LogMessage(std::string("SpellChecker::Initialize: ") + reason);
    VC_FATAL(kLoadFunction);
}

// The secure word against a listed word: first differing byte as unsigned
// values, else the shorter first. Each byte of the listed word is copied
// into the masked probe just before it is compared, so that the comparison
// is between masked strings and stops at the first difference. The probe
// holds at least as many characters as the listed word.
int compare_masked(const ObfuscatedString& word, std::string_view listed, ObfuscatedString& probe)
{
    const auto listed_length = static_cast<std::int32_t>(listed.size());
    const std::int32_t common = std::min(word.GetLength(), listed_length);
    for (std::int32_t i = 0; i < common; ++i) {
        probe.SetAt(i, listed[static_cast<std::size_t>(i)]);
        const auto left = static_cast<std::uint8_t>(word.GetAt(i));
        const auto right = static_cast<std::uint8_t>(probe.GetAt(i));
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (word.GetLength() == listed_length)
        return 0;
    return word.GetLength() < listed_length ? -1 : 1;
}

std::size_t length_gap(std::size_t a, std::size_t b)
{
    return a > b ? a - b : b - a;
}

} // namespace

SpellChecker::SpellChecker() : SpellChecker(&ReadEmbeddedWordList) {}

SpellChecker::SpellChecker(WordListReader reader) : reader_(std::move(reader)) {}

SpellChecker::~SpellChecker() = default;

void SpellChecker::Initialize()
{
    std::lock_guard guard(lock_);
    if (loaded_)
        return;
    LoadDictionary();
    loaded_ = true;
}

void SpellChecker::LoadDictionary()
{
    words_.clear();
    text_.reset();
    longest_word_ = 0;

    const std::optional<std::vector<std::uint8_t>> resource = reader_ ? reader_() : std::nullopt;
    if (!resource)
        refuse_list("FindResource failed");
    if (resource->size() < 4)
        VC_FATAL(kLoadFunction);
    const std::uint32_t length =
        static_cast<std::uint32_t>((*resource)[0]) | static_cast<std::uint32_t>((*resource)[1]) << 8 |
        static_cast<std::uint32_t>((*resource)[2]) << 16 | static_cast<std::uint32_t>((*resource)[3]) << 24;
    if (length > kWordListMaximumTextLength)
        VC_FATAL(kLoadFunction);
    // A text without even its final zero byte cannot be a list.
    if (length == 0)
        refuse_list("invalid dictionary");

    auto text = std::make_unique<char[]>(length);
    uLongf unpacked = length;
    if (uncompress(reinterpret_cast<Bytef*>(text.get()), &unpacked, resource->data() + 4,
                   static_cast<uLong>(resource->size() - 4)) != Z_OK ||
        unpacked != length)
        refuse_list("uncompress failed");
    if (text[length - 1] != '\0')
        refuse_list("invalid dictionary");

    const char* const end = text.get() + length - 1;
    char* piece = text.get();
    while (char* tab = static_cast<char*>(
               std::memchr(piece, kWordListSeparator, static_cast<std::size_t>(end - piece)))) {
        if (tab != piece) {
            std::transform(piece, tab, piece, fold_ascii);
            words_.emplace_back(piece, static_cast<std::size_t>(tab - piece));
            longest_word_ = std::max(longest_word_, words_.back().size());
        }
        piece = tab + 1;
    }
    text_ = std::move(text);
}

bool SpellChecker::CheckWord(std::string_view word)
{
    std::lock_guard guard(lock_);
    Initialize();
    if (word.empty())
        return false;
    // string_view compares through char_traits<char>: unsigned byte order.
    return std::binary_search(words_.begin(), words_.end(), std::string_view(lower_copy(word)));
}

std::pair<std::size_t, std::size_t> SpellChecker::RangeStartingWith(std::uint8_t first) const
{
    const char first_char = static_cast<char>(first);
    const auto begin = std::lower_bound(words_.begin(), words_.end(), std::string_view(&first_char, 1));
    auto end = words_.end();
    if (first != 0xFF) {
        const char next = static_cast<char>(first + 1);
        end = std::lower_bound(begin, words_.end(), std::string_view(&next, 1));
    }
    return {static_cast<std::size_t>(begin - words_.begin()), static_cast<std::size_t>(end - words_.begin())};
}

std::vector<std::string> SpellChecker::GetSuggestions(std::string_view word, std::size_t limit)
{
    std::lock_guard guard(lock_);
    Initialize();
    std::vector<std::string> suggestions;
    const std::string copy = lower_copy(word);
    // A distance is at least the difference in length, so a word longer than
    // every listed word by more than two has nothing within two edits.
    if (copy.empty() || copy.size() > longest_word_ + 2)
        return suggestions;

    std::vector<std::string_view> one_edit;
    std::vector<std::string_view> two_edits;
    EditDistanceTable table;
    const auto [begin, end] = RangeStartingWith(static_cast<std::uint8_t>(copy[0]));
    for (std::size_t index = begin; index < end && one_edit.size() < limit; ++index) {
        const std::string_view candidate = words_[index];
        if (length_gap(candidate.size(), copy.size()) > 2)
            continue;
        ++distance_computations_;
        const std::int32_t distance = table.ComputeWithin(candidate, copy, 2);
        if (distance == 1)
            one_edit.push_back(candidate);
        else if (distance == 2)
            two_edits.push_back(candidate);
    }

    for (const std::string_view suggestion : one_edit)
        suggestions.emplace_back(suggestion);
    for (std::size_t i = 0; i < two_edits.size() && suggestions.size() < limit; ++i)
        suggestions.emplace_back(two_edits[i]);
    return suggestions;
}

bool SpellChecker::CheckSecureWord(const ObfuscatedString& word)
{
    std::lock_guard guard(lock_);
    Initialize();
    if (word.IsEmpty() || words_.empty())
        return false;
    // One masked temporary, as long as the longest listed word, serves every
    // probe of this check; it is zeroed when it goes. Room for one more, so
    // that no append moves it.
    ObfuscatedString probe;
    probe.Reserve(static_cast<std::int32_t>(longest_word_ + 1));
    for (std::size_t i = 0; i < longest_word_; ++i)
        probe.AppendChar('\0');
    std::size_t low = 0;
    std::size_t high = words_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = compare_masked(word, words_[middle], probe);
        if (order == 0)
            return true;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return false;
}

std::int32_t SpellChecker::EditDistance(std::string_view a, std::string_view b)
{
    return EditDistanceTable().Compute(a, b);
}

std::size_t SpellChecker::WordCount()
{
    std::lock_guard guard(lock_);
    Initialize();
    return words_.size();
}
