// The policy's twenty texts: the per-type setters and getters, the built-in
// texts behind an empty custom one, and the static warning accessors.
#include "support/fatal_cases.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Setter = void (COfficeOptions::*)(const char*);
using Getter = std::string (COfficeOptions::*)() const;

// One row per policy text, tying the type number used by GetText to that text's own setter and
// getter and to the resource holding its built-in wording. The tests loop over these rows, so a
// setter wired to another type's slot fails under its own row.
struct TextType
{
    int type;
    Setter set;
    // Null: the getter is not the policy texts' own.
    Getter get;
    // Handed to LoadRTF together with resource_id. Rows 0 to 18 name "RTF"; row 19, the welcome
    // message, names "TXT", so the loader cannot be called with one fixed resource type.
    const char* resource_type;
    int resource_id;
};

// The type numbers run from 0 to 19, but the resource ids follow no order: type 2 uses 66 while
// type 3 uses 65. An id therefore cannot be worked out from the type and has to be entered by hand
// for each row.
const TextType kTypes[] = {
    {0, &COfficeOptions::SetEditWarningText, &COfficeOptions::GetEditWarningText, "RTF", 64},
    {1, &COfficeOptions::SetViewWarningText, &COfficeOptions::GetViewWarningText, "RTF", 104},
    {2, &COfficeOptions::SetImportWarningText, &COfficeOptions::GetImportWarningText, "RTF", 66},
    {3, &COfficeOptions::SetExportWarningText, &COfficeOptions::GetExportWarningText, "RTF", 65},
    {4, &COfficeOptions::SetWorkWarningText, &COfficeOptions::GetWorkWarningText, "RTF", 159},
    {5, &COfficeOptions::SetSecureDeleteWarningText, &COfficeOptions::GetSecureDeleteWarningText, "RTF", 67},
    {6, &COfficeOptions::SetTrustListWarningText, &COfficeOptions::GetTrustListWarningText, "RTF", 70},
    {7, &COfficeOptions::SetKeyGenerationWarningText, &COfficeOptions::GetKeyGenerationWarningText, "RTF",
     71},
    {8, &COfficeOptions::SetKeyRecoveryWarningText, &COfficeOptions::GetKeyRecoveryWarningText, "RTF", 226},
    {9, &COfficeOptions::SetAccountRecoveryWarningText, &COfficeOptions::GetAccountRecoveryWarningText, "RTF",
     231},
    {10, &COfficeOptions::SetUnsafePathWarningText, &COfficeOptions::GetUnsafePathWarningText, "RTF", 152},
    {11, &COfficeOptions::SetKeyTrustLevelWarningText, &COfficeOptions::GetKeyTrustLevelWarningText, "RTF",
     155},
    {12, &COfficeOptions::SetRememberPasswordWarningText, &COfficeOptions::GetRememberPasswordWarningText,
     "RTF", 162},
    {13, &COfficeOptions::SetEmailWarningText, &COfficeOptions::GetEmailWarningText, "RTF", 216},
    {14, &COfficeOptions::SetPasswordReadMeText, &COfficeOptions::GetPasswordReadMeText, "RTF", 63},
    {15, &COfficeOptions::SetPasswordResetReadMeText, &COfficeOptions::GetPasswordResetReadMeText, "RTF",
     225},
    {16, &COfficeOptions::SetAccountRecoveryReadMeText, &COfficeOptions::GetAccountRecoveryReadMeText, "RTF",
     59},
    {17, &COfficeOptions::SetLoginWarningText, &COfficeOptions::GetLoginWarningText, "RTF", 405},
    {18, &COfficeOptions::SetWelcomeDocumentText, &COfficeOptions::GetWelcomeDocumentText, "RTF", 208},
    {19, &COfficeOptions::SetWelcomeMessageText, &COfficeOptions::GetWelcomeMessageText, "TXT", 203},
};

// Loads the expected text straight from the resource instead of asking COfficeOptions, so a getter
// that picks the wrong resource cannot agree with its own mistake.
std::string BuiltIn(const TextType& t)
{
    std::string text;
    LoadRTF(t.resource_id, t.resource_type, text);
    return text;
}

TEST(OfficeOptionsTexts, EachSetterStoresItsTypeAndMarksOnlyRealChanges)
{
    for (const TextType& t : kTypes) {
        // Every row runs through the same assertions, so the type is added to each failure message
        // to tell which row broke.
        SCOPED_TRACE(t.type);
        // A new policy for each row keeps the texts set for earlier rows out of the check that all
        // other slots are empty.
        COfficeOptions policy;
        (policy.*t.set)("{\\rtf1 custom}");
        EXPECT_EQ(policy.GetText(t.type), "{\\rtf1 custom}");
        EXPECT_TRUE(policy.IsModified());
        // Row 3, for example, needs "" in every slot but 3. This catches a setter that writes to a
        // second slot as well as its own, which the GetText check above would miss.
        for (int other = 0; other < kPolicyTextCount; ++other) {
            if (other != t.type) {
                EXPECT_EQ(policy.GetText(other), "") << other;
            }
        }

        // The first call left the flag set. Clearing it makes the next expectation speak only for
        // the repeated call.
        policy.SetModified(false);
        (policy.*t.set)("{\\rtf1 custom}");
        EXPECT_FALSE(policy.IsModified()) << "the same text";
        (policy.*t.set)("{\\rtf1 Custom}");
        EXPECT_TRUE(policy.IsModified()) << "the comparison is case-sensitive";

        // The change of case has just set the flag, so it is cleared again to show that null alone
        // counts as a change from a custom text.
        policy.SetModified(false);
        (policy.*t.set)(nullptr);
        EXPECT_EQ(policy.GetText(t.type), "");
        EXPECT_TRUE(policy.IsModified()) << "null resets to the built-in text";
        // The slot is already empty after null, so setting "" must leave the cleared flag alone.
        policy.SetModified(false);
        (policy.*t.set)("");
        EXPECT_FALSE(policy.IsModified()) << "empty is null";
    }
}

TEST(OfficeOptionsTexts, EachGetterGivesTheCustomTextOrItsBuiltInResource)
{
    for (const TextType& t : kTypes) {
        // Calling through a null member pointer is undefined behaviour, so a row without a getter
        // has to be left out before the calls below.
        if (t.get == nullptr)
            continue;
        SCOPED_TRACE(t.type);
        COfficeOptions policy;
        const std::string built_in = BuiltIn(t);
        // If the resource failed to load, an empty expectation could match an empty getter result
        // and the comparisons below would prove nothing.
        EXPECT_FALSE(built_in.empty());
        EXPECT_EQ((policy.*t.get)(), built_in);
        (policy.*t.set)("mine");
        // "mine" is not RTF, which shows that the getter hands back a custom text as it was given.
        EXPECT_EQ((policy.*t.get)(), "mine");
        (policy.*t.set)("");
        EXPECT_EQ((policy.*t.get)(), built_in) << "after a reset";
    }
    // The welcome message is plain text.
    COfficeOptions policy;
    // A reverse search limited to position 0 can match only at the very start, so npos means that
    // the text does not begin with an RTF header.
    EXPECT_EQ(policy.GetWelcomeMessageText().rfind("{\\rtf", 0), std::string::npos);
}

TEST(OfficeOptionsTexts, TheStaticWarningAccessorsTakeTheBuiltInPolicyForNull)
{
    // No text is set here, so this policy has to give the same answers as a null pointer in the
    // checks below.
    const COfficeOptions plain;
    COfficeOptions custom;
    custom.SetExportWarningText("exports are not safe");
    // The loop stops at the warning kinds because the welcome types are fatal for these accessors,
    // as the death test below shows. Only type 3 was customised, so only that type may report
    // true, and only for the custom policy.
    for (int type = 0; type < kWarningKindCount; ++type) {
        EXPECT_FALSE(COfficeOptions::IsWarningCustom(nullptr, type)) << type;
        EXPECT_FALSE(COfficeOptions::IsWarningCustom(&plain, type)) << type;
        EXPECT_EQ(COfficeOptions::IsWarningCustom(&custom, type), type == 3) << type;
    }

    std::string export_text;
    // Id 65 is the resource of type 3 in kTypes. This overload takes no resource type.
    LoadRTF(65, export_text);
    std::string text;
    COfficeOptions::GetWarningText(nullptr, 3, text);
    EXPECT_EQ(text, export_text);
    // The same string is passed in again while still holding the export text, so an accessor that
    // appended instead of replacing would give that text twice.
    COfficeOptions::GetWarningText(&plain, 3, text);
    EXPECT_EQ(text, export_text);
    COfficeOptions::GetWarningText(&custom, 3, text);
    EXPECT_EQ(text, "exports are not safe");
    // Type 17 is the last warning before the welcome texts. It has no custom text here, so a
    // policy customised for another type must still fall back for this one.
    COfficeOptions::GetWarningText(&custom, 17, text);
    EXPECT_EQ(text, custom.GetLoginWarningText());
}

TEST(OfficeOptionsTextsDeathTest, TheWelcomeTextsAreNoWarnings)
{
    // The cases lie just outside the accepted types: 17 is served above, while 18, 19 and -1 must
    // be fatal. They use both a null and a real policy, so the type has to be checked in either
    // situation.
    static const vc::test::FatalCase cases[] = {
        {"GetWarningText of the welcome document",
         [] {
             std::string text;
             COfficeOptions::GetWarningText(nullptr, 18, text);
         },
         "COfficeOptions::GetWarningText"},
        {"GetWarningText of a negative type",
         [] {
             std::string text;
             const COfficeOptions policy;
             COfficeOptions::GetWarningText(&policy, -1, text);
         },
         "COfficeOptions::GetWarningText"},
        {"IsWarningCustom of the welcome message", [] { COfficeOptions::IsWarningCustom(nullptr, 19); },
         "COfficeOptions::IsWarningCustom"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
