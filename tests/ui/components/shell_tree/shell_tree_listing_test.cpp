// What the backup folder tree lists: the file-system model's entries in its
// order, without hidden ones, links as leaves that are never listed.
#include "shell_tree_fixture.h"

#include "ui/components/shell_tree/shell_tree_paths.h"

namespace {

// Reads the names in row order; an invalid parent gives the top-level rows. Only rows the model
// holds at this moment are seen, so callers list the folder first.
QStringList ChildNames(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

TEST_F(ShellTreeTest, RootsComeFirstAndTheComputerIsExpanded)
{
    EXPECT_EQ(ChildNames(tree->Model(), QModelIndex()), QStringList({"Computer", "Home"}));
    EXPECT_TRUE(tree->isExpanded(tree->RootItem(CShellTreeCtrl::kComputerRoot)));
    EXPECT_EQ(tree->currentIndex(), tree->RootItem(CShellTreeCtrl::kComputerRoot));
}

TEST_F(ShellTreeTest, ListsEntriesInTheFileSystemModelsOrderWithoutHiddenOnes)
{
    ExpandListed("home");
    const QModelIndex home = Item("home");
    QFileSystemModel& files = tree->Model().FileSystem();
    const QModelIndex source = files.index(Path("home"));
    // Rows can still move after the listing arrives, so both models are read again on each attempt
    // until their orders agree.
    ASSERT_TRUE(vc::test::WaitUntil([&] {
        return ChildNames(tree->Model(), home) == ChildNames(files, source);
    })) << ChildNames(tree->Model(), home).join(",").toStdString();
    // Sorting a copy separates the two questions: the wait above settles the order, this settles
    // which names are there. The fixture also made .hidden, which must be absent.
    QStringList names = ChildNames(tree->Model(), home);
    names.sort();
    EXPECT_EQ(names, QStringList({"A", "Data", "Data2", "g.txt", "link"}));
}

TEST_F(ShellTreeTest, FollowsEntriesAddedAndRemovedAfterListing)
{
    ExpandListed("home");
    ExpandListed("home/Data2");
    // The tick has to be in place before the new file appears, since the file can only take it
    // over from its folder.
    Toggle("home/Data2");
    MakeFile("home/Data2/new.txt");
    ASSERT_TRUE(vc::test::WaitUntil([&] { return Item("home/Data2/new.txt").isValid(); }));
    EXPECT_EQ(State("home/Data2/new.txt"), kShellTicked) << "a new entry of a ticked folder is ticked";

    ASSERT_TRUE(QFile::remove(Path("home/Data2/x.txt")));
    ASSERT_TRUE(vc::test::WaitUntil([&] { return !Item("home/Data2/x.txt").isValid(); }));
    // z.txt and new.txt remain, both ticked, so losing x.txt must not turn the folder partly
    // ticked.
    EXPECT_EQ(State("home/Data2"), kShellTicked);
}

TEST_F(ShellTreeTest, ALinkToAFolderIsNeverListed)
{
    ExpandListed("home");
    const QModelIndex link = Item("home/link");
    ASSERT_TRUE(link.isValid());
    EXPECT_FALSE(tree->Model().hasChildren(link));
    // Expanding, populating directly and ticking are each tried, because any of them could start a
    // listing of the link's target.
    tree->expand(link);
    tree->PopulateItem(link);
    Toggle("home/link");
    // Let a listing that should not exist have its chance.
    ExpandListed("home/A");
    EXPECT_EQ(tree->Model().rowCount(link), 0);
    // Zero rows alone could also mean a listing still on its way; this shows that none was
    // completed for the link.
    EXPECT_FALSE(tree->IsListed(link));
    EXPECT_FALSE(Item("home/link/inner").isValid());
}

TEST(ShellTreePaths, MatchWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool below;
        const char* next;
    };
    // "/d/Data2/x" begins with the text "/d/Data" but lies in another folder, so a plain prefix
    // test would fail the first row. The root already ends in a slash, so the step from "/"
    // towards "/a/b/c" is "/a". The next step is empty when the path is the folder itself or lies
    // outside it.
    const Case cases[] = {
        {"/d/Data2/x", "/d/Data", false, ""},
        {"/d/Data/x", "/d/Data", true, "/d/Data/x"},
        {"/d/Data", "/d/Data", true, ""},
        {"/d/Data2", "/d/Data", false, ""},
        {"/a/b/c", "/", true, "/a"},
        {"/", "/", true, ""},
        {"/d/Data/x/y", "/d/Data", true, "/d/Data/x"},
    };
    for (const Case& test : cases) {
        // The two functions take their arguments in opposite order: path then folder here, folder
        // then path below.
        EXPECT_EQ(PathIsOrIsBelow(test.path, test.folder), test.below) << test.path << " in " << test.folder;
        EXPECT_EQ(NextPathComponent(test.folder, test.path), QString(test.next))
            << test.path << " in " << test.folder;
    }
    // Doubled slashes, "." components and a trailing slash disappear; a relative path gives an
    // empty string.
    EXPECT_EQ(NormalShellTreePath("/a//b/./c/"), "/a/b/c");
    EXPECT_EQ(NormalShellTreePath("a/b"), "");
}

} // namespace
