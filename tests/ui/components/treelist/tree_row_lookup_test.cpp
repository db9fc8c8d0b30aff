// Finding an item's row: the answer after every kind of change of the rows,
// and what finding the rows of many items costs.
#include "tree_fixture.h"

#include "ui/components/treelist/sec_list_model.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using vc::test::TreeFixture;

namespace tree_row_lookup_test {
namespace {

// Sections "s0".. of users "s0 u0".., the even sections expanded.
struct Office
{
    Office(int sections, int users)
    {
        for (int s = 0; s < sections; ++s) {
            const std::string name = "s" + std::to_string(s);
            // Odd sections stay collapsed, so their users are items without rows. That way both
            // kinds of answer, a row number and -1, are checked.
            HTREEITEM section = s % 2 == 0 ? fixture.InsertExpanded(name) : fixture.tree->InsertItem(name);
            for (int u = 0; u < users; ++u)
                fixture.tree->InsertItem(name + " u" + std::to_string(u), section);
            folders.push_back(section);
        }
    }

    // Walks the whole tree, so users of collapsed sections are in the list too.
    std::vector<HTREEITEM> Items() const
    {
        std::vector<HTREEITEM> items;
        for (HTREEITEM item = fixture.tree->GetNextItemInOrder(nullptr); item != nullptr;
             item = fixture.tree->GetNextItemInOrder(item))
            items.push_back(item);
        return items;
    }

    // Every item's row as the rows themselves tell it (-1: none), against
    // what RowOf answers.
    void ExpectRowsFound(const std::string& after) const
    {
        std::map<HTREEITEM, int> shown;
        // The expected rows are read from row to item, the opposite direction to RowOf, so an
        // error in RowOf can't hide itself.
        for (int row = 0; row < fixture.tree->GetItemCount(); ++row)
            shown[fixture.tree->ItemAtRow(row)] = row;
        for (HTREEITEM item : Items()) {
            const auto found = shown.find(item);
            EXPECT_EQ(fixture.tree->RowOf(item), found == shown.end() ? -1 : found->second)
                << fixture.tree->GetItemText(item) << " after " << after;
        }
    }

    TreeFixture fixture;
    // Section handles in the order of insertion. The changes pick sections by index, so a deleted
    // section must also be taken out here.
    std::vector<HTREEITEM> folders;
};

struct Change
{
    const char* what;
    std::function<void(Office&)> apply;
};

TEST(TreeRowLookup, EveryItemFindsItsRowAfterEachChangeOfTheRows)
{
    // The changes run one after another on the same office, so each starts from the rows the one
    // before left, and their order matters. Section 0 begins expanded and can be collapsed, while
    // section 1 begins collapsed and can be expanded. The first change does nothing and checks the
    // rows as filled.
    const std::vector<Change> changes = {
        {"filling", [](Office&) {}},
        {"an insertion at the top",
         [](Office& o) { o.fixture.tree->InsertItem("first", TVI_ROOT, TVI_FIRST); }},
        {"insertions into a shown section",
         [](Office& o) {
             o.fixture.tree->InsertItem("a new", o.folders[2], TVI_FIRST);
             // The users already there sort before "s2 u9", so it lands at the end of its section
             // and "a new" at the start. Both move the rows of every later section.
             o.fixture.tree->InsertItem("s2 u9", o.folders[2], TVI_SORT);
         }},
        {"items inserted at once",
         [](Office& o) {
             std::vector<TVITEMA> items(3);
             for (TVITEMA& item : items) {
                 item.mask = TVIF_TEXT;
                 item.text = ListText::Of("batch");
             }
             // Section 0 is still expanded at this point, so the three new items get rows at once.
             o.fixture.tree->InsertItems(items.data(), o.folders[0], 3, true);
         }},
        {"a collapse", [](Office& o) { o.fixture.tree->Expand(o.folders[0], TVE_COLLAPSE); }},
        {"an expansion", [](Office& o) { o.fixture.tree->Expand(o.folders[1], TVE_EXPAND); }},
        {"a deleted user",
         [](Office& o) { o.fixture.tree->DeleteItem(o.fixture.tree->GetChildItem(o.folders[2])); }},
        {"a deleted section",
         [](Office& o) {
             // The handle is read from the list before it is erased there. Erasing index 4 leaves
             // indexes 0 to 3 alone, which the later changes use.
             o.fixture.tree->DeleteItem(o.folders[4]);
             o.folders.erase(o.folders.begin() + 4);
         }},
        {"a sort, descending", [](Office& o) { o.fixture.tree->SortChildren(TVI_ROOT, true, false); }},
        {"a hidden section", [](Office& o) { o.fixture.tree->HideItem(o.folders[2], true); }},
        {"every item shown again", [](Office& o) { o.fixture.tree->UnhideAllItems(); }},
        {"a skipped level", [](Office& o) { o.fixture.tree->SetSkipLevel(1); }},
        {"no skipped level", [](Office& o) { o.fixture.tree->SetSkipLevel(0); }},
        {"a user made visible",
         [](Office& o) { o.fixture.tree->EnsureVisible(o.fixture.tree->GetChildItem(o.folders[3])); }},
        {"everything expanded", [](Office& o) { o.fixture.tree->ExpandAll(TVI_ROOT); }},
    };
    // Eight sections of six users are 56 items. With four sections expanded that makes 8 + 24 = 32
    // rows at the start.
    Office office(8, 6);
    for (const Change& change : changes) {
        change.apply(office);
        // Checking after each change, not once at the end, ties a stale row to the change that
        // caused it.
        office.ExpectRowsFound(change.what);
    }
    // Emptied and filled again: the old items are gone, the new ones found.
    const HTREEITEM gone = office.folders.front();
    office.fixture.tree->DeleteAllItems();
    // Asked before the refill, because a new item might be given the address of an old one. The
    // other handles in the list are dead now too, but nothing uses them again, as the check walks
    // the tree itself.
    EXPECT_EQ(office.fixture.tree->RowOf(gone), -1);
    const HTREEITEM again = office.fixture.InsertExpanded("again");
    office.fixture.tree->InsertItem("child", again);
    EXPECT_EQ(office.fixture.tree->RowOf(again), 0);
    office.ExpectRowsFound("a refill");
}

// The users of many sections changed one by one, as the users tree changes
// them when it shows a share list: the lookups number the rows once, not
// once for each user.
TEST(TreeRowLookup, ChangingEveryUserLooksTheRowsOverOnce)
{
    constexpr int kSections = 60;
    constexpr int kUsers = 10;
    for (const bool expanded : {false, true}) {
        Office office(kSections, kUsers);
        SECTreeCtrl& tree = *office.fixture.tree;
        tree.EnableSubItemStore(true);
        tree.AddColumn("Permissions");
        if (expanded)
            tree.ExpandAll(TVI_ROOT);
        // The allowance for the loop below: 60 + 30 * 10 = 360 rows as filled, and 660 with
        // everything expanded.
        const int rows = tree.GetItemCount();
        // Read after the setup, so that the numbering caused by filling and expanding is not
        // counted.
        const std::int64_t before = tree.listModel()->RowsNumbered();
        // Includes the users of collapsed sections. Finding that such an item has no row must not
        // start a new numbering either.
        for (HTREEITEM item : office.Items()) {
            tree.SetItemText(item, 1, "Reader");
            tree.SetItemState(item, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
        }
        // At most one pass over the rows is allowed for all the changes together. Numbering again
        // for each of the 660 items would come to 660 * 360 = 237600 as filled.
        EXPECT_LE(tree.listModel()->RowsNumbered() - before, rows) << (expanded ? "expanded" : "as filled");
        // Few passes are worth nothing with wrong answers, so the rows are compared once more.
        office.ExpectRowsFound("the changes");
    }
}

} // namespace
} // namespace tree_row_lookup_test
