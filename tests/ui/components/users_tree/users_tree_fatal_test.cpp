// The program's own broken invariants: a flat view asked of the user
// manager, and a current user missing from the snapshot (our own session).
#include "users_tree_fixture.h"

#include "support/fatal_cases.h"

#include <gtest/gtest.h>

namespace vc::test::utree {
namespace {

void FlatViewInUserManagerMode()
{
    UsersTreeFixture t(true, false, "admin");
    t.tree->ShowFlatTree(true);
}

void UserManagerForAnUnknownCurrentUser()
{
    UsersTreeFixture t(true, false, "nobody");
}

TEST(UsersTreeDeathTest, BrokenInvariantsAreFatal)
{
    const FatalCase cases[] = {
        {"flat user manager", &FlatViewInUserManagerMode, "CUsersTreeCtrl::ShowFlatTree"},
        {"unknown current user", &UserManagerForAnUnknownCurrentUser, "vellumcrest_user_info::lookup"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test::utree
