// The stored form of the office policy against known bytes
// (tests/data/vectors/office_options.vec). Each case reads through the
// front-end object builder to the policy its name stands for: the default
// policy, one with every field changed, and a version-1 stream of that policy
// (no login-warning flag, no login-warning text), which reads with both at
// their defaults. Version-2 cases write back to the very same bytes.
//
// With VC_WRITE_VECTORS=1 the file is made again: the version-2 cases from
// the policies below, the version-1 case from its bytes spelled out here.
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "support/ui/front_end_objects.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

constexpr const char* kVectorFile = "office_options.vec";
constexpr const char* kVersionOne = "version 1 stream";

// Every field away from its default, but the two version-2 ones.
COfficeOptions ChangedWithoutVersionTwoFields()
{
    COfficeOptions p;
    p.PolicySet = true;
    p.SecurityLevel = 1;
    p.KeyExpiryMonths = 12;
    p.PasswordResetMode = 1;
    p.SetPasswordResetQuestions({"Pets?"});
    p.AccountRecoveryMode = 2;
    p.RecoveryThreshold = 3;
    p.RecoveryTotal = 4;
    p.SetDefaultRecoveryAgents({"alice"});
    p.SecureDeleteProcedure = 0;
    p.SecureDeleteIterations = 3;
    p.UseEFS = true;
    p.AllowExport = false;
    p.AllowArchive = false;
    p.AllowEmailNotification = false;
    p.AllowRememberPassword = false;
    p.AllowWarningSuppression = false;
    p.AllowSecureDeleteSkip = false;
    p.InactivityTimeoutMaximum = 30;
    p.SetText(0, "E");
    p.PasswordExpiryDays = 90;
    p.ReuseWindowMonths = 12;
    p.MinimumPasswordLength = 10;
    p.DisallowKnownValues = false;
    p.AllowPhrases = false;
    p.DoBidirectionalChecks = false;
    p.SetModified(false);
    return p;
}

COfficeOptions EveryFieldChanged()
{
    COfficeOptions p = ChangedWithoutVersionTwoFields();
    p.DisplayLoginWarning = true;
    p.SetText(kPolicyTextLoginWarning, "Authorised staff only.");
    p.SetText(18, "{\\rtf1 Welcome}");
    p.SetText(19, "Hello");
    p.SetModified(false);
    return p;
}

std::map<std::string, COfficeOptions> NamedPolicies()
{
    return {{"default", COfficeOptions()},
            {"every field changed", EveryFieldChanged()},
            {kVersionOne, ChangedWithoutVersionTwoFields()}};
}

// ChangedWithoutVersionTwoFields as a version-1 writer stored it.
std::vector<std::uint8_t> VersionOneStream()
{
    const char* const fields[] = {
        "948004",           // class tag 0x10014
        "01",               // class version 1
        "01",               // PolicySet
        "01",               // SecurityLevel 1
        "0c",               // KeyExpiryMonths 12
        "01",               // PasswordResetMode enabled
        "01",               // UseCustomQuestions
        "010105506574733f", // CustomQuestions ["Pets?"]
        "02",               // AccountRecoveryMode optional
        "03",               // RecoveryThreshold
        "04",               // RecoveryTotal
        "010105616c696365", // DefaultRecoveryAgents ["alice"]
        "00",               // SecureDeleteProcedure
        "03",               // SecureDeleteIterations
        "01",               // UseEFS
        "000100010001",     // Export, Email, Archive, Print, Email Notification, Export to Office
        "00",               // AllowRememberPassword (no DisplayLoginWarning before it)
        "00",               // AllowWarningSuppression
        "00",               // AllowSecureDeleteSkip
        "1e",               // InactivityTimeoutMaximum 30
        "010145",           // text 0 "E"
    };
    std::string body;
    for (const char* field : fields)
        body += field;
    for (int type = 1; type < 17; ++type)
        body += "0100";
    body += "01000100";     // texts 18 and 19 (no text 17 after them)
    body += "5a0c0a";       // PasswordExpiryDays 90, ReuseWindowMonths 12, MinimumPasswordLength 10
    body += "000100010001"; // the six rule flags
    return vc::test::envelope(vc::test::from_hex(body));
}

void WriteVectors()
{
    vc::test::VectorWriter writer(
        "The office security policy as stored: `stored` is one envelope holding the "
        "policy named by `name`.\nMade by office_options_vectors_test.cpp "
        "(VC_WRITE_VECTORS=1).");
    for (auto& [name, policy] : NamedPolicies()) {
        if (name == kVersionOne)
            writer.begin_case(name).bytes("stored", VersionOneStream());
        else
            writer.begin_case(name).bytes("stored", vc::test::write_front_end_object(policy));
    }
    writer.save(vc::test::vector_file(kVectorFile));
}

TEST(OfficeOptionsVectors, EachCaseReadsToItsPolicy)
{
    if (vc::test::writing_vectors())
        WriteVectors();
    auto named = NamedPolicies();
    for (const vc::test::VectorCase& c : vc::test::read_vector_cases(kVectorFile, {"name", "stored"})) {
        const auto expected = named.find(c.text("name"));
        ASSERT_NE(expected, named.end()) << c.label();
        const std::vector<std::uint8_t> stored = c.bytes("stored");
        const auto read = vc::test::read_front_end_object<COfficeOptions>(stored);
        ASSERT_TRUE(read) << c.label();
        // Every field, compared through the writer (which always writes version 2).
        EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*read)),
                  vc::test::to_hex(vc::test::write_front_end_object(expected->second)))
            << c.label();
        if (c.text("name") == kVersionOne) {
            EXPECT_EQ(read->version, 1u);
            EXPECT_FALSE(read->DisplayLoginWarning);
            EXPECT_EQ(read->GetText(kPolicyTextLoginWarning), "");
            EXPECT_EQ(read->InactivityTimeoutMaximum, 30);
            EXPECT_EQ(read->PasswordExpiryDays, 90);
        } else {
            EXPECT_EQ(read->version, 2u);
            EXPECT_EQ(vc::test::to_hex(vc::test::write_front_end_object(*read)), vc::test::to_hex(stored))
                << c.label();
        }
    }
}

TEST(OfficeOptionsVectors, TheDefaultPolicyIsStoredByteForByte)
{
    const char* const fields[] = {
        "948004",         // class tag 0x10014
        "02",             // class version 2
        "00",             // not set
        "ffffffff0f",     // level -1
        "18",             // 24 months
        "00",             // password reset disabled
        "00",             // built-in questions
        "00",             // no custom questions
        "00",             // account recovery disabled
        "0202",           // 2 of 2 agents
        "00",             // no default agents
        "0101",           // pseudorandom wipe, once
        "00010101010101", // EFS off, six commands on
        "00",             // no login warning
        "010101",         // remember, suppression, skip
        "3c",             // 60 minutes
    };
    std::string expected;
    for (const char* field : fields)
        expected += field;
    for (int text = 0; text < kPolicyTextCount; ++text)
        expected += "0100";
    expected += "ffffffff0f";   // no expiry
    expected += "ffffffff07";   // unlimited reuse window
    expected += "08";           // 8 characters
    expected += "010101010101"; // the six rule flags
    COfficeOptions policy;
    EXPECT_EQ(vc::test::to_hex(vc::test::object_bytes(policy)), expected);
}

} // namespace
