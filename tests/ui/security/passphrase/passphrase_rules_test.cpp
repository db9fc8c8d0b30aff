// The pass-phrase rules over a crafted word list: what each rule catches and
// lets pass, the history walk around the reuse window's cut-off, and the
// explanation lines.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/fatal_cases.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_history.h"
#include "ui/security/passphrase/passphrase_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vc::test::PackWordList;
using vc::test::WordListText;

// The cases lean on these words: "hero" is found as typed, "dog" is found when "god" is typed, and
// "tea", "the" and "hero" make up the phrases, so changing one of them shifts the expected masks.
// The list sits at namespace scope so that the lambdas of the death test, which capture nothing,
// can read it too.
const std::vector<std::string> kWords = {"cat", "dog", "hero", "tea", "the", "zebra"};

// A checker over kWords that counts how often its list was read (once it
// was asked anything).
struct CountingChecker
{
    // The reader captures this, so the object has to stay where it was built: a copied reader
    // would go on counting in the first object and would dangle once that one is gone.
    CountingChecker()
        : checker([this]() -> std::optional<std::vector<std::uint8_t>> {
              ++loads;
              return PackWordList(WordListText(kWords));
          })
    {}
    // Declared before checker because members are initialised in declaration order; the count is
    // already 0 when the reader that raises it is handed over.
    int loads = 0;
    SpellChecker checker;
};

struct KnownValues
{
    // Those not given are empty.
    KnownValues(std::string user = {}, std::string full = {}, std::string office = {}, std::string mail = {},
                std::string desk = {}, std::string telephone = {})
        : user_name(std::move(user)), full_name(std::move(full)), office_name(std::move(office)),
          email(std::move(mail)), description(std::move(desk)), phone(std::move(telephone))
    {}
    std::string user_name;
    std::string full_name;
    std::string office_name;
    std::string email;
    std::string description;
    std::string phone;
};

// Hands the known values on by position. All six are strings, so two swapped arguments would still
// compile; the case that finds office, mail, desk and phone in one candidate is what would expose
// the swap. The default now is read afresh at each call, so a test that depends on entry times has
// to pass its own.
std::uint32_t Check(const COfficeOptions& policy, const char* candidate, const KnownValues& known,
                    SpellChecker& checker, PassphraseHistory history = {},
                    std::time_t now = std::time(nullptr))
{
    return CheckPassphraseValidity(policy, ObfuscatedString(candidate), known.user_name, known.full_name,
                                   known.office_name, known.email, known.description, known.phone, checker,
                                   history, now);
}

// Only the rules a case switches on.
COfficeOptions NoRules()
{
    COfficeOptions policy;
    // A minimum of 1 lets a one-character candidate such as "x" through, which keeps the length
    // bit 0x4 out of the masks of the other rules.
    policy.MinimumPasswordLength = 1;
    // Here -1 turns the history rule off: with it, even a candidate equal to the newest entry
    // yields 0.
    policy.ReuseWindowMonths = -1;
    policy.DisallowKnownValues = false;
    policy.DisallowDictionaryWords = false;
    policy.AllowPhrases = false;
    policy.DoQualityCheck = false;
    policy.DoBidirectionalChecks = false;
    return policy;
}

COfficeOptions KnownValueRules(bool bidirectional)
{
    // Starting from NoRules means a set bit can only come from the known values. The flag decides
    // whether the reversed bits, such as 0x40 for the user name and 0x100 for the full name, can
    // appear at all.
    COfficeOptions policy = NoRules();
    policy.DisallowKnownValues = true;
    policy.DoBidirectionalChecks = bidirectional;
    return policy;
}

COfficeOptions DictionaryRules(bool allow_phrases, bool bidirectional)
{
    // Leaves only two bits possible: 0x8 for a listed word and, when bidirectional is set, 0x10
    // for a word listed in reverse.
    COfficeOptions policy = NoRules();
    policy.DisallowDictionaryWords = true;
    policy.AllowPhrases = allow_phrases;
    policy.DoBidirectionalChecks = bidirectional;
    return policy;
}

TEST(PassphraseRules, EachRuleCatchesWhatItShouldAndNothingElse)
{
    // Built on the default policy and not on NoRules, so "Qq7" meets the default rules with just
    // the minimum length lowered to its own three characters.
    COfficeOptions short_default;
    short_default.MinimumPasswordLength = 3;
    COfficeOptions quality = NoRules();
    quality.DoQualityCheck = true;
    struct Case
    {
        const char* what;
        COfficeOptions policy;
        const char* candidate;
        // Longer values match by a piece, ignoring case and spaces: "Ann Marie" yields "nnma"
        // across its space and "eira" in reverse, and "555 1234" yields "5551". A value as short
        // as "tom" matches only when it is the whole candidate, which is why "xtomtomx" gives 0.
        KnownValues known;
        // Compared as a whole, so a case fails on an extra bit as well as on a missing one.
        // 0x20004, for instance, is 0x4 for too few characters plus 0x20000 for too few character
        // classes.
        std::uint32_t mask;
    };
    // Each quality candidate is built to trip one bit at most. "Ab" and a two-byte letter make 2
    // letters in 4 bytes, which is no majority, hence 0x100000. "Aa1Aa1" has 3 different
    // characters in 6, hence 0x80000, while "Q1abab" has 4 in 6 and shows only its pattern. As
    // signed bytes 0x7F is 127 and 0x80 is -128; read as unsigned they would be neighbours.
    const Case cases[] = {
        {"the default policy and an empty candidate", COfficeOptions(), "", {}, 0x20004},
        {"three characters of three classes, no pattern, a two-letter word", short_default, "Qq7", {}, 0},
        {"four ascending letters, four digits and a capital", COfficeOptions(), "abcd2468Q", {}, 0x40000},
        {"a UTF-8 letter counts as two other bytes", quality, "Ab\xC3\xA9", {}, 0x100000},
        {"equal bytes above 0x7F are a pattern", quality, "AbcD\xC3\xC3\xC3", {}, 0x40000},
        {"0x7F and 0x80 are far apart as signed bytes", quality, "AbCd\x7F\x80\x7F", {}, 0},
        {"a letter between two equal letters is no pattern", quality, "Xa1aY", {}, 0},
        {"alternating neighbours are a pattern", quality, "Q1abab", {}, 0x40000},
        {"few unique characters", quality, "Aa1Aa1", {}, 0x80000},

        {"a short user name equal to the candidate", KnownValueRules(true), "tom", {"tom"}, 0x20},
        {"a short user name inside a longer candidate", KnownValueRules(true), "xtomtomx", {"tom"}, 0},
        {"a short user name reversed", KnownValueRules(true), "mot", {"tom"}, 0x40},
        {"a short user name reversed, one way only", KnownValueRules(false), "mot", {"tom"}, 0},
        {"a piece of the full name in other case",
         KnownValueRules(true),
         "zzMARIzz",
         {"", "Ann Marie"},
         0x80},
        {"a piece across the full name's space", KnownValueRules(true), "zznnmazz", {"", "Ann Marie"}, 0x80},
        {"a reversed piece of the full name", KnownValueRules(true), "zzEIRAzz", {"", "Ann Marie"}, 0x100},
        {"a reversed piece, one way only", KnownValueRules(false), "zzEIRAzz", {"", "Ann Marie"}, 0},
        {"each known value has its own bits",
         KnownValueRules(true),
         "office-mail-desk-5551",
         {"x", "y", "Office", "mail@host", "Front desk", "555 1234"},
         0x200 | 0x800 | 0x2000 | 0x8000},

        {"a listed word", DictionaryRules(true, false), "1hero", {}, 0x8},
        {"a reversed listed word", DictionaryRules(true, true), "1god", {}, 0x10},
        {"two-letter runs are never looked up", DictionaryRules(false, true), "he ro", {}, 0},
        {"a listed word inside a longer run is another word", DictionaryRules(false, true), "heroic", {}, 0},
    };
    for (const Case& c : cases) {
        CountingChecker checker;
        EXPECT_EQ(Check(c.policy, c.candidate, c.known, checker.checker), c.mask) << c.what;
    }
}

TEST(PassphraseRules, APhraseOfThreeWordsIsExemptWithoutALookUp)
{
    struct Case
    {
        const char* what;
        const char* candidate;
        bool allow_phrases;
        std::uint32_t mask;
        // How often the word list was read; 0 shows that the answer was reached before any
        // look-up, which the mask alone cannot tell.
        int loads;
    };
    // "teathe hero" has the letters of "tea the hero" but only two runs, so it is no phrase and
    // "hero" gives 0x8. Any non-letter splits runs in these cases, which is why "tea1the2hero"
    // still counts three.
    const Case cases[] = {
        {"three words", "tea the hero", true, 0, 0},
        {"three words split by digits", "tea1the2hero", true, 0, 0},
        {"the same words in two runs", "teathe hero", true, 0x8, 1},
        {"three words without phrases allowed", "tea the hero", false, 0x8, 1},
        {"no word at all", "1234 !", true, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh checker per case, since a list read for an earlier case would spoil the count of
        // the next one.
        CountingChecker checker;
        EXPECT_EQ(Check(DictionaryRules(c.allow_phrases, true), c.candidate, {}, checker.checker), c.mask)
            << c.what;
        EXPECT_EQ(checker.loads, c.loads) << c.what;
    }
}

// A local time, daylight saving as the system decides.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1 mktime works out daylight saving for the date itself. The dates here lie in
    // different seasons, so a fixed 0 or 1 could put some of them an hour off.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(PassphraseRules, TheReuseWindowEndsAtTheEndOfTheSameDayClampedToItsMonth)
{
    struct Case
    {
        std::int32_t window;
        int now_year;
        int year;
        int month;
        int day;
    };
    // Each from 31 March at noon.
    const Case cases[] = {
        {1, 2024, 2024, 2, 29},  {1, 2023, 2023, 2, 28},  {12, 2024, 2023, 3, 31},
        {13, 2024, 2023, 2, 28}, {3, 2024, 2023, 12, 31}, {4, 2024, 2023, 11, 30},
    };
    for (const Case& c : cases) {
        // One month back from 31 March would be 31 February, so the day is clamped to 29 in 2024
        // and 28 in 2023; plain normalising would roll over into March instead. Thirteen months
        // from March 2024 also cross a year's end and land in February 2023.
        const std::time_t now = LocalTime(c.now_year, 3, 31, 12, 0, 0);
        EXPECT_EQ(PassphraseReuseCutoff(c.window, now), LocalTime(c.year, c.month, c.day, 23, 59, 59))
            << c.window << " months from 31 March " << c.now_year;
    }
    const std::time_t now = LocalTime(2024, 3, 31, 12, 0, 0);
    // INT_MAX means an unlimited window: there is no cut-off, which is told apart from a cut-off
    // at some very early time by the empty optional.
    EXPECT_EQ(PassphraseReuseCutoff(INT_MAX, now), std::nullopt);
    // Windows the editor never writes: one reaching before the calendar
    // starts examines every entry; a cut-off after now examines none.
    EXPECT_EQ(PassphraseReuseCutoff(INT_MAX - 1, now), std::nullopt);
    // An empty optional compares as less than any value, so value() is used to make a missing
    // cut-off throw and show up as what it is.
    EXPECT_GT(PassphraseReuseCutoff(-5, now).value(), now);
    // INT_MIN has no positive counterpart in 32 bits, so this covers month arithmetic that cannot
    // simply negate the window.
    EXPECT_GT(PassphraseReuseCutoff(INT_MIN, now).value(), now);
}

TEST(PassphraseRules, TheHistoryIsWalkedFromTheNewestEntryWithinTheWindow)
{
    const std::time_t now = LocalTime(2024, 3, 31, 12, 0, 0);
    // This is what a one-month window yields from this now, so entries at cutoff and at cutoff - 1
    // lie one second apart on the two sides of the limit.
    const std::int64_t cutoff = LocalTime(2024, 2, 29, 23, 59, 59);
    struct Entry
    {
        const char* passphrase;
        std::int64_t time;
    };
    struct Case
    {
        const char* what;
        std::int32_t window;
        bool bidirectional;
        // Oldest entry first; the walk starts at the back. With "newpiece" last, "oldpiece" before
        // it is too old and stops the walk, so "secretpiece" is not reached although its time is
        // now. In the first-hit case "wxyz" gives 0x1 and ends the walk, so "dcba", whose reverse
        // is also in the candidate, does not add 0x2.
        std::vector<Entry> history;
        const char* candidate;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {"an entry exactly at the cut-off is examined", 1, false, {{"secretpiece", cutoff}}, "xxCRETxx", 0x1},
        {"an older entry is not", 1, false, {{"secretpiece", cutoff - 1}}, "xxcretxx", 0},
        {"the walk ends at the first older entry",
         1,
         false,
         {{"secretpiece", now}, {"oldpiece", cutoff - 1}, {"newpiece", now}},
         "xxcretxx",
         0},
        {"an unlimited window examines every entry", INT_MAX, false, {{"secretpiece", 0}}, "xxcretxx", 0x1},
        {"the rule is off", -1, true, {{"secretpiece", now}}, "secretpiece", 0},
        {"a short entry equal to the candidate", 1, true, {{"Ab1", now}}, "Ab1", 0x1},
        {"a short entry compares case-sensitively", 1, true, {{"Ab1", now}}, "ab1", 0},
        {"a short entry compares whole", 1, true, {{"Ab1", now}}, "xAb1", 0},
        {"a short entry reversed", 1, true, {{"1bA", now}}, "Ab1", 0x2},
        {"a reversed piece", 1, true, {{"abcdef", now}}, "xxFEDCxx", 0x2},
        {"a reversed piece, one way only", 1, false, {{"abcdef", now}}, "xxFEDCxx", 0},
        {"the first hit ends the walk", 1, true, {{"dcba", now - 10}, {"wxyz", now}}, "abcd-wxyz", 0x1},
        {"an empty entry sets nothing", 1, true, {{"", now}}, "x", 0},
    };
    for (const Case& c : cases) {
        COfficeOptions policy = NoRules();
        policy.ReuseWindowMonths = c.window;
        policy.DoBidirectionalChecks = c.bidirectional;
        std::vector<ObfuscatedString> passphrases;
        std::vector<std::int64_t> times;
        // The two arrays are matched by index and must grow together; a difference in length is
        // fatal.
        for (const Entry& entry : c.history) {
            passphrases.emplace_back(entry.passphrase);
            times.push_back(entry.time);
        }
        CountingChecker checker;
        // The history is passed as pointers to the two arrays, which live until the end of this
        // round. The fixed now goes along because the entry times are set relative to it; measured
        // from the real clock they would fall out of a one-month window.
        EXPECT_EQ(Check(policy, c.candidate, {}, checker.checker, {&passphrases, &times}, now), c.mask)
            << c.what;
    }
}

TEST(PassphraseRules, EachBitHasItsLineInBitOrder)
{
    COfficeOptions policy;
    policy.ReuseWindowMonths = 6;
    policy.MinimumPasswordLength = 12;
    std::vector<std::string> lines;
    // All 32 bits are set but only 21 have a line, so this also checks that the bits above
    // 0x100000 add nothing.
    GetPassphraseValidityErrors(0xFFFFFFFF, lines, policy, "bob", "Bob B", "Office", "bob@host", "Desk",
                                "555 1");
    // The position in this list gives the bit: the first line is 0x1, the fourth 0x8 and the last
    // 0x100000. The masks of the other tests can be read off here.
    const std::vector<std::string> expected = {
        "Must not contain part of a previous password from the last 6 months",
        "Must not contain part of a previous password in reverse from the last 6 months",
        "At least 12 characters",
        "Must not contain dictionary words",
        "Must not contain dictionary words in reverse",
        "Must not contain part of your username (\"bob\")",
        "Must not contain part of your username (\"bob\") in reverse",
        "Must not contain part of your full name (\"Bob B\")",
        "Must not contain part of your full name (\"Bob B\") in reverse",
        "Must not contain part of this office name (\"Office\")",
        "Must not contain part of this office name (\"Office\") in reverse",
        "Must not contain part of your email address (\"bob@host\")",
        "Must not contain part of your email address (\"bob@host\") in reverse",
        "Must not contain part of your user description (\"Desk\")",
        "Must not contain part of your user description (\"Desk\") in reverse",
        "Must not contain part of your user phone number (\"555 1\")",
        "Must not contain part of your user phone number (\"555 1\") in reverse",
        "At least one character from three classes: lowercase, uppercase, digits, or other",
        "Must not contain any patterns such as 'aaa', 'abc', or 'abab'",
        "A majority of the characters must be unique",
        "A majority of the characters must be lowercase or uppercase",
    };
    EXPECT_EQ(lines, expected);

    policy.ReuseWindowMonths = INT_MAX;
    // The output array has to be empty on entry, or the call is fatal, so it is cleared before
    // each reuse.
    lines.clear();
    // With an unlimited window there is no number of months to name, and the lines end after
    // "password" or "in reverse".
    GetPassphraseValidityErrors(0x3, lines, policy, "", "", "", "", "", "");
    EXPECT_EQ(lines, (std::vector<std::string>{"Must not contain part of a previous password",
                                               "Must not contain part of a previous password in reverse"}));

    lines.clear();
    GetPassphraseValidityErrors(0, lines, policy, "", "", "", "", "", "");
    EXPECT_TRUE(lines.empty());
}

TEST(PassphraseRulesDeathTest, MisusedArgumentsAreFatal)
{
    // The last string of each row names the function that has to refuse the arguments. For the
    // history, both arrays are given or neither is, and their lengths agree.
    static const vc::test::FatalCase cases[] = {
        {"a non-empty output array",
         [] {
             std::vector<std::string> lines{"left over"};
             GetPassphraseValidityErrors(0, lines, COfficeOptions(), "", "", "", "", "", "");
         },
         "GetPassphraseValidityErrors"},
        {"a history without times",
         [] {
             SpellChecker checker(vc::test::ReaderOf(PackWordList(WordListText(kWords))));
             const std::vector<ObfuscatedString> passphrases(1);
             Check(COfficeOptions(), "x", {}, checker, {&passphrases, nullptr});
         },
         "CheckPassphraseValidity"},
        {"times without a history",
         [] {
             SpellChecker checker(vc::test::ReaderOf(PackWordList(WordListText(kWords))));
             const std::vector<std::int64_t> times(1);
             Check(COfficeOptions(), "x", {}, checker, {nullptr, &times});
         },
         "CheckPassphraseValidity"},
        {"arrays of different lengths",
         [] {
             SpellChecker checker(vc::test::ReaderOf(PackWordList(WordListText(kWords))));
             // Two pass phrases against one time: the second would have no time to be held against
             // the cut-off.
             const std::vector<ObfuscatedString> passphrases(2);
             const std::vector<std::int64_t> times(1);
             Check(COfficeOptions(), "x", {}, checker, {&passphrases, &times});
         },
         "CheckPassphraseValidity"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
