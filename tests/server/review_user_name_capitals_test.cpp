// A user name with a capital outside A to Z ("Émile"): the login lowers the
// typed name with Unicode rules ("émile"), while the office keys users by a
// fold of A to Z alone, so such a user can never log in. The details dialog
// refuses the name; the office takes it neither from an officer's client
// nor from its own add-user command.
#include "office_rules_fixture.h"
#include "server/store/office_provisioning.h"
#include "support/key_session.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vc::test::review_user_name_capitals {
namespace {

const std::string kEmile = "\xC3\x89mile"; // "Émile"

class ReviewUserNameCapitals : public OfficeRulesTest
{
};

TEST_F(ReviewUserNameCapitals, AManageUsersRequestCreatingAUserNoLoginFindsIsRefused)
{
    connection alice = join("alice");
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    users.push_back(new_user(kEmile));
    auto response = manage(alice, member("alice"), std::move(users), {{"alice", share_permission::kManager}});
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success) << "the office created " << kEmile << ", whom no login finds";
    EXPECT_EQ(stored(kEmile), nullptr);
}

TEST(ReviewUserNameCapitalsCommand, AddUserRefusesANameNoLoginFinds)
{
    TempDir temp;
    KeySession session;
    const std::string store = (temp.path() / "office").string();
    const auto run = [&](const std::vector<std::string>& args, const std::string& input, std::string& err) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream errors;
        const int code = vc::office::run_office_command(args, {in, out, errors}, &session.crypto);
        err = errors.str();
        return code;
    };
    std::string err;
    ASSERT_EQ(run({"init", "--store", store, "--office", "o"}, "", err), 0) << err;
    const int code =
        run({"add-user", "--store", store, "--user", kEmile}, "a pass phrase long enough 1\n", err);
    EXPECT_NE(code, 0) << "add-user stored " << kEmile << ", whom no login finds";
}

} // namespace
} // namespace vc::test::review_user_name_capitals
