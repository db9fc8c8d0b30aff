// The stored form of the backup folder tree's ticks: collecting them into
// the folder and file lists, and restoring them from those lists.
#include "shell_tree_fixture.h"

#include <vector>

namespace {

// Works on its own copy, so the collected lists keep their order.
QStringList SortedPaths(QStringList list)
{
    list.sort();
    return list;
}

// Folders are expanded in the order given, so a parent must stand before its child. Toggles also
// run in order, and a later one can undo part of an earlier one. All paths are relative to the
// fixture's top folder.
struct CollectCase
{
    const char* name;
    std::vector<const char*> expand;
    std::vector<const char*> toggle;
    QStringList folders;
    QStringList files;
};

// In the partly ticked case, ticking A ticks B, its three files and f.txt. Toggling c2.txt then
// clears it and leaves B and A partly ticked. Neither folder may be listed whole, so c1.txt,
// c3.txt and f.txt appear one by one, while Data, ticked whole, appears as a folder.
TEST_F(ShellTreeTest, CollectedListsHoldTicksAtTheirHighestLevel)
{
    const CollectCase cases[] = {
        {"a ticked folder is listed alone", {"home", "home/A", "home/A/B"}, {"home/A"}, {"home/A"}, {}},
        {"a ticked file below an unticked folder",
         {"home", "home/A"},
         {"home/A/f.txt"},
         {},
         {"home/A/f.txt"}},
        {"partly ticked folders are walked",
         {"home", "home/A", "home/A/B"},
         {"home/A", "home/A/B/c2.txt", "home/Data"},
         {"home/Data"},
         {"home/A/B/c1.txt", "home/A/B/c3.txt", "home/A/f.txt"}},
        {"a ticked link is listed as a file", {"home"}, {"home/link"}, {}, {"home/link"}},
        {"the same folder ticked under both roots is listed once",
         {"home"},
         {"home/g.txt"},
         {},
         {"home/g.txt"}},
    };
    for (const CollectCase& test : cases) {
        // Ticks would otherwise carry over from one case to the next.
        tree = NewTree();
        for (const char* folder : test.expand)
            ExpandListed(folder);
        for (const char* item : test.toggle)
            Toggle(item);
        if (QString(test.name).contains("both roots")) {
            ExpandListed("home", tree.get());
            tree->SetCheckedItems({}, {});
            // The Item helper resolves every path below home under the home root, so the second
            // item for the same folder has to be asked for by its root. It is listed separately as
            // well.
            const QModelIndex computer_home = tree->FindItem(CShellTreeCtrl::kComputerRoot, Path("home"));
            tree->expand(computer_home);
            ASSERT_TRUE(vc::test::WaitUntil([&] { return tree->IsListed(computer_home); }));
            tree->ToggleItemCheckbox(tree->FindItem(CShellTreeCtrl::kComputerRoot, Path("home/g.txt")));
        }
        // The old entries show that collecting replaces what the lists held and does not append to
        // it.
        QStringList folders{"stale"};
        QStringList files{"stale"};
        tree->GetCheckedItems(folders, files);
        // The walk follows the rows, and the file-system model sorts a
        // listing a moment after it arrives: which entries are listed is
        // the result, not their order.
        EXPECT_EQ(SortedPaths(folders), SortedPaths(Paths(test.folders))) << test.name;
        EXPECT_EQ(SortedPaths(files), SortedPaths(Paths(test.files))) << test.name;
    }
}

TEST_F(ShellTreeTest, ATickedEntryThatIsGoneBecomesUncheckableAndIsLeftOut)
{
    ExpandListed("home");
    Toggle("home/Data");
    Toggle("home/g.txt");
    ASSERT_TRUE(QDir(Path("home/Data")).removeRecursively());

    // There is no wait after the removal, so the model may still hold a row for Data. Collecting
    // must leave the folder out either way.
    QStringList folders;
    QStringList files;
    tree->GetCheckedItems(folders, files);
    EXPECT_TRUE(folders.isEmpty());
    EXPECT_EQ(files, Paths({"home/g.txt"}));
    const QModelIndex data = Item("home/Data");
    if (data.isValid()) { // the file-system model may already have dropped it
        EXPECT_EQ(tree->CheckState(data), kShellNoCheckBox);
    }
}

TEST_F(ShellTreeTest, RestoringMatchesWholePathComponents)
{
    ExpandListed("home");
    // The file-system model sorts a listing a moment after it arrives.
    ASSERT_TRUE(vc::test::WaitUntil([&] { return Item("home/Data").row() < Item("home/Data2").row(); }))
        << "Data must come first to be a trap";

    // The text "home/Data" also begins this path. A search comparing plain prefixes would enter
    // Data, the earlier row, and never reach x.txt in Data2.
    tree->SetCheckedItems({}, {Path("home/Data2/x.txt")});
    EXPECT_EQ(State("home/Data2/x.txt"), kShellTicked);
    EXPECT_EQ(State("home/Data"), kShellNotTicked);
    EXPECT_FALSE(Item("home/Data/x.txt").isValid());

    // Restoring adds to the ticks already there: x.txt keeps its tick from the call before, so
    // Data2 stays partly ticked.
    tree->SetCheckedItems({Path("home/Data")}, {});
    EXPECT_EQ(State("home/Data"), kShellTicked);
    EXPECT_EQ(State("home/Data2"), kShellPartlyTicked);
}

TEST_F(ShellTreeTest, RestoringSearchesTheHomeRootFirstThenTheComputer)
{
    // Nothing has been expanded, so restoring must itself bring in the items along each path.
    // outside/inner is not below home and can be found only under the computer root.
    tree->SetCheckedItems({Path("outside/inner"), Path("home/A/B")},
                          {Path("home/g.txt"), Path("home/.hidden")});
    EXPECT_EQ(State("outside/inner"), kShellTicked);
    EXPECT_EQ(State("home/A/B"), kShellTicked);
    EXPECT_EQ(State("home/g.txt"), kShellTicked);
    EXPECT_EQ(State("home/.hidden"), kShellTicked) << "a hidden entry named in a stored list keeps its tick";
    EXPECT_EQ(tree->CheckState(tree->FindItem(CShellTreeCtrl::kComputerRoot, Path("home/A/B"))),
              kShellNotTicked)
        << "found under the home root, the computer root is not searched";

    ExpandListed("home/A/B");
    EXPECT_EQ(State("home/A/B/c2.txt"), kShellTicked) << "entries listed later take the restored tick";
}

TEST_F(ShellTreeTest, RestoringSkipsPathsThatAreGoneOrBehindALink)
{
    // The folder list holds a missing folder, a path through a link, a relative path and an empty
    // one. Each is passed over without stopping the rest, so f.txt is still ticked.
    tree->SetCheckedItems({Path("home/Gone"), Path("home/link/inner"), "relative/A", ""},
                          {Path("home/A/gone.txt"), Path("home/A/f.txt")});
    QStringList folders;
    QStringList files;
    tree->GetCheckedItems(folders, files);
    EXPECT_TRUE(folders.isEmpty());
    EXPECT_EQ(files, Paths({"home/A/f.txt"}));
    EXPECT_EQ(tree->Model().rowCount(Item("home/link")), 0);
}

TEST_F(ShellTreeTest, ListsSurviveARoundTrip)
{
    for (const char* folder : {"home", "home/A", "home/A/B", "home/Data2"})
        ExpandListed(folder);
    // Order matters: A is ticked whole first, then c1.txt is taken out, which leaves A and B
    // partly ticked. With z.txt alone ticked in Data2, the lists must carry whole folders, single
    // files and a link.
    for (const char* item :
         {"home/A", "home/A/B/c1.txt", "home/Data", "home/Data2/z.txt", "home/g.txt", "home/link"})
        Toggle(item);
    QStringList folders;
    QStringList files;
    tree->GetCheckedItems(folders, files);
    // Two empty lists would also compare equal, so the comparison below needs something collected.
    ASSERT_FALSE(folders.isEmpty());

    const std::unique_ptr<CShellTreeCtrl> restored = NewTree();
    restored->SetCheckedItems(folders, files);
    // Collects anew on each call, so the same check serves before and after the folders are
    // listed.
    const auto same_lists = [&] {
        QStringList again_folders;
        QStringList again_files;
        restored->GetCheckedItems(again_folders, again_files);
        return again_folders == folders && again_files == files;
    };
    EXPECT_TRUE(same_lists()) << "at once";
    // Listing brings in the siblings that restoring did not need, such as x.txt beside z.txt. They
    // must arrive unticked, or the collected lists would change.
    for (const char* folder : {"home", "home/A", "home/A/B", "home/Data2"})
        ExpandListed(folder, restored.get());
    EXPECT_TRUE(same_lists()) << "after the folders are listed";
    // Equal lists do not prove equal boxes, so partly ticked folders and unticked files are
    // compared item by item too.
    for (const char* item :
         {"home/A", "home/A/B", "home/A/B/c1.txt", "home/A/B/c2.txt", "home/A/f.txt", "home/Data2",
          "home/Data2/x.txt", "home/Data2/z.txt", "home/g.txt", "home/link", "home/Data"})
        EXPECT_EQ(State(item, restored.get()), State(item)) << item;
}

} // namespace
