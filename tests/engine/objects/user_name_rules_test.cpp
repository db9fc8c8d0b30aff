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
        {"trailing \xc2", true, true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(user_name_refusal(c.name).empty(), c.user_name_taken);
        EXPECT_EQ(section_name_refusal(c.name).empty(), c.section_name_taken);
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
