// The list view: the list fills it and takes its focus, header clicks sort,
// the focus rule, and row tooltips asked from the derived view.
#include "../list/list_fixture.h"
#include "support/fatal_cases.h"
#include "support/ui/wait_until.h"

#include "ui/components/header/flat_header_ctrl.h"
#include "ui/components/list/vellum_list_model.h"
#include "ui/components/listview/vellum_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A view whose tips name the row and column; rows with an empty text have none.
class TipView : public CVellumListView
{
public:
    // Builds the data the tests count on: two text columns sorted by column 0 ascending, and three
    // rows whose column 0 holds "a", "b" and "c" while column 1 stays empty. The rows carry user
    // data 1 to 3.
    explicit TipView(unsigned styles = 0) : CVellumListView(styles)
    {
        const auto columns = vc::test::MakeColumns({{ColumnText}, {ColumnText}});
        GetListCtrl().InitColumns(2, 0, columns.data(), -1, true);
        GetListCtrl().InitRows(3);
        for (int row = 0; row < 3; ++row) {
            GetListCtrl().SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
            GetListCtrl().SetText(row, 0, std::string(1, static_cast<char>('a' + row)));
        }
        GetListCtrl().Redisplay();
        resize(300, 200);
    }

    void GetToolTipText(int row, int column, QString& text) override
    {
        ++questions;
        // For the silent row the caller's string is left untouched, which is how a view says that
        // it has no tip to give.
        if (row != silent_row)
            text = QStringLiteral("%1 row %2 column %3").arg(prefix).arg(row).arg(column);
    }

    // Changing this while a tip is up tells a tip that was asked for again from one that still
    // shows its old text.
    QString prefix = QStringLiteral("tip");
    int silent_row = 1;
    int questions = 0;
};

// Returns void because the fatal gtest assertions need it. A failure here ends only this helper:
// the calling test goes on, with the failure recorded.
void ShowActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

QPoint CellCentre(CVellumListCtrl& list, int row, int column)
{
    // visualRect answers in viewport coordinates, so the point fits events sent to the viewport,
    // not to the list widget around it.
    return list.visualRect(list.ListModel()->index(row, column)).center();
}

bool SendHelpEvent(CVellumListCtrl& list, QPoint point)
{
    // sendEvent delivers before it returns, so the visibility read on the next line is already the
    // answer to this event. No delay is involved, unlike the tip that follows a mouse move.
    QHelpEvent event(QEvent::ToolTip, point, list.viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(list.viewport(), &event);
    return QToolTip::isVisible();
}

class ListViewTips : public ::testing::Test
{
protected:
    // Qt keeps one tooltip for the whole application. One left showing would make the next test's
    // isVisible() true before it has done anything.
    void TearDown() override { QToolTip::hideText(); }
};

TEST_F(ListViewTips, AHelpEventOverARowShowsTheViewsText)
{
    TipView view;
    ShowActive(&view);
    CVellumListCtrl& list = view.GetListCtrl();
    // Row 2 with column 1 uses two different numbers, so a swap of row and column on the way to
    // GetToolTipText would show in the text.
    ASSERT_TRUE(SendHelpEvent(list, CellCentre(list, 2, 1)));
    EXPECT_EQ(QToolTip::text(), "tip row 2 column 1");
    EXPECT_EQ(list.RowTip().TipRow(), 2);
}

TEST_F(ListViewTips, NoTipWhereTheViewHasNone)
{
    struct Case
    {
        const char* what;
        bool other_window_active;
        int row; // -1: below the last row
    };
    // Row 1 is TipView's silent row. The last case uses row 0, which does have a text, so that the
    // inactive window alone accounts for the missing tip.
    const Case cases[] = {
        {"empty text", false, 1},
        {"below the rows", false, -1},
        {"inactive window", true, 0},
    };
    for (const Case& c : cases) {
        QToolTip::hideText();
        TipView view;
        QWidget other;
        ShowActive(&view);
        // Activating a second window takes the active state from the view while the view stays
        // visible and can still receive the event.
        if (c.other_window_active)
            ShowActive(&other);
        CVellumListCtrl& list = view.GetListCtrl();
        // The point below the rows lies 5 pixels above the viewport's bottom edge. It relies on
        // three rows being too short to fill a view 200 pixels high.
        const QPoint point =
            c.row >= 0 ? CellCentre(list, c.row, 0) : QPoint(20, list.viewport()->height() - 5);
        EXPECT_FALSE(SendHelpEvent(list, point)) << c.what;
    }
}

TEST_F(ListViewTips, TheTipFollowsTheCursorAndItsRowsChanges)
{
    TipView view;
    ShowActive(&view);
    CVellumListCtrl& list = view.GetListCtrl();
    const QPoint over_row_0 = CellCentre(list, 0, 0);
    // The move is sent straight to the viewport, so the test does not depend on where the real
    // cursor is. This path shows the tip after a pause, hence the check for no tip first and the
    // wait after it.
    QMouseEvent move(QEvent::MouseMove, over_row_0, list.viewport()->mapToGlobal(over_row_0), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
    EXPECT_FALSE(QToolTip::isVisible()) << "the cursor has not rested yet";
    ASSERT_TRUE(vc::test::WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "tip row 0 column 0");

    // The prefix changes before either row does, so the tip's text shows whether the view was
    // asked again: after the edit of row 2 it must still begin with "tip", after the edit of row 0
    // with "changed".
    view.prefix = QStringLiteral("changed");
    list.SetText(2, 1, "other row");
    list.Redisplay();
    EXPECT_EQ(QToolTip::text(), "tip row 0 column 0") << "another row changed";
    list.SetText(0, 1, "this row");
    list.Redisplay();
    EXPECT_EQ(QToolTip::text(), "changed row 0 column 0");

    const QPoint over_row_1 = CellCentre(list, 1, 0);
    QMouseEvent to_silent(QEvent::MouseMove, over_row_1, list.viewport()->mapToGlobal(over_row_1),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Row 1 is the silent row, so no new tip can take the place of the old one and IsShown() must
    // turn false.
    QCoreApplication::sendEvent(list.viewport(), &to_silent);
    EXPECT_FALSE(list.RowTip().IsShown()) << "another row hides the tip";
}

// A view that opens its row menu from its own filter on the list, as the
// panes do, so the list itself never sees the request.
class MenuOpeningView : public TipView
{
public:
    // The filter goes on both objects because a mouse request is sent to the viewport and a
    // keyboard request to the list. Qt runs the filter installed last first, so this one comes
    // before those a base constructor put on the same object.
    MenuOpeningView()
    {
        GetListCtrl().installEventFilter(this);
        GetListCtrl().viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return TipView::eventFilter(watched, event);
        // Records the state at the moment a pane would open its menu. The tip must be gone by now,
        // not merely soon after, and returning true then keeps the request from the list.
        tip_shown_at_menu = QToolTip::isVisible();
        return true;
    }

    // Starts as true so that a case whose request never reaches the filter fails instead of
    // passing unnoticed.
    bool tip_shown_at_menu = true;
};

TEST_F(ListViewTips, AMenuADialogOrAKeyHidesTheTip)
{
    enum class Action { MouseMenu, KeyboardMenu, Key, FocusElsewhere, DialogOpens, MenuOpens };
    struct Case
    {
        const char* what;
        Action action;
    };
    const Case cases[] = {
        {"right click", Action::MouseMenu},
        {"menu key", Action::KeyboardMenu},
        {"a key", Action::Key},
        {"focus to another widget", Action::FocusElsewhere},
        {"a dialog opens", Action::DialogOpens},
        {"a menu opens", Action::MenuOpens},
    };
    for (const Case& c : cases) {
        MenuOpeningView view;
        // Gives the focus somewhere to go. It sits at y 180 in a view 200 high, clear of row 0,
        // where the tip is asked for.
        auto* other = new QLineEdit(&view);
        other->move(0, 180);
        ShowActive(&view);
        CVellumListCtrl& list = view.GetListCtrl();
        // The list must hold the focus first, or moving it to the line edit would not be a loss of
        // focus for the list.
        list.setFocus();
        const QPoint point = CellCentre(list, 0, 0);
        // The tip has to be up before the action, since the checks for a hidden tip would
        // otherwise pass without proving anything. A failure here ends the whole test, not just
        // this case.
        ASSERT_TRUE(SendHelpEvent(list, point)) << c.what;
        // The dialog and the menu have the view as parent but live on the stack. Declared after
        // the view, they are destroyed before it, so the parent never tries to delete them.
        QDialog dialog(&view);
        QMenu menu(&view);
        menu.addAction(QStringLiteral("item"));
        switch (c.action) {
        case Action::MouseMenu: {
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, list.viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(list.viewport(), &event);
            EXPECT_FALSE(view.tip_shown_at_menu) << c.what << ": the menu opened under the tip";
            break;
        }
        case Action::KeyboardMenu: {
            // Goes to the list itself, as a key request reaches the focused widget, while the
            // right click above goes to the viewport.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), list.mapToGlobal(QPoint()));
            QCoreApplication::sendEvent(&list, &event);
            EXPECT_FALSE(view.tip_shown_at_menu) << c.what << ": the menu opened under the tip";
            break;
        }
        case Action::Key:
            QTest::keyClick(&list, Qt::Key_Down);
            break;
        case Action::FocusElsewhere:
            other->setFocus();
            break;
        case Action::DialogOpens:
            // open() returns at once, where exec() would block the test in the dialog's own event
            // loop. popup() below is used for the same reason.
            dialog.open();
            break;
        case Action::MenuOpens:
            menu.popup(list.viewport()->mapToGlobal(point));
            break;
        }
        EXPECT_FALSE(QToolTip::isVisible()) << c.what;
        EXPECT_FALSE(list.RowTip().IsShown()) << c.what;
        // The menu is still open at this point, so a fresh help event over a row that has a text
        // must be refused. It is closed only after that check.
        if (c.action == Action::MenuOpens) {
            EXPECT_FALSE(SendHelpEvent(list, point)) << "no tip while a menu is open";
            menu.close();
        }
        QToolTip::hideText();
    }
}

void BaseToolTipText()
{
    CVellumListView view;
    QString text;
    // A plain CVellumListView is needed to reach the base version, because TipView's override
    // would answer instead.
    view.GetToolTipText(0, 0, text);
}

TEST(ListViewDeathTest, TheBaseToolTipTextIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"base GetToolTipText", &BaseToolTipText, "CVellumListView::GetToolTipText"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(ListView, TheListFillsTheViewAndTakesItsFocus)
{
    TipView view;
    ShowActive(&view);
    view.resize(420, 260);
    // The list may take its new size only once events have run, so the test waits for it instead
    // of comparing right after resize().
    ASSERT_TRUE(vc::test::WaitUntil([&view] { return view.GetListCtrl().size() == view.size(); }));
    // The focus is given to the view but asked of the list: the view must pass it on.
    view.setFocus();
    EXPECT_TRUE(view.GetListCtrl().hasFocus());
}

void ClickHeader(CVellumListCtrl& list, int column)
{
    CFlatHeaderCtrl* header = list.FlatHeader();
    // The middle of the section, in the header viewport's coordinates. A section that starts at
    // 100 and is 80 wide is clicked at x 140, well away from the edges where a drag would resize
    // it.
    const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

TEST(ListView, HeaderClicksSort)
{
    struct Case
    {
        const char* what;
        unsigned styles;
        // Needs one entry for each element of clicks, because the loop indexes it by click number
        // without a check.
        std::vector<std::pair<int, bool>> after_each_click; // sort column, ascending
    };
    // The list starts on column 0 ascending. A click on the sorted column turns the order round,
    // and a click on another column sorts that one ascending, even if it was descending when last
    // used: the final click on 0 gives ascending again. Without the sort header the starting state
    // must survive all five clicks.
    const Case cases[] = {
        {"sorting header", 0, {{0, false}, {0, true}, {1, true}, {1, false}, {0, true}}},
        {"no sort header", ListStyleNoSortHeader, {{0, true}, {0, true}, {0, true}, {0, true}, {0, true}}},
    };
    const int clicks[] = {0, 0, 1, 1, 0};
    for (const Case& c : cases) {
        TipView view(c.styles);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        CVellumListCtrl& list = view.GetListCtrl();
        for (std::size_t i = 0; i < std::size(clicks); ++i) {
            ClickHeader(list, clicks[i]);
            EXPECT_EQ(list.GetSortColumn(), c.after_each_click[i].first) << c.what << ", click " << i;
            EXPECT_EQ(list.GetSortAscending(), c.after_each_click[i].second) << c.what << ", click " << i;
        }
    }
}

TEST(ListView, ExtraStylesReachTheList)
{
    TipView single(ListStyleSingleSelection);
    EXPECT_EQ(single.GetListCtrl().selectionMode(), QAbstractItemView::SingleSelection);
    TipView plain;
    EXPECT_EQ(plain.GetListCtrl().selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(plain.GetListCtrl().editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Row 0 becomes current but not selected, and only when no row is selected or current. The second
// case shows that a selection alone is enough to leave the current index invalid.
TEST(ListFocus, GainingTheFocusMakesRow0CurrentWhenNothingIs)
{
    struct Case
    {
        const char* what;
        int rows;
        int selected; // -1 none
        int current;  // -1 none
        int current_after;
        bool row_0_selected_after;
    };
    const Case cases[] = {
        {"nothing selected or current", 3, -1, -1, 0, false},
        {"a selected row", 3, 2, -1, -1, false},
        {"a current row", 3, -1, 1, 1, false},
        {"no rows", 0, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        auto list = vc::test::MakeTextList(std::vector<std::string>(static_cast<std::size_t>(c.rows), "x"));
        QItemSelectionModel* selection = list->selectionModel();
        // select() changes the selection without moving the current index, and setCurrentIndex()
        // with NoUpdate does the reverse, so a case can set either state without the other.
        if (c.selected >= 0)
            selection->select(list->ListModel()->index(c.selected, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (c.current >= 0)
            selection->setCurrentIndex(list->ListModel()->index(c.current, 0), QItemSelectionModel::NoUpdate);
        // The event is sent directly, so the list need not be shown or have an active window.
        QFocusEvent focus_in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(list.get(), &focus_in);
        const QModelIndex current = list->currentIndex();
        EXPECT_EQ(current.isValid() ? current.row() : -1, c.current_after) << c.what;
        if (c.rows > 0) {
            EXPECT_EQ(selection->isRowSelected(0, QModelIndex()), c.row_0_selected_after) << c.what;
        }
    }
}

TEST(ListViewLabels, TheFirstCellIsEditedInPlaceAndKeepsItsText)
{
    struct Case
    {
        const char* what;
        unsigned styles;
        bool allow;
        int column; // the cell the edit key is pressed on
        int key;
        bool opens;
        // The texts expected from the end callback, in order. A nullopt is a cancelled edit, and
        // an empty vector means that the callback must not be called at all.
        std::vector<std::optional<QString>> ends;
    };
    const Case cases[] = {
        {"typed and confirmed",
         ListStyleEditLabels,
         true,
         0,
         Qt::Key_Return,
         true,
         {QStringLiteral("typed")}},
        {"from another cell", ListStyleEditLabels, true, 1, Qt::Key_Return, true, {QStringLiteral("typed")}},
        {"cancelled", ListStyleEditLabels, true, 0, Qt::Key_Escape, true, {std::nullopt}},
        {"refused", ListStyleEditLabels, false, 0, Qt::Key_Return, false, {}},
        {"without the style", 0, true, 0, Qt::Key_Return, false, {}},
    };
    for (const Case& c : cases) {
        TipView view(c.styles);
        view.show();
        CVellumListCtrl& list = view.GetListCtrl();
        std::vector<int> begun;
        std::vector<std::optional<QString>> ends;
        // The first callback decides whether the editor may open, and the second is told how the
        // edit ended. Both capture locals by reference, and those outlive the list's use of them
        // in this pass.
        list.SetLabelEditCallbacks(
            [&](int row) {
                begun.push_back(row);
                return c.allow;
            },
            [&](int row, const std::optional<QString>& text) {
                EXPECT_EQ(row, 1);
                ends.push_back(text);
            });
        list.setFocus();
        // Row 1 holds "b" in column 0 and nothing in column 1. When the key is pressed on column 1
        // the editor must still open with "b", which shows that the edit goes to the first cell.
        list.setCurrentIndex(list.ListModel()->index(1, c.column));
        QTest::keyClick(&list, Qt::Key_F2);
        auto* editor = list.viewport()->findChild<QLineEdit*>();
        EXPECT_EQ(editor != nullptr && editor->isVisible(), c.opens) << c.what;
        EXPECT_EQ(list.IsLabelEditing(), c.opens) << c.what;
        if (editor != nullptr && c.opens) {
            EXPECT_EQ(editor->text(), QStringLiteral("b")) << c.what;
            editor->setText(QStringLiteral("typed"));
            QTest::keyClick(editor, static_cast<Qt::Key>(c.key));
        }
        // Lets queued events run before the results are read, so that an end reported late, or
        // reported twice, is still counted.
        QApplication::processEvents();
        EXPECT_EQ(ends, c.ends) << c.what;
        // The typed text is only handed to the callback. The list keeps "b" even after a confirmed
        // edit, so storing the new label is up to whoever set the callbacks.
        EXPECT_EQ(list.GetItemText(1, 0), "b") << c.what;
        EXPECT_FALSE(list.IsLabelEditing()) << c.what;
    }
}

} // namespace
