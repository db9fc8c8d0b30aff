// Ticking in the backup folder tree: a folder's tick reaches what is loaded
// below it and what is listed later, the folders above follow their children,
// the roots never change, and the space key and a click on the box toggle.
#include "shell_tree_fixture.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "support/ui/grab.h"

#include <QTest>

#include <cstdio>
#include <functional>
#include <iterator>

namespace {

// kNone is the state of an item without a check box, such as the two roots; it is distinct from
// kNot, an empty box.
constexpr int kNot = kShellNotTicked;
constexpr int kPart = kShellPartlyTicked;
constexpr int kTick = kShellTicked;
constexpr int kNone = kShellNoCheckBox;

TEST_F(ShellTreeTest, TickingAFolderReachesLoadedAndLaterListedEntries)
{
    ExpandListed("home");
    ExpandListed("home/A");
    // B and f.txt are loaded and change at once. The files in B are not listed yet and can only
    // take the tick when they arrive.
    Toggle("home/A");
    EXPECT_EQ(State("home/A"), kTick);
    EXPECT_EQ(State("home/A/B"), kTick);
    EXPECT_EQ(State("home/A/f.txt"), kTick);
    EXPECT_EQ(State("home/Data"), kNot) << "siblings keep their state";

    ExpandListed("home/A/B");
    for (const char* file : {"home/A/B/c1.txt", "home/A/B/c2.txt", "home/A/B/c3.txt"})
        EXPECT_EQ(State(file), kTick) << file;
    EXPECT_EQ(State("home/A"), kTick);

    // The second toggle clears everything loaded by now, down to the files two levels below.
    Toggle("home/A");
    for (const char* item : {"home/A", "home/A/B", "home/A/f.txt", "home/A/B/c1.txt", "home/A/B/c3.txt"})
        EXPECT_EQ(State(item), kNot) << item;
}

TEST_F(ShellTreeTest, FoldersAboveFollowTheirChildren)
{
    for (const char* folder : {"home", "home/A", "home/A/B"})
        ExpandListed(folder);
    Toggle("home/A");

    // One cleared file makes B partly ticked, and that alone makes A partly ticked although f.txt
    // is still ticked. The climb ends at the home root, which has no box to change.
    Toggle("home/A/B/c2.txt");
    EXPECT_EQ(State("home/A/B/c2.txt"), kNot);
    EXPECT_EQ(State("home/A/B/c1.txt"), kTick);
    EXPECT_EQ(State("home/A/B"), kPart);
    EXPECT_EQ(State("home/A"), kPart);
    EXPECT_EQ(State("home"), kNone);

    // Closing the only gap makes B whole again, and A in turn.
    Toggle("home/A/B/c2.txt");
    for (const char* item : {"home/A/B/c2.txt", "home/A/B", "home/A"})
        EXPECT_EQ(State(item), kTick) << item;

    // Unticking every child leaves the folders above unticked; ticking a partly ticked folder ticks it.
    Toggle("home/A/B");
    EXPECT_EQ(State("home/A"), kPart) << "f.txt is still ticked";
    // B is already clear, so f.txt is the last tick in A.
    Toggle("home/A/f.txt");
    EXPECT_EQ(State("home/A"), kNot);
    Toggle("home/A/B/c1.txt");
    EXPECT_EQ(State("home/A/B"), kPart);
    // Toggling a partly ticked folder ticks it and everything loaded below; it takes a second
    // toggle to clear it.
    Toggle("home/A/B");
    EXPECT_EQ(State("home/A/B/c3.txt"), kTick);
    EXPECT_EQ(State("home/A/B"), kTick);
}

TEST_F(ShellTreeTest, AFolderStillBeingListedIsNeverShownWhollyTicked)
{
    ExpandListed("home");
    // Restoring brings only the entry on the way; the rest of Data2 is unknown until it is listed.
    tree->SetCheckedItems({}, {Path("home/Data2/x.txt")});
    EXPECT_EQ(State("home/Data2/x.txt"), kTick);
    // The only child known so far is ticked, yet the folder must not count as whole while other
    // entries may follow.
    EXPECT_EQ(State("home/Data2"), kPart);

    ExpandListed("home/Data2");
    // z.txt arrives unticked: a partly ticked folder does not hand its state to entries listed
    // later.
    EXPECT_EQ(State("home/Data2/z.txt"), kNot);
    EXPECT_EQ(State("home/Data2"), kPart);
}

TEST_F(ShellTreeTest, RootsNeverChange)
{
    ExpandListed("home");
    for (const int root : {CShellTreeCtrl::kComputerRoot, CShellTreeCtrl::kHomeRoot}) {
        tree->ToggleItemCheckbox(tree->RootItem(root));
        EXPECT_EQ(tree->CheckState(tree->RootItem(root)), kNone);
    }
    // A root has no state to pass down, so toggling it must not act as a way to tick everything.
    EXPECT_EQ(State("home/A"), kNot) << "toggling a root reaches nothing below it";

    Toggle("home/g.txt");
    EXPECT_EQ(tree->CheckState(tree->RootItem(CShellTreeCtrl::kHomeRoot)), kNone);
    // The home path names two items: the home root, and the folder under the computer root. The
    // root refuses the tick, and the folder takes it.
    tree->SetCheckedItems({Path("home"), top.path()}, {});
    EXPECT_EQ(tree->CheckState(tree->RootItem(CShellTreeCtrl::kHomeRoot)), kNone);
    EXPECT_EQ(tree->CheckState(tree->RootItem(CShellTreeCtrl::kComputerRoot)), kNone);
    EXPECT_EQ(tree->CheckState(tree->FindItem(CShellTreeCtrl::kComputerRoot, Path("home"))), kTick)
        << "the home folder under the computer root is an item of its own";
}

// An action gets the view and the item to act on, and toggles tells whether the item's state must
// differ afterwards.
struct InputCase
{
    const char* name;
    std::function<void(CShellTreeCtrl&, const QModelIndex&)> act;
    bool toggles;
};

TEST_F(ShellTreeTest, SpaceAndAClickOnTheBoxToggle)
{
    // Clicks are aimed at positions in the viewport, so the tree needs a size and must be shown
    // before the areas are asked for.
    tree->resize(400, 300);
    tree->show();
    ExpandListed("home");
    const InputCase cases[] = {
        {"space released on the selected item",
         [](CShellTreeCtrl& view, const QModelIndex& item) {
             // The key goes to the view and not to an item, so the item must be the current one
             // first.
             view.setCurrentIndex(item);
             QTest::keyClick(&view, Qt::Key_Space);
         },
         true},
        {"left click on the check box",
         [](CShellTreeCtrl& view, const QModelIndex& item) {
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.CheckBoxArea(item).center());
         },
         true},
        {"left click on the label",
         [](CShellTreeCtrl& view, const QModelIndex& item) {
             const QRect box = view.CheckBoxArea(item);
             // A point 30 pixels right of the box at the same height falls on the label, in the
             // same row.
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                               QPoint(box.right() + 30, box.center().y()));
         },
         false},
        {"right click on the check box",
         [](CShellTreeCtrl& view, const QModelIndex& item) {
             QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.CheckBoxArea(item).center());
         },
         false},
    };
    for (const InputCase& input : cases) {
        const QModelIndex item = Item("home/g.txt");
        // The state carries over between cases: the first ticks g.txt, the second unticks it. Each
        // case is therefore compared with the state just before it and not with a fixed value.
        const int before = tree->CheckState(item);
        input.act(*tree, item);
        EXPECT_EQ(tree->CheckState(item) != before, input.toggles) << input.name;
    }
}

TEST_F(ShellTreeTest, EachStateHasAPictureOfItsOwn)
{
    tree->resize(400, 300);
    tree->show();
    ExpandListed("home");
    ExpandListed("home/Data2");
    // Grabs the viewport afresh on each call, so a picture shows the box as it is at that moment.
    const auto box_picture = [&](const QModelIndex& item) {
        return vc::test::GrabImage(tree->viewport()).copy(tree->CheckBoxArea(item));
    };
    const QImage none = box_picture(Item("home"));
    // Data2 holds just two files, so ticking them one after the other takes its box from unticked
    // through partly ticked to ticked.
    const QImage unticked = box_picture(Item("home/Data2"));
    Toggle("home/Data2/x.txt");
    const QImage partly = box_picture(Item("home/Data2"));
    Toggle("home/Data2/z.txt");
    const QImage ticked = box_picture(Item("home/Data2"));

    // The order gives each picture the state number used in the failure message, the position plus
    // one; the picture without a box comes last as 4.
    const QImage pictures[] = {unticked, partly, ticked, none};
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        // Starting after i compares each pair once, six pairs for four pictures.
        for (std::size_t j = i + 1; j < std::size(pictures); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << "states " << i + 1 << " and " << j + 1;
    }
    EXPECT_EQ(vc::test::CountPixels(none, QColor(0x40, 0x40, 0x40)), 0) << "no box is drawn for state 4";
}

TEST(ShellTreeDeathTest, AnImpossibleCheckStateIsFatal)
{
    // In this style the child process runs the test program again from its start, which avoids
    // forking while other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death check searches what the child wrote to standard error, so the fatal report has to
    // be sent there.
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    struct Case
    {
        const char* function;
        bool on_sibling; // the broken state sits on a sibling of the toggled item
    };
    // 7 is none of the four states. Placed on A, it is met when the toggle reads the item's own
    // state. Placed on B, the toggle of A goes through and the bad value is met when the state of
    // P is worked out from its children. The function name expected in the report tells the two
    // apart.
    for (const Case& fatal : {Case{"CShellTreeCtrl::ToggleItemCheckbox", false},
                              Case{"CShellTreeCtrl::UpdateAllParentChecks", true}}) {
        // The block runs in the child process, so the hook, the folders and the tree are all set
        // up inside it.
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(to_stderr);
                QTemporaryDir top;
                QDir(top.path()).mkpath("home/P/A");
                QDir(top.path()).mkpath("home/P/B");
                CShellTreeCtrl tree;
                tree.InitRoot(top.path() + "/home", top.path());
                tree.SetCheckedItems({top.path() + "/home/P/A", top.path() + "/home/P/B"}, {});
                ShellTreeModel& model = tree.Model();
                const QModelIndex a = tree.FindItem(CShellTreeCtrl::kHomeRoot, top.path() + "/home/P/A");
                const QModelIndex b = tree.FindItem(CShellTreeCtrl::kHomeRoot, top.path() + "/home/P/B");
                model.SetState(model.NodeOf(fatal.on_sibling ? b : a), 7);
                tree.ToggleItemCheckbox(a);
            },
            fatal.function);
    }
}

} // namespace
