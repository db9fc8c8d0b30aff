// What the list shows: cell colours by state, the edited cell, and the tips
// over cut-off cells.
#include "list_fixture.h"

#include "support/ui/grab.h"
#include "support/ui/wait_until.h"
#include "ui/components/treelist/list_system_colors.h"
#include "ui/components/treelist/sec_list_label_edit.h"
#include "ui/components/treelist/sec_list_tip_wnd.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using vc::test::ListFixture;

namespace {

// Shows the owner at a fixed size and waits until it is active, because keyboard focus, and the
// colours that depend on it, need an active window. ASSERT_TRUE requires a function returning
// void, and a failure leaves Show alone, not the test that called it.
void Show(ListFixture& fixture)
{
    fixture.owner.resize(320, 240);
    fixture.owner.show();
    fixture.owner.activateWindow();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &fixture.owner; }));
    QApplication::processEvents();
}

// A pixel inside the highlight behind the label but left of its text, in
// the list widget's coordinates.
QPoint HighlightPoint(SECListCtrl* list, int item)
{
    QRect label;
    list->GetItemRect(item, 0, label, LVIR_LABEL);
    // GetItemRect answers in viewport coordinates while the grabbed image is of the whole list, so
    // the point is shifted by the viewport's place inside it.
    return list->viewport()->mapTo(list, QPoint(label.left() - 1, label.center().y()));
}

// The selected row has three looks: the selection colour with focus, the system's menu colour
// without focus when LVS_SHOWSELALWAYS is set, and the ordinary text background otherwise.
TEST(ListDrawing, SelectedLabelColoursFollowFocusAndShowSelAlways)
{
    const QColor selected_bk(200, 0, 0);
    const QColor text_bk(255, 255, 255);
    struct Case
    {
        const char* name;
        bool show_sel_always;
        bool focused;
        QColor expected;
    };
    const Case cases[] = {
        {"unfocused, plain", false, false, text_bk},
        {"unfocused, selection shown", true, false, ListSystemColors::Get().menu},
        {"focused", false, true, selected_bk},
    };
    for (const Case& c : cases) {
        ListFixture fixture(2, WS_CHILD | LVS_REPORT | (c.show_sel_always ? LVS_SHOWSELALWAYS : 0));
        // Gives the focus another place to go, so that the unfocused cases really take it from the
        // list.
        auto* elsewhere = new QLineEdit(&fixture.owner);
        elsewhere->move(0, 210);
        fixture.list->SetSelBkColor(selected_bk);
        fixture.list->SetTextBkColor(text_bk);
        fixture.Select({0}, 0);
        Show(fixture);
        if (c.focused)
            fixture.list->setFocus();
        else
            elsewhere->setFocus();
        // The colour depends on the focus, so the pixels are read only after the focus has reached
        // the expected state.
        ASSERT_TRUE(vc::test::WaitUntil([&] { return fixture.list->hasFocus() == c.focused; })) << c.name;
        EXPECT_EQ(vc::test::PixelAt(fixture.list, HighlightPoint(fixture.list, 0)), c.expected) << c.name;
        // The unselected row never shows the selection.
        EXPECT_EQ(vc::test::PixelAt(fixture.list, HighlightPoint(fixture.list, 1)), text_bk) << c.name;
    }
}

TEST(ListDrawing, TheEditedCellShowsNoText)
{
    ListFixture fixture(2, WS_CHILD | LVS_REPORT | LVS_EDITLABELS | LVS_NOLABELWRAP);
    const QColor paper(255, 255, 255);
    fixture.list->SetBkColor(paper);
    Show(fixture);
    QRect row;
    fixture.list->GetItemRect(1, 0, row, LVIR_BOUNDS);
    // The row's corner is mapted from the viewport to the list, since the crop is taken from an
    // image of the list.
    const QRect row_in_list(fixture.list->viewport()->mapTo(fixture.list, row.topLeft()), row.size());
    // Unselected row 1 on white paper: anything not white is ink.
    auto ink_in_row = [&] {
        const QImage image = vc::test::GrabImage(fixture.list).copy(row_in_list);
        // All pixels of the row minus those in the paper colour; what is left was drawn, text
        // included.
        return image.width() * image.height() - vc::test::CountPixels(image, paper);
    };
    // The text has to be seen before the edit starts, or finding no ink afterwards would prove
    // nothing.
    ASSERT_GT(ink_in_row(), 0);
    SECListLabelEdit* editor = fixture.list->EditLabel(1, 0);
    ASSERT_NE(editor, nullptr);
    editor->hide(); // what lies under the editor
    EXPECT_EQ(ink_in_row(), 0);
}

TEST(ListDrawing, FullRowSelectionAndGridLinesReachAcrossTheRow)
{
    const QColor selected_bk(200, 0, 0);
    const QColor paper(255, 255, 255);
    const QColor shadow = ListSystemColors::Get().button_shadow;
    struct Case
    {
        const char* name;
        std::uint32_t ex_style;
        QColor far_in_row; // right of the label, inside the row
        QColor under_row;  // the row's last pixel line, right of the label
    };
    const Case cases[] = {
        {"label only", 0, paper, paper},
        {"full row", LVXS_FULLROWSELECT, selected_bk, selected_bk},
        {"row lines", LVXS_HORZGRID, paper, shadow},
    };
    for (const Case& c : cases) {
        ListFixture fixture(2, WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS);
        fixture.list->AddColumn("Size", LVCFMT_LEFT, 80, 1);
        fixture.list->SetBkColor(paper);
        fixture.list->SetSelBkColor(selected_bk);
        // Adds the style of the case and removes none; 0 leaves the list as it is.
        fixture.list->ModifyListStyleEx(0, c.ex_style, false);
        fixture.Select({0}, 0);
        Show(fixture);
        fixture.list->setFocus();
        ASSERT_TRUE(vc::test::WaitUntil([&] { return fixture.list->hasFocus(); }));
        QRect row;
        fixture.list->GetItemRect(0, 0, row, LVIR_BOUNDS);
        // At x 90 the point lies to the right of the short label but still in the row, so it takes
        // the selection colour only when the selection covers the full row.
        const QPoint far_in_row = fixture.list->viewport()->mapTo(fixture.list, QPoint(90, row.center().y()));
        // QRect::bottom() is the last pixel line inside the row, which is where a horizontal grid
        // line is drawn.
        const QPoint under_row = fixture.list->viewport()->mapTo(fixture.list, QPoint(90, row.bottom()));
        // rgb() compares plain 8-bit colours, so a system colour held in another form of QColor
        // still matches the grabbed pixel.
        EXPECT_EQ(vc::test::PixelAt(fixture.list, far_in_row).rgb(), c.far_in_row.rgb()) << c.name;
        EXPECT_EQ(vc::test::PixelAt(fixture.list, under_row).rgb(), c.under_row.rgb()) << c.name;
    }
}

struct TipFixture
{
    // Both columns are 60 wide. The label of row 0 and the size of row 1 are too long for that,
    // while the label of row 2 fits, which gives the tests cut-off cells in either column and one
    // cell without a tip.
    TipFixture() : fixture(0, WS_CHILD | LVS_REPORT | LVS_NOLABELWRAP)
    {
        SECListCtrl* list = fixture.list;
        list->SetListStyleEx(list->GetListStyleEx() | LVXS_TIPS, false);
        list->SetColumnWidth(0, 60);
        list->AddColumn("Size", LVCFMT_LEFT, 60, 1);
        for (int i = 0; i < 3; ++i)
            list->InsertItem(i, "item " + std::to_string(i));
        list->SetItemText(0, 0, "a name much too long for its column");
        list->SetItemText(2, 0, "x");
        // Sub-items are on callback: the owner answers them.
        fixture.owner.display_answer = [](LVITEMA& item) {
            // Answers for texts on callback, which here are the sizes: the long text for row 1 and
            // "s" for the others.
            item.text = ListText::Of(item.iItem == 1 ? "a size text that is far too long" : "s");
        };
    }

    SECListTipWnd* Tip() { return fixture.list->GetTipWindow(); }

    // Puts the pointer 8 pixels inside the cell's left edge at half its height, and then handles
    // the waiting events so that the tip has been shown or hidden when the function returns.
    void MoveTo(int item, int column)
    {
        QRect cell;
        fixture.list->GetItemRect(item, column, cell, LVIR_BOUNDS);
        QTest::mouseMove(fixture.list->viewport(), QPoint(cell.left() + 8, cell.center().y()));
        QApplication::processEvents();
    }

    ListFixture fixture;
};

// Moves straight from cell to cell, so the one tip window has to take over the new cell's text and
// position and disappear over a text that fits.
TEST(ListTips, ShowWholeTextsOfCutOffCellsOneAtATime)
{
    TipFixture tips;
    Show(tips.fixture);
    tips.MoveTo(0, 0);
    ASSERT_TRUE(tips.Tip()->isVisible());
    EXPECT_EQ(tips.Tip()->text(), "a name much too long for its column");
    EXPECT_EQ(tips.Tip()->row(), 0);

    tips.MoveTo(1, 1);
    ASSERT_TRUE(tips.Tip()->isVisible());
    // This text is not stored in the list: it comes from the owner's answer, so the tip must ask
    // for it too.
    EXPECT_EQ(tips.Tip()->text(), "a size text that is far too long");
    EXPECT_EQ(tips.Tip()->column(), 1);

    tips.MoveTo(2, 0);
    EXPECT_FALSE(tips.Tip()->isVisible()) << "a fitting text has no tip";

    tips.MoveTo(0, 0);
    // The tip has to be up again first, or the check after the key press would pass without the
    // key doing anything.
    ASSERT_TRUE(tips.Tip()->isVisible());
    QTest::keyClick(tips.fixture.list, Qt::Key_Down);
    EXPECT_FALSE(tips.Tip()->isVisible()) << "keys hide the tip";
}

TEST(ListTips, ATipAtTheRightScreenEdgeEndsThere)
{
    TipFixture tips;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Show(tips.fixture);
    // The owner's left edge is now about 90 pixels from the right edge of the screen, too little
    // for the long name, so a tip that simply started at its cell would run off the screen.
    tips.fixture.owner.move(screen.right() - 90, 50);
    QApplication::processEvents();
    tips.MoveTo(0, 0);
    ASSERT_TRUE(tips.Tip()->isVisible());
    // QRect::right() is the last column inside a rectangle, so equal values mean that the tip ends
    // on the screen's last pixel column.
    EXPECT_EQ(tips.Tip()->geometry().right(), screen.right());
}

} // namespace
