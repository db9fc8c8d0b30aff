/*
 * Judges a candidate pass phrase against the office policy and returns a mask with one bit for
 * each broken rule; 0 means that no enabled rule objects. The checks do not stop at the first
 * failure, so the user sees every objection at once. Length and history are tested first, then
 * known values, dictionary words and character quality, each of these three behind its own policy
 * switch. The history and dictionary rules live in functions of their own, while the other checks
 * are done here.
 */
#include "ui/security/passphrase/passphrase_rules.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "platform/vc_secure_memory.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_history.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Pieces of known values that a pass phrase may not contain.
constexpr std::int32_t kKnownValuePieceLength = 4;

// One of the user's known values with the bits it sets.
struct KnownValue
{
    std::string value;
    std::uint32_t forward_bit;
    std::uint32_t reverse_bit;
};

// Brings plain text into the class that the candidate's Compare and ContainsNoCase work with.
ObfuscatedString MaskedCopy(std::string_view text)
{
    ObfuscatedString masked;
    masked.Reserve(static_cast<std::int32_t>(text.size()));
    for (const char byte : text)
        masked.AppendChar(byte);
    return masked;
}

// Cuts the value into all its overlapping pieces of 4 bytes and looks for each in the candidate,
// ignoring case. "Box 12" becomes "Box12" and gives "Box1" and "ox12"; with bidirectional checks
// "1xoB" and "21xo" are looked for as well.
std::uint32_t CheckKnownValue(const KnownValue& known, const ObfuscatedString& candidate, bool bidirectional)
{
    std::string value = known.value;
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    std::uint32_t bits = 0;
    // An unset value forbids nothing. Without this return it would go on to the whole comparison
    // and match an empty candidate.
    if (value.empty())
        return bits;
    const auto length = static_cast<std::int32_t>(value.size());
    // The value "abc" rules out just the candidate "abc" and, reversed, "cba"; "abcd" passes,
    // since so short a value would otherwise block too many pass phrases.
    if (length < kKnownValuePieceLength) {
        // A short value is matched whole.
        if (candidate.Compare(MaskedCopy(value)) == 0)
            bits |= known.forward_bit;
        if (bidirectional) {
            std::reverse(value.begin(), value.end());
            if (candidate.Compare(MaskedCopy(value)) == 0)
                bits |= known.reverse_bit;
        }
        return bits;
    }
    // No piece fits into a shorter candidate.
    if (candidate.GetLength() < kKnownValuePieceLength)
        return bits;
    // Every piece counts; once both bits are set no further piece changes the answer.
    const std::uint32_t wanted = known.forward_bit | (bidirectional ? known.reverse_bit : 0);
    const ObfuscatedString masked = MaskedCopy(value);
    ObfuscatedString piece;
    // After a forward match the loop goes on while the reversed bit is still wanted, because a
    // later piece may set it.
    for (std::int32_t start = 0; start + kKnownValuePieceLength <= length && bits != wanted; ++start) {
        piece.GetSubstring(kKnownValuePieceLength, masked, start);
        if (candidate.ContainsNoCase(piece))
            bits |= known.forward_bit;
        if (bidirectional) {
            // Reversed in place, so this must follow the forward search; the next round refills
            // the piece.
            piece.MakeReverse();
            if (candidate.ContainsNoCase(piece))
                bits |= known.reverse_bit;
        }
    }
    return bits;
}

// The values index the counters in CheckQuality, and kClassCount, which must stay last, gives
// their number.
enum CharacterClass { kLower, kUpper, kDigit, kOther, kClassCount };

// Knows ASCII only: each byte of an accented letter in UTF-8 counts as kOther, not as a letter.
CharacterClass ClassOf(char byte)
{
    if (byte >= 'a' && byte <= 'z')
        return kLower;
    if (byte >= 'A' && byte <= 'Z')
        return kUpper;
    if (byte >= '0' && byte <= '9')
        return kDigit;
    return kOther;
}

// Neighbours are linked when their codes, as signed bytes, are equal or one apart.
bool Linked(char left, char right)
{
    // As signed bytes 0xFF and 0x00 are -1 and 0 and so linked, while 0x7F and 0x80 are 127 and
    // -128 and are not. The subtraction is done in int and cannot overflow.
    const int difference = static_cast<signed char>(left) - static_cast<signed char>(right);
    return difference >= -1 && difference <= 1;
}

// Gathers everything in one pass over the bytes and judges afterwards. "Ab1!" has four classes, no
// linked neighbours and 4 unique bytes, but only 2 letters where a majority of 4 is 3, so only
// kPassphraseFewLetters is set.
std::uint32_t CheckQuality(const ObfuscatedString& candidate)
{
    const std::int32_t length = candidate.GetLength();
    std::array<int, kClassCount> class_counts{};
    // Which bytes occurred: it tells about the pass phrase, so it is wiped.
    std::array<bool, 256> seen{};
    int unique = 0;
    bool pattern = false;
    int links_in_a_row = 0;
    char previous = 0;
    for (std::int32_t index = 0; index < length; ++index) {
        const char byte = candidate.GetAt(index);
        ++class_counts[ClassOf(byte)];
        // Where char is signed, a byte above 127 would be a negative index without the cast.
        bool& occurred = seen[static_cast<unsigned char>(byte)];
        if (!occurred)
            ++unique;
        occurred = true;
        // The first byte has no neighbour to the left. "abc" makes two links and is a pattern;
        // "abd" makes one, then the count falls back to 0. Once set, `pattern` stays set.
        if (index > 0) {
            // Three characters in a row with both neighbours linked make a pattern.
            links_in_a_row = Linked(previous, byte) ? links_in_a_row + 1 : 0;
            if (links_in_a_row >= 2)
                pattern = true;
        }
        previous = byte;
    }
    vc::platform::secure_zero(seen.data(), seen.size());
    // This still holds the last character of the pass phrase.
    vc::platform::secure_zero(&previous, sizeof previous);

    std::uint32_t bits = 0;
    const auto classes = std::count_if(class_counts.begin(), class_counts.end(), [](int n) { return n > 0; });
    if (length == 0 || classes < 3)
        bits |= kPassphraseFewClasses;
    if (pattern)
        bits |= kPassphrasePattern;
    if (length >= 1) {
        // More than half: 5 of 8, and 4 of 7. An empty candidate is left out, as it would fall
        // short of a majority of 1 and earn two more lines.
        const int majority = length / 2 + 1;
        if (unique < majority)
            bits |= kPassphraseFewUnique;
        if (class_counts[kLower] + class_counts[kUpper] < majority)
            bits |= kPassphraseFewLetters;
    }
    return bits;
}

} // namespace

std::uint32_t CheckPassphraseValidity(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                      std::string user_name, std::string full_name, std::string office_name,
                                      std::string email, std::string description, std::string phone,
                                      SpellChecker& spell_checker, PassphraseHistory history)
{
    // Reads the clock once and hands the strings on by move; all the checking is done in the
    // overload below.
    return CheckPassphraseValidity(policy, candidate, std::move(user_name), std::move(full_name),
                                   std::move(office_name), std::move(email), std::move(description),
                                   std::move(phone), spell_checker, history, std::time(nullptr));
}

std::uint32_t CheckPassphraseValidity(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                      std::string user_name, std::string full_name, std::string office_name,
                                      std::string email, std::string description, std::string phone,
                                      SpellChecker& spell_checker, PassphraseHistory history, std::time_t now)
{
    // Both arrays or neither: the entries and their setting times are read by the same index, so a
    // missing or shorter array of times would be read out of bounds.
    if ((history.passphrases == nullptr) != (history.times == nullptr))
        VC_FATAL("CheckPassphraseValidity");
    if (history.passphrases != nullptr && history.passphrases->size() != history.times->size())
        VC_FATAL("CheckPassphraseValidity");

    const std::int32_t length = candidate.GetLength();
    const bool bidirectional = policy.DoBidirectionalChecks;
    std::uint32_t bits = 0;
    if (length < policy.MinimumPasswordLength)
        bits |= kPassphraseTooShort;

    bits |= CheckPassphraseHistory(policy, candidate, history, now);

    if (policy.DisallowKnownValues) {
        const KnownValue known[] = {
            {std::move(user_name), kPassphraseUserName, kPassphraseUserNameReversed},
            {std::move(full_name), kPassphraseFullName, kPassphraseFullNameReversed},
            {std::move(office_name), kPassphraseOfficeName, kPassphraseOfficeNameReversed},
            {std::move(email), kPassphraseEmail, kPassphraseEmailReversed},
            {std::move(description), kPassphraseDescription, kPassphraseDescriptionReversed},
            {std::move(phone), kPassphrasePhone, kPassphrasePhoneReversed},
        };
        // Runs through all six values even after a match, so that each gets its own line in the
        // dialog.
        for (const KnownValue& value : known)
            bits |= CheckKnownValue(value, candidate, bidirectional);
    }

    if (policy.DisallowDictionaryWords) {
        if (length >= 1 && !CheckDictionaryWords(spell_checker, candidate, policy.AllowPhrases))
            bits |= kPassphraseDictionaryWord;
        if (bidirectional) {
            // The candidate is const and MakeReverse works in place, hence the copy. Reversing the
            // whole text turns "drow" into "word", so the same dictionary check finds words typed
            // backwards.
            ObfuscatedString reversed(candidate);
            reversed.MakeReverse();
            if (!reversed.IsEmpty() && !CheckDictionaryWords(spell_checker, reversed, policy.AllowPhrases))
                bits |= kPassphraseDictionaryWordReversed;
        }
    }

    if (policy.DoQualityCheck)
        bits |= CheckQuality(candidate);
    return bits;
}
