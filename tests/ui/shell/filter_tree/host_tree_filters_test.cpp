// The filter items of the tree: the default shape, hiding and showing,
// labels with counts, decorations, the session end, and quiet selection.
#include "filter_tree_fixture.h"
#include "support/fatal_cases.h"
#include "ui/components/profile/profile.h"
#include "ui/components/store_path/path_tree_ctrl.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::shell::AreaType;
using vc::shell::CHostTreeView;

// The names stand here without their counts: an item's text reads "All Documents (0)", while
// ChildLabels is expected to give "All Documents", so these lists hold whatever the counts are.
const QStringList kMessageFilters{"Message Inbox", "Sent Messages", "Flagged Messages", "Search Messages",
                                  "Deleted Messages"};
const QStringList kDocumentFilters{
    "Recent Documents",   "Unread Documents",   "Locked By Me",     "Flagged Documents", "Incomplete Tasks",
    "Transfer Documents", "Download Documents", "Search Documents", "All Documents",     "Deleted Documents"};

// With nothing hidden, the tree has one root whose children are two plain filters, Backup Jobs and
// Users, and two groups, Messages and Documents. Order matters in each list, so a filter put in
// the wrong place fails the comparison as surely as a lost one.
TEST(FilterTreeFilters, DefaultShapeListsEveryShownFilterInTableOrder)
{
    FilterTreeFixture f;
    ASSERT_EQ(f.view.topLevelItemCount(), 1);
    QTreeWidgetItem* root = f.view.RootItem();
    EXPECT_EQ(root->text(0), "Vellumcrest Office");
    EXPECT_EQ(f.ChildLabels(root), (QStringList{"Backup Jobs", "Users", "Messages", "Documents"}));
    EXPECT_EQ(f.ChildLabels(f.view.MessagesItem()), kMessageFilters);
    EXPECT_EQ(f.ChildLabels(f.view.DocumentsItem()), kDocumentFilters);
    EXPECT_EQ(f.view.FilterItem(102)->text(0), "All Documents (0)");
    EXPECT_EQ(f.view.FilterItem(401)->text(0), "Users") << "the users filter carries no count";
    // These three ids get no item even though the fixture hides nothing. FilterItem answers null
    // for them, and NeverShownFiltersCannotBeSelected below relies on the same three.
    for (const std::uint32_t never : {206u, 207u, 111u})
        EXPECT_EQ(f.view.FilterItem(never), nullptr) << never;
    struct Kind
    {
        QTreeWidgetItem* item;
        // Filter items carry their own filter id. The root and the two groups carry -1, which
        // tells them apart from anything that can be chosen as a filter.
        std::int32_t data;
        int image;
    };
    const Kind kinds[] = {{root, -1, 2},
                          {f.view.MessagesItem(), -1, 22},
                          {f.view.DocumentsItem(), -1, 23},
                          {f.view.FilterItem(401), 401, 17},
                          {f.view.FilterItem(204), 204, 25},
                          {f.view.FilterItem(105), 105, 10}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(CHostTreeView::ItemData(k.item), k.data) << k.item->text(0).toStdString();
        EXPECT_EQ(k.item->data(0, CVellumPathTreeCtrl::kImageRole).toInt(), k.image);
    }
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(f.view.MessagesItem()->isExpanded());
    EXPECT_TRUE(f.view.DocumentsItem()->isExpanded());
}

// Filter 204 is Flagged Messages and 102 is All Documents. The test hides them from the start,
// shows them again, then hides another pair, with a folder in the tree so that the border between
// fixed filters and folders is tested as well.
TEST(FilterTreeFilters, HiddenFiltersComeBackWhereTheyBelong)
{
    FilterTreeFixture f({204, 102});
    EXPECT_FALSE(f.ChildLabels(f.view.MessagesItem()).contains("Flagged Messages"));
    EXPECT_FALSE(f.ChildLabels(f.view.DocumentsItem()).contains("All Documents"));
    f.view.AddPath(7, false, {"Reports"});

    // Changing the option alone is not enough for the tree to follow: UpdateFilters has to run
    // after it to add or drop the items.
    f.host.options.SetHiddenFilters({});
    f.view.UpdateFilters();
    // A filter that comes back goes to the end of its group's fixed filters, not to its old place:
    // Flagged Messages was third of five and is now fifth.
    EXPECT_EQ(f.ChildLabels(f.view.MessagesItem()),
              (QStringList{"Message Inbox", "Sent Messages", "Search Messages", "Deleted Messages",
                           "Flagged Messages"}));
    const QStringList documents = f.ChildLabels(f.view.DocumentsItem());
    // The same rule applies in Documents, but there the end of the fixed filters is not the end of
    // the list: All Documents goes after Deleted Documents and before the Reports folder.
    EXPECT_EQ(documents.indexOf("All Documents"), documents.indexOf("Deleted Documents") + 1);
    EXPECT_EQ(documents.last(), "Reports") << "the folder stays after every fixed filter";

    // A top-level folder added later still goes after the fixed filters.
    f.host.options.SetHiddenFilters({108, 102});
    f.view.UpdateFilters();
    f.view.AddPath(8, false, {"Archive"});
    const QStringList after = f.ChildLabels(f.view.DocumentsItem());
    // With 108 and 102 hidden, Search Documents is the last fixed filter left. Archive has to land
    // directly after it and before Reports, so the insert position must follow the filters now
    // shown and not a fixed row number.
    EXPECT_EQ(after.mid(after.size() - 3), (QStringList{"Search Documents", "Archive", "Reports"}));
}

TEST(FilterTreeFilters, LabelsShowCountsOnlyWhenAskedAndAreWrittenOnlyWhenTheyChange)
{
    FilterTreeFixture f;
    // Adding ids changes only the membership at this point; the test calls UpdateObjectCounts
    // before it expects the label to show the 3.
    f.view.AddObjIDsToFilter({1, 2, 3}, 102, false);
    f.view.UpdateObjectCounts();
    EXPECT_EQ(f.view.FilterItem(102)->text(0), "All Documents (3)");
    // The counter is read after the first update has written its labels, so the second update,
    // with the same counts, must leave it exactly where it is.
    const std::size_t writes = f.view.LabelWrites();
    f.view.UpdateObjectCounts();
    EXPECT_EQ(f.view.LabelWrites(), writes) << "an unchanged count writes no text";

    // No ids are added or removed here. Only the option changes, and the next UpdateObjectCounts
    // must drop the suffix, turning "All Documents (3)" into "All Documents".
    f.host.options.SetItem(&COptions::StoredItems::show_filter_counts, false);
    f.view.UpdateObjectCounts();
    EXPECT_EQ(f.view.FilterItem(102)->text(0), "All Documents");
    EXPECT_EQ(f.view.FilterItem(201)->text(0), "Message Inbox");
}

// Two kinds of decoration are covered: the icon of Locked By Me (105), and bold text, which marks
// a filter together with the group that holds it.
TEST(FilterTreeFilters, DecorationsChangeOnlyTheirItems)
{
    FilterTreeFixture f;
    QTreeWidgetItem* locked = f.view.FilterItem(105);
    f.view.SetLockedByMeIcon(true);
    EXPECT_EQ(locked->data(0, CVellumPathTreeCtrl::kImageRole).toInt(), 9);
    // The normal and the selected image are separate roles. Setting just one would make the icon
    // change back as soon as the item was selected or left.
    EXPECT_EQ(locked->data(0, CVellumPathTreeCtrl::kSelectedImageRole).toInt(), 9);
    f.view.SetLockedByMeIcon(false);
    EXPECT_EQ(locked->data(0, CVellumPathTreeCtrl::kImageRole).toInt(), 10);

    f.view.SetInboxBold(true);
    f.view.SetUnreadDocumentsBold(true);
    // Each call marks two items: the inbox (201) with Messages, and Unread Documents (107) with
    // Documents.
    for (QTreeWidgetItem* item :
         {f.view.FilterItem(201), f.view.MessagesItem(), f.view.FilterItem(107), f.view.DocumentsItem()})
        EXPECT_TRUE(item->font(0).bold()) << item->text(0).toStdString();
    EXPECT_FALSE(f.view.FilterItem(202)->font(0).bold());
    // The two bold states are independent: clearing the inbox takes the bold off Messages, while
    // Documents keeps it because its own state was not touched.
    f.view.SetInboxBold(false);
    EXPECT_FALSE(f.view.MessagesItem()->font(0).bold());
    EXPECT_TRUE(f.view.DocumentsItem()->font(0).bold());
}

// The order is the point of this test: the groups are folded, ClearTree empties the tree and
// stores how they stood, and AddAllFilters builds a new tree that takes up the stored state.
TEST(FilterTreeFilters, SessionEndRemembersWhichGroupsWereOpen)
{
    FilterTreeFixture f;
    f.view.AddPath(1, false, {"a"});
    f.view.AddObjIDtoFilter(101, 1);
    // Only Messages is folded, so the two stored values must differ. Had both been left alike, a
    // mix-up of the two keys would go unseen.
    f.view.collapseItem(f.view.MessagesItem());
    f.view.collapseItem(f.view.RootItem());
    EXPECT_TRUE(f.view.RootItem()->isExpanded()) << "the root never collapses";
    f.view.ClearTree();
    EXPECT_EQ(f.view.topLevelItemCount(), 0);
    EXPECT_FALSE(f.view.IsObjIDInFilter(1, 101));
    EXPECT_TRUE(f.view.FolderTree().children().empty());
    // The values are read back through a separate Profile object, so the check covers what was
    // stored and not what the view still remembers.
    const Profile profile;
    EXPECT_EQ(profile.GetProfileString("Main Window Settings", "Messages Expanded"), "false");
    EXPECT_EQ(profile.GetProfileString("Main Window Settings", "Documents Expanded"), "true");

    f.view.AddAllFilters();
    EXPECT_FALSE(f.view.MessagesItem()->isExpanded());
    EXPECT_TRUE(f.view.DocumentsItem()->isExpanded());
    EXPECT_EQ(f.ChildLabels(f.view.DocumentsItem()), kDocumentFilters) << "no folder outlives the session";
}

// SetFilter is the program's way to select, as opposed to the user's. Each case first puts a known
// selection in place, then asks for another filter and checks where the selection ends up and that
// the host heard nothing.
TEST(FilterTreeFilters, SetFilterSelectsQuietly)
{
    struct Case
    {
        const char* what;
        std::uint32_t filter;
        AreaType area;
        bool folder_selected_first;
        QString selected;
    };
    // Filter 0 stands for the host's current filter, 104, which is Incomplete Tasks. An id that
    // cannot be found falls back to Message Inbox in the Messages area and to Recent Documents
    // elsewhere, but a folder that is already selected stays. A hidden filter changes nothing, so
    // Sent Messages remains.
    const Case cases[] = {
        {"fixed filter", 205, AreaType::Messages, false, "Search Messages"},
        {"the current filter", 0, AreaType::Documents, false, "Incomplete Tasks"},
        {"known folder", 1, AreaType::Documents, false, "Reports"},
        {"unknown folder, none selected", 1099 + 7, AreaType::Documents, false, "Recent Documents"},
        {"unknown folder, folder selected", 1099 + 7, AreaType::Documents, true, "Reports"},
        {"other id in messages", 250, AreaType::Messages, false, "Message Inbox"},
        {"other id elsewhere", 250, AreaType::Users, false, "Recent Documents"},
        {"hidden filter", 106, AreaType::Documents, false, "Sent Messages"},
        {"backup jobs", 301, AreaType::Backup, false, "Backup Jobs"},
    };
    for (const Case& c : cases) {
        FilterTreeFixture f({106});
        const std::uint32_t reports = f.view.AddPath(9, false, {"Reports"});
        f.host.area = c.area;
        f.host.current_filter = 104;
        // Starting from Sent Messages (202) matters: none of the fallbacks selects it, so finding
        // it afterwards proves that the call left the selection alone.
        f.view.SetFilter(c.folder_selected_first ? reports : 202);
        // A folder's id is known only once AddPath has returned it, so the table uses two
        // placeholders: 1 becomes the id of Reports, and 1099 + 7 = 1106 becomes that id plus one,
        // which belongs to no folder here. Other values pass through unchanged.
        const std::uint32_t filter = c.filter == 1 ? reports : c.filter == 1099 + 7 ? reports + 1 : c.filter;
        f.view.SetFilter(filter);
        const QTreeWidgetItem* selected = f.view.SelectedItem();
        EXPECT_EQ(selected != nullptr ? f.Label(selected) : QString(), c.selected) << c.what;
        EXPECT_TRUE(f.host.chosen.empty()) << c.what << ": the view's own selection is not reported";
    }
}

// This is the counterpart of the quiet selection above: a change of the current item that does not
// come from SetFilter must reach the host, in order and once for each change.
TEST(FilterTreeFilters, TheUsersChoiceIsReportedWithTheFoldersId)
{
    FilterTreeFixture f;
    // The id returned belongs to the last name of the path, "2006", and not to its parent Reports.
    const std::uint32_t folder = f.view.AddPath(3, false, {"Reports", "2006"});
    f.view.setCurrentItem(f.view.FilterItem(203));
    f.view.setCurrentItem(f.Folder({"Reports", "2006"}));
    EXPECT_EQ(f.host.chosen, (std::vector<std::uint32_t>{203, folder}));
    EXPECT_TRUE(f.view.IsFolderSelected());
    EXPECT_EQ(f.view.GetSelectedPath(), (QStringList{"Reports", "2006"}));
}

// A filter hidden by the options merely leaves the selection as it is, but asking for an id that
// never has an item counts as a programming error and is fatal.
TEST(FilterTreeFiltersDeathTest, NeverShownFiltersCannotBeSelected)
{
    const FatalCase cases[] = {
        {"206", [] { FilterTreeFixture().view.SetFilter(206); }, "CHostTreeView::SetFilter"},
        {"207", [] { FilterTreeFixture().view.SetFilter(207); }, "CHostTreeView::SetFilter"},
        {"111", [] { FilterTreeFixture().view.SetFilter(111); }, "CHostTreeView::SetFilter"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
