// Z_Curve_Hash_Repeat: a digest hashed into itself, as many separate hash
// calls would do it.
#include "zelt_test_support.h"

using namespace zelt_test;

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
        const Bytes before = digest;
        ASSERT_EQ(Z_Curve_Hash_Repeat(context, hash_ids[curve], digest.data(), sizes[curve], 0), Z_OK);
        EXPECT_EQ(digest, before) << curve;
    }
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
}

TEST(ZeltHashRepeat, RefusesBadArgumentsAndUnknownContextsWithoutTouchingTheDigest)
{
    const ZHandle context = open_context();
    Bytes digest(64, 7);
    const Bytes before = digest;
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 3, digest.data(), 63, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 4, digest.data(), 64, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 99, digest.data(), 64, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 3, nullptr, 64, 1), Z_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(Z_Close_Context(context), Z_OK);
    EXPECT_EQ(Z_Curve_Hash_Repeat(context, 3, digest.data(), 64, 1), Z_ERROR_BAD_HANDLE);
    EXPECT_EQ(digest, before);
}
