// What the users tree of the share dialogs costs over a large office: the
// rows it numbers to find items' rows, and the rows it measures and adds up
// to place them, while it shows share lists in sections and flat, at N and
// 4 N users (two in each section). The counts grow with the office, not with
// users times sections or with the square of the rows.
#include "users_tree_fixture.h"

#include "ui/components/treelist/sec_list_model.h"

#include <QApplication>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace vc::test::utree {
namespace {

// Counts the rows the tree is asked to measure (a measured row answers at once).
class CountingUsersTree : public CUsersTreeCtrl
{
public:
    using CUsersTreeCtrl::CUsersTreeCtrl;
    mutable std::int64_t measured = 0;

protected:
    void MeasureRow(int row) const override
    {
        ++measured;
        CUsersTreeCtrl::MeasureRow(row);
    }
};

std::string UserName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "user%05d", i);
    return name;
}

struct Work
{
    std::int64_t numbered = 0;
    std::int64_t measured = 0;
    std::int64_t placed = 0;
};

// A shown tree over the office: every other user listed, then nobody, then
// the same flat, then only the listed users shown and all again.
Work ShowShareLists(int user_count)
{
    vellumcrest_user_info users;
    const int sections = user_count / 2;
    for (int i = 0; i < user_count; ++i) {
        std::unique_ptr<vellumcrest_user> user = KeyedTemplate().clone_public();
        user->set_username(UserName(i));
        user->set_section_path({"Section " + std::to_string(i % sections)});
        user->trust_path.level = kTrustFull;
        users.add(std::move(user));
    }
    vellumcrest_object_share_list listed;
    for (int i = 0; i < user_count; i += 2)
        listed.set_share(UserName(i), 499);

    FixedPolicy policy;
    FakeUsersTreeDialogs dialogs;
    ScriptedPrompter prompter;
    BeepCounter beeper;
    CountingWait wait;
    const UsersTreeServices services{policy, dialogs, prompter, beeper, wait};
    QWidget owner;
    owner.resize(400, 300);
    auto* tree = new CountingUsersTree(&users, "Acme", services);
    CreateTree(*tree, owner);
    tree->Initialize(false, false);
    owner.show();
    tree->FillTree("user00000");
    QApplication::processEvents();

    const std::int64_t numbered = tree->listModel()->RowsNumbered();
    const std::int64_t placed = tree->GetRowsVisitedByGeometry();
    tree->measured = 0;
    tree->SetShareList(listed, false);
    tree->SetShareList(vellumcrest_object_share_list(), false);
    tree->ShowFlatTree(true);
    tree->SetShareList(listed, false);
    tree->ShowOnlyShares(true);
    tree->ShowOnlyShares(false);
    QApplication::processEvents();

    vellumcrest_object_share_list shown;
    tree->GetShareList(shown);
    EXPECT_EQ(shown.get_share_count(), (user_count + 1) / 2);
    return {tree->listModel()->RowsNumbered() - numbered, tree->measured,
            tree->GetRowsVisitedByGeometry() - placed};
}

TEST(UsersTreeGrowth, ShareListsCostRowsInProportionToTheOffice)
{
    constexpr int kUsers = 100;
    const Work small = ShowShareLists(kUsers);
    const Work large = ShowShareLists(4 * kUsers);
    // Four times the office is about four times the work; users times
    // sections would be sixteen.
    EXPECT_LE(large.numbered, 5 * small.numbered) << small.numbered << " then " << large.numbered;
    EXPECT_LE(large.measured, 5 * small.measured) << small.measured << " then " << large.measured;
    EXPECT_LE(large.placed, 5 * small.placed) << small.placed << " then " << large.placed;
}

} // namespace
} // namespace vc::test::utree
