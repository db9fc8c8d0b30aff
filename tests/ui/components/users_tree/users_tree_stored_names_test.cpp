// Stored section paths that the dialogs would refuse today but an older
// office kept: names holding ";" (the separator a subsection key once used)
// or control characters. Every tree fills, each user sits under his own
// folders, and neither filling nor a later edit rewrites anyone's path.
#include "users_tree_fixture.h"

#include <gtest/gtest.h>

using namespace users_tree;

namespace vc::test::utree {
namespace {

struct StoredUser
{
    std::string name;
    std::vector<std::string> path;
};

std::unique_ptr<vellumcrest_user_info> StoredOffice(const std::vector<StoredUser>& stored)
{
    auto info = std::make_unique<vellumcrest_user_info>();
    auto admin = make_user("admin");
    admin->set_security_officer(true);
    info->add(std::move(admin));
    for (const StoredUser& entry : stored) {
        auto user = make_user(entry.name);
        user->set_section_path(entry.path);
        info->add(std::move(user));
    }
    return info;
}

// The folder texts from below the top item down to the user's own folder.
std::vector<std::string> FoldersAbove(const CUsersTreeCtrl& tree, HTREEITEM item)
{
    std::vector<std::string> folders;
    for (HTREEITEM parent = tree.GetParentItem(item); parent != nullptr && parent != tree.GetTopItem();
         parent = tree.GetParentItem(parent))
        folders.insert(folders.begin(), tree.GetItemText(parent));
    return folders;
}

TEST(UsersTreeStoredNames, EveryUserSitsUnderHisOwnFoldersAndKeepsHisPath)
{
    const std::string c1_control = "\xC2\x85";
    const std::vector<std::vector<StoredUser>> offices = {
        {{"wes", {"Sales;West", "X"}}},
        {{"wes", {"Sales;West", "X"}}, {"sam", {"Sales"}}},
        // Both once had the key "Sales;West;X".
        {{"wes", {"Sales;West", "X"}}, {"sam", {"Sales"}}, {"vic", {"Sales", "West;X"}}},
        {{"tab", {"Le\tgal", "\x7F" + c1_control}},
         {"ctl\x01", {"Le\tgal"}},
         {"nul", {std::string(1, '\0')}}},
    };
    for (const auto& stored : offices) {
        for (const bool user_manager : {false, true}) {
            SCOPED_TRACE(stored.front().name + std::to_string(stored.size()) +
                         (user_manager ? " user manager" : " sharing"));
            UsersTreeFixture base;
            auto users = StoredOffice(stored);
            RecordingOwner owner;
            auto* tree = new CUsersTreeCtrl(users.get(), "Acme", base.services);
            CreateTree(*tree, owner);
            tree->Initialize(user_manager, false);
            tree->FillTree("admin");
            for (const StoredUser& entry : stored) {
                SCOPED_TRACE(entry.name);
                HTREEITEM item = tree->FindUserItem(entry.name);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(FoldersAbove(*tree, item), entry.path);
                EXPECT_EQ(users->lookup(entry.name, true)->get_section_path(), entry.path);
                if (!user_manager)
                    continue;
                // What the details dialog does when it closes with OK.
                tree->UpdateUserItem(item, false);
                EXPECT_EQ(users->lookup(entry.name, true)->get_section_path(), entry.path);
            }
        }
    }
}

TEST(UsersTreeStoredNames, RenamingASectionLeavesTheSectionWhoseNameItBeginsAlone)
{
    UsersTreeFixture base;
    auto users = StoredOffice({{"wes", {"Sales;West", "X"}}, {"sam", {"Sales", "West"}}});
    RecordingOwner owner;
    auto* tree = new CUsersTreeCtrl(users.get(), "Acme", base.services);
    CreateTree(*tree, owner);
    tree->Initialize(true, false);
    tree->FillTree("admin");
    HTREEITEM sales = tree->GetParentItem(tree->GetParentItem(tree->FindUserItem("sam")));
    ASSERT_EQ(tree->GetItemText(sales), "Sales");
    tree->RenameFolder(sales, "Trade");
    EXPECT_EQ(users->lookup("sam", true)->get_section_path(), (std::vector<std::string>{"Trade", "West"}));
    EXPECT_EQ(users->lookup("wes", true)->get_section_path(), (std::vector<std::string>{"Sales;West", "X"}));
    EXPECT_TRUE(tree->IsKnownSubsectionName("West", sales));
    EXPECT_TRUE(tree->IsKnownSubsectionName(
        "X", tree->GetParentItem(tree->GetParentItem(tree->FindUserItem("wes")))));
}

} // namespace
} // namespace vc::test::utree
