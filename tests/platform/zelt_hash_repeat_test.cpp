// Z_Curve_Hash_Repeat: a digest hashed into itself, as many separate hash
// calls would do it.
#include "zelt_test_support.h"

using namespace zelt_test;

// Five rounds in one call must equal five sha calls, each fed with the digest the previous one
// returned. The digest size doubles as the input size in each round.
TEST(ZeltHashRepeat, EqualsSeparateHashCallsForEveryCurveHash)
{
    const ZHandle context = open_context();
    const std::uint32_t sizes[3] = {32, 48, 64};
    for (int curve = 0; curve < 3; ++curve) {
        Bytes expected(sizes[curve], 0x11);
        Bytes digest = expected;
        for (int i = 0; i < 5; ++i)
            expected = sha(context, curve, expected.data(), expected.size());
        ASSERT_EQ(Z_Curve_Hash_Repeat(context, hash_ids[curve], digest.data(), sizes[curve], 5), Z_OK);
        EXPECT_EQ(digest, expected) << curve;
        // Zero rounds is a valid request that succeeds and leaves the buffer as it was.
        const Bytes before = digest;
        ASSERT_EQ(Z_Curve_Hash_Repeat(context, hash_ids[curve], digest.data(), sizes[curve], 0), Z_OK);
        EXPECT_EQ(digest, before) << curve;
    }
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// Pinned answers of an independent implementation: 1000 rounds from 0x11 bytes.
TEST(ZeltHashRepeat, MatchesPinnedKnownAnswersForEveryCurveHash)
{
    const ZHandle context = open_context();
    const char* const expected[3] = {
        "4a5bac3fcd761c63e79c75094646733fac257644393bc6d99b5fd43d3b9c2170",
        "d6e2616331d4b4b5f5debe94fc44fa4b1e27d00bc2e6acbedf0c9093e28972237e0ca8644513f3750df552f8e2fef5e5",
        ("c26881d7a1e0f48f0476f7029c6edebbe059b70fdd06d28a3795d3c3a8fc9939"
         "0f81facc2a30d5efcc7dcfe1b192581e1f7a0e9eea551798eec0a6a4e6fe0317"),
    };
    const std::uint32_t sizes[3] = {32, 48, 64};
    // The test above would miss an error shared by the single hash and the repeated one. Fixed
    // answers catch it.
    for (int curve = 0; curve < 3; ++curve) {
        Bytes digest(sizes[curve], 0x11);
        ASSERT_EQ(Z_Curve_Hash_Repeat(context, hash_ids[curve], digest.data(), sizes[curve], 1000), Z_OK);
        EXPECT_EQ(hex_of(digest), expected[curve]) << curve;
    }
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

// The buffer starts with a known fill and is compared once at the end, so a write by any of the
// refused calls that received it would show.
TEST(ZeltHashRepeat, RefusesBadArgumentsAndUnknownContextsWithoutTouchingTheDigest)
{
    const ZHandle context = open_context();
    Bytes digest(64, 7);
    const Bytes before = digest;
    // 63 is one byte short of the 64-byte digest, so the length has to match exactly and is not
    // rounded or cut.
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 3, digest.data(), 63, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 4, digest.data(), 64, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 99, digest.data(), 64, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 3, nullptr, 64, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
    // Closing the context turns its handle into an unknown one, which is reported as a bad handle
    // and not as a bad argument.
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 3, digest.data(), 64, 1), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(digest, before);
}
