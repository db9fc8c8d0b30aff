/*
 * Pins the stock security identifiers, the empty descriptor and the empty list to fixed
 * expectations. A small encoder turns each identifier's text into bytes without calling the class
 * under test, so an encoding mistake in the class cannot hide in the expected value. Two byte
 * strings written out by hand check the encoder in turn. The last test covers the largest
 * identifier the layout holds and the fatal error one step past each limit.
 */
#include "engine/foundation/security/vellumcrest_well_known_security_objects.h"

#include "support/fatal_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The binary form of an identifier written as S-1-authority-sub-..., read
// independently of the class: revision, count, 48-bit big-endian authority,
// 32-bit little-endian sub-authorities. "" stands for the empty identifier.
Bytes bytes_of(const std::string& text)
{
    if (text.empty())
        return {};
    std::vector<std::uint64_t> numbers;
    // Dropping "S-" leaves numbers parted by dashes: "S-1-5-32-544" becomes 1, 5, 32, 544.
    // Revision and authority must both be present, since numbers[0] and numbers[1] are read
    // unchecked.
    std::istringstream in(text.substr(2)); // after "S-"
    std::string part;
    while (std::getline(in, part, '-'))
        numbers.push_back(std::stoull(part));
    // The count leaves out revision and authority, so "S-1-5" gives 0 and "S-1-5-32-544" gives 2.
    Bytes bytes{static_cast<std::uint8_t>(numbers[0]), static_cast<std::uint8_t>(numbers.size() - 2)};
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(numbers[1] >> shift));
    // Low byte first, unlike the authority: 544 is 0x220 and comes out as 20 02 00 00.
    for (std::size_t i = 2; i < numbers.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(numbers[i] >> shift));
    return bytes;
}

TEST(WellKnownSecurityObjects, IdentifiersInTheirOrderAndBinaryForm)
{
    // Position matters here, because row i is compared with identifiers[i]; a new identifier needs
    // its row at the same index.
    const char* const expected[nvsec::well_known_sid_count] = {
        "",
        "S-1-0-0",
        "S-1-1-0",
        "S-1-2-0",
        "S-1-3-0",
        "S-1-3-1",
        "S-1-3-2",
        "S-1-3-3",
        "S-1-5",
        "S-1-5-1",
        "S-1-5-2",
        "S-1-5-3",
        "S-1-5-4",
        "S-1-5-5",
        "S-1-5-6",
        "S-1-5-7",
        "S-1-5-8",
        "S-1-5-9",
        "S-1-5-10",
        "S-1-5-11",
        "S-1-5-12",
        "S-1-5-13",
        "S-1-5-18",
        "S-1-5-21",
        "S-1-5-32",
        "S-1-5-32-500",
        "S-1-5-32-501",
        "S-1-5-32-544",
        "S-1-5-32-545",
        "S-1-5-32-546",
        "S-1-5-32-547",
        "S-1-5-32-548",
        "S-1-5-32-549",
        "S-1-5-32-550",
        "S-1-5-32-551",
        "S-1-5-32-552",
        "S-1-5-32-553",
        "S-1-5-32-554",
    };
    const auto& identifiers = nvsec::well_known().identifiers;
    for (std::size_t i = 0; i < nvsec::well_known_sid_count; ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(identifiers[i].platform_form(), bytes_of(expected[i]));
        // Having no sub-authorities is not the same as being empty: entry 8, "S-1-5", still has
        // eight bytes.
        EXPECT_EQ(identifiers[i].empty(), i == 0);
    }
    // The layout itself, pinned without the reader above.
    EXPECT_EQ(identifiers[27].platform_form(), (Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x20,
                                                      0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00}));
    EXPECT_EQ(identifiers[8].platform_form(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}));
    EXPECT_EQ(identifiers[0].platform_form(), Bytes{});
}

TEST(WellKnownSecurityObjects, EmptyDescriptorAndListBuiltOnce)
{
    const auto& objects = nvsec::well_known();
    // Comparing addresses shows that both calls hand out the same object.
    EXPECT_EQ(&objects, &nvsec::well_known());
    const nvsec::sd& descriptor = objects.empty_descriptor;
    EXPECT_EQ(descriptor.revision(), 1u);
    EXPECT_TRUE(descriptor.owner().empty());
    EXPECT_TRUE(descriptor.group().empty());
    EXPECT_FALSE(descriptor.owner_defaulted());
    EXPECT_FALSE(descriptor.group_defaulted());
    EXPECT_EQ(descriptor.control(), 0u);
    EXPECT_EQ(descriptor.discretionary_list().entry_count(), 0u);
    EXPECT_EQ(descriptor.system_list().entry_count(), 0u);
    EXPECT_EQ(objects.empty_list.entry_count(), 0u);
}

TEST(SecurityIdentifierMisuse, LimitsOfTheLayoutAreFatal)
{
    // Both limits at once: the greatest 48-bit authority and 15 sub-authorities, giving 8 + 15 * 4
    // = 68 bytes.
    const nvsec::sid longest(0xFFFF'FFFF'FFFF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const Bytes form = longest.platform_form();
    ASSERT_EQ(form.size(), 8u + 15 * 4);
    EXPECT_EQ(form[1], 15);
    EXPECT_EQ(Bytes(form.begin() + 2, form.begin() + 8), Bytes(6, 0xFF));

    // Each case goes one past a limit: a sixteenth sub-authority, and 2^48 as authority.
    const vc::test::FatalCase cases[] = {
        {"16 sub-authorities",
         [] {
             nvsec::sid(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
         },
         "nvsec::sid::sid"},
        {"an authority beyond 48 bits", [] { nvsec::sid(std::uint64_t{1} << 48, {}); }, "nvsec::sid::sid"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
