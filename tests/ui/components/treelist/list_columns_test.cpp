// Columns: new sub-items on callback, the label column's width, renumbering
// on deletion, and the automatic column of a list created without the report
// view.
#include "list_fixture.h"
#include "ui/components/dialogs/control_ids.h"

#include <QHeaderView>
#include <gtest/gtest.h>

namespace {

using vc::test::ListFixture;

// Adds three columns to a list that already has its label column at index 0. Two of them make a
// new sub-item and the third shares one, so the list ends with four columns and two sub-items.
TEST(ListColumns, ANewSubItemGoesIntoEveryItemOnCallback)
{
    ListFixture fixture(3);
    LVCOLUMNA column;
    column.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_WIDTH;
    column.heading = "Size";
    // -1 asks for a new sub-item. The width of -1 becomes 10 for this column, while the column
    // added last, which shares sub-item 1, keeps its -1.
    column.iSubItem = -1;
    column.cx = -1;
    EXPECT_EQ(fixture.list->AddColumn(column), 1);
    EXPECT_EQ(fixture.list->GetSubItemCount(), 1);
    EXPECT_EQ(fixture.list->GetColumnWidth(1), 10);
    EXPECT_EQ(fixture.list->GetColumnSubItem(1), 1);
    for (int item = 0; item < 3; ++item) {
        // The label is not among the sub_items, so one added sub-item makes a size of 1. Its text
        // is on callback, which means that the owner is asked for it when it is needed.
        ASSERT_EQ(fixture.list->GetRow(item)->sub_items.size(), 1u);
        EXPECT_TRUE(fixture.list->GetRow(item)->SubItem(1)->text.IsCallback());
        EXPECT_TRUE(fixture.list->ItemNeedsCallback(item));
    }
    // A sub-item above the count also makes a new one; an existing one is shared.
    EXPECT_EQ(fixture.list->AddColumn("Date", LVCFMT_RIGHT, 50, 7), 2);
    // Sub-item 7 was asked for, but numbers are given without gaps: with one sub-item present the
    // new one becomes 2.
    EXPECT_EQ(fixture.list->GetColumnSubItem(2), 2);
    EXPECT_EQ(fixture.list->GetColumnWidth(2), 50);
    EXPECT_EQ(fixture.list->AddColumn("Size again", LVCFMT_LEFT, -1, 1), 3);
    EXPECT_EQ(fixture.list->GetColumnSubItem(3), 1);
    EXPECT_EQ(fixture.list->GetColumnWidth(3), -1);
    EXPECT_EQ(fixture.list->GetSubItemCount(), 2);
}

TEST(ListColumns, IndexZeroShowsTheItemsOwnTextAndEarlierColumnsKeepTheirCells)
{
    ListFixture fixture(2);
    fixture.list->AddColumn("Size");
    LVITEMA cell;
    cell.mask = LVIF_TEXT | LVIF_DI_SETITEM;
    cell.iItem = 1;
    cell.iSubItem = 1;
    cell.text = ListText::Of("3 KB");
    fixture.list->SetItem(cell, false);
    // At index 0 the centred format and sub-item 1 are both set aside: the column there is
    // left-aligned and shows the item's own text.
    EXPECT_EQ(fixture.list->InsertColumn(0, "Front", LVCFMT_CENTER, 40, 1, false), 0);
    EXPECT_EQ(fixture.list->GetColumnFormat(0), LVCFMT_LEFT);
    EXPECT_EQ(fixture.list->GetColumnSubItem(0), 0);
    // A new sub-item before existing columns: they keep showing their own cells.
    EXPECT_EQ(fixture.list->InsertColumn(1, "Kind", LVCFMT_LEFT, 30, -1, false), 1);
    // The two insertions moved "Size" from index 1 to 3: the order is now Front, Kind, the first
    // label column, Size. The cell is looked up through the column's sub-item, so "3 KB" must have
    // stayed with its column whatever its number.
    EXPECT_EQ(fixture.list->GetColumnHeading(3), "Size");
    EXPECT_EQ(fixture.Text(1, fixture.list->GetColumnSubItem(3)), "3 KB");
    EXPECT_TRUE(fixture.list->GetRow(1)->SubItem(fixture.list->GetColumnSubItem(1))->text.IsCallback());
    EXPECT_EQ(fixture.list->listModel()->columnCount(), 4);
    // The same text has to come out of the Qt model, which the view draws from.
    EXPECT_EQ(fixture.list->listModel()->index(1, 3).data().toString(), "3 KB");
}

TEST(ListColumns, DeletingGivesTheWidthToTheLabelColumnAndRenumbers)
{
    // Runs the same deletion with and without LVXS_KEEPWIDTHS, the style that decides whether the
    // label column takes over the freed width.
    for (bool keep_widths : {false, true}) {
        SCOPED_TRACE(keep_widths);
        ListFixture fixture(2);
        if (keep_widths)
            fixture.list->ModifyListStyleEx(0, LVXS_KEEPWIDTHS, false);
        fixture.list->AddColumn("Size", LVCFMT_LEFT, 30);
        fixture.list->AddColumn("Date", LVCFMT_LEFT, 40);
        LVITEMA date;
        date.mask = LVIF_TEXT | LVIF_DI_SETITEM;
        date.iItem = 0;
        // Date is sub-item 2 at this point; after the deletion the same cell is read as sub-item
        // 1.
        date.iSubItem = 2;
        date.text = ListText::Of("today");
        fixture.list->SetItem(date, false);
        fixture.owner.notifications.clear();

        EXPECT_TRUE(fixture.list->DeleteColumn(std::string("Size")));
        EXPECT_EQ(fixture.list->GetColumnCount(), 2);
        // The label column is 100 wide and the deleted one 30, which makes 130 unless the widths
        // are kept.
        EXPECT_EQ(fixture.list->GetColumnWidth(0), keep_widths ? 100 : 130);
        EXPECT_EQ(fixture.list->GetSubItemCount(), 1);
        EXPECT_EQ(fixture.list->GetColumnSubItem(1), 1);
        // The cells must move down together with the column's number, or the Date column would
        // show the texts of the deleted Size.
        EXPECT_EQ(fixture.Text(0, 1), "today");
        EXPECT_EQ(fixture.list->GetRow(1)->sub_items.size(), 1u);
        // The heading is gone after the first deletion, and index 5 lies past the last column;
        // both calls must report false.
        EXPECT_FALSE(fixture.list->DeleteColumn(std::string("Size")));
        EXPECT_FALSE(fixture.list->DeleteColumn(5));
    }
}

// A sub-item's cells go only with the last column that shows it. Columns 1 and 2 both show
// sub-item 1, so deleting column 1 leaves both sub-items, and Date keeps number 2 instead of being
// renumbered.
TEST(ListColumns, DeletingOneOfTwoColumnsShowingASubItemKeepsItsCells)
{
    ListFixture fixture(2);
    fixture.list->AddColumn("Size", LVCFMT_LEFT, 30);
    fixture.list->AddColumn("Size again", LVCFMT_LEFT, 30, 1);
    fixture.list->AddColumn("Date", LVCFMT_LEFT, 30);
    EXPECT_TRUE(fixture.list->DeleteColumn(1));
    EXPECT_EQ(fixture.list->GetSubItemCount(), 2);
    EXPECT_EQ(fixture.list->GetColumnSubItem(1), 1);
    EXPECT_EQ(fixture.list->GetColumnSubItem(2), 2);
    EXPECT_EQ(fixture.list->GetRow(0)->sub_items.size(), 2u);
}

TEST(ListColumns, DeleteAllColumnsKeepsTheSubItems)
{
    ListFixture fixture(2);
    fixture.list->AddColumn("Size");
    fixture.Select({1}, 1, 1);
    fixture.list->DeleteAllColumns();
    EXPECT_EQ(fixture.list->GetColumnCount(), 0);
    EXPECT_EQ(fixture.list->GetSubItemCount(), 1);
    EXPECT_EQ(fixture.list->GetRow(0)->sub_items.size(), 1u);
    QRect inner;
    fixture.list->GetInnerRect(inner);
    // With no columns left, column 0 still reports a width, that of the whole inner area.
    EXPECT_EQ(fixture.list->GetColumnWidth(0), inner.width());
    // The selection lives on and new columns reuse the slots in order.
    EXPECT_EQ(fixture.list->GetSelectedItems(), std::vector<int>{1});
    fixture.list->AddColumn("Name", LVCFMT_LEFT, 80, 0);
    EXPECT_EQ(fixture.list->AddColumn("Size"), 1);
    // Sub-item 1 outlived its column and still counts, so the new "Size" gets sub-item 2 and each
    // row then holds two cells.
    EXPECT_EQ(fixture.list->GetColumnSubItem(1), 2);
    EXPECT_EQ(fixture.list->GetRow(0)->sub_items.size(), 2u);
}

TEST(ListColumns, GetAndSetColumnByMask)
{
    ListFixture fixture;
    LVCOLUMNA values;
    values.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    values.heading = "Renamed";
    values.fmt = LVCFMT_RIGHT;
    values.cx = 77;
    EXPECT_TRUE(fixture.list->SetColumn(0, values, true));
    LVCOLUMNA read;
    // The mask names the fields to fill in. Format is missing from it, so read.fmt keeps its
    // initial value although the column is now right-aligned.
    read.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    // The limit counts the closing zero as in Windows, so 4 leaves three characters: "Renamed" is
    // read as "Ren".
    read.cchTextMax = 4;
    // A value no column has, so the 0 checked below must have been written by GetColumn.
    read.iSubItem = 99;
    EXPECT_TRUE(fixture.list->GetColumn(0, read));
    EXPECT_EQ(read.heading, "Ren");
    EXPECT_EQ(read.cx, 77);
    EXPECT_EQ(read.iSubItem, 0);
    EXPECT_EQ(read.fmt, LVCFMT_LEFT); // not asked
    // The width must also reach the Qt header, which lays out the visible columns.
    EXPECT_EQ(fixture.list->header()->sectionSize(0), 77);
    int index = -1;
    int sub_item = -1;
    EXPECT_TRUE(fixture.list->FindColumn("Renamed", &index, &sub_item));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(sub_item, 0);
    // Headings are compared with regard to case.
    EXPECT_FALSE(fixture.list->HasColumn("renamed"));
    EXPECT_FALSE(fixture.list->GetColumn(1, read));
}

TEST(ListCreation, WithoutTheReportViewOneTwentyPixelColumnAndNoHeader)
{
    vc::test::RecordingOwner owner;
    auto* list = new vc::test::RecordingList();
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | LVS_SINGLESEL, QRect(0, 0, 200, 100), &owner, 7));
    // A list can be created once. The second call must fail and change nothing, which is why the
    // control id is still 7 below.
    EXPECT_FALSE(list->Create(WS_CHILD, QRect(), &owner, 8));
    EXPECT_EQ(list->GetColumnCount(), 1);
    // Without LVS_REPORT the list makes its own column, 20 pixels wide and with no heading. A
    // column added later goes after it and leaves its width alone.
    EXPECT_EQ(list->GetColumnWidth(0), 20);
    EXPECT_EQ(list->GetColumnHeading(0), "");
    EXPECT_FALSE(list->IsHeaderShown());
    EXPECT_TRUE(list->HasStyle(LVS_SINGLESEL));
    EXPECT_EQ(list->GetDlgCtrlID(), 7);
    EXPECT_EQ(list->AddColumn("Second", LVCFMT_LEFT, 60, -1), 1);
    EXPECT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumnWidth(0), 20);
    EXPECT_EQ(list->GetSubItemCount(), 1);
}

TEST(ListCreation, StylesMoveOutOfTheWindowStyles)
{
    SECListCtrl list;
    SECListCreateStruct create{WS_CHILD | WS_BORDER | 0x0C00 | LVS_REPORT | LVS_EDITLABELS,
                               0x00000200 | LVXS_FULLROWSELECT | LVXS_VERTGRID};
    // The struct is changed in place: the list's own bits move into the list, and both fields keep
    // the other bits for the window. A bit left behind would be taken for a window style.
    list.ApplyCreateStyles(create);
    EXPECT_EQ(list.GetListStyle(), LVS_REPORT | LVS_EDITLABELS);
    EXPECT_EQ(list.GetListStyleEx(), LVXS_FULLROWSELECT | LVXS_VERTGRID);
    EXPECT_EQ(create.style, WS_CHILD | WS_BORDER | 0x0C00u);
    EXPECT_EQ(create.dwExStyle, 0x00000200u);
}

TEST(ListCreation, SubstituteDlgItemTakesThePlaceholdersPlace)
{
    QWidget dialog;
    // The order of creation sets both the order of the children and the focus chain, so the
    // placeholder starts between its two neighbours.
    auto* before = new QWidget(&dialog);
    auto* placeholder = new QWidget(&dialog);
    auto* after = new QWidget(&dialog);
    for (QWidget* widget : {before, placeholder, after})
        widget->setFocusPolicy(Qt::StrongFocus);
    placeholder->setGeometry(10, 20, 150, 90);
    // A plain widget has no list styles, so they travel in this property. The list takes
    // LVS_REPORT from it, and with that style no automatic column is made, hence the count of 0
    // below.
    placeholder->setProperty(SECListBaseC::kWindowStyleProperty, WS_CHILD | WS_TABSTOP | LVS_REPORT);
    SetControlId(placeholder, 1003);

    auto* list = new SECListCtrl();
    // No control has id 1004. The failed call must leave the list unused, because the next call
    // substitutes the same object.
    EXPECT_FALSE(list->SubstituteDlgItem(1004, &dialog));
    ASSERT_TRUE(list->SubstituteDlgItem(1003, &dialog));
    EXPECT_EQ(FindControl(&dialog, 1003), list);
    EXPECT_EQ(list->parentWidget(), &dialog);
    EXPECT_EQ(list->geometry(), QRect(10, 20, 150, 90));
    EXPECT_TRUE(list->HasStyle(LVS_REPORT));
    EXPECT_EQ(list->GetColumnCount(), 0);
    EXPECT_EQ(before->nextInFocusChain(), list);
    QWidget* next = list->nextInFocusChain(); // past the list's own parts
    // The list's inner widgets follow it in the focus chain. They are skipped to reach the next
    // control of the dialog, which has to be the one that followed the placeholder.
    while (list->isAncestorOf(next))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, after);
    // Three direct children mean that the list replaced the placeholder and was not merely added
    // beside it.
    EXPECT_EQ(dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3);
}

} // namespace
