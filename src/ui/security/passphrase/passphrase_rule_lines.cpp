// The explanation line of each broken pass-phrase rule, as the password
// dialogs list them.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_rules.h"

#include <climits>

namespace {

// `reverse` is either empty or starts with its own space. With a window of 6 months the reversed
// line ends "a previous password in reverse from the last 6 months".
std::string PreviousPasswordLine(const COfficeOptions& policy, const char* reverse)
{
    std::string line = std::string("Must not contain part of a previous password") + reverse;
    // INT_MAX means an unlimited window, for which a number of months would make no sense.
    if (policy.ReuseWindowMonths != INT_MAX)
        line += " from the last " + std::to_string(policy.ReuseWindowMonths) + " months";
    return line;
}

// Quotes the value as it was given, spaces included, although the check itself removes the spaces
// before it cuts pieces.
std::string KnownValueLine(const char* what, const std::string& value, bool reverse)
{
    return std::string("Must not contain part of ") + what + " (\"" + value + "\")" +
           (reverse ? " in reverse" : "");
}

} // namespace

// Walks the mask from bit 0 upwards and adds one line for each set bit, so the order of the lines
// is the order of the bits and not that of the checks. A mask of 0 leaves `lines` empty, which
// callers can read as "nothing is broken".
void GetPassphraseValidityErrors(std::uint32_t mask, std::vector<std::string>& lines,
                                 const COfficeOptions& policy, const std::string& user_name,
                                 const std::string& full_name, const std::string& office_name,
                                 const std::string& email, const std::string& description,
                                 const std::string& phone)
{
    // The lines are appended, so leftovers from an earlier call would look like broken rules; a
    // vector that is not empty is therefore fatal.
    if (!lines.empty())
        VC_FATAL("GetPassphraseValidityErrors");
    // The rows must stand in the order of the bit pairs, because the default case below picks a
    // row by number. The values are references to the parameters, so nothing is copied.
    const struct
    {
        const char* what;
        const std::string& value;
    } known[] = {
        {"your username", user_name},           {"your full name", full_name},
        {"this office name", office_name},      {"your email address", email},
        {"your user description", description}, {"your user phone number", phone},
    };
    for (int bit = 0; bit < kPassphraseRuleBitCount; ++bit) {
        if ((mask & (1u << bit)) == 0)
            continue;
        // The rules with a fixed meaning have their own cases; a new rule bit needs one too, or it
        // falls into the default case and is taken for a known value.
        switch (1u << bit) {
        case kPassphrasePreviousPiece:
            lines.push_back(PreviousPasswordLine(policy, ""));
            break;
        case kPassphrasePreviousPieceReversed:
            lines.push_back(PreviousPasswordLine(policy, " in reverse"));
            break;
        case kPassphraseTooShort:
            lines.push_back("At least " + std::to_string(policy.MinimumPasswordLength) + " characters");
            break;
        case kPassphraseDictionaryWord:
            lines.emplace_back("Must not contain dictionary words");
            break;
        case kPassphraseDictionaryWordReversed:
            lines.emplace_back("Must not contain dictionary words in reverse");
            break;
        case kPassphraseFewClasses:
            lines.emplace_back(
                "At least one character from three classes: lowercase, uppercase, digits, or other");
            break;
        case kPassphrasePattern:
            lines.emplace_back("Must not contain any patterns such as 'aaa', 'abc', or 'abab'");
            break;
        case kPassphraseFewUnique:
            lines.emplace_back("A majority of the characters must be unique");
            break;
        case kPassphraseFewLetters:
            lines.emplace_back("A majority of the characters must be lowercase or uppercase");
            break;
        default: {
            // Bits 5 to 16: the known values in pairs, forward then reversed.
            const int pair = (bit - 5) / 2;
            // Bit 8, for example, gives pair (8 - 5) / 2 = 1, the full name, and the remainder 1
            // makes it the reversed form.
            lines.push_back(KnownValueLine(known[pair].what, known[pair].value, (bit - 5) % 2 == 1));
            break;
        }
        }
    }
}
