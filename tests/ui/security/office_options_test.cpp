// The office policy's own logic: defaults, copies, level texts, the two lists
// with their change tracking, the pass-phrase snapshot and the stream details
// a reader must get right.
#include "support/fatal_cases.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(OfficeOptions, ADefaultPolicyHasThePolicyDefaults)
{
    const COfficeOptions policy;
    EXPECT_EQ(policy.get_class_tag(), 0x10014u);
    EXPECT_EQ(policy.get_minimum_class_version(), 1u);
    EXPECT_EQ(policy.get_class_version(), 2u);
    EXPECT_FALSE(policy.IsModified());
    EXPECT_FALSE(policy.PolicySet);
    // No level chosen yet: the next test shows that -1 gives empty texts, just like a level past
    // the last one.
    EXPECT_EQ(policy.SecurityLevel, -1);
    EXPECT_EQ(policy.KeyExpiryMonths, 24);
    EXPECT_EQ(policy.RecoveryThreshold, 2);
    EXPECT_EQ(policy.RecoveryTotal, 2);
    EXPECT_EQ(policy.SecureDeleteProcedure, 1);
    EXPECT_EQ(policy.SecureDeleteIterations, 1);
    EXPECT_EQ(policy.InactivityTimeoutMaximum, 60);
    EXPECT_EQ(policy.PasswordExpiryDays, -1);
    // The largest 32-bit signed value, so the default reuse window has no practical end; -1 is the
    // value that switches the rule off.
    EXPECT_EQ(policy.ReuseWindowMonths, 0x7FFFFFFF);
    EXPECT_EQ(policy.MinimumPasswordLength, 8);
    EXPECT_FALSE(policy.DisplayLoginWarning);
    EXPECT_TRUE(policy.AllowWarningSuppression);
    for (int type = 0; type < kPolicyTextCount; ++type)
        EXPECT_EQ(policy.GetText(type), "") << type;

    // The engine's callback makes the same default policy.
    const auto made = CreateOfficeOptionsCallback();
    // Fatal, since the pointer is dereferenced right after.
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_class_tag(), GetOfficeOptionsClassTag());
    // Comparing the serialized bytes covers what the stream writes without naming each field. The
    // cast is needed because the policy above is const and object_bytes does not accept a const
    // object.
    EXPECT_EQ(vc::test::object_bytes(*made), vc::test::object_bytes(const_cast<COfficeOptions&>(policy)));
}

TEST(OfficeOptions, SecurityLevelTexts)
{
    struct Case
    {
        int level;
        const char* text;
        const char* algorithm;
        const char* mac;
        const char* curve;
    };
    const Case cases[] = {
        {0, "AES-128, ECC-NISTK283, HMAC-SHA256", "AES-128", "HMAC-SHA256", "ECC-NISTK283"},
        {1, "AES-192, ECC-NISTK409, HMAC-SHA384", "AES-192", "HMAC-SHA384", "ECC-NISTK409"},
        {2, "AES-256, ECC-NISTK571, HMAC-SHA512", "AES-256", "HMAC-SHA512", "ECC-NISTK571"},
        {-1, "", "", "", ""},
        {3, "", "", "", ""},
    };
    for (const Case& c : cases) {
        COfficeOptions policy;
        policy.SecurityLevel = c.level;
        // Filled with "x" so that the empty results expected for levels -1 and 3 prove that the
        // outputs were overwritten and not merely left alone.
        std::string algorithm = "x", mac = "x", curve = "x";
        policy.GetSecurityLevelParts(algorithm, mac, curve);
        EXPECT_EQ(policy.GetSecurityLevelText(), c.text) << c.level;
        EXPECT_EQ(algorithm, c.algorithm) << c.level;
        EXPECT_EQ(mac, c.mac) << c.level;
        EXPECT_EQ(curve, c.curve) << c.level;
        EXPECT_EQ(policy.GetCurveName(), c.curve) << c.level;
    }
}

TEST(OfficeOptions, TheBuiltInQuestionsComeInByteOrder)
{
    Strings questions;
    COfficeOptions::GetDefaultPasswordResetQuestions(questions);
    // Fatal, because element 10 and the ends of the list are read next.
    ASSERT_EQ(questions.size(), 16u);
    EXPECT_EQ(questions.front(), "What are the first few words from the chorus of my favorite song?");
    EXPECT_EQ(questions[10], "What is the name of the my favorite teacher?");
    EXPECT_EQ(questions.back(), "Who is my favorite author?");
    EXPECT_TRUE(std::is_sorted(questions.begin(), questions.end()));
}

TEST(OfficeOptions, QuestionsChangeOnlyWhenTheSortedListDiffers)
{
    Strings built_in;
    COfficeOptions::GetDefaultPasswordResetQuestions(built_in);

    COfficeOptions policy;
    // The built-in list in reverse order. It is sorted before the comparison, so it counts as no
    // change and the policy does not switch to custom questions.
    policy.SetPasswordResetQuestions(Strings(built_in.rbegin(), built_in.rend()));
    EXPECT_FALSE(policy.IsModified());
    EXPECT_FALSE(policy.GetUseCustomQuestions());

    Strings fewer(built_in.rbegin(), built_in.rend() - 1); // without the first question
    policy.SetPasswordResetQuestions(fewer);
    EXPECT_TRUE(policy.IsModified());
    EXPECT_TRUE(policy.GetUseCustomQuestions());
    // The questions went in reversed and come back in ascending order, so the stored list is the
    // sorted one.
    EXPECT_EQ(policy.GetCustomQuestions(), Strings(built_in.begin() + 1, built_in.end()));

    // A custom list stays in force even when it equals the built-in one.
    policy.SetPasswordResetQuestions(built_in);
    EXPECT_TRUE(policy.GetUseCustomQuestions());
    Strings in_force;
    policy.GetPasswordResetQuestions(in_force);
    EXPECT_EQ(in_force, built_in);
}

TEST(OfficeOptions, RecoveryAgentsCompareInTheGivenOrderAndAreKeptSortedWithoutCase)
{
    COfficeOptions policy;
    policy.SetDefaultRecoveryAgents({"bob", "Alice"});
    EXPECT_EQ(policy.GetDefaultRecoveryAgents(), (Strings{"Alice", "bob"}));
    // Clears the flag set by the first call, so that what follows depends only on the next call.
    policy.SetModified(false);
    policy.SetDefaultRecoveryAgents({"Alice", "bob"});
    EXPECT_FALSE(policy.IsModified());
    // The same two agents as the stored list, yet a modification: the list is compared as given,
    // against the sorted one already held, and sorted only afterwards. The password reset
    // questions work the other way round, sorting before they compare.
    policy.SetDefaultRecoveryAgents({"bob", "Alice"});
    EXPECT_TRUE(policy.IsModified());
    EXPECT_EQ(policy.GetDefaultRecoveryAgents(), (Strings{"Alice", "bob"}));
}

TEST(OfficeOptions, TextsMarkThePolicyModifiedOnlyWhenTheyChange)
{
    COfficeOptions policy;
    // 19 is the highest text type accepted; 20 is fatal, as the death test below shows. The text
    // is empty by default, so setting an empty one changes nothing.
    policy.SetText(19, "");
    policy.SetCustomWarningText(3, "");
    EXPECT_FALSE(policy.IsModified());
    policy.SetCustomWarningText(3, "No exports.");
    EXPECT_TRUE(policy.IsModified());
    // Warning kind 3 is stored as text type 3, so the general getter returns it.
    EXPECT_EQ(policy.GetText(3), "No exports.");
}

TEST(OfficeOptions, TheSnapshotHoldsTheRulesOfASetPolicy)
{
    COfficeOptions policy;
    // Required before a snapshot is taken; asking an unset policy for one is fatal.
    policy.PolicySet = true;
    ClearBuffer snapshot;
    policy.GetPassphrasePolicySnapshotData(snapshot);
    // Thirteen bytes: the reuse window 0x7FFFFFFF with its low byte first (ffffff7f), the minimum
    // length 8 in the same form (08000000), then five flags of one byte each, all 1.
    EXPECT_EQ(vc::test::to_hex(snapshot.GetData(), snapshot.GetSize()), "ffffff7f080000000101010101");

    // Expiry and the upgrade rule are not part of it.
    policy.PasswordExpiryDays = 30;
    policy.ForceUpgrade = false;
    policy.ReuseWindowMonths = -1;
    // Clears the fourth flag byte, so the flags go from 0101010101 to 0101010001, while the reuse
    // window of -1 turns the first four bytes into ffffffff.
    policy.DoQualityCheck = false;
    // The buffer still holds the first snapshot; the new one must replace it and not be appended.
    policy.GetPassphrasePolicySnapshotData(snapshot);
    EXPECT_EQ(vc::test::to_hex(snapshot.GetData(), snapshot.GetSize()), "ffffffff080000000101010001");
}

TEST(OfficeOptions, ACopyOfAReadPolicyKeepsItsFieldsButNotItsClassVersion)
{
    COfficeOptions original;
    original.PolicySet = true;
    original.SetText(kPolicyTextLoginWarning, "Staff only.");
    const auto read =
        vc::test::read_front_end_object<COfficeOptions>(vc::test::write_front_end_object(original));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, 2u);
    // Set by hand so that the copy has a flag to carry over; the class version, by contrast, falls
    // from 2 to 0 in the copy.
    read->SetModified(true);
    const COfficeOptions copy(*read);
    EXPECT_EQ(copy.version, 0u);
    EXPECT_TRUE(copy.PolicySet);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(copy.GetText(kPolicyTextLoginWarning), "Staff only.");
}

TEST(OfficeOptions, OnlyAFlagByteOfOneReadsAsTrue)
{
    COfficeOptions policy;
    std::vector<std::uint8_t> body = vc::test::object_bytes(policy);
    const std::size_t policy_set = 4; // after the tag's three bytes and the version
    const std::size_t use_efs = 20;   // after eight ints, a flag and two empty lists
    // Both flags are false by default, so a nonzero byte here means that the stream layout has
    // shifted and the offsets above are out of date.
    ASSERT_EQ(body[policy_set], 0);
    ASSERT_EQ(body[use_efs], 0);
    // 2 and 0xFF would both be true under an ordinary nonzero test, but the reader must take them
    // as false.
    for (const std::uint8_t byte : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{0xFF}}) {
        body[policy_set] = byte;
        body[use_efs] = byte;
        const auto read = vc::test::read_front_end_object<COfficeOptions>(vc::test::envelope(body));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->PolicySet, byte == 1) << int(byte);
        EXPECT_EQ(read->UseEFS, byte == 1) << int(byte);
    }
}

TEST(OfficeOptions, AShortStreamIsRefused)
{
    COfficeOptions policy;
    std::vector<std::uint8_t> body = vc::test::object_bytes(policy);
    // Drops only the last byte, the smallest possible shortening.
    body.pop_back();
    EXPECT_FALSE(vc::test::read_front_end_object<COfficeOptions>(vc::test::envelope(body)));
    // Rebuilt at full length, so that the second refusal can only be due to the version.
    body = vc::test::object_bytes(policy);
    // Byte 3 follows the three tag bytes and holds the class version. The current version is 2, so
    // 3 is the first one above it.
    body[3] = 3; // a version no reader knows
    EXPECT_FALSE(vc::test::read_front_end_object<COfficeOptions>(vc::test::envelope(body)));
}

// A default policy has PolicySet false, which is the forbidden state. This and the next two are
// plain functions because the table of fatal cases stores their addresses.
void SnapshotOfAnUnsetPolicy()
{
    ClearBuffer snapshot;
    COfficeOptions().GetPassphrasePolicySnapshotData(snapshot);
}

// One past type 19, the last that SetText accepts above.
void TextTypeTwenty()
{
    (void)COfficeOptions().GetText(20);
}

// Passes 18, one past the last kind named in the function's name, so that the call is the first
// one out of range.
void WarningKindSeventeenIsTheLastOne()
{
    COfficeOptions().SetCustomWarningText(18, "x");
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters and
// should survive a rename.
TEST(OfficeOptionsDeathTest, MisuseIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"snapshot of an unset policy", &SnapshotOfAnUnsetPolicy,
         "COfficeOptions::GetPassphrasePolicySnapshotData"},
        {"text type 20", &TextTypeTwenty, "COfficeOptions::GetText"},
        {"warning kind 18", &WarningKindSeventeenIsTheLastOne, "COfficeOptions::SetCustomWarningText"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
