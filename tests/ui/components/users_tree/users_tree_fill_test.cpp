// Building the tree: folders and users in order, icons, columns, the flat and
// only-shares views, and share lists in and out (unknown names kept).
#include "users_tree_fixture.h"

#include "ui/components/dialogs/column_headings.h"
#include "ui/components/session_ports/central_interface.h"

#include <QHeaderView>

#include <gtest/gtest.h>

using namespace users_tree;

namespace vc::test::utree {
namespace {

TEST(UsersTreeFill, FoldersFirstThenUsersIgnoringCaseAndDisabledLeftOut)
{
    UsersTreeFixture t;
    HTREEITEM top = t.tree->GetTopItem();
    EXPECT_EQ(t.tree->GetItemText(top), "Acme users");
    EXPECT_EQ(t.tree->GetItemData(top), kOfficeTopItem);
    // The office table has zoe before admin and Sales before Legal, so this order is the tree's
    // own work: folders first, then users, ignoring case.
    EXPECT_EQ(t.Children(top), (std::vector<std::string>{"Legal", "Sales", "admin", "zoe"}));
    EXPECT_EQ(t.Children(t.Item("Sales")), (std::vector<std::string>{"East", "alice", "Bob", "carol"}));
    EXPECT_EQ(t.Children(t.Item("Legal")), (std::vector<std::string>{"frank", "grace", "ivan", "judy"}));
    EXPECT_EQ(t.tree->GetItemData(t.Item("East")), kSubsectionItem);
    EXPECT_EQ(t.tree->GetItemData(t.Item("Legal")), kSectionItem);
    EXPECT_EQ(t.tree->FindUserItem("heidi"), nullptr);
    EXPECT_EQ(t.tree->FindUserItem("mallory"), nullptr);
    EXPECT_EQ(t.tree->FindUserItem("BOB"), t.Item("Bob"));
    EXPECT_TRUE(t.tree->IsExpanded(top));
    EXPECT_TRUE(t.tree->IsExpanded(t.Item("Sales"))); // the current user's folder
    EXPECT_FALSE(t.tree->IsExpanded(t.Item("Legal")));
    EXPECT_EQ(t.tree->GetSelectedItem(), top);
    EXPECT_TRUE(t.tree->IsShowingTree());
    EXPECT_TRUE(t.tree->IsKnownUserName("carol"));
    EXPECT_TRUE(t.tree->IsKnownSectionName("Sales"));
    // A subsection is known only within its section, so the parent item is part of the question:
    // East is under Sales, not under Legal.
    EXPECT_TRUE(t.tree->IsKnownSubsectionName("East", t.Item("Sales")));
    EXPECT_FALSE(t.tree->IsKnownSubsectionName("East", t.Item("Legal")));
    EXPECT_GE(t.wait.waits, 1);
}

TEST(UsersTreeFill, IconsTextsAndInitialChecks)
{
    UsersTreeFixture t;
    struct Case
    {
        const char* name;
        int icon;
        int check;
    };
    // The icon follows the trust in the user's key: full gives gold (alice), indirect two keys
    // (carol), untrusted grey (Bob), unknown no image (grace). Ivan's trust is full too, but
    // without a key he gets the no-key icon and a fixed check.
    const Case cases[] = {
        {"alice", kIconGoldKey, kCheckOff}, {"carol", kIconTwoKeys, kCheckOff},
        {"Bob", kIconGreyKey, kCheckOff},   {"grace", kTreeNoImage, kCheckOff},
        {"ivan", kIconNoKey, kCheckFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int image = 0;
        int selected = 0;
        t.tree->GetItemImage(t.Item(c.name), image, selected);
        EXPECT_EQ(image, c.icon);
        EXPECT_EQ(t.Check(c.name).state, c.check);
    }
    EXPECT_EQ(t.tree->GetItemText(t.Item("alice"), 1), "Alice A");
    // Ivan's fixed state does not make his folder partly checked while nobody in it is listed.
    EXPECT_EQ(t.Check("Legal").state, kCheckOff);
    EXPECT_EQ(t.tree->GetColumnCount(), 3);
    EXPECT_EQ(t.tree->GetColumnHeading(2), "Permissions");
}

TEST(UsersTreeFill, ColumnsPerModeAndWidthRatiosKeptOnResize)
{
    struct Case
    {
        bool user_manager;
        bool no_permission_column;
        std::vector<std::string> headings;
    };
    const Case cases[] = {
        {false, false, {"Full Name", "Permissions"}},
        {true, false, {"Full Name", "Security Officer"}},
        {false, true, {"Full Name"}},
    };
    for (const Case& c : cases) {
        // Used here for its services. The fixture's own tree is already initialized, while the
        // permission column is chosen before Initialize, so a second tree is built.
        UsersTreeFixture t(false);
        auto users = MakeOffice();
        // Declared after users, so it is destroyed first and takes its child tree with it while
        // the users still exist.
        RecordingOwner owner;
        auto* tree = new CUsersTreeCtrl(users.get(), "Acme", t.services);
        CreateTree(*tree, owner);
        tree->SetNoPermissionColumn(c.no_permission_column);
        tree->Initialize(c.user_manager, false);
        ASSERT_EQ(tree->GetColumnCount(), static_cast<int>(c.headings.size()) + 1);
        for (std::size_t i = 0; i < c.headings.size(); ++i)
            EXPECT_EQ(tree->GetColumnHeading(static_cast<int>(i) + 1), c.headings[i]);
        const int width = tree->viewport()->width();
        // The name column takes half the viewport and the others share the rest. At 400 pixels, a
        // single further column gets 200, and two get 100 each.
        EXPECT_EQ(tree->GetColumnWidth(1), c.headings.size() == 1 ? width / 2 : width / 4);
        tree->resize(800, 300);
        const int wide = tree->viewport()->width();
        EXPECT_NEAR(tree->GetColumnWidth(0), wide / 2, 3);
    }
}

TEST(UsersTreeFill, ANarrowTreeKeepsEveryHeadingWholeAndItsColumnsWithinItsWidth)
{
    UsersTreeFixture t(false);
    auto users = MakeOffice();
    RecordingOwner owner;
    auto* tree = new CUsersTreeCtrl(users.get(), "Acme", t.services);
    CreateTree(*tree, owner);
    tree->Initialize(false, false);
    // Shown, so that each size change reaches the tree at once.
    owner.show();
    const QHeaderView& header = *tree->header();
    // resize sets the outer width of the tree. Adding the frame makes the viewport, which the
    // columns have to fill, exactly the width under test.
    const int frame = tree->width() - tree->viewport()->width();
    // Widths where a quarter no longer holds "Permissions"; most of them also
    // leave pixels that the column shares truncate.
    const int quarter_cut = 4 * ColumnWidthNeeded(header, 2);
    // If "Permissions" needed 70 pixels, quarter_cut would be 280 and the loop would run from 271
    // to 279, where a quarter is 67 to 69. That column must then get more than its share at the
    // cost of the others.
    for (int width = quarter_cut - 9; width < quarter_cut; ++width) {
        tree->resize(width + frame, 300);
        ASSERT_EQ(tree->viewport()->width(), width);
        int total = 0;
        for (int column = 0; column < tree->GetColumnCount(); ++column) {
            EXPECT_GE(header.sectionSize(column), ColumnWidthNeeded(header, column))
                << width << " " << column;
            EXPECT_EQ(header.sectionSize(column), tree->GetColumnWidth(column)) << width << " " << column;
            total += header.sectionSize(column);
        }
        // An exact match, because truncated shares must leave neither a gap at the right nor an
        // overflow.
        EXPECT_EQ(total, width);
    }
}

TEST(UsersTreeFill, ShareListRoundTripKeepsFlagBitsAndUnknownNames)
{
    UsersTreeFixture t;
    // Mixes a plain level, both flags, a name without a user (ghost) and a word with the sign bit
    // set (zoe). Zoe's word counts as not listed: her check is off, and five entries in become
    // four out.
    const auto list = Shares({{"alice", kManager},
                              {"Bob", kAuthor | kOrBetterFlag},
                              {"erin", kReader | kPartialFlag},
                              {"ghost", kAuthor | kOrBetterFlag},
                              {"zoe", INT32_MIN | kReader}});
    // SetShareList returns true when it will drop disabled users from the list. Ghost is merely
    // unknown, so the result is false and no prompt appears.
    EXPECT_FALSE(t.tree->SetShareList(list, false));
    EXPECT_EQ(t.Check("alice"), (UsersTreeCheck{kCheckOn, kManager}));
    EXPECT_EQ(t.Check("Bob"), (UsersTreeCheck{kCheckOn, kAuthor | kOrBetterFlag}));
    EXPECT_EQ(t.Check("erin"), (UsersTreeCheck{kCheckPartly, kReader | kPartialFlag}));
    EXPECT_EQ(t.Check("zoe").state, kCheckOff);
    EXPECT_EQ(t.tree->GetItemText(t.Item("Bob"), 2), "Author or better");
    EXPECT_EQ(t.Check("East").state, kCheckPartly);
    EXPECT_EQ(t.Check("Sales").state, kCheckPartly);
    EXPECT_TRUE(t.prompter.asked().empty());

    vellumcrest_object_share_list back;
    std::vector<std::string> names;
    // names receives the listed users that have an item in the tree, so ghost is in back but not
    // in names.
    t.tree->GetShareList(back, &names);
    EXPECT_EQ(back.get_share_count(), 4);
    std::int32_t word = 0;
    for (const auto& [name, expected] :
         std::vector<std::pair<std::string, std::int32_t>>{{"alice", kManager},
                                                           {"Bob", kAuthor | kOrBetterFlag},
                                                           {"erin", kReader | kPartialFlag},
                                                           {"ghost", kAuthor | kOrBetterFlag}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(back.get_permissions(name, word));
        EXPECT_EQ(word, expected);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"erin", "alice", "Bob"})); // tree order, folders first
}

TEST(UsersTreeFill, UnknownNameSurvivesFlatAndOnlySharesViews)
{
    UsersTreeFixture t;
    // Ghost has no item, so the tree must hold the name apart from its items while the views below
    // change which items exist.
    t.tree->SetShareList(Shares({{"ghost", kReader}, {"judy", kAuthor}}), false);
    t.tree->ShowOnlyShares(true);
    EXPECT_TRUE(t.tree->IsOnlySharesShown());
    // Folders without a listed user go too, which removes Sales along with the unlisted users.
    EXPECT_EQ(t.Children(t.tree->GetTopItem()), (std::vector<std::string>{"Legal"}));
    EXPECT_EQ(t.Children(t.Item("Legal")), (std::vector<std::string>{"judy"}));
    // The two views are separate settings: flattening keeps the only-shares filter, and each is
    // switched off by its own call.
    t.tree->ShowFlatTree(true);
    EXPECT_TRUE(t.tree->IsOnlySharesShown());
    EXPECT_EQ(t.Children(t.tree->GetTopItem()), (std::vector<std::string>{"judy"}));
    t.tree->ShowOnlyShares(false);
    t.tree->ShowFlatTree(false);
    EXPECT_EQ(t.Check("judy"), (UsersTreeCheck{kCheckOn, kAuthor}));
    vellumcrest_object_share_list back;
    t.tree->GetShareList(back);
    EXPECT_TRUE(back.contains("ghost"));
    EXPECT_TRUE(back.contains("judy"));
    EXPECT_EQ(back.get_share_count(), 2);
}

TEST(UsersTreeFill, FlatTreeListsUsersUnderTheTop)
{
    UsersTreeFixture t;
    t.tree->ShowFlatTree(true);
    EXPECT_FALSE(t.tree->IsShowingTree());
    // Eleven of the thirteen users, in one order across all sections; the two disabled ones are
    // missing, while keyless ivan stays.
    EXPECT_EQ(t.Children(t.tree->GetTopItem()),
              (std::vector<std::string>{"admin", "alice", "Bob", "carol", "dave", "erin", "frank", "grace",
                                        "ivan", "judy", "zoe"}));
}

TEST(UsersTreeFill, DisabledUsersOnTheListAreNamedOnceAndLeftOut)
{
    struct Case
    {
        bool read_only;
        std::vector<std::pair<std::string, std::int32_t>> shares;
        QString message;
        bool answer;
    };
    // A read-only tree can only point to a Manager, and SetShareList returns false. A writable one
    // announces the removal and returns true, as the list now differs from the one given. One name
    // and several names have their own wording.
    const Case cases[] = {
        {true,
         {{"heidi", kReader}, {"judy", kReader}},
         "The following user is on the share list(s), but is disabled\nand so will not be displayed in the "
         "tree:\n\n    heidi\n\nPlease contact a Manager of the document(s) to have this user\nremoved from "
         "the "
         "share list(s).\n",
         false},
        {true,
         {{"heidi", kReader}, {"mallory", kReader}},
         "The following users are on the share list(s), but are disabled\nand so will not be displayed in "
         "the "
         "tree:\n\n    heidi\n    mallory\n\nPlease contact a Manager of the document(s) to have these "
         "users\nremoved from the share list(s).\n",
         false},
        {false,
         {{"mallory", kReader}},
         "The following user is disabled and will be removed from\nthe share list(s) if you choose to keep "
         "the "
         "changes:\n\n    mallory",
         true},
        {false,
         {{"heidi", kReader}, {"mallory", kAuthor}},
         "The following users are disabled and will be removed from\nthe share list(s) if you choose to keep "
         "the "
         "changes:\n\n    heidi\n    mallory\n",
         true},
    };
    for (const Case& c : cases) {
        UsersTreeFixture t(false, true, "carol", true, c.read_only);
        t.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(t.tree->SetShareList(Shares(c.shares), false), c.answer);
        // One prompt covers all the disabled names. The check must end the test on a mismatch
        // because asked()[0] is read next.
        ASSERT_EQ(t.prompter.asked().size(), 1u);
        EXPECT_EQ(t.prompter.asked()[0].text, c.message);
        EXPECT_EQ(t.tree->FindUserItem("heidi"), nullptr);
        vellumcrest_object_share_list back;
        t.tree->GetShareList(back);
        // Unlike unknown names, disabled users are missing from the list read back, even in the
        // read-only cases where SetShareList returned false.
        EXPECT_FALSE(back.contains("heidi"));
        EXPECT_FALSE(back.contains("mallory"));
    }
}

} // namespace
} // namespace vc::test::utree

namespace vc::test::utree {
namespace {

TEST(UsersTreeFill, LaterEqualNamesGoFirstAndAddedUsersFindTheirPlace)
{
    vellumcrest_user_info extra; // outlives the tree that points into it
    // The fill has already placed Bob. An added user goes before its equals, so bob lands ahead of
    // Bob and then BOB ahead of bob, which gives BOB, bob, Bob.
    for (const char* name : {"bob", "BOB", "aaron", "Zack"}) {
        auto user = make_user(name);
        user->set_section_path({"Sales"});
        extra.add(std::move(user));
    }
    // The user manager also shows disabled users, which is why mallory is among the children
    // below.
    UsersTreeFixture t(true, false, "admin");
    for (const auto& user : extra.get_users())
        t.tree->AddUserItem(t.Item("Sales"), user.get());
    // Added after the users, yet it must land behind East and ahead of aaron, since folders come
    // first.
    t.tree->AddSubsectionItem("North", t.Item("Sales"));
    EXPECT_EQ(t.Children(t.Item("Sales")),
              (std::vector<std::string>{"East", "North", "aaron", "alice", "BOB", "bob", "Bob", "carol",
                                        "mallory", "Zack"}));
    EXPECT_TRUE(t.tree->IsKnownSubsectionName("North", t.Item("Sales")));
}

TEST(UsersTreeFill, SessionPolicyGivesTheKeyExpiryInForce)
{
    StandInCentralInterface central;
    // The same policy object is asked before and after the options are loaded, so it must read the
    // central interface at each call and not keep the first value.
    SessionUsersTreePolicy policy(central);
    EXPECT_EQ(policy.KeyExpiryMonths(), CCentralInterface::DefaultOfficeOptions().GetKeyExpiryMonths());
    COfficeOptions loaded;
    loaded.SetKeyExpiryMonths(6);
    central.LoadOfficeOptions(loaded);
    EXPECT_EQ(policy.KeyExpiryMonths(), 6);
}

} // namespace
} // namespace vc::test::utree
