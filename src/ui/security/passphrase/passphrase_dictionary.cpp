// The dictionary rule: no listed word of 3 or more letters, words being the
// runs of ASCII letters; a phrase of 3 or more words may be exempt.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/security/passphrase/passphrase_rules.h"

namespace {

constexpr std::int32_t kShortestDictionaryWord = 3;
constexpr int kShortestPhrase = 3;

bool IsWordLetter(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Calls visit(start, length) for each run of letters, in order, until it answers false.
template <typename Visit> void ForEachWord(const ObfuscatedString& text, Visit visit)
{
    const std::int32_t length = text.GetLength();
    std::int32_t start = 0;
    while (start < length) {
        if (!IsWordLetter(text.GetAt(start))) {
            ++start;
            continue;
        }
        std::int32_t end = start + 1;
        while (end < length && IsWordLetter(text.GetAt(end)))
            ++end;
        if (!visit(start, end - start))
            return;
        start = end;
    }
}

} // namespace

bool CheckDictionaryWords(SpellChecker& spell_checker, const ObfuscatedString& candidate, bool allow_phrases)
{
    if (allow_phrases) {
        int words = 0;
        ForEachWord(candidate, [&words](std::int32_t, std::int32_t) { return ++words < kShortestPhrase; });
        if (words >= kShortestPhrase)
            return true;
    }
    // Without a word nothing is looked up.
    bool passes = true;
    ObfuscatedString word;
    ForEachWord(candidate, [&](std::int32_t start, std::int32_t length) {
        if (length < kShortestDictionaryWord)
            return true;
        word.GetSubstring(length, candidate, start);
        word.MakeLower();
        passes = !spell_checker.CheckSecureWord(word);
        return passes;
    });
    return passes;
}
