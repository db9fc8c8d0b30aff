/*
 * Checks how a unique id is calculated from text, reduced to a 32-bit approximation, checked after
 * reading and stored. Ids come either from calculate, with a crypto session, or from received,
 * which reads hand-written bytes so that malformed values can be made as well. Reading does not
 * apply the size rule: check_well_formed refuses a bad size with a status, while get_approximation
 * is fatal on one. It is fatal on a null id too, which check_well_formed accepts, so code handling
 * ids from outside needs both the check and a look at is_null before it takes the approximation.
 */
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "object_test_support.h"
#include "support/fatal_cases.h"
#include "support/status_assertions.h"
#include "support/test_crypto_session.h"

#include <gtest/gtest.h>

namespace object_unique_id_test {

using vc::test::Bytes;
using vc::test::concat;
using vc::test::IsOk;
using vc::test::IsRefused;

namespace {

// Class tag 12, class version 2.
const Bytes kHeader = {0x0C, 0x02};

// The object bytes of a unique id: the null flag, then the value as an
// embedded ClearBuffer (tag 89, version 2, the size twice, the bytes).
Bytes unique_id_bytes(bool null, const Bytes& value)
{
    // One byte holds each of the two sizes, enough for the values here, of at most 64 bytes. As an
    // example, a value of 01 that is not null gives 0C 02 00 59 02 01 01 01.
    const auto size = static_cast<std::uint8_t>(value.size());
    return concat({kHeader, {static_cast<std::uint8_t>(null ? 1 : 0), 0x59, 0x02, size, size}, value});
}

// A unique id as it arrives from outside.
std::unique_ptr<vellumcrest_object_unique_id> received(bool null, const Bytes& value)
{
    std::unique_ptr<vellumcrest_object_unique_id> id;
    EXPECT_TRUE(IsOk(vc::test::read_object_bytes(unique_id_bytes(null, value), id)));
    return id;
}

} // namespace

// A new id is in a state that check_well_formed refuses, empty and not null, so it has to be
// calculated, assigned or reset before it can pass.
TEST(ObjectUniqueId, ANewIdIsNotNullWithAnEmptyValue)
{
    vellumcrest_object_unique_id id;
    EXPECT_FALSE(id.is_null());
    EXPECT_EQ(id.get_value().GetSize(), 0u);
    EXPECT_EQ(vc::test::object_bytes(id), unique_id_bytes(false, {}));
}

// The three-word case is 0x000000FF xor 0x8000000F, which is 0x800000F0, and then xor 0x00000100,
// which is 0x800001F0.
TEST(ObjectUniqueId, ApproximationIsTheXorOfTheLittleEndianWords)
{
    const struct
    {
        const char* what;
        Bytes value;
        std::uint32_t approximation;
    } cases[] = {
        {"1 xor 3", {0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, 2},
        {"one word, least significant byte first", {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {"three words", {0xFF, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 0x00}, 0x800001F0},
        {"equal words cancel", {0xAA, 0xBB, 0xCC, 0xDD, 0xAA, 0xBB, 0xCC, 0xDD}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = received(false, c.value);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->get_approximation(), c.approximation);
    }
}

// The rule: a null id passes whatever the size of its value, and otherwise the value must be one
// or more whole 4-byte words.
TEST(ObjectUniqueId, ReceivedIdsAreCheckedBeforeTheirApproximationIsTaken)
{
    const struct
    {
        const char* what;
        bool null;
        Bytes value;
        bool well_formed;
    } cases[] = {
        {"two words", false, {1, 0, 0, 0, 3, 0, 0, 0}, true},
        {"a 64-byte digest", false, Bytes(64, 0x5A), true},
        {"null without a value", true, {}, true},
        {"null with a value of any size", true, {1, 2, 3, 4, 5, 6}, true},
        {"6 bytes", false, {1, 2, 3, 4, 5, 6}, false},
        {"1 byte", false, {1}, false},
        {"empty and not null", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = received(c.null, c.value);
        ASSERT_NE(id, nullptr);
        if (c.well_formed)
            EXPECT_TRUE(IsOk(id->check_well_formed()));
        else
            EXPECT_TRUE(IsRefused(id->check_well_formed(),
                                  "vellumcrest_object_unique_id::check_well_formed: invalid value size"));
    }
}

TEST(ObjectUniqueIdDeathTest, ApproximationOfANullOrPartialWordValueIsFatal)
{
    static const vc::test::FatalCase kCases[] = {
        {"6-byte value",
         [] {
             received(false, {1, 0, 0, 0, 3, 0})->get_approximation();
         },
         "vellumcrest_object_unique_id::get_approximation"},
        {"empty value", [] { vellumcrest_object_unique_id().get_approximation(); },
         "vellumcrest_object_unique_id::get_approximation"},
        {"null id",
         [] {
             vellumcrest_object_unique_id id;
             id.reset();
             id.get_approximation();
         },
         "vellumcrest_object_unique_id::get_approximation"},
        {"null id with whole words",
         [] {
             // These words alone would give 1 xor 3, which is 2; the null flag is what makes the
             // call fatal.
             received(true, {1, 0, 0, 0, 3, 0, 0, 0})->get_approximation();
         },
         "vellumcrest_object_unique_id::get_approximation"},
    };
    vc::test::expect_fatal_cases(kCases);
}

TEST(ObjectUniqueId, TheDigestRunsOverThePartsWithNothingBetweenThem)
{
    vc::test::CryptoSession session;
    for (std::int32_t level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        const auto calculated = [&](const std::vector<std::string>& parts) {
            vellumcrest_object_unique_id id;
            id.calculate(level, session.crypto(), parts);
            return id;
        };
        const auto ab_c = calculated({"ab", "c"});
        EXPECT_FALSE(ab_c.is_null());
        EXPECT_EQ(ab_c.get_value().GetSize(), vellumcrest_crypto_manager::curve_table[level].digest_size);
        // Both sides hash the text abc, so where the parts are split and whether some are empty
        // makes no difference.
        EXPECT_TRUE(ab_c.is_equal(calculated({"a", "bc"})));
        EXPECT_TRUE(ab_c.is_equal(calculated({"", "abc", ""})));
        EXPECT_FALSE(ab_c.is_equal(calculated({"ab", "d"})));
        // Order does matter, since this hashes cab.
        EXPECT_FALSE(ab_c.is_equal(calculated({"c", "ab"})));
        EXPECT_TRUE(IsOk(ab_c.check_well_formed()));
    }
}

TEST(ObjectUniqueId, ResetAssignAndTheStoredFormKeepNullFlagAndValue)
{
    vc::test::CryptoSession session;
    vellumcrest_object_unique_id id;
    id.calculate(0, session.crypto(), {"folder", "file"});

    std::unique_ptr<vellumcrest_object_unique_id> read;
    ASSERT_TRUE(IsOk(vc::test::read_object_bytes(vc::test::object_bytes(id), read)));
    EXPECT_TRUE(read->is_equal(id));
    EXPECT_EQ(read->get_approximation(), id.get_approximation());

    vellumcrest_object_unique_id assigned;
    // Starts null so that assign has to clear the flag as well as copy the value.
    assigned.reset();
    assigned.assign(id);
    EXPECT_TRUE(assigned.is_equal(id));

    id.reset();
    EXPECT_TRUE(id.is_null());
    EXPECT_EQ(id.get_value().GetSize(), 0u);
    // Resetting id left assigned with its own value, as the copy shares no state with its source.
    EXPECT_FALSE(id.is_equal(assigned));
    assigned.assign(id);
    EXPECT_TRUE(assigned.is_null());
    EXPECT_EQ(vc::test::object_bytes(assigned), unique_id_bytes(true, {}));
}

} // namespace object_unique_id_test
