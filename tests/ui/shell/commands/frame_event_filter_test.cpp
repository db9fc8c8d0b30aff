// The main window's input look-ahead: Tab between the filter tree and the
// list, Delete left to a label editor, Back and Forward from keys and mouse
// buttons, F1 swallowed, other windows left alone, and the lockout dialog
// shown again when the minimised window is restored.
#include "support/shell/fake_pane_host.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/commands/frame_event_filter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>
#include <QWindowStateChangeEvent>

#include <string>
#include <vector>

namespace vc::test {
namespace {

// Hands events directly to the main window's event filter and checks what it returns, where true
// means that the event goes no further. The fixture holds a window with a tree, a list and an
// editor inside the list, besides a second window of its own. The filter's callbacks append their
// names to one list, so the tests can check which commands ran and in what order. Focus changes
// are read back from the application, which needs the window shown and active.
class FilterFixture
{
public:
    FilterFixture()
    {
        main.resize(300, 200);
        tree->setFocusPolicy(Qt::StrongFocus);
        list->setFocusPolicy(Qt::StrongFocus);
        qApp->installEventFilter(&filter);
        main.show();
        // QApplication::focusWidget() reports a widget of the active window, so the focus checks
        // depend on this.
        QApplication::setActiveWindow(&main);
    }
    // The body runs before the members are destroyed, so events sent while the widgets are torn
    // down no longer reach the filter.
    ~FilterFixture() { qApp->removeEventFilter(&filter); }

    bool Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             QEvent::Type type = QEvent::KeyPress)
    {
        // The event skips Qt's delivery, so the result is the filter's own decision and the target
        // widget never handles the key.
        QKeyEvent event(type, key, modifiers);
        return filter.eventFilter(to, &event);
    }
    bool Button(QWidget* to, Qt::MouseButton button)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button,
                          Qt::NoModifier);
        return filter.eventFilter(to, &event);
    }

    FakePaneHost panes;
    std::vector<std::string> ran;
    bool lockout_dialog_up = false;
    // Declared before the tree and the list, since members are built in order and both take it as
    // their parent, which then owns them.
    QWidget main;
    QTreeView* tree = new QTreeView(&main);
    QListView* list = new QListView(&main);
    QLineEdit* label_editor = new QLineEdit(list);
    QWidget other_window;
    // Comes last because it is built from the widgets and the pane host above, and it is therefore
    // destroyed before them.
    vc::shell::FrameEventFilter filter{
        {&main, tree, list, panes, [this] { ran.push_back("Back"); }, [this] { ran.push_back("Forward"); },
         [this] { return lockout_dialog_up; }, [this] { ran.push_back("ShowLockoutDialog"); }}};
};

TEST(FrameEventFilter, TabAndShiftTabMoveBetweenTheFilterTreeAndTheList)
{
    FilterFixture f;
    // With two stops, forward and backward lead to the same place, so both keys must go from tree
    // to list and back.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key);
        f.tree->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), f.tree);
        EXPECT_TRUE(f.Key(f.tree, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier));
        EXPECT_EQ(QApplication::focusWidget(), f.list);
        EXPECT_TRUE(f.Key(f.list, key));
        EXPECT_EQ(QApplication::focusWidget(), f.tree);
    }
}

TEST(FrameEventFilter, DeleteIsLeftToALabelBeingEdited)
{
    FilterFixture f;
    f.panes.label_editing = true;
    // Qt sends this event before it matches shortcuts; accepting it keeps the shortcut from firing
    // and lets the key arrive as an ordinary press.
    QKeyEvent override_event(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    // A new key event starts out accepted, so without this the check below would pass even if the
    // filter did nothing.
    override_event.ignore();
    EXPECT_TRUE(f.filter.eventFilter(f.label_editor, &override_event));
    EXPECT_TRUE(override_event.isAccepted()) << "the editor claims the key before the accelerator";
    EXPECT_FALSE(f.Key(f.label_editor, Qt::Key_Delete)) << "the key reaches the editor";

    f.panes.label_editing = false;
    QKeyEvent plain(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    plain.ignore();
    EXPECT_FALSE(f.filter.eventFilter(f.list, &plain));
    EXPECT_FALSE(plain.isAccepted()) << "the Delete accelerator may take it";
}

TEST(FrameEventFilter, BackAndForwardFromKeysAndMouseButtons)
{
    FilterFixture f;
    EXPECT_TRUE(f.Key(f.list, Qt::Key_Left, Qt::AltModifier));
    EXPECT_TRUE(f.Key(f.list, Qt::Key_Right, Qt::AltModifier));
    EXPECT_TRUE(f.Key(f.tree, Qt::Key_Back));
    EXPECT_TRUE(f.Key(f.tree, Qt::Key_Forward));
    EXPECT_TRUE(f.Button(f.list, Qt::BackButton));
    EXPECT_TRUE(f.Button(f.list, Qt::ForwardButton));
    EXPECT_FALSE(f.Key(f.list, Qt::Key_Left)) << "a plain arrow stays the list's";
    EXPECT_FALSE(f.Key(f.list, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier));
    EXPECT_FALSE(f.Button(f.list, Qt::LeftButton));
    // Three pairs, from the Alt arrows, the Back and Forward keys and the mouse buttons; the
    // refused inputs have added nothing.
    EXPECT_EQ(f.ran, (std::vector<std::string>{"Back", "Forward", "Back", "Forward", "Back", "Forward"}));
}

TEST(FrameEventFilter, PlainF1IsSwallowedAndOtherWindowsAreLeftAlone)
{
    FilterFixture f;
    EXPECT_TRUE(f.Key(f.list, Qt::Key_F1));
    // F1 is swallowed in the second window too, while Back and Tab pass through there.
    EXPECT_TRUE(f.Key(&f.other_window, Qt::Key_F1));
    EXPECT_FALSE(f.Key(f.list, Qt::Key_F1, Qt::ShiftModifier));
    EXPECT_FALSE(f.Key(&f.other_window, Qt::Key_Back));
    EXPECT_FALSE(f.Key(&f.other_window, Qt::Key_Tab));
    EXPECT_TRUE(f.ran.empty());
}

TEST(FrameEventFilter, RestoringTheMinimisedWindowShowsTheLockoutDialogAgain)
{
    FilterFixture f;
    // The event carries the old state: the window was minimised and is not now, which makes this a
    // restore.
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    EXPECT_FALSE(f.filter.eventFilter(&f.main, &restored));
    EXPECT_TRUE(f.ran.empty()) << "no lockout dialog";
    f.lockout_dialog_up = true;
    EXPECT_FALSE(f.filter.eventFilter(&f.main, &restored));
    // The old state is not minimised, so this is no restore and the dialog must not be shown a
    // second time.
    QWindowStateChangeEvent maximised(Qt::WindowNoState);
    f.filter.eventFilter(&f.main, &maximised);
    EXPECT_EQ(f.ran, std::vector<std::string>{"ShowLockoutDialog"});
}

TEST(FrameEventFilter, AcceleratorsOfDeleteAndSelectAll)
{
    // Lists compare in order, so plain Delete has to come before Shift+Delete.
    EXPECT_EQ(vc::shell::AcceleratorsOf(vc::shell::kDeleteCommand),
              (QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}));
    EXPECT_EQ(vc::shell::AcceleratorsOf(vc::shell::kSelectAllCommand),
              QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_A)});
    EXPECT_TRUE(vc::shell::AcceleratorsOf(32790).isEmpty());
}

} // namespace
} // namespace vc::test
