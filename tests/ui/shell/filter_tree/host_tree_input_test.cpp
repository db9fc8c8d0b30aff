// What the user does in the filter tree: keys on the group items, renaming
// folders, dragging folders onto folders or another client, and the folder
// menu.
#include "filter_tree_fixture.h"
#include "ui/components/menus/ow_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vc::test {
namespace {

using Move = std::pair<QStringList, QStringList>;

// The groups sit between the filters as ordinary rows, so a plain arrow key would stop on them.
// The four cases cross both groups in both directions.
TEST(FilterTreeInput, ArrowKeysStepOverTheGroupItems)
{
    struct Case
    {
        std::uint32_t from;
        Qt::Key key;
        std::uint32_t to;
    };
    const Case cases[] = {
        {101, Qt::Key_Up, 203},   // Recent Documents -> Deleted Messages, never "Documents"
        {401, Qt::Key_Down, 201}, // Users -> Message Inbox, never "Messages"
        {203, Qt::Key_Down, 101}, // Deleted Messages -> Recent Documents
        {201, Qt::Key_Up, 401},   // Message Inbox -> Users
    };
    for (const Case& c : cases) {
        FilterTreeFixture f;
        f.view.show();
        f.view.setCurrentItem(f.view.FilterItem(c.from));
        // Putting the start item in place is itself reported as a choice. The list is cleared so
        // that it holds only what the key press causes.
        f.host.chosen.clear();
        QTest::keyClick(&f.view, c.key);
        EXPECT_EQ(f.view.SelectedItem(), f.view.FilterItem(c.to)) << c.from << " " << c.key;
        // Exactly one entry is expected, so the group that is stepped over must not be reported on
        // the way.
        EXPECT_EQ(f.host.chosen, std::vector<std::uint32_t>{c.to}) << c.from;
    }
}

TEST(FilterTreeInput, ClickingAGroupItemKeepsTheSelection)
{
    FilterTreeFixture f;
    f.view.show();
    f.view.setCurrentItem(f.view.FilterItem(102));
    for (QTreeWidgetItem* group : {f.view.RootItem(), f.view.MessagesItem(), f.view.DocumentsItem()}) {
        // visualItemRect answers in viewport coordinates, which is why the click is sent to the
        // viewport and not to the view.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.visualItemRect(group).center());
        EXPECT_EQ(f.view.SelectedItem(), f.view.FilterItem(102)) << group->text(0).toStdString();
    }
}

// OnEndLabelEdit is called directly, as if an editor had just closed, so the rules for the new
// name are tested apart from the editor. The next test goes through the real one.
TEST(FilterTreeInput, RenamingAFolderMovesItsDocuments)
{
    struct Case
    {
        const char* what;
        QString text;
        // In each pair the new path comes first and the old one second: renaming A/X to Y gives
        // {A/Y, A/X}.
        std::vector<Move> moves;
    };
    // A change of case alone still asks for a move, although folder ids ignore case. Blanks around
    // the name are cut before the comparison, so "  Z " becomes Z, and a name of nothing but
    // blanks asks for no move.
    const Case cases[] = {
        {"new name", "Y", {{{"A", "Y"}, {"A", "X"}}}},
        {"case only", "x", {{{"A", "x"}, {"A", "X"}}}},
        {"trimmed", "  Z ", {{{"A", "Z"}, {"A", "X"}}}},
        {"same text", "X", {}},
        {"blanks", "   ", {}},
    };
    for (const Case& c : cases) {
        FilterTreeFixture f;
        f.view.AddPath(1, false, {"A", "X"});
        QTreeWidgetItem* folder = f.Folder({"A", "X"});
        f.view.OnEndLabelEdit(folder, c.text);
        EXPECT_EQ(f.host.moves, c.moves) << c.what;
        EXPECT_EQ(folder->text(0), "X") << c.what << ": the item follows the documents, not the edit";
    }
    // A fresh fixture, with no folders at all, shows that a filter and a group ignore an edit even
    // when OnEndLabelEdit is called for them.
    FilterTreeFixture f;
    f.view.OnEndLabelEdit(f.view.FilterItem(102), "Mine");
    f.view.OnEndLabelEdit(f.view.DocumentsItem(), "Mine");
    EXPECT_TRUE(f.host.moves.empty()) << "only folders are renamed";
    EXPECT_FALSE(f.view.FilterItem(102)->flags().testFlag(Qt::ItemIsEditable));
}

TEST(FilterTreeInput, TheLabelEditorOpensOnFoldersOnlyAndMovesOnCommit)
{
    FilterTreeFixture f;
    f.view.AddPath(1, false, {"A", "X"});
    f.view.expandAll();
    f.view.show();
    f.view.setCurrentItem(f.view.FilterItem(102));
    // The filter lacks the editable flag, so Qt opens no editor for it. A folder gets one through
    // the same call below.
    f.view.editItem(f.view.FilterItem(102));
    EXPECT_FALSE(f.view.IsLabelEditing());

    QTreeWidgetItem* folder = f.Folder({"A", "X"});
    f.view.setCurrentItem(folder);
    f.view.editItem(folder);
    ASSERT_TRUE(f.view.IsLabelEditing());
    // Qt's item views create their editors as children of the viewport, so that is where the line
    // edit is found.
    auto* editor = f.view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral(" Y "));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits, then the move runs, each from the event loop.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_FALSE(f.view.IsLabelEditing());
    // The text typed was " Y ", and the move names Y, so the trimming applies on this way in too.
    EXPECT_EQ(f.host.moves, (std::vector<Move>{{{"A", "Y"}, {"A", "X"}}}));
    EXPECT_EQ(folder->text(0), "X");
}

// The tree holds A, X and Sub as one chain, and B beside it. The rows are expanded and shown
// because the tests aim at the screen position of single items, which a folded row does not have.
struct DragFixture : FilterTreeFixture
{
    DragFixture()
    {
        view.AddPath(1, false, {"A", "X", "Sub"});
        view.AddPath(2, false, {"B"});
        view.expandAll();
        view.show();
    }
};

// Dropping a folder into itself or below itself would ask for a path that contains its own source,
// so X refuses both X and Sub. The fixed filters and the Documents group are no targets either.
TEST(FilterTreeInput, AFolderIsNeverDroppedIntoItself)
{
    DragFixture f;
    ASSERT_FALSE(f.view.BeginFolderDrag(f.view.FilterItem(102))) << "only folders are dragged";
    ASSERT_TRUE(f.view.BeginFolderDrag(f.Folder({"A", "X"})));
    EXPECT_FALSE(f.view.BeginFolderDrag(f.Folder({"B"}))) << "one drag at a time";
    struct Case
    {
        QTreeWidgetItem* target;
        bool accepted;
    };
    // A is accepted although X already lies in it: the question here is only whether the pointer
    // is over a permitted folder.
    const Case cases[] = {
        {f.Folder({"A", "X"}), false},   {f.Folder({"A", "X", "Sub"}), false},
        {f.view.FilterItem(102), false}, {f.view.DocumentsItem(), false},
        {f.Folder({"A"}), true},         {f.Folder({"B"}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.view.IsOverDropFolder(f.ScreenPointOf(c.target)), c.accepted)
            << c.target->text(0).toStdString();
    // A refused drop also ends the drag. That is why BeginFolderDrag is called again below before
    // the drop that succeeds.
    EXPECT_FALSE(f.view.DropFolderAt(f.ScreenPointOf(f.Folder({"A", "X", "Sub"}))));
    EXPECT_FALSE(f.view.IsDragging());
    EXPECT_TRUE(f.host.moves.empty());

    ASSERT_TRUE(f.view.BeginFolderDrag(f.Folder({"A", "X"})));
    EXPECT_TRUE(f.view.DropFolderAt(f.ScreenPointOf(f.Folder({"B"}))));
    // The new path is the target's path followed by the name of the dragged folder: X dropped on B
    // becomes B/X. The tree only asks the host for the move.
    EXPECT_EQ(f.host.moves, (std::vector<Move>{{{"B", "X"}, {"A", "X"}}}));
    EXPECT_FALSE(f.view.IsDragging());
}

// The probe stands in for the question whether a client window lies under the pointer. The drop is
// handed over only when it says yes, and in neither case does a folder move.
TEST(FilterTreeInput, ADropOutsideTheTreeGoesToAClientUnderThePointerOnly)
{
    for (const bool client_window : {false, true}) {
        DragFixture f;
        f.probe.client_window = client_window;
        ASSERT_TRUE(f.view.BeginFolderDrag(f.Folder({"B"})));
        const QPoint outside = f.view.mapToGlobal(QPoint(-50, -50));
        // False is expected in both rounds, so the result says only that no folder in this tree
        // took the drop. Whether a client got it shows in client_drops.
        EXPECT_FALSE(f.view.DropFolderAt(outside));
        EXPECT_EQ(f.host.client_drops.size(), client_window ? 1u : 0u);
        EXPECT_TRUE(f.host.moves.empty());
    }
}

TEST(FilterTreeInput, EscapeEndsADrag)
{
    DragFixture f;
    ASSERT_TRUE(f.view.BeginFolderDrag(f.Folder({"B"})));
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_TRUE(f.view.IsDragging()) << "other keys are swallowed while dragging";
    QTest::keyClick(&f.view, Qt::Key_Escape);
    EXPECT_FALSE(f.view.IsDragging());
}

// No BeginFolderDrag is called here: the feedback methods are driven by screen points alone.
// OnDragOver tells whether the highlighted target changed, and OnDragScroll whether the pointer is
// over a folder that can take the drop.
TEST(FilterTreeInput, DragFeedbackHighlightsTheTargetAndOpensCollapsedFolders)
{
    DragFixture f;
    f.view.collapseItem(f.Folder({"A"}));
    // Recent Documents is selected on purpose, since the highlight goes to the selected item once
    // the pointer leaves the folders.
    f.view.setCurrentItem(f.view.FilterItem(101));
    const QPoint over_a = f.ScreenPointOf(f.Folder({"A"}));
    EXPECT_TRUE(f.view.OnDragOver(over_a)) << "the target changes";
    EXPECT_TRUE(f.view.IsExpandTimerActive()) << "A has sub-folders and is collapsed";
    EXPECT_TRUE(f.view.OnDragScroll(over_a));
    EXPECT_EQ(f.view.DropHighlight(), f.Folder({"A"}));
    EXPECT_FALSE(f.view.OnDragOver(over_a)) << "nothing to redraw";

    const QPoint over_filter = f.ScreenPointOf(f.view.FilterItem(104));
    EXPECT_FALSE(f.view.IsOverDropFolder(over_filter));
    // Moving from A to a fixed filter counts as a change even though the filter is no target,
    // because the highlight has to leave A.
    EXPECT_TRUE(f.view.OnDragOver(over_filter));
    EXPECT_FALSE(f.view.OnDragScroll(over_filter));
    EXPECT_EQ(f.view.DropHighlight(), f.view.FilterItem(101)) << "the selected item takes the highlight";
    QStringList path;
    EXPECT_FALSE(f.view.OnDrop(over_filter, path));
    // On success OnDrop fills in the path of the folder under the pointer, which the caller needs
    // in order to know where the drop went.
    EXPECT_TRUE(f.view.OnDrop(f.ScreenPointOf(f.Folder({"B"})), path));
    EXPECT_EQ(path, QStringList{"B"});
}

TEST(FilterTreeInput, TheFolderMenuListsItsCommandsInOrder)
{
    FilterTreeFixture f;
    const std::unique_ptr<OwMenu> menu = f.view.MakeFolderMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    // The commands are not on the menu itself but in the popup of its first action.
    const QMenu* popup = menu->actions().first()->menu();
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (const QAction* action : popup->actions()) {
        // A submenu is flattened into its title with its entries in brackets, and a separator
        // becomes "-", so one string can check order, grouping and nesting together.
        if (action->menu() != nullptr) {
            QStringList more;
            for (const QAction* inner : action->menu()->actions())
                more.append(inner->isSeparator() ? "-" : QString::number(OwMenu::CommandIdOf(inner)));
            items.append(action->text() + "[" + more.join(' ') + "]");
        } else {
            items.append(action->isSeparator() ? "-" : QString::number(OwMenu::CommandIdOf(action)));
        }
    }
    const QString expected =
        "32802 - 32778 - 32776 32889 - 32852 - 32790 32791 32787 - 32815 - 32809 - 32871 "
        "32849 32850 - 32822 - 32839 32805 - More[32867 - 32807 32777 32808 32781]";
    EXPECT_EQ(items.join(' '), expected);
    // The W in this text is the mnemonic that the next test presses to run the first command,
    // 32802.
    EXPECT_EQ(popup->actions().first()->text(), "&Work with Latest Version");
}

TEST(FilterTreeInput, OnlyFoldersHaveAMenuAndItsCommandsGoToTheMainWindow)
{
    struct Case
    {
        const char* what;
        bool folder;
        bool keyboard;
    };
    const Case cases[] = {
        {"folder, mouse", true, false},
        {"folder, keyboard", true, true},
        {"filter, mouse", false, false},
        {"filter, keyboard", false, true},
    };
    for (const Case& c : cases) {
        FilterTreeFixture f;
        f.view.AddPath(1, false, {"A"});
        f.view.show();
        QTreeWidgetItem* item = c.folder ? f.Folder({"A"}) : f.view.FilterItem(102);
        bool shown = false;
        // The timer is queued before the event is sent because sendEvent does not return while the
        // menu is open: the callback has to run inside the menu's own event loop. With f.view as
        // its context, a timer that has not fired goes away with the view.
        QTimer::singleShot(0, &f.view, [&shown] {
            QWidget* popup = QApplication::activePopupWidget();
            if (popup == nullptr)
                return;
            shown = true;
            // W picks "&Work with Latest Version", which both runs a command and closes the menu,
            // so the test can go on.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
            QCoreApplication::sendEvent(popup, &press);
        });
        if (c.keyboard) {
            f.view.setCurrentItem(item);
            // A keyboard request has no useful position, so the item is selected first and the
            // event goes to the view with (-1, -1).
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
            QCoreApplication::sendEvent(&f.view, &event);
        } else {
            // For the mouse nothing is selected beforehand. The check below therefore also proves
            // that a right click selects the item under it, be it a folder or a filter.
            const QPoint point = f.view.visualItemRect(item).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.view.viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(f.view.viewport(), &event);
        }
        EXPECT_EQ(f.view.SelectedItem(), item) << c.what;
        EXPECT_EQ(shown, c.folder) << c.what;
        const std::vector<std::uint32_t> expected =
            c.folder ? std::vector<std::uint32_t>{32802} : std::vector<std::uint32_t>{};
        EXPECT_EQ(f.main_window.received, expected) << c.what;
    }
}

} // namespace
} // namespace vc::test
