// Misuse of the list control ends the process through FatalError naming the
// method that caught it.
#include "list_fixture.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

namespace {

using vc::test::MakeList;

// Each function below drives a list control into one kind of misuse, and the single test at the
// end runs them all from a table that pairs a function with the method name expected in the fatal
// message. They share this description: column 0 holds text and column 1 integers. Functions that
// test the column set-up, or calls made before it, build a bare control, while the others take one
// from MakeList, which has already called InitColumns. The steps ahead of the bad call must stay
// valid, because an earlier failure would name a different method.
const std::vector<vc::test::ColumnSpec> kTextAndInteger = {{ColumnText}, {ColumnInteger}};

void InitColumnsTwice()
{
    // MakeList has already called InitColumns, so the call below is the second; its arguments are
    // valid by themselves, which leaves the repetition as the only fault.
    auto list = MakeList(kTextAndInteger);
    const auto columns = vc::test::MakeColumns(kTextAndInteger);
    list->InitColumns(2, 0, columns.data(), -1, true);
}

void InitNoColumns()
{
    CVellumListCtrl list;
    const auto columns = vc::test::MakeColumns(kTextAndInteger);
    list.InitColumns(0, 0, columns.data(), -1, true);
}

void InitWithTieBreakOutOfRange()
{
    CVellumListCtrl list;
    const auto columns = vc::test::MakeColumns(kTextAndInteger);
    // With two columns the tie-break index may be 0 or 1, so 2 is the first value past the end.
    list.InitColumns(2, 2, columns.data(), -1, true);
}

void InitWithSortColumnOutOfRange()
{
    CVellumListCtrl list;
    const auto columns = vc::test::MakeColumns(kTextAndInteger);
    // -1 is an accepted sort column, as MakeList's default shows, so -2 is the nearest value below
    // the range.
    list.InitColumns(2, 0, columns.data(), -2, true);
}

void InitWithUnknownType()
{
    CVellumListCtrl list;
    auto columns = vc::test::MakeColumns(kTextAndInteger);
    // The bad type goes into the second column, so a check that looked only at the first would
    // miss it.
    columns[1].type = 8;
    list.InitColumns(2, 0, columns.data(), -1, true);
}

void RowsBeforeColumns()
{
    CVellumListCtrl list;
    list.InitRows(1);
}

void TextIntoIntegerColumn()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(1);
    // Row 0 exists, so only the type of column 1 is wrong here.
    list->SetText(0, 1, "x");
}

void IntegerIntoTextColumn()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(1);
    list->SetInteger(0, 0, 1);
}

void ReadTextOfIntegerColumn()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(1);
    list->GetItemText(0, 1);
}

void SetterPastTheLastRow()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(2);
    list->SetText(2, 0, "x");
}

void ImagePastTheLastColumn()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(1);
    list->SetImage(0, 2, 1);
}

void DeleteMissingRow()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(1);
    list->DeleteRow(-1);
}

void SortByMissingColumn()
{
    auto list = MakeList(kTextAndInteger);
    list->SortAndDisplay(2, true);
}

void RowOfAnEmptiedList()
{
    auto list = MakeList(kTextAndInteger);
    list->InitRows(2);
    // A second InitRows is allowed; with 0 it drops both rows, so index 0 no longer names one.
    list->InitRows(0);
    list->GetRowUserData(0);
}

void SaveBeforeColumns()
{
    const CVellumListCtrl list;
    list.SaveColumnSettings("Document Type Settings", "Document List");
}

TEST(ListControlDeathTest, MisuseIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"InitColumns twice", &InitColumnsTwice, "CVellumListCtrl::InitColumns"},
        {"InitColumns with no column", &InitNoColumns, "CVellumListCtrl::InitColumns"},
        {"tie-break column out of range", &InitWithTieBreakOutOfRange, "CVellumListCtrl::InitColumns"},
        {"initial sort column below -1", &InitWithSortColumnOutOfRange, "CVellumListCtrl::InitColumns"},
        {"column type 8", &InitWithUnknownType, "CVellumListCtrl::InitColumns"},
        {"rows before columns", &RowsBeforeColumns, "CVellumListCtrl::InitRows"},
        {"SetText on an integer column", &TextIntoIntegerColumn, "CVellumListCtrl::SetText"},
        {"SetInteger on a text column", &IntegerIntoTextColumn, "CVellumListCtrl::SetInteger"},
        {"GetItemText on an integer column", &ReadTextOfIntegerColumn, "CVellumListCtrl::GetItemText"},
        {"row past the last", &SetterPastTheLastRow, "CVellumListCtrl::SetText"},
        {"column past the last", &ImagePastTheLastColumn, "CVellumListCtrl::SetImage"},
        {"DeleteRow -1", &DeleteMissingRow, "CVellumListCtrl::DeleteRow"},
        {"sort by a missing column", &SortByMissingColumn, "CVellumListCtrl::SortAndDisplay"},
        {"row of an emptied list", &RowOfAnEmptiedList, "CVellumListCtrl::GetRowUserData"},
        {"save before columns", &SaveBeforeColumns, "CVellumListCtrl::SaveColumnSettings"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
