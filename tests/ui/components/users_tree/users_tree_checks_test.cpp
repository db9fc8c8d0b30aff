// Check states from input: Space and state-icon clicks per state and level,
// folders passing changes down and combining their users, the document
// rules on Managers and on the current user, disabled and keyless users.
#include "users_tree_fixture.h"

#include "support/ui/modal_script.h"
#include "ui/components/commands/command_target.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace users_tree;

namespace vc::test::utree {
namespace {

// A point on the item's state icon, in the viewport's coordinates.
QPoint StateIconPoint(CUsersTreeCtrl& tree, HTREEITEM item)
{
    // Probes the middle of the row pixel by pixel from the left until HitTest reports this item's
    // state icon, so no indent or icon width is assumed. A miss records a failure and still
    // returns (0, 0), since ADD_FAILURE does not end the test.
    QRect row;
    tree.GetItemRect(item, row, LVIR_BOUNDS);
    for (int x = row.left(); x < row.right(); ++x) {
        std::uint32_t flags = 0;
        const QPoint point(x, row.center().y());
        if (tree.HitTest(point, &flags) == item && (flags & TVHT_ONITEMSTATEICON) != 0)
            return point;
    }
    ADD_FAILURE() << "no state icon for " << tree.GetItemText(item);
    return {};
}

enum class Input { Space, Click };

// Space goes to the tree and acts on its current item, so the item is made current first. The
// click goes to the viewport and finds the item by position, so its row must be showing, with the
// folders above it expanded.
void Press(UsersTreeFixture& t, HTREEITEM item, Input input)
{
    if (input == Input::Space) {
        t.tree->SetCurrentItem(item);
        QTest::keyClick(t.tree, Qt::Key_Space);
    } else {
        QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, StateIconPoint(*t.tree, item));
    }
}

TEST(UsersTreeChecks, SpaceAndStateIconClickPerStateAndLevel)
{
    struct Case
    {
        const char* user;
        std::int32_t listed; // 0: not on the list
        UsersTreeCheck after;
    };
    // One press from each starting word. Unlisted Bob becomes a Reader, and a plain level is
    // cleared. A word with a flag first loses the flag and stays checked: kAuthor | kOrBetterFlag
    // gives kAuthor, and kPartialFlag without a level gives kReader. Keyless ivan stays fixed.
    const Case cases[] = {
        {"Bob", 0, {kCheckOn, kReader}},
        {"Bob", kReader, {kCheckOff, 0}},
        {"Bob", kAuthor, {kCheckOff, 0}},
        {"Bob", kAuthor | kOrBetterFlag, {kCheckOn, kAuthor}},
        {"Bob", kManager | kPartialFlag, {kCheckOn, kManager}},
        {"Bob", kPartialFlag, {kCheckOn, kReader}},
        {"ivan", 0, {kCheckFixed, 0}},
    };
    for (Input input : {Input::Space, Input::Click}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.listed) +
                         (input == Input::Space ? " space" : " click"));
            UsersTreeFixture t(false, false);
            // Bob's folder is already open because it also holds the current user, carol. Legal is
            // closed, and the click needs ivan's row on screen.
            t.tree->Expand(t.Item("Legal"), TVE_EXPAND);
            if (c.listed != 0)
                t.tree->SetShareList(Shares({{c.user, c.listed}}), false);
            Press(t, t.Item(c.user), input);
            EXPECT_EQ(t.Check(c.user), c.after);
            const bool fixed = c.after.state == kCheckFixed;
            // A press on a fixed item must stay silent. Ivan's case sets no share list and the
            // fixture has drained the messages of the fill, so the count has to be zero.
            EXPECT_EQ(t.owner.TakeChangeMessages() > 0, !fixed);
        }
    }
}

TEST(UsersTreeChecks, ReadOnlyTreeIgnoresInput)
{
    UsersTreeFixture t(false, false, "carol", true, true);
    Press(t, t.Item("Bob"), Input::Space);
    EXPECT_EQ(t.Check("Bob").state, kCheckOff);
}

// The folder is kCheckPartly before both presses, yet the first checks its users and the second
// clears them, so the press must look past the folder's own state. The first press also takes
// grace from Author down to Reader, like the others.
TEST(UsersTreeChecks, FolderInPartlyStateChecksItsUsersThenClearsThem)
{
    UsersTreeFixture t(false, false);
    t.tree->SetShareList(Shares({{"grace", kAuthor}}), false);
    ASSERT_EQ(t.Check("Legal").state, kCheckPartly);
    Press(t, t.Item("Legal"), Input::Space);
    for (const char* name : {"frank", "grace", "judy"})
        EXPECT_EQ(t.Check(name), (UsersTreeCheck{kCheckOn, kReader})) << name;
    EXPECT_EQ(t.Check("ivan").state, kCheckFixed);
    EXPECT_EQ(t.Check("Legal").state, kCheckPartly); // ivan cannot be listed
    Press(t, t.Item("Legal"), Input::Space);
    for (const char* name : {"frank", "grace", "judy"})
        EXPECT_EQ(t.Check(name).state, kCheckOff) << name;
    EXPECT_EQ(t.Check("Legal").state, kCheckOff);
    EXPECT_EQ(t.Check(std::string("Acme users")).state, kCheckOff);
}

TEST(UsersTreeChecks, CombineChildren)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::int32_t>> shares;
        UsersTreeCheck east;
    };
    // East holds dave and erin. Both at one level give that level, with kOrBetterFlag ignored; two
    // different levels give a checked folder with level 0. One user off, or one with kPartialFlag,
    // leaves the folder partly checked.
    const Case cases[] = {
        {{}, {kCheckOff, 0}},
        {{{"dave", kReader}, {"erin", kReader}}, {kCheckOn, kReader}},
        {{{"dave", kAuthor}, {"erin", kAuthor | kOrBetterFlag}}, {kCheckOn, kAuthor}},
        {{{"dave", kManager}, {"erin", kManager}}, {kCheckOn, kManager}},
        {{{"dave", kManager}, {"erin", kReader}}, {kCheckOn, 0}},
        {{{"dave", kReader}}, {kCheckPartly, 0}},
        {{{"dave", kReader | kPartialFlag}, {"erin", kReader}}, {kCheckPartly, 0}},
    };
    // One tree serves all the cases, so SetShareList must replace the earlier list: erin is a
    // Reader in the fifth case and must be off again in the sixth for East to be partly checked.
    UsersTreeFixture t(false, false);
    for (const Case& c : cases) {
        t.tree->SetShareList(Shares(c.shares), false);
        EXPECT_EQ(t.Check("East"), c.east) << c.shares.size();
        EXPECT_EQ(t.tree->CombineChildren(t.Item("East")), c.east);
    }
    t.tree->SetShareList(Shares({{"frank", kReader}, {"grace", kReader}, {"judy", kReader}}), false);
    EXPECT_EQ(t.Check("Legal"), (UsersTreeCheck{kCheckPartly, 0})); // ivan is fixed, not on the list
}

TEST(UsersTreeChecks, LevelCommandsReachTheCurrentItemAfterTheOwner)
{
    UsersTreeFixture t(false, false);
    t.tree->SetCurrentItem(t.Item("East"));
    // RecordingOwner has no command handling, so the command passes on to the tree, which applies
    // Author to the current folder and through it to dave and erin.
    EXPECT_TRUE(RouteCommand(t.tree, kCommandAuthor, CommandRouting::ParentFirst));
    EXPECT_EQ(t.Check("dave"), (UsersTreeCheck{kCheckOn, kAuthor}));
    EXPECT_EQ(t.Check("erin"), (UsersTreeCheck{kCheckOn, kAuthor}));
    EXPECT_EQ(t.Check("East"), (UsersTreeCheck{kCheckOn, kAuthor}));
    EXPECT_EQ(t.Check("Sales").state, kCheckPartly);
    EXPECT_EQ(t.tree->GetItemText(t.Item("dave"), 2), "Author");
    EXPECT_GT(t.owner.TakeChangeMessages(), 0);
    EXPECT_FALSE(RouteCommand(t.tree, kCommandDetails, CommandRouting::ParentFirst));
}

TEST(UsersTreeChecks, DocumentModeKeepsTheOnlyManager)
{
    UsersTreeFixture t(false, true);
    // Alice is the one Manager listed, so clearing and demoting her are both refused, without a
    // prompt. She is not the current user, so the rules for one's own entry play no part.
    t.tree->SetShareList(Shares({{"alice", kManager}, {"Bob", kReader}}), false);
    EXPECT_FALSE(t.tree->SetCheck(t.Item("alice"), kCheckOff, 0));
    EXPECT_FALSE(t.tree->SetCheck(t.Item("alice"), kCheckOn, kAuthor));
    EXPECT_EQ(t.Check("alice"), (UsersTreeCheck{kCheckOn, kManager}));
    EXPECT_TRUE(t.prompter.asked().empty());

    t.tree->SetShareList(Shares({{"alice", kManager}, {"dave", kManager}}), false);
    EXPECT_TRUE(t.tree->SetCheck(t.Item("dave"), kCheckOff, 0));
    EXPECT_FALSE(t.tree->SetCheck(t.Item("alice"), kCheckOff, 0)); // now the only one again
}

TEST(UsersTreeChecks, RemovingOneselfAsksUnlessProtected)
{
    struct Case
    {
        bool protect;
        std::uint32_t command; // 0: Space
        PromptAnswer answer;
        const char* question; // null: none asked
        UsersTreeCheck after;
    };
    const char* remove = "Are you sure want to remove yourself from the share list?";
    const char* demote = "Are you sure you don't want to be a Manager for this document?";
    // Without protection, clearing and demoting ask different questions, and Yes carries the
    // change out. With protection the entry stays as it is and no question comes, so the answer in
    // those rows goes unused.
    const Case cases[] = {
        {false, 0, PromptAnswer::No, remove, {kCheckOn, kManager}},
        {false, 0, PromptAnswer::Yes, remove, {kCheckOff, 0}},
        {false, kCommandReader, PromptAnswer::Yes, demote, {kCheckOn, kReader}},
        {true, 0, PromptAnswer::Yes, nullptr, {kCheckOn, kManager}},
        {true, kCommandReader, PromptAnswer::Yes, nullptr, {kCheckOn, kManager}},
    };
    for (const Case& c : cases) {
        UsersTreeFixture t(false, true, "carol", c.protect);
        // Alice is a second Manager, so the rule that keeps the last Manager cannot decide the
        // result.
        t.tree->SetShareList(Shares({{"alice", kManager}, {"carol", kManager}}), false);
        if (c.question != nullptr)
            t.prompter.Answer(c.answer);
        t.tree->SetCurrentItem(t.Item("carol"));
        if (c.command == 0)
            QTest::keyClick(t.tree, Qt::Key_Space);
        else
            RouteCommand(t.tree, c.command, CommandRouting::ParentFirst);
        EXPECT_EQ(t.Check("carol"), c.after);
        ASSERT_EQ(t.prompter.asked().size(), c.question != nullptr ? 1u : 0u);
        if (c.question != nullptr) {
            EXPECT_EQ(t.prompter.asked()[0].text, c.question);
            EXPECT_EQ(t.prompter.asked()[0].caption, "Vellumcrest");
            EXPECT_EQ(t.prompter.asked()[0].buttons, PromptButtons::YesNo);
        }
    }
}

TEST(UsersTreeChecks, MessageBoxAnswersTheOwnRemovalQuestion)
{
    // Declared before the fixture because the tree's services refer to it until the fixture is
    // gone.
    MessageBoxPrompter boxes;
    UsersTreeFixture t(false, true, "carol", false, false, &boxes);
    t.tree->SetShareList(Shares({{"alice", kManager}, {"carol", kManager}}), false);
    ModalScript script;
    script.Expect("Vellumcrest").Press("&No");
    t.tree->SetCurrentItem(t.Item("carol"));
    QTest::keyClick(t.tree, Qt::Key_Space);
    // An unchanged check could also mean that no box appeared; the finished script rules that out.
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(t.Check("carol"), (UsersTreeCheck{kCheckOn, kManager}));
}

TEST(UsersTreeChecks, ProtectedOwnEntryStaysManager)
{
    UsersTreeFixture t(false, false, "carol", true);
    t.tree->SetShareList(Shares({{"carol", kReader}}), false);
    // The call succeeds, but the entry ends as Manager and not as the Author asked for.
    EXPECT_TRUE(t.tree->SetCheck(t.Item("carol"), kCheckOn, kAuthor));
    EXPECT_EQ(t.Check("carol"), (UsersTreeCheck{kCheckOn, kManager}));
}

TEST(UsersTreeChecks, DisabledAndKeylessUsersCannotBeChecked)
{
    UsersTreeFixture t(false, false);
    // The fill leaves heidi out, so her item is added by hand to reach the refusal of disabled
    // users.
    HTREEITEM heidi = t.tree->AddUserItem(t.Item("Legal"), &t.User("heidi"));
    t.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(t.tree->SetCheck(heidi, kCheckOn, kReader));
    ASSERT_EQ(t.prompter.asked().size(), 1u);
    EXPECT_EQ(t.prompter.asked()[0].text,
              "This user is disabled and cannot be added to the share list:\n\nheidi");
    EXPECT_NE(t.tree->GetItemCheck(heidi).state, kCheckOn);

    EXPECT_FALSE(t.tree->SetCheck(t.Item("ivan"), kCheckOn, kManager));
    EXPECT_EQ(t.Check("ivan").state, kCheckFixed);

    // Bob is enabled and has a key, so here the user manager mode itself makes SetCheck refuse.
    UsersTreeFixture manager(true, false, "admin");
    EXPECT_FALSE(manager.tree->SetCheck(manager.Item("Bob"), kCheckOn, kReader));
}

} // namespace
} // namespace vc::test::utree
