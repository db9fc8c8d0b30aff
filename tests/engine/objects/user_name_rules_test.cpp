#include "engine/objects/users/vellumcrest_user_name_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vc::users::section_name_refusal;
using vc::users::section_path_refusal;
using vc::users::user_name_refusal;

struct NameCase
{
    std::string name;
    bool user_name_taken;
    bool section_name_taken;
};

TEST(UserNameRules, TakesOrRefusesEachName)
{
    const std::vector<NameCase> cases = {
        {"alice", true, true},
        {"Ana Lucía", true, true},
        {"Sales West", true, true},
        {"Sales/West", false, true},
        {"Sales\\West", false, true},
        {"Sales,West", false, true},
        {"Sales;West", false, false},
        {"", false, false},
        {"tab\there", false, false},
        {"line\nbreak", false, false},
        {std::string("nul\0inside", 10), false, false},
        {"del\x7f", false, false},
        {"c1\xc2\x85next", false, false},
        {"c1\xc2\x9f", false, false},
        {"no c1 \xc2\xa0space", true, true},
        // Only UTF-8 of scalar values in its shortest form.
        {"trailing \xc2", false, false},
        {"dora\x80", false, false},
        {"sales\xFF", false, false},
        {"over\xC0\xBBlong", false, false},
        {"over\xE0\x80\xAFlong", false, false},
        {"surrogate\xED\xA0\x80", false, false},
        {"beyond\xF4\x90\x80\x80", false, false},
        {"truncated\xE2\x82", false, false},
        {"euro \xE2\x82\xAC", true, true},
        {"emoji \xF0\x9F\x98\x80", true, true},
        // A user name is trimmed by the dialogs; a section name is not.
        {" alice", false, true},
        {"alice ", false, true},
        {" ", false, true},
        {"\xC2\xA0", false, true},
        {"alice\xE3\x80\x80", false, true},
        // The login lowers a user name with Unicode rules, the office folds A
        // to Z alone: no other capital in a user name; a section keeps its.
        {"Alice", true, true},
        {"\xC3\x89mile", false, true},     // U+00C9
        {"\xC3\xA9mile", true, true},      // U+00E9
        {"\xCE\xA3ofia", false, true},     // U+03A3
        {"\xC4\xB0pek", false, true},      // U+0130, lowered to two code points
        {"\xE2\x84\xAAurt", false, true},  // the Kelvin sign, lowered to "k"
        {"\xE2\x85\xA0", false, true},     // a Roman numeral, no letter
        {"\xEF\xBC\xA1na", false, true},   // a full-width A
        {"\xF0\x90\x90\x80", false, true}, // U+10400, beyond 16 bits
        {"\xF0\x90\x90\xA8", true, true},  // U+10428, its small letter
        {"\xC3\x9F", true, true},          // U+00DF, no capital
        {"\xE1\xBE\xBC", false, true},     // U+1FBC, title case
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(user_name_refusal(c.name).empty(), c.user_name_taken);
        EXPECT_EQ(section_name_refusal(c.name).empty(), c.section_name_taken);
    }
}

TEST(UserNameRules, FullNamesHoldMoreThanWhiteSpace)
{
    EXPECT_EQ(vc::users::full_name_refusal("Dora Lee"), "");
    EXPECT_EQ(vc::users::full_name_refusal(" Dora "), "");
    EXPECT_NE(vc::users::full_name_refusal(""), "");
    EXPECT_NE(vc::users::full_name_refusal(" \t\xC2\xA0\xE2\x80\x83"), "");
    EXPECT_NE(vc::users::full_name_refusal("Dora\xFF"), "");
}

TEST(UserNameRules, EmailAddressesAsTheDetailsDialogTakesThem)
{
    EXPECT_EQ(vc::users::email_address_refusal("dora@example.com"), "");
    EXPECT_EQ(vc::users::email_address_refusal("a@b.cd"), "");
    for (const char* address :
         {"", "dora", "@example.com", "dora.example.com", "dora@.com", "a@bc.d", "a@bc."}) {
        SCOPED_TRACE(address);
        EXPECT_NE(vc::users::email_address_refusal(address), "");
    }
}

TEST(UserNameRules, SectionPathsHoldAtMostASubsectionUnderANamedSection)
{
    EXPECT_EQ(section_path_refusal({}), "");
    EXPECT_EQ(section_path_refusal({"Sales"}), "");
    EXPECT_EQ(section_path_refusal({"Sales", "West"}), "");
    EXPECT_NE(section_path_refusal({"Sales", "West", "North"}), "");
    EXPECT_NE(section_path_refusal({"", "West"}), "");
    EXPECT_NE(section_path_refusal({"Sales", ""}), "");
    EXPECT_NE(section_path_refusal({"Sales;West", "North"}), "");
    EXPECT_NE(section_path_refusal({"Sales", "We\x1bst"}), "");
}

} // namespace
