// The choosing tree's Details and Fingerprint buttons act on the tree's
// current user; Details passes over a folder.
#include "../components/users_tree/users_tree_fixture.h"
#include "ui/security/users_tree_choice.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

TEST(UsersTreeChoice, TheUserButtonsActOnTheTreesCurrentUser)
{
    utree::UsersTreeFixture f;
    QPushButton details(&f.owner);
    QPushButton fingerprint(&f.owner);
    vc::security::ConnectUserButtons(f.owner, *f.tree, details, fingerprint);

    f.tree->SetCurrentItem(f.Item("erin"));
    details.click();
    fingerprint.click();
    ASSERT_EQ(f.dialogs.details.size(), 1u);
    EXPECT_EQ(f.dialogs.details[0].user, "erin");
    EXPECT_EQ(f.dialogs.fingerprints, std::vector<std::string>{"erin"});

    f.tree->SetCurrentItem(f.Item("Legal"));
    details.click();
    EXPECT_EQ(f.dialogs.details.size(), 1u) << "a folder has no details";
}

} // namespace
} // namespace vc::test
