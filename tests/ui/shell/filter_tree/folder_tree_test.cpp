// The document folders in memory: order of folders and ids, look-ups,
// enumeration, copies, removal and the items of a bound tree control.
#include "support/fatal_cases.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/shell/filter_tree/folder_tree.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vc::test {
namespace {

// These tests work outwards from the sorted id helpers through adding, finding, listing, copying
// and removing folders to the control items and the path picker. AddPath creates the missing
// folders of a path and can file an id in the last one; FindPath then gives the node, its item, or
// both. A tree without a control has no items, and a copy made by CopyFrom can get them through
// SetTreeItem followed by RebuildTreeItems. ChildNames reads the folders and ItemTexts the
// control, so the two sides are checked separately.
QStringList ChildNames(const FolderTreeNode& node)
{
    QStringList names;
    for (const auto& child : node.children())
        names.append(child->name());
    return names;
}

// Lists direct children only, including fixed items that belong to no folder.
QStringList ItemTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.append(item->child(i)->text(0));
    return texts;
}

TEST(ObjectIdArray, KeepsIdsSortedBySignedValueAndOnce)
{
    struct Case
    {
        const char* what;
        ObjectIds inserted;
        ObjectIds removed;
        ObjectIds expected;
    };
    // Compared as unsigned, -3 would land after 7. The extremes would catch a comparison by
    // subtraction, which overflows there. Removing the absent 9 changes nothing.
    const Case cases[] = {
        {"signed order", {5, -3, 7}, {}, {-3, 5, 7}},
        {"twice kept once", {7, 7, 7}, {}, {7}},
        {"extremes", {INT64_MAX, 0, INT64_MIN}, {}, {INT64_MIN, 0, INT64_MAX}},
        {"removal of present and absent ids", {1, 2, 3}, {2, 9}, {1, 3}},
    };
    for (const Case& c : cases) {
        ObjectIds ids;
        for (const std::int64_t id : c.inserted)
            InsertObjIDSorted(ids, id);
        for (const std::int64_t id : c.removed)
            RemoveObjIDSorted(ids, id);
        EXPECT_EQ(ids, c.expected) << c.what;
    }
    // A miss gives the position where the id would be inserted: 6 belongs between 5 at 1 and 7 at
    // 2, so the index is 2, and -9 belongs at the front, 0.
    const ObjectIds ids{-3, 5, 7};
    std::size_t index = 99;
    EXPECT_TRUE(FindObjIDSorted(ids, 5, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(FindObjIDSorted(ids, 6, &index));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(FindObjIDSorted(ids, -9, &index));
    EXPECT_EQ(index, 0u);
}

TEST(FolderTree, AddPathSortsFoldersWithoutCaseAndKeepsTheFirstSpelling)
{
    struct Case
    {
        const char* what;
        std::vector<QStringList> paths;
        QStringList top_level;
        QStringList below_first;
    };
    // In the last case '_' (0x5F) comes before 'a' (0x61) but after 'Z' (0x5A), so "_x" leads only
    // if letters are folded to lower case. The later "a" joins "A" and does not rename it.
    const Case cases[] = {
        {"sorted", {{"b"}, {"a"}, {"c"}}, {"a", "b", "c"}, {}},
        {"one folder for two spellings", {{"Alpha", "x"}, {"ALPHA", "y"}}, {"Alpha"}, {"x", "y"}},
        {"case does not decide the order", {{"beta"}, {"Alpha"}, {"gamma"}}, {"Alpha", "beta", "gamma"}, {}},
        {"ASCII letters fold, others stay", {{"_x"}, {"A"}, {"a"}, {"Z"}}, {"_x", "A", "Z"}, {}},
    };
    for (const Case& c : cases) {
        CFolderTree tree;
        for (const QStringList& path : c.paths)
            tree.AddPath(path);
        EXPECT_EQ(ChildNames(tree), c.top_level) << c.what;
        // Checked just for the cases that fill it; the others leave it empty to mean "not looked
        // at".
        if (!c.below_first.isEmpty()) {
            EXPECT_EQ(ChildNames(*tree.children().front()), c.below_first) << c.what;
        }
    }
}

TEST(FolderTree, FindChildGivesTheInsertPosition)
{
    CFolderTree tree;
    for (const char* name : {"b", "d", "f"})
        tree.AddPath({name});
    struct Case
    {
        const char* name;
        bool found;
        int index;
    };
    // Unlike the id search, a miss gives the last folder before the name, and a new one goes at
    // index + 1. With b, d, f, the name "c" gives 0 and belongs at 1, "g" gives 2 and belongs at
    // 3, and "a" gives -1 and belongs at 0.
    const Case cases[] = {{"a", false, -1}, {"B", true, 0}, {"c", false, 0}, {"f", true, 2}, {"g", false, 2}};
    for (const Case& c : cases) {
        int index = 99;
        EXPECT_EQ(tree.FindChild(c.name, &index) != nullptr, c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    int index = 99;
    EXPECT_EQ(CFolderTree().FindChild("x", &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(FolderTree, IdsGoToTheLastFolderAndTheRootForAnEmptyPath)
{
    CFolderTree tree;
    // The path is the same each time, so the folders are made once and the repeated 5 is kept
    // once.
    for (const std::int64_t id : {5, -3, 7, 5})
        tree.AddPath({"Reports", "2006"}, &id);
    const std::int64_t root_id = 11;
    tree.AddPath({}, &root_id);
    FolderTreeNode* node = nullptr;
    ASSERT_TRUE(tree.FindPath({"reports", "2006"}, nullptr, &node));
    EXPECT_EQ(node->object_ids(), (ObjectIds{-3, 5, 7}));
    EXPECT_EQ(tree.object_ids(), ObjectIds{11});
    // Without sub-folders only the root's own 11 counts; with them the three ids of Reports/2006
    // are added, making 4.
    EXPECT_EQ(tree.CountObjIDs(false), 1u);
    EXPECT_EQ(tree.CountObjIDs(true), 4u);

    const std::int64_t other = 1;
    tree.AddPath({"Reports"}, &other);
    ObjectIds ids;
    tree.children().front()->GetObjIDs(ids, true);
    EXPECT_EQ(ids, (ObjectIds{1, -3, 5, 7})) << "own ids first, then the sub-folders'";
    // The array still holds four ids from the call above, so the single 1 shows that GetObjIDs
    // replaces its contents.
    tree.children().front()->GetObjIDs(ids, false);
    EXPECT_EQ(ids, ObjectIds{1});

    tree.ClearObjIDs();
    EXPECT_EQ(tree.CountObjIDs(true), 0u);
    // Both outputs may be null, which makes FindPath a plain test for existence.
    EXPECT_TRUE(tree.FindPath({"Reports", "2006"}, nullptr, nullptr)) << "the folders stay";
}

TEST(FolderTree, FindPathOfEmptyAndUnknownPaths)
{
    QTreeWidget control;
    CFolderTree tree(&control);
    tree.AddPath({"a", "b"});
    QTreeWidgetItem* item = nullptr;
    FolderTreeNode* node = nullptr;
    ASSERT_TRUE(tree.FindPath({}, &item, &node));
    EXPECT_EQ(item, control.invisibleRootItem());
    EXPECT_EQ(node, &tree);
    // Set to a real item first, so the null below proves that a failed look-up clears the output,
    // even though "a" itself was found.
    item = control.invisibleRootItem();
    EXPECT_FALSE(tree.FindPath({"a", "x"}, &item, nullptr));
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(tree.FindPath({"x"}, &item, nullptr));
    ASSERT_TRUE(tree.FindPath({"A", "B"}, &item, nullptr));
    EXPECT_EQ(item->text(0), "b");
}

TEST(FolderTree, AllPathsListSubFoldersBeforeTheirFolder)
{
    CFolderTree tree;
    tree.AddPath({"c"});
    tree.AddPath({"a", "b"});
    tree.AddPath({"a", "b", "z"});
    std::vector<QStringList> paths;
    // With sub-folders first, the list can be handed to RemoveNode in order, which refuses a
    // folder that still has some. Folders on one level keep their sorted order, so "a" precedes
    // "c" although it was added later.
    tree.GetAllPaths(paths, true);
    const std::vector<QStringList> expected{{"a", "b", "z"}, {"a", "b"}, {"a"}, {"c"}};
    EXPECT_EQ(paths, expected);
}

TEST(FolderTree, CopyHoldsTheStructureWithoutIdsOrItems)
{
    QTreeWidget control;
    CFolderTree tree(&control);
    const std::int64_t id = 4;
    tree.AddPath({"a", "b"}, &id);
    tree.AddPath({"c"}, &id);
    CFolderTree copy;
    // The tree is still empty here, so this also covers clearing a tree without folders.
    copy.RemoveAllChildren();
    copy.CopyFrom(tree);
    std::vector<QStringList> original_paths;
    std::vector<QStringList> copied_paths;
    tree.GetAllPaths(original_paths, true);
    copy.GetAllPaths(copied_paths, true);
    EXPECT_EQ(copied_paths, original_paths);
    EXPECT_EQ(copy.CountObjIDs(true), 0u);
    FolderTreeNode* node = nullptr;
    ASSERT_TRUE(copy.FindPath({"a", "b"}, nullptr, &node));
    // The source is bound to a control, but the copy must not point at its items.
    EXPECT_EQ(node->tree_item(), nullptr);
}

TEST(FolderTree, RemovingALeafDropsItsIdsAndItem)
{
    QTreeWidget control;
    CFolderTree tree(&control);
    const std::int64_t id = 9;
    tree.AddPath({"a", "b"}, &id);
    tree.AddPath({"a", "c"});
    tree.RemoveNode({"A", "b"});
    EXPECT_EQ(tree.CountObjIDs(true), 0u);
    EXPECT_EQ(ItemTexts(control.topLevelItem(0)), QStringList{"c"});
    // An unknown path is ignored, while an empty path or a folder with sub-folders is fatal (see
    // the death test below).
    tree.RemoveNode({"a", "missing"});
    EXPECT_EQ(ChildNames(*tree.children().front()), QStringList{"c"});
}

TEST(FolderTree, ItemsFollowTheFixedItemsInFolderOrder)
{
    // Declared before the tree, so it is destroyed after it and the tree's item pointers do not
    // outlive the control.
    QTreeWidget control;
    auto* documents = new QTreeWidgetItem(&control, QStringList("Documents"));
    new QTreeWidgetItem(documents, QStringList("Recent Documents"));
    new QTreeWidgetItem(documents, QStringList("Deleted Documents"));
    CFolderTree tree(&control);
    // From here the folders go below this item instead of at the top level, after the two children
    // it already has.
    tree.SetTreeItem(documents);
    EXPECT_EQ(tree.name(), "Documents");
    for (const char* name : {"b", "a", "c"})
        tree.AddPath({name});
    tree.AddPath({"a", "y"});
    tree.AddPath({"A", "x"});
    const QStringList expected{"Recent Documents", "Deleted Documents", "a", "b", "c"};
    EXPECT_EQ(ItemTexts(documents), expected);
    EXPECT_EQ(ItemTexts(documents->child(2)), (QStringList{"x", "y"}));
    EXPECT_EQ(documents->child(2)->data(0, FolderTreeNode::kItemDataRole).toInt(), 0);

    ASSERT_TRUE(tree.RebuildTreeItems());
    EXPECT_EQ(ItemTexts(documents), expected) << "a rebuild puts the folders back after the fixed items";
    EXPECT_EQ(ItemTexts(documents->child(2)), (QStringList{"x", "y"}));
    // Looked up again after the rebuild: the tree must lead to the item now in the control, so
    // callers should not rely on item pointers taken earlier.
    QTreeWidgetItem* item = nullptr;
    ASSERT_TRUE(tree.FindPath({"a", "x"}, &item, nullptr));
    EXPECT_EQ(item, documents->child(2)->child(0));
}

TEST(FolderTree, ServesThePathPickerAsItsFolderModel)
{
    CFolderTree source;
    source.AddPath({"a", "b"});
    CFolderTree copy;
    copy.CopyFrom(source);
    QTreeWidget picker;
    auto* root = new QTreeWidgetItem(&picker, QStringList("Documents"));
    // The same copy seen through the interface the picker uses, where FindPath returns the item
    // itself, or null when there is none.
    FolderTreeModel& model = copy;
    EXPECT_EQ(model.TreeItem(), nullptr);
    model.SetTreeItem(root);
    EXPECT_EQ(model.Tree(), &picker);
    ASSERT_TRUE(model.RebuildTreeItems());
    EXPECT_EQ(model.FindPath(QStringList{}), root);
    QTreeWidgetItem* b = model.FindPath(QStringList{"A", "B"});
    ASSERT_NE(b, nullptr);
    // The parent of "b" is the item of "a", so the root is two levels up.
    EXPECT_EQ(b->parent()->parent(), root);
    EXPECT_EQ(model.FindPath(QStringList{"a", "z"}), nullptr);
}

TEST(FolderTree, APickerShowsACopyUnderItsOwnRoot)
{
    CFolderTree live;
    const std::int64_t id = 3;
    live.AddPath({"Reports", "2006"}, &id);
    live.AddPath({"Letters"});
    CFolderTree copy;
    copy.CopyFrom(live);
    CVellumPathEditCtrl edit;
    CVellumPathTreeCtrl picker;
    // The starting path is matched without case, and the selected path below comes back in the
    // folder's own spelling.
    ASSERT_TRUE(picker.Init(&edit, &copy, {"reports", "2006"}, true));
    EXPECT_EQ(picker.RootItem()->text(0), "Documents");
    EXPECT_EQ(ItemTexts(picker.RootItem()), (QStringList{"Letters", "Reports"}));
    EXPECT_EQ(picker.GetSelectedPath(), (QStringList{"Reports", "2006"}));
    EXPECT_EQ(picker.ProvisionalItem(), nullptr);
    ASSERT_TRUE(picker.SelectPath({"Letters", "New"}));
    EXPECT_NE(picker.ProvisionalItem(), nullptr) << "a folder that does not exist yet is provisional";
}

// A folder name too long for a label is shown cut in the picker, and the
// path picked, the look-up and a typed path take the whole name.
TEST(FolderTree, APickerShowsALongNameCutAndPicksItWhole)
{
    const QString name(64 * 1024, u'f');
    CFolderTree live;
    live.AddPath({"Reports", name});
    CFolderTree copy;
    copy.CopyFrom(live);
    CVellumPathEditCtrl edit;
    CVellumPathTreeCtrl picker;
    ASSERT_TRUE(picker.Init(&edit, &copy, {"Reports", name}, true));
    QTreeWidgetItem* shown = picker.SelectedItem();
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->text(0).size(), kMaximumShownOutsideTextLength);
    // An edit would start from the cut text and could replace the whole name with it.
    EXPECT_FALSE(shown->flags().testFlag(Qt::ItemIsEditable));
    // Compared inside EXPECT_TRUE so that a failure does not print a name of 65536 characters.
    EXPECT_TRUE(picker.GetSelectedPath() == (QStringList{"Reports", name}));
    EXPECT_EQ(picker.ProvisionalItem(), nullptr);
    EXPECT_EQ(copy.FindPath(QStringList{"reports", name}), shown);
    // Moves the selection to a folder that does not exist, so that the next call has to find the
    // long name again and drop the provisional item.
    ASSERT_TRUE(picker.SelectPath({"Letters"}));
    ASSERT_TRUE(picker.SelectPath({"Reports", name}));
    EXPECT_EQ(picker.SelectedItem(), shown) << "the existing folder, not a provisional one";
    EXPECT_EQ(picker.ProvisionalItem(), nullptr);
}

// RemoveNode takes leaves only: to remove "a" with its sub-folder "b", a caller removes {"a", "b"}
// first and then {"a"}. Each case builds its own tree and so does not depend on the other.
TEST(FolderTreeDeathTest, RemovingTheRootOrAFolderWithSubFoldersIsFatal)
{
    const FatalCase cases[] = {
        {"empty path",
         [] {
             CFolderTree tree;
             tree.RemoveNode({});
         },
         "CFolderTree::RemoveNode"},
        {"folder with a sub-folder",
         [] {
             CFolderTree tree;
             tree.AddPath({"a", "b"});
             tree.RemoveNode({"a"});
         },
         "CFolderTree::RemoveNode"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
