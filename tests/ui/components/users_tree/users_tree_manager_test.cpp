// The user-manager tree: section limits, deleting items, the last security
// officer of a section, moving users, the context menus' enabling and the
// user dialogs.
#include "users_tree_fixture.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace users_tree;

namespace vc::test::utree {
namespace {

// The first constructor argument turns on user-manager mode and the third names the current user.
// His own place in the office decides which item is the top and what hangs below it, so three
// users at different levels are tried.
TEST(UsersTreeManager, SectionOfficerSeesOnlyHisSectionWithDisabledUsers)
{
    // frank belongs to Legal, so his section takes the top place that the office folder has for
    // admin. Its users are then direct children of the top, with no second Legal folder in
    // between.
    UsersTreeFixture t(true, false, "frank");
    HTREEITEM top = t.tree->GetTopItem();
    EXPECT_EQ(t.tree->GetItemText(top), "Legal");
    EXPECT_EQ(t.tree->GetItemData(top), kSectionTopItem);
    EXPECT_EQ(t.Children(top), (std::vector<std::string>{"frank", "grace", "heidi", "ivan", "judy"}));
    EXPECT_EQ(t.tree->GetSectionLimit(), "Legal");
    // Column 2 names the area an officer answers for and stays blank for a user without that role,
    // so frank shows his section and grace shows nothing.
    EXPECT_EQ(t.tree->GetItemText(t.Item("frank"), 2), "Legal");
    EXPECT_EQ(t.tree->GetItemText(t.Item("grace"), 2), "");

    // dave sits in East, inside Sales. East is the single child of his top item, so a user placed
    // directly in Sales, such as alice, is not listed for him.
    UsersTreeFixture sub(true, false, "dave");
    EXPECT_EQ(sub.Children(sub.tree->GetTopItem()), (std::vector<std::string>{"East"}));
    EXPECT_EQ(sub.Children(sub.Item("East")), (std::vector<std::string>{"dave", "erin"}));

    UsersTreeFixture office(true, false, "admin");
    EXPECT_EQ(office.tree->GetItemText(office.Item("admin"), 2), "Acme");
    EXPECT_NE(office.tree->FindUserItem("mallory"), nullptr);
}

TEST(UsersTreeManager, DeletingItems)
{
    // One deletion attempt. The answers are queued before the call and used up in order, while
    // asked holds the exact texts expected, so an extra, missing or reordered prompt fails the
    // case.
    struct Case
    {
        const char* current;
        const char* item;
        bool make_new;
        std::vector<PromptAnswer> answers;
        bool removed;
        std::vector<QString> asked;
    };
    const QString sure = "Are you sure you want to delete the selected item?";
    // The last-officer rule is checked before the confirmation: admin deleting himself gets that
    // one message and no "Are you sure". It guards the current user's own entry, so admin may
    // delete frank although frank may not delete himself. Bob shows the other order: the question
    // is answered with Yes first, and the refusal for an established user follows.
    const Case cases[] = {
        {"admin",
         "Bob",
         false,
         {PromptAnswer::Yes, PromptAnswer::Ok},
         false,
         {sure, "You cannot delete an established user."}},
        {"admin", "zoe", true, {PromptAnswer::Yes}, true, {sure}},
        {"admin", "zoe", true, {PromptAnswer::No}, false, {sure}},
        {"admin", "Acme users", false, {}, false, {}},
        {"admin",
         "admin",
         true,
         {PromptAnswer::Ok},
         false,
         {"There must be at least one Acme Security Officer."}},
        {"frank",
         "frank",
         true,
         {PromptAnswer::Ok},
         false,
         {"There must be at least one Security Officer for this Section."}},
        {"admin", "frank", true, {PromptAnswer::Yes}, true, {sure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " deletes " + c.item);
        UsersTreeFixture t(true, false, c.current);
        for (PromptAnswer answer : c.answers)
            t.prompter.Answer(answer);
        // kCreated marks a user made in this session and not yet established at the office.
        // Without it the record counts as established and the deletion is refused, as in the Bob
        // case.
        if (c.make_new)
            t.User(c.item).management_state = vellumcrest_user::kCreated;
        HTREEITEM item = t.Item(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(t.tree->RemoveUserTreeItem(item, true), c.removed);
        // The item must be gone exactly when the call reports success; after a refusal or a No it
        // has to be still in the tree.
        EXPECT_EQ(t.Item(c.item) == nullptr, c.removed);
        std::vector<QString> asked;
        for (const AskedPrompt& prompt : t.prompter.asked())
            asked.push_back(prompt.text);
        EXPECT_EQ(asked, c.asked);
        if (c.removed) {
            // The record outlives its tree item and is marked as created and then deleted, which
            // is why it can still be looked up here. Its name is free again, so a new user may
            // take it.
            EXPECT_EQ(t.User(c.item).management_state, vellumcrest_user::kCreatedThenDeleted);
            EXPECT_FALSE(t.tree->IsKnownUserName(c.item));
        }
    }
}

TEST(UsersTreeManager, EmptySectionGoesWithItsName)
{
    UsersTreeFixture t(true, false, "admin");
    HTREEITEM ops = t.tree->AddSectionItem("Ops");
    // Folders come before users and each group is in alphabetical order, so Ops lands between
    // Legal and Sales, ahead of admin and zoe.
    EXPECT_EQ(t.Children(t.tree->GetTopItem()),
              (std::vector<std::string>{"Legal", "Ops", "Sales", "admin", "zoe"}));
    // A section without users needs just the one confirmation. Removing it must also release the
    // name, or a section called Ops could not be added again.
    t.prompter.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(t.tree->RemoveUserTreeItem(ops, true));
    EXPECT_FALSE(t.tree->IsKnownSectionName("Ops"));
}

TEST(UsersTreeManager, CanMoveUser)
{
    struct Case
    {
        const char* current;
        const char* source;
        const char* target; // null: the drag's start
        bool allowed;
        const char* message;
    };
    // A null target asks whether a drag may begin at all, which a folder such as Sales fails. A
    // user is no valid target here, so Bob to frank is refused. grace to Legal is allowed although
    // she is already there: this check does not look for a move to the same folder, DropUser does.
    const Case cases[] = {
        {"admin", "Sales", nullptr, false, nullptr},
        {"admin", "Bob", nullptr, true, nullptr},
        {"admin", "Bob", "Legal", true, nullptr},
        {"admin", "Bob", "frank", false, nullptr},
        {"admin", "frank", "Legal", true, nullptr},
        {"admin", "frank", "Sales", true, nullptr},
        {"admin", "frank", "judy", false, nullptr},
        {"admin", "admin", "Sales", false, "There must be at least one Acme Security Officer."},
        {"dave", "erin", nullptr, false, nullptr},
        {"frank", "grace", "Legal", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + ": " + c.source + " to " + (c.target ? c.target : "-"));
        UsersTreeFixture t(true, false, c.current);
        if (c.message != nullptr)
            t.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(t.tree->CanMoveUser(t.Item(c.source), c.target ? t.Item(c.target) : nullptr), c.allowed);
        // Most refusals are silent. A prompt is expected just for the last office officer, and its
        // Ok must be queued beforehand because the message waits for an answer.
        ASSERT_EQ(t.prompter.asked().size(), c.message ? 1u : 0u);
        if (c.message != nullptr) {
            EXPECT_EQ(t.prompter.asked()[0].text, c.message);
        }
    }
}

TEST(UsersTreeManager, DropRewritesTheSectionPathAndTellsTheOwner)
{
    UsersTreeFixture t(true, false, "admin");
    // DropUser returns the item that stands for the user after the move, and the checks below use
    // that handle instead of the one passed in. erin's path changes from Sales and East to Legal
    // alone: the target folder's path replaces the old one and is not added to it.
    HTREEITEM moved = t.tree->DropUser(t.Item("erin"), t.Item("Legal"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(t.tree->GetParentItem(moved), t.Item("Legal"));
    EXPECT_EQ(t.Children(t.Item("Legal")),
              (std::vector<std::string>{"erin", "frank", "grace", "heidi", "ivan", "judy"}));
    EXPECT_EQ(t.Children(t.Item("East")), (std::vector<std::string>{"dave"}));
    EXPECT_EQ(t.User("erin").get_section_path(), (std::vector<std::string>{"Legal"}));
    EXPECT_EQ(t.User("erin").management_state, vellumcrest_user::kModified);
    EXPECT_EQ(t.tree->GetItemText(moved, 1), "Erin E");
    EXPECT_EQ(t.tree->GetSelectedItem(), moved);
    // Taking the messages also resets the count. The later check therefore sees one message for
    // Bob's move and none for dave's refused one.
    EXPECT_EQ(t.owner.TakeChangeMessages(), 1);

    // A null target stands for the office itself, so Bob ends with an empty section path.
    HTREEITEM to_office = t.tree->DropUser(t.Item("Bob"), nullptr);
    ASSERT_NE(to_office, nullptr);
    EXPECT_TRUE(t.User("Bob").get_section_path().empty());

    // Dropping a user on the folder he is already in returns null and beeps, without telling the
    // owner of a change.
    EXPECT_EQ(t.tree->DropUser(t.Item("dave"), t.Item("East")), nullptr); // its own folder
    EXPECT_EQ(t.beeper.count(), 1);
    EXPECT_EQ(t.owner.TakeChangeMessages(), 1);
}

// A point on the item's label, in the viewport's coordinates.
QPoint LabelPoint(CUsersTreeCtrl& tree, HTREEITEM item)
{
    // Tries a grid of points two pixels apart, row by row, until one hits the item's label. The
    // item must be on screen, so callers expand its folders first. If nothing is found the test is
    // marked as failed but goes on, with the point (0, 0).
    const QSize size = tree.viewport()->size();
    for (int y = 0; y < size.height(); y += 2) {
        for (int x = 0; x < size.width(); x += 2) {
            std::uint32_t flags = 0;
            if (tree.HitTest(QPoint(x, y), &flags) == item && (flags & TVHT_ONITEMLABEL) != 0)
                return QPoint(x + 2, y);
        }
    }
    ADD_FAILURE() << "no label for " << tree.GetItemText(item);
    return {};
}

// What the desktop's drag loop would deliver for a drag that passes over
// the points and ends at the last one: a drop there, or a release outside
// every window (no drop) when drop is false. Keeps what the drag carried.
struct ReplayedDrag
{
    // The path must hold at least one point, because its first point is used for the enter event
    // and its last for the drop.
    explicit ReplayedDrag(std::vector<QPoint> points, bool dropped = true)
        : path(std::move(points)), drop(dropped)
    {}

    std::vector<QPoint> path;
    bool drop;
    QPixmap picture;
    QPoint hot_spot;
    // One entry for the enter, one for each move and one for the drop if there is one. A single
    // point that is dropped on gives three entries.
    std::vector<bool> accepted;

    // Stands in for running the drag and returns what the desktop would report: a move if the drop
    // was accepted, otherwise no action. sendEvent delivers at once, so each event's accepted
    // state can be read straight after it.
    Qt::DropAction operator()(QWidget* viewport, QDrag& drag)
    {
        picture = drag.pixmap();
        hot_spot = drag.hotSpot();
        QDragEnterEvent enter(path.front(), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        accepted.push_back(enter.isAccepted());
        for (const QPoint& point : path) {
            QDragMoveEvent move(point, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            accepted.push_back(move.isAccepted());
        }
        // A drag that ends elsewhere sends a leave event and no drop. The tree has to clear its
        // drop highlight on that event, since nothing else tells it that the drag is over.
        if (!drop) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(viewport, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent dropped(path.back(), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropped);
        accepted.push_back(dropped.isAccepted());
        return dropped.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    }
};

// Presses on from and moves towards onto until the tree starts its drag.
void DragWithTheMouse(CUsersTreeCtrl& tree, QPoint from, QPoint onto)
{
    QWidget* viewport = tree.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Moves a quarter of the way each time: over 40 pixels the pointer stops at 10, 20, 30 and 40.
    // No release is sent, because the end of the drag is played by the drag runner.
    for (int step = 1; step <= 4; ++step) {
        const QPoint point = from + (onto - from) * step / 4;
        // A move event has no button as its cause, so that argument is NoButton; the left button
        // is given as held, which is what makes the move part of a drag.
        QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
}

TEST(UsersTreeManager, MouseDragMovesAUserOntoTheFolderUnderTheDrop)
{
    UsersTreeFixture t(true, false, "admin");
    // Both folders are opened so that erin has a visible label to press on. The points are
    // measured afterwards, because expanding shifts the rows below.
    t.tree->Expand(t.Item("Sales"), TVE_EXPAND);
    t.tree->Expand(t.Item("East"), TVE_EXPAND);
    const QPoint from = LabelPoint(*t.tree, t.Item("erin"));
    const QPoint onto = LabelPoint(*t.tree, t.Item("admin")); // a user: its folder (the office) is the target
    ReplayedDrag replay({onto});
    int drags = 0;
    // The runner is called from within a mouse move, in place of the desktop's own drag loop.
    // Counting the calls shows that the remaining mouse steps do not start a second drag.
    t.tree->SetDragRunner([&](QDrag& drag) {
        ++drags;
        return replay(t.tree->viewport(), drag);
    });

    DragWithTheMouse(*t.tree, from, onto);

    EXPECT_EQ(drags, 1);
    EXPECT_EQ(replay.accepted, std::vector<bool>(3, true)) << "enter, move and drop";
    // Looked up again by name, because the user may be represented by a new item after the move.
    HTREEITEM moved = t.Item("erin");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(t.tree->GetParentItem(moved), t.tree->GetTopItem());
    EXPECT_TRUE(t.User("erin").get_section_path().empty());
    EXPECT_EQ(t.owner.TakeChangeMessages(), 1);
    EXPECT_EQ(t.beeper.count(), 0);
    EXPECT_EQ(t.tree->GetDropHilightItem(), nullptr);
}

TEST(UsersTreeManager, TheDragShowsThePictureOfTheItemAndMovesNothingWhenNotDropped)
{
    UsersTreeFixture t(true, false, "admin");
    t.tree->Expand(t.Item("Sales"), TVE_EXPAND);
    t.tree->Expand(t.Item("East"), TVE_EXPAND);
    const QPoint from = LabelPoint(*t.tree, t.Item("erin"));
    const QPoint onto = LabelPoint(*t.tree, t.Item("Legal"));
    QPoint picture_origin;
    // Taken before the drag starts, as the reference for the picture that the drag carries.
    const QPixmap item_picture = t.tree->CreateDragImage(t.Item("erin"), &picture_origin);
    ASSERT_FALSE(item_picture.isNull());
    ReplayedDrag replay({onto}, false);
    t.tree->SetDragRunner([&](QDrag& drag) { return replay(t.tree->viewport(), drag); });

    DragWithTheMouse(*t.tree, from, onto);

    EXPECT_EQ(replay.picture.toImage(), item_picture.toImage());
    // The hot spot is the press position measured from the picture's corner. With a press at (45,
    // 64) and a picture origin of (40, 60) it is (5, 4).
    EXPECT_EQ(replay.hot_spot, from - picture_origin) << "the picture keeps its place under the pointer";
    EXPECT_EQ(t.tree->GetParentItem(t.Item("erin")), t.Item("East"));
    EXPECT_EQ(t.owner.TakeChangeMessages(), 0);
    EXPECT_EQ(t.tree->GetDropHilightItem(), nullptr);

    // A drag of the same kind that is not the tree's own running drag is refused.
    QMimeData foreign;
    // The data has the tree's own format, so the format alone must not be enough: with no drag of
    // its own running, the tree has to refuse the drop and leave erin where she is.
    foreign.setData(CUsersTreeCtrl::kDragFormat, QByteArray());
    QDropEvent drop(onto, Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.tree->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(t.tree->GetParentItem(t.Item("erin")), t.Item("East"));
}

TEST(UsersTreeManager, MenuEnabling)
{
    struct Case
    {
        bool user_manager;
        const char* current;
        const char* item;
        std::map<std::uint32_t, bool> enabled; // commands not named are enabled
        std::uint32_t default_command;         // 0: none
    };
    // The rows follow the current user's reach. admin may edit Legal but frank may not, since it
    // is his own top item. dave can do nothing on Sales and can just add users in East. East also
    // shows that the default command is set apart from enabling: Edit is the default there
    // although it is disabled.
    const Case cases[] = {
        {true,
         "admin",
         "Acme users",
         {{kCommandEdit, false}, {kCommandDelete, false}, {kCommandNewSubsection, false}},
         0},
        {true, "admin", "Legal", {{kCommandDelete, false}}, kCommandEdit},
        {true, "admin", "zoe", {{kCommandNewSubsection, false}}, kCommandEdit},
        {true, "admin", "Bob", {}, kCommandEdit},
        {true,
         "frank",
         "Legal",
         {{kCommandNewSection, false}, {kCommandEdit, false}, {kCommandDelete, false}},
         0},
        {true, "frank", "grace", {{kCommandNewSection, false}}, kCommandEdit},
        {true,
         "dave",
         "Sales",
         {{kCommandNewUser, false},
          {kCommandNewSection, false},
          {kCommandNewSubsection, false},
          {kCommandEdit, false},
          {kCommandDelete, false}},
         0},
        {true,
         "dave",
         "East",
         {{kCommandNewSection, false},
          {kCommandNewSubsection, false},
          {kCommandEdit, false},
          {kCommandDelete, false}},
         kCommandEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " on " + c.item);
        UsersTreeFixture t(c.user_manager, false, c.current);
        // The menu is built for the current item, so this has to come before BuildContextMenu.
        t.tree->SetCurrentItem(t.Item(c.item));
        const UsersTreeMenu menu = t.tree->BuildContextMenu();
        for (std::uint32_t command :
             {kCommandNewUser, kCommandNewSection, kCommandNewSubsection, kCommandEdit, kCommandDelete}) {
            const UsersTreeMenuItem* entry = FindMenuCommand(menu, command);
            ASSERT_NE(entry, nullptr);
            const auto named = c.enabled.find(command);
            // A command missing from the map counts as enabled; for one that is listed, the stored
            // value decides.
            EXPECT_EQ(entry->enabled, named == c.enabled.end() || named->second) << command;
            EXPECT_EQ(entry->is_default, command == c.default_command) << command;
        }
    }
}

TEST(UsersTreeManager, ShareListMenuChecksTheShownLevel)
{
    UsersTreeFixture t(false, false);
    // Bob holds exactly the author level, so that entry is checked. carol holds author with the
    // or-better flag, which none of the plain levels stands for, and alice is not in the list, so
    // neither gets a check mark.
    t.tree->SetShareList(Shares({{"Bob", kAuthor}, {"carol", kAuthor | kOrBetterFlag}}), false);
    struct Case
    {
        const char* item;
        std::uint32_t checked; // 0: none
    };
    for (const Case& c : {Case{"Bob", kCommandAuthor}, Case{"carol", 0}, Case{"alice", 0}}) {
        t.tree->SetCurrentItem(t.Item(c.item));
        const UsersTreeMenu menu = t.tree->BuildContextMenu();
        ASSERT_EQ(menu.size(), 5u);
        for (std::uint32_t command : {kCommandReader, kCommandAuthor, kCommandManager})
            EXPECT_EQ(FindMenuCommand(menu, command)->checked, command == c.checked) << c.item << command;
    }
    UsersTreeFixture bare(false, false);
    RecordingOwner owner;
    auto users = MakeOffice();
    auto* tree = new CUsersTreeCtrl(users.get(), "Acme", bare.services);
    CreateTree(*tree, owner);
    // Set before Initialize and FillTree, so the tree is built without the column. With no
    // permission to show or change, the context menu has no entries at all.
    tree->SetNoPermissionColumn(true);
    tree->Initialize(false, false);
    tree->FillTree("carol");
    EXPECT_TRUE(tree->BuildContextMenu().empty());
}

TEST(UsersTreeManager, UserDialogs)
{
    UsersTreeFixture share(false, false);
    // grace's label needs a place on screen before it can be double-clicked, so her folder is
    // opened first.
    share.tree->Expand(share.Item("Legal"), TVE_EXPAND);
    QRect label;
    share.tree->GetItemRect(share.Item("grace"), label, LVIR_LABEL);
    QTest::mouseDClick(share.tree->viewport(), Qt::LeftButton, {}, label.center());
    ASSERT_EQ(share.dialogs.details.size(), 1u);
    EXPECT_EQ(share.dialogs.details[0].user, "grace");
    EXPECT_TRUE(share.dialogs.details[0].read_only);

    // ivan has no key, so a message takes the place of the fingerprint dialog. The list checked
    // below holds grace alone, which shows that no dialog was opened for him.
    share.tree->SetCurrentItem(share.Item("ivan"));
    share.prompter.Answer(PromptAnswer::Ok);
    share.tree->FingerprintSelected();
    ASSERT_EQ(share.prompter.asked().size(), 1u);
    EXPECT_EQ(share.prompter.asked()[0].text, "This user does not have a key.");
    share.tree->SetCurrentItem(share.Item("grace"));
    share.tree->FingerprintSelected();
    EXPECT_EQ(share.dialogs.fingerprints, (std::vector<std::string>{"grace"}));

    // In user-manager mode the same dialog can be edited. It is locked for admin, who must stay an
    // officer, and Bob's record counts as modified once his dialog has returned 1.
    UsersTreeFixture manager(true, false, "admin");
    EXPECT_EQ(manager.tree->DoUserDetailsDialog(manager.Item("Bob")), 1);
    EXPECT_EQ(manager.tree->DoUserDetailsDialog(manager.Item("admin")), 1);
    ASSERT_EQ(manager.dialogs.details.size(), 2u);
    EXPECT_FALSE(manager.dialogs.details[0].read_only);
    EXPECT_FALSE(manager.dialogs.details[0].locked);
    EXPECT_TRUE(manager.dialogs.details[1].locked); // the office's only officer
    EXPECT_EQ(manager.User("Bob").management_state, vellumcrest_user::kModified);
}

} // namespace
} // namespace vc::test::utree
