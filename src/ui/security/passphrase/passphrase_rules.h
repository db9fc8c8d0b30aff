#pragma once
// The rules of the office policy that a pass phrase must meet. The password
// dialogs run CheckPassphraseValidity at every key press and list the lines
// of GetPassphraseValidityErrors for the bits it sets; the login-time checks
// run it on the session's pass phrase when the policy changed.
//
// The candidate and the earlier pass phrases stay ObfuscatedString values:
// every piece cut from them, every reversal and every comparison goes through
// that class, so no pass phrase is copied into a plain string. The user's
// known values (names, addresses) are not secret and come as UTF-8 text.
//
// Text is UTF-8 and measured in bytes: lengths and 4-byte pieces count
// bytes, a-z is lower case, A-Z upper case, 0-9 digits and every other byte
// (those of multibyte characters included) "other"; words for the
// dictionary are runs of ASCII letters; the pattern rule compares bytes as
// signed values.
//
// Fatal (the caller's bug): history pass phrases without their times or the
// other way round, arrays of different lengths, and a non-empty output array
// given to GetPassphraseValidityErrors.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class COfficeOptions;
class ObfuscatedString;
class SpellChecker;

// The bits of CheckPassphraseValidity's answer; 0 passes every rule the
// policy switches on. Bits 21 to 31 are never set.
enum PassphraseRuleBit : std::uint32_t {
    kPassphrasePreviousPiece = 0x1,
    kPassphrasePreviousPieceReversed = 0x2,
    kPassphraseTooShort = 0x4,
    kPassphraseDictionaryWord = 0x8,
    kPassphraseDictionaryWordReversed = 0x10,
    kPassphraseUserName = 0x20,
    kPassphraseUserNameReversed = 0x40,
    kPassphraseFullName = 0x80,
    kPassphraseFullNameReversed = 0x100,
    kPassphraseOfficeName = 0x200,
    kPassphraseOfficeNameReversed = 0x400,
    kPassphraseEmail = 0x800,
    kPassphraseEmailReversed = 0x1000,
    kPassphraseDescription = 0x2000,
    kPassphraseDescriptionReversed = 0x4000,
    kPassphrasePhone = 0x8000,
    kPassphrasePhoneReversed = 0x10000,
    kPassphraseFewClasses = 0x20000,
    kPassphrasePattern = 0x40000,
    kPassphraseFewUnique = 0x80000,
    kPassphraseFewLetters = 0x100000,
};
inline constexpr int kPassphraseRuleBitCount = 21;

// The earlier pass phrases, oldest first as the engine hands them out, and
// the time each was set (seconds since 1970), index for index. Null: none.
struct PassphraseHistory
{
    const std::vector<ObfuscatedString>* passphrases = nullptr;
    const std::vector<std::int64_t>* times = nullptr;
};

// The bits of the rules the candidate breaks. The known values are matched
// with their spaces removed. The history rule looks back ReuseWindowMonths
// from now (local time): the entries are walked from the newest, and the
// walk ends at the first hit and at the first entry set before the cut-off.
std::uint32_t CheckPassphraseValidity(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                      std::string user_name, std::string full_name, std::string office_name,
                                      std::string email, std::string description, std::string phone,
                                      SpellChecker& spell_checker, PassphraseHistory history = {});
// The same with the current time given (tests).
std::uint32_t CheckPassphraseValidity(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                      std::string user_name, std::string full_name, std::string office_name,
                                      std::string email, std::string description, std::string phone,
                                      SpellChecker& spell_checker, PassphraseHistory history,
                                      std::time_t now);

// Appends one explanation line per set bit, in bit order, to the empty array.
void GetPassphraseValidityErrors(std::uint32_t mask, std::vector<std::string>& lines,
                                 const COfficeOptions& policy, const std::string& user_name,
                                 const std::string& full_name, const std::string& office_name,
                                 const std::string& email, const std::string& description,
                                 const std::string& phone);

// False when the candidate holds a listed word of 3 or more letters; a
// phrase of 3 or more words passes without a look-up when phrases are allowed.
bool CheckDictionaryWords(SpellChecker& spell_checker, const ObfuscatedString& candidate, bool allow_phrases);
