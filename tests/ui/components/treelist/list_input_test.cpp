// Hit testing, the wheel, the mouse and the keys on a shown list.
#include "list_fixture.h"

#include "support/ui/wait_until.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_label_edit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using vc::test::ListFixture;

namespace list_input_test {
namespace {

// Shows the owner and waits until its window is active, since keyboard focus works only in an
// active window. It returns void because ASSERT_TRUE can be used only in such a function.
void Show(ListFixture& fixture)
{
    fixture.owner.resize(320, 240);
    fixture.owner.show();
    fixture.owner.activateWindow();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &fixture.owner; }));
    QApplication::processEvents();
}

// Puts the second column at x 100 to 179, right after the fixture's 100-pixel "Name" column.
void TwoColumns(ListFixture& fixture)
{
    fixture.list->AddColumn("Size", LVCFMT_LEFT, 80, 1);
}

// A move with buttons held, which QTest's own move does not report.
void MoveHeld(QWidget* widget, QPoint point, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // For a move, Qt expects no single button as the cause and the held ones in the buttons
    // argument.
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Sends only an angle delta and leaves the pixel delta null. One notch of an ordinary wheel is
// 120, and a negative value scrolls down.
void Wheel(QWidget* widget, int delta)
{
    const QPoint at(10, 10);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// The middle of an item's label, in the rows' coordinates.
QPoint LabelPoint(SECListCtrl* list, int item)
{
    QRect label;
    list->GetItemRect(item, 0, label, LVIR_LABEL);
    return label.center();
}

// Each point is checked for all three answers at once: the item, the flags and the column. Points
// are in the rows' coordinates, so a negative y lies in the header.
TEST(ListHitTest, AnswersItemsFlagsAndColumnsOverHeaderAndRows)
{
    ListFixture fixture(3);
    TwoColumns(fixture);
    Show(fixture);
    SECListCtrl* list = fixture.list;
    // The points rely on rows of equal height: h / 2 is in row 0, h + h / 2 in row 1, 2 * h + 1
    // just inside row 2, and 3 * h + 5 below the last row but still inside the list.
    const int h = list->GetRowHeight(0);
    QRect label;
    ASSERT_TRUE(list->GetItemRect(0, 0, label, LVIR_LABEL));
    // The list's left edge lies at minus the viewport's offset when seen from the rows; five
    // pixels further left is outside the control itself.
    const int left_of_client = -list->viewport()->x() - 5;
    struct Case
    {
        QPoint point;
        int item;
        std::uint32_t flags;
        int column;
    };
    // The columns meet at x 100, so 99 and 103 test the divider's catch area on both sides, and
    // both must name column 0, the one left of it. Points outside the control give column -1,
    // while the empty area below the rows still gives column 0.
    const Case cases[] = {
        {{label.left() + 1, h / 2}, 0, LVHT_ONITEMROW | LVHT_ONITEMLABEL, 0},
        {{label.left() - 3, h / 2}, 0, LVHT_ONITEMROW | LVHT_LEFTOFLABEL, 0},
        {{label.right() + 5, h + h / 2}, 1, LVHT_ONITEMROW | LVHT_RIGHTOFLABEL, 0},
        {{120, 2 * h + 1}, 2, LVHT_ONITEMROW, 1},
        {{99, -10}, -1, LVHT_ONDIVIDER, 0},
        {{103, -10}, -1, LVHT_ONDIVIDER, 0},
        {{50, -10}, -1, LVHT_ONHEADING, 0},
        {{150, -10}, -1, LVHT_ONHEADING, 1},
        {{10, 3 * h + 5}, -1, LVHT_NOWHERE, 0},
        {{left_of_client, 10}, -1, LVHT_TOLEFT, -1},
        {{10, 5000}, -1, LVHT_BELOW, -1},
        {{5000, 10}, -1, LVHT_TORIGHT, -1},
    };
    for (const Case& c : cases) {
        std::uint32_t flags = 0;
        // A start value that no case expects, so an answer of -1 proves that HitTest wrote it.
        int column = -2;
        EXPECT_EQ(list->HitTest(c.point, &flags, &column), c.item) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(flags, c.flags) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(column, c.column) << c.point.x() << "," << c.point.y();
    }
}

// Small wheel deltas must add up across events, and a wheel turned up at the top must move nothing
// in either direction.
TEST(ListWheel, SumsStepsAndScrollsOnlyWhereItCan)
{
    struct Case
    {
        const char* name;
        bool wide_columns;
        std::vector<int> deltas;
        std::vector<int> tops; // after each delta
        int horizontal_offset;
    };
    // Three deltas of -40 add up to -120, one full notch, so the top row stays 0, 0 and then
    // becomes 1. Each case needs as many tops as deltas, because both are read with the same
    // index.
    const Case cases[] = {
        {"three small steps make one row", false, {-40, -40, -40}, {0, 0, 1}, 0},
        {"up at the top does nothing", false, {120, 240}, {0, 0}, 0},
        {"up at the top with a horizontal bar", true, {120}, {0}, 0},
    };
    for (const Case& c : cases) {
        // Forty rows do not fit into the list's 200 pixels, so there is something to scroll.
        ListFixture fixture(40);
        if (c.wide_columns) {
            // Two columns of 300 pixels in a list 300 wide bring up the horizontal bar. A wheel
            // step that cannot move the rows must not move that bar instead.
            fixture.list->SetColumnWidth(0, 300);
            fixture.list->AddColumn("Size", LVCFMT_LEFT, 300, 1);
        }
        Show(fixture);
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            Wheel(fixture.list->viewport(), c.deltas[i]);
            EXPECT_EQ(fixture.list->GetTopIndex(), c.tops[i]) << c.name << " step " << i;
        }
        EXPECT_EQ(fixture.list->horizontalScrollBar()->value(), c.horizontal_offset) << c.name;
    }
}

TEST(ListMouse, ADragStartsOnceFourPixelsFromThePressAndSendsNoClick)
{
    ListFixture fixture(5);
    Show(fixture);
    QWidget* rows = fixture.list->viewport();
    const QPoint press = LabelPoint(fixture.list, 1);
    // The press alone already selects the item, before it is known whether a drag follows.
    QTest::mousePress(rows, Qt::LeftButton, {}, press);
    EXPECT_TRUE(fixture.list->IsItemSelected(1));
    // Three pixels on either axis are still within the tolerance, so neither move may start a
    // drag.
    MoveHeld(rows, press + QPoint(3, 0));
    MoveHeld(rows, press + QPoint(0, -3));
    EXPECT_TRUE(fixture.list->begin_drags.empty());
    // The fourth pixel starts the drag; the move after it goes further but must not report a
    // second start.
    MoveHeld(rows, press + QPoint(4, 0));
    MoveHeld(rows, press + QPoint(12, 6));
    EXPECT_EQ(fixture.list->begin_drags, std::vector<int>{1});
    // Cleared so that the count below covers the release alone.
    fixture.owner.notifications.clear();
    QTest::mouseRelease(rows, Qt::LeftButton, {}, press + QPoint(12, 6));
    EXPECT_EQ(fixture.owner.Count(NM_CLICK), 0);
    EXPECT_TRUE(fixture.list->IsItemSelected(1));

    // An ordinary click afterwards must count again, which shows that the finished drag left no
    // state behind.
    QTest::mouseClick(rows, Qt::LeftButton, {}, LabelPoint(fixture.list, 2));
    EXPECT_EQ(fixture.owner.Count(NM_CLICK), 1);
}

// A press on an item that is already selected must keep the whole selection, since it may be the
// start of a drag of all of them. Only the release without a move narrows it to the one item and
// moves the focus there.
TEST(ListMouse, AReleaseInsideASelectionLeavesThatItemAlone)
{
    ListFixture fixture(4);
    Show(fixture);
    fixture.Select({0, 1, 2}, 1, 0);
    QWidget* rows = fixture.list->viewport();
    QTest::mousePress(rows, Qt::LeftButton, {}, LabelPoint(fixture.list, 2));
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{0, 1, 2}));
    QTest::mouseRelease(rows, Qt::LeftButton, {}, LabelPoint(fixture.list, 2));
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{2});
    EXPECT_EQ(fixture.list->GetFocusItem(), 2);
}

// Both runs use the same style and start with item 1 selected and focused, so only the kind of
// click decides whether an editor opens.
TEST(ListMouse, TwoSlowClicksEditAfterTheDelayADoubleClickNever)
{
    for (const bool double_click : {false, true}) {
        ListFixture fixture(3, WS_CHILD | LVS_REPORT | LVS_EDITLABELS | LVS_NOLABELWRAP);
        Show(fixture);
        fixture.Select({1}, 1);
        QWidget* rows = fixture.list->viewport();
        const QPoint label = LabelPoint(fixture.list, 1);
        if (double_click) {
            QTest::mouseDClick(rows, Qt::LeftButton, {}, label);
        } else {
            QTest::mouseClick(rows, Qt::LeftButton, {}, label);
            QTest::qWait(50);
            QTest::mouseClick(rows, Qt::LeftButton, {}, label);
            EXPECT_EQ(fixture.list->GetEditControl(), nullptr) << "not before the delay";
        }
        // Longer than the edit delay. The double click run waits just as long, so a missing editor
        // there means that none was pending.
        QTest::qWait(700);
        EXPECT_EQ(fixture.list->GetEditControl() != nullptr, !double_click) << double_click;
        EXPECT_EQ(fixture.owner.Count(NM_DBLCLK), double_click ? 1 : 0);
    }
}

TEST(ListMouse, DividerDragStopsAtTenPixelsAndEscapeRestores)
{
    for (const bool escape : {false, true}) {
        ListFixture fixture(3);
        TwoColumns(fixture);
        Show(fixture);
        QWidget* bar = fixture.list->header()->viewport();
        // The last pixel of the 100-pixel first column, which lies in the divider's catch area.
        const QPoint divider(99, 10);
        QTest::mousePress(bar, Qt::LeftButton, {}, divider);
        MoveHeld(bar, QPoint(60, 10));
        // The pointer is now 97 pixels left of the press, which would leave a width of 3, so the
        // lower limit of 10 applies.
        MoveHeld(bar, QPoint(2, 10));
        // Checked before the release: the width follows the pointer during the drag.
        EXPECT_EQ(fixture.list->GetColumnWidth(0), 10) << escape;
        if (escape) {
            // The key goes to the list and not to the header, where the mouse drag is running.
            QTest::keyClick(fixture.list, Qt::Key_Escape);
            EXPECT_EQ(fixture.list->GetColumnWidth(0), 100);
        }
        // After Escape the button is still down. This release must not apply the abandoned width
        // again.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, 10));
        EXPECT_EQ(fixture.list->GetColumnWidth(0), escape ? 100 : 10);
        // The list's own width and the section of Qt's header are kept separately and must agree.
        EXPECT_EQ(fixture.list->header()->sectionSize(0), escape ? 100 : 10);
        EXPECT_EQ(fixture.list->GetColumnWidth(1), 80);
    }
}

TEST(ListKeys, SpaceTogglesTheFocusItemInBothSelectionModes)
{
    // Zero leaves multiple selection on; the other run adds LVS_SINGLESEL.
    for (const std::uint32_t mode : {0u, static_cast<std::uint32_t>(LVS_SINGLESEL)}) {
        ListFixture fixture(3, WS_CHILD | LVS_REPORT | mode);
        Show(fixture);
        fixture.Select({1}, 1);
        fixture.list->setFocus();
        QTest::keyClick(fixture.list, Qt::Key_Space);
        EXPECT_FALSE(fixture.list->IsItemSelected(1)) << mode;
        // Space clears only the selection. The focus has to stay, or the second press would have
        // no item to select again.
        EXPECT_EQ(fixture.list->GetFocusItem(), 1) << mode;
        QTest::keyClick(fixture.list, Qt::Key_Space);
        EXPECT_TRUE(fixture.list->IsItemSelected(1)) << mode;
        EXPECT_GE(fixture.owner.Count(LVN_KEYDOWN), 2);
    }
}

// Starting at item 1, Down moves the selection to 2 and the anchor with it. Shift+Down keeps the
// anchor at 2 and selects 2 to 3. End and Home without Shift drop that range and select only item
// 4, then item 0.
TEST(ListKeys, ArrowsSelectShiftExtendsFromTheAnchor)
{
    ListFixture fixture(5);
    Show(fixture);
    fixture.Select({1}, 1);
    fixture.list->setFocus();
    QTest::keyClick(fixture.list, Qt::Key_Down);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{2});
    QTest::keyClick(fixture.list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(fixture.list->GetSelectedItems(), (std::vector<int>{2, 3}));
    QTest::keyClick(fixture.list, Qt::Key_End);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{4});
    QTest::keyClick(fixture.list, Qt::Key_Home);
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{0});
    // Without an open label editor, Return is passed on to the owner as NM_RETURN.
    QTest::keyClick(fixture.list, Qt::Key_Return);
    EXPECT_EQ(fixture.owner.Count(NM_RETURN), 1);
}

// A parent that accepts every command and keeps the ids in order of arrival. It takes no list
// notifications, so the list also has to work under such a parent.
class CancelOwner : public QWidget, public CommandTarget
{
public:
    bool OnCommand(std::uint32_t command_id) override
    {
        commands.push_back(command_id);
        return true;
    }
    std::vector<std::uint32_t> commands;
};

TEST(ListKeys, TabAndEscapeReachTheParent)
{
    CancelOwner owner;
    auto* list = new SECListCtrl();
    list->Create(WS_CHILD | LVS_REPORT, QRect(0, 0, 200, 100), &owner, 7);
    list->InsertItem(0, "one");
    // Created after the list, so it comes next in Qt's default tab order.
    auto* next = new QLineEdit(&owner);
    next->move(0, 120);
    owner.resize(240, 160);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &owner; }));
    list->setFocus();
    // Focus may arrive with a delay, and the Tab step below has to start from the list.
    ASSERT_TRUE(vc::test::WaitUntil([&] { return list->hasFocus(); }));
    QTest::keyClick(list, Qt::Key_Escape);
    // Escape reaches the parent as exactly one cancel command.
    EXPECT_EQ(owner.commands, std::vector<std::uint32_t>{kIdCancel});
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
}

TEST(ListKeys, FocusChangesAreReported)
{
    ListFixture fixture(2);
    // A second widget that can take the focus is needed, or the list would never lose it. At y 210
    // it sits below the 200-pixel-high list.
    auto* elsewhere = new QLineEdit(&fixture.owner);
    elsewhere->move(0, 210);
    Show(fixture);
    fixture.list->setFocus();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return fixture.list->hasFocus(); }));
    elsewhere->setFocus();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return elsewhere->hasFocus(); }));
    // Exactly one report for each direction: a repeated one would fail the test as well.
    EXPECT_EQ(fixture.owner.Count(NM_SETFOCUS), 1);
    EXPECT_EQ(fixture.owner.Count(NM_KILLFOCUS), 1);
}

// LVS_NOLABELWRAP decides what Enter means: with it, Enter ends the edit and stores the text;
// without it, the label may have several lines and Enter adds one. Escape drops the typed text in
// both styles.
TEST(ListLabelEditKeys, EnterCommitsUnlessLabelsWrapEscapeCancels)
{
    struct Case
    {
        std::uint32_t style;
        Qt::Key key;
        bool still_editing;
        const char* text_after;
    };
    // A null text_after marks the case in which the editor stays open, where the new line in the
    // editor is checked instead of the item's text.
    const Case cases[] = {
        {LVS_NOLABELWRAP, Qt::Key_Return, false, "typed"},
        {0, Qt::Key_Return, true, nullptr},
        {LVS_NOLABELWRAP, Qt::Key_Escape, false, "item 0"},
        {0, Qt::Key_Escape, false, "item 0"},
    };
    for (const Case& c : cases) {
        ListFixture fixture(2, WS_CHILD | LVS_REPORT | LVS_EDITLABELS | c.style);
        Show(fixture);
        SECListLabelEdit* editor = fixture.list->EditLabel(0, 0);
        ASSERT_NE(editor, nullptr);
        editor->setPlainText("typed");
        QTest::keyClick(editor, c.key);
        EXPECT_EQ(fixture.list->GetEditControl() != nullptr, c.still_editing) << c.style << " " << c.key;
        // The editor may be gone once the edit has ended, so it is read only in the branch where
        // it must still be open.
        if (c.text_after != nullptr)
            EXPECT_EQ(fixture.Text(0), c.text_after) << c.style << " " << c.key;
        else
            EXPECT_TRUE(editor->toPlainText().contains(QLatin1Char('\n'))) << "Enter breaks the line";
    }
}

} // namespace

} // namespace list_input_test
