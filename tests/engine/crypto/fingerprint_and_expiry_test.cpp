/*
 * Checks the two readable forms of a key fingerprint and the date arithmetic behind key set expiry
 * against fixed expected values. Expected dates are built with local_time, in the same local zone
 * the expiry code works in, so the cases don't depend on where the tests run.
 */
#include "engine/crypto/keys/vellumcrest_fingerprint_text.h"
#include "engine/crypto/keys/vellumcrest_key_set_expiry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <string>

namespace {

std::int64_t local_time(int year, int month, int day, int hour = 0, int minute = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // Leaves it to mktime to decide whether daylight saving applies on that date. A fixed 0 would
    // put summer dates an hour off in zones that observe it.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

} // namespace

TEST(FingerprintText, HexAndWordsOfAFixedFingerprint)
{
    const std::uint8_t fingerprint[kFingerprintLength] = {0x00, 0x07, 0x08, 0x80, 0xFF, 0xAE, 0x5B,
                                                          0xD8, 0xEF, 0xEA, 0x53, 0x22, 0xC4, 0xD9,
                                                          0x98, 0x6D, 0x06, 0x68, 0x0A, 0x78};
    const std::string hex = FormatFingerprintHex(fingerprint, kFingerprintLength);
    EXPECT_EQ(hex, "00070880 FFAE5BD8 EFEA5322 C4D9986D 06680A78");
    // 20 bytes give 40 hex digits, and the five groups of four bytes need 4 spaces between them:
    // 44.
    EXPECT_EQ(hex.size(), 44u);
    const std::string words = FormatFingerprintWords(fingerprint, kFingerprintLength);
    // Each byte picks the table entry of its own value, whatever its position: 0x07 gives "ally",
    // 0x08 "alien", 0x80 "loam" and 0xFF "zomba".
    EXPECT_EQ(
        words,
        "ablaze ally alien loam zomba prig front storm watch vellum flank brood shunt strut nikko hilly "
        "airy grope along kiva");
}

TEST(FingerprintText, WordTableHas256DistinctLowerCaseWordsInItsFixedOrder)
{
    std::set<std::string> distinct;
    for (const char* word : kFingerprintWords) {
        // Stops the test before the loop below would read through a null pointer.
        ASSERT_NE(word, nullptr);
        for (const char* c = word; *c; ++c)
            EXPECT_TRUE(*c >= 'a' && *c <= 'z') << word;
        distinct.insert(word);
    }
    // The set drops duplicates, so 256 entries mean one word for each byte value and no two bytes
    // that read the same.
    EXPECT_EQ(distinct.size(), 256u);
    // Spots where an alphabetical copy of the table would differ.
    EXPECT_STREQ(kFingerprintWords[7], "ally");
    EXPECT_STREQ(kFingerprintWords[8], "alien");
    EXPECT_STREQ(kFingerprintWords[128], "loam");
    EXPECT_STREQ(kFingerprintWords[199], "sieve");
    EXPECT_STREQ(kFingerprintWords[255], "zomba");
}

TEST(KeySetExpiry, LifetimeIsTheSmallerLimitWithMinusOneUnlimited)
{
    struct Case
    {
        std::int32_t own, maximum, expected;
    };
    // A plain minimum would turn {12, -1} into -1, yet the limit of 12 must win. 0 is a real
    // limit, so {0, 6} stays 0.
    const Case cases[] = {{12, 6, 6}, {6, 12, 6}, {12, -1, 12}, {-1, 6, 6}, {-1, -1, -1}, {0, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + " " + std::to_string(c.maximum));
        EXPECT_EQ(KeySetLifetimeMonths(c.own, c.maximum), c.expected);
    }
}

TEST(KeySetExpiry, MonthsAreAddedOnTheLocalCalendarAndEndAtLocalMidnight)
{
    struct Case
    {
        int year, month, day;
        std::int32_t months;
        int expected_year, expected_month, expected_day;
    };
    const Case cases[] = {
        {2025, 1, 31, 12, 2026, 1, 31},  // a year later, same day
        {2025, 1, 31, 1, 2025, 2, 28},   // clamped to the end of February
        {2024, 1, 31, 1, 2024, 2, 29},   // leap year
        {2025, 11, 15, 3, 2026, 2, 15},  // carried into the next year
        {2025, 12, 31, 2, 2026, 2, 28},  // carry and clamp together
        {2025, 8, 31, 30, 2028, 2, 29},  // whole years plus months
        {2025, 3, 15, 0, 2025, 3, 15},   // no lifetime: midnight of the creation day
        {2025, 3, 15, -5, 2024, 10, 15}, // a damaged negative lifetime still gives a date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) +
                     " + " + std::to_string(c.months));
        // Created at 17:45, while the expected time is midnight: the time of day must be dropped,
        // even with 0 months added.
        const std::int64_t created = local_time(c.year, c.month, c.day, 17, 45);
        EXPECT_EQ(AddCalendarMonthsAtMidnight(created, c.months),
                  local_time(c.expected_year, c.expected_month, c.expected_day));
    }
}
