// The column layout in the profile: a round trip, and stored values that do
// not fit the list are ignored.
#include "list_fixture.h"
#include "ui/components/header/flat_header_ctrl.h"
#include "ui/components/list/column_layout.h"
#include "ui/components/profile/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

using vc::test::MakeList;

// These tests move a column layout through the profile and compare the display order, the widths
// and the sort of a list before and after loading. The tests that store a layout share this one
// section and entry, so each of them writes its own value before it loads. The helpers build
// text-only columns and read the header back, and the byte-level cases start from one valid
// encoding and damage a single spot.
const QString kSection = kDocumentListSection;
const QString kEntry = kDocumentListEntry;

std::vector<vc::test::ColumnSpec> TextColumns(int count)
{
    return std::vector<vc::test::ColumnSpec>(static_cast<std::size_t>(count),
                                             vc::test::ColumnSpec{ColumnText});
}

std::vector<int> VisualOrder(const CVellumListCtrl& list)
{
    // The index is the display position and the value is the column, so {3, 0, 1, 2} means that
    // column 3 is shown first.
    std::vector<int> order;
    for (int position = 0; position < list.FlatHeader()->count(); ++position)
        order.push_back(list.FlatHeader()->logicalIndex(position));
    return order;
}

std::vector<int> Widths(const CVellumListCtrl& list)
{
    // Widths are listed by column, not by position, so moving a section does not shift them.
    std::vector<int> widths;
    for (int column = 0; column < list.FlatHeader()->count(); ++column)
        widths.push_back(list.FlatHeader()->sectionSize(column));
    return widths;
}

TEST(ListLayout, RoundTripThroughTheProfile)
{
    auto saved = MakeList(TextColumns(4));
    saved->FlatHeader()->moveSection(3, 0); // display order 3, 0, 1, 2
    saved->FlatHeader()->resizeSection(1, 123);
    saved->SortAndDisplay(2, true);
    saved->SaveColumnSettings(kSection, kEntry);

    const QByteArray value = *Profile().GetProfileBinary(kSection, kEntry);
    // A 12-byte head is followed by 8 bytes for each column: 8 * 4 + 12 = 44 for four columns.
    ASSERT_EQ(value.size(), 8 * 4 + 12);
    // Three little-endian 32-bit fields: version 1, column count 4, then sort column 2 with the
    // top bit set for the ascending sort. The explicit length is needed because the bytes contain
    // zeros.
    EXPECT_EQ(value.left(12), QByteArray("\x01\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x80", 12));
    EXPECT_EQ(value.mid(12, 16),
              QByteArray("\x03\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 16));

    // A fresh list has order 0 to 3, widths of 60 and no sort column, so the values checked below
    // can only come from the profile.
    auto loaded = MakeList(TextColumns(4));
    loaded->LoadColumnSettings(kSection, kEntry);
    EXPECT_EQ(VisualOrder(*loaded), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(Widths(*loaded), (std::vector<int>{60, 123, 60, 60}));
    EXPECT_EQ(loaded->GetSortColumn(), 2);
    EXPECT_TRUE(loaded->GetSortAscending());
    EXPECT_EQ(loaded->GetTieBreakColumn(), 0) << "the tie-break column is not stored";
}

TEST(ListLayout, AStoredWidthOfZeroComesBackAs20)
{
    // Sort column 1, descending, order 0, 1. The second width is 65581, whose low 16 bits are 45;
    // the first is 0, which loads as 20.
    ColumnLayout layout{1, false, {0, 1}, {0, 0x10000 + 45}};
    Profile().WriteProfileBinary(kSection, kEntry, EncodeColumnLayout(layout));
    auto list = MakeList(TextColumns(2));
    list->LoadColumnSettings(kSection, kEntry);
    EXPECT_EQ(Widths(*list), (std::vector<int>{20, 45})) << "widths travel as 16 bits";
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_FALSE(list->GetSortAscending());
}

struct IgnoredCase
{
    const char* what;
    std::function<QByteArray()> value;
};

QByteArray ValidFor3()
{
    return EncodeColumnLayout(ColumnLayout{2, true, {2, 1, 0}, {10, 11, 12}});
}

// The value is taken by copy and one byte is replaced. Offset 0 is the version, 4 the count, 8 the
// sort column, and the order starts at 12 with four bytes per entry.
QByteArray Patched(QByteArray value, int offset, char byte)
{
    value[offset] = byte;
    return value;
}

TEST(ListLayout, ValuesThatDoNotFitAreIgnored)
{
    // From the valid order 2, 1, 0, setting offset 12 to 1 gives 1, 1, 0, and setting offset 16 to
    // 9 gives 2, 9, 0. Sort column 3 is one past the last of three columns.
    const IgnoredCase cases[] = {
        {"17 columns stored, 18 present",
         [] {
             std::vector<int> order(17);
             std::iota(order.begin(), order.end(), 0);
             return EncodeColumnLayout(ColumnLayout{0, true, order, std::vector<int>(17, 30)});
         }},
        {"wrong version", [] { return Patched(ValidFor3(), 0, 2); }},
        {"count field differs", [] { return Patched(ValidFor3(), 4, 2); }},
        {"sort column out of range", [] { return Patched(ValidFor3(), 8, 3); }},
        {"order repeats a column", [] { return Patched(ValidFor3(), 12, 1); }},
        {"order names a missing column", [] { return Patched(ValidFor3(), 16, 9); }},
        {"one byte short", [] { return ValidFor3().chopped(1); }},
        {"empty", [] { return QByteArray(); }},
    };
    for (const IgnoredCase& c : cases) {
        // The label selects the list size: one that begins with "17" gets 18 columns, the others
        // 3.
        const int columns = std::string(c.what).rfind("17", 0) == 0 ? 18 : 3;
        // Sorting by column 1 descending differs from the column 2 ascending in ValidFor3, so a
        // value applied only in part would show.
        auto list = MakeList(TextColumns(columns), 0, 1, false);
        const std::vector<int> order = VisualOrder(*list);
        const std::vector<int> widths = Widths(*list);
        Profile().WriteProfileBinary(kSection, kEntry, c.value());
        list->LoadColumnSettings(kSection, kEntry);
        EXPECT_EQ(VisualOrder(*list), order) << c.what;
        EXPECT_EQ(Widths(*list), widths) << c.what;
        EXPECT_EQ(list->GetSortColumn(), 1) << c.what;
        EXPECT_FALSE(list->GetSortAscending()) << c.what;
    }
    // The unchanged value itself is taken.
    Profile().WriteProfileBinary(kSection, kEntry, ValidFor3());
    auto list = MakeList(TextColumns(3));
    list->LoadColumnSettings(kSection, kEntry);
    EXPECT_EQ(VisualOrder(*list), (std::vector<int>{2, 1, 0}));
}

TEST(ListLayout, AMissingValueChangesNothing)
{
    auto list = MakeList(TextColumns(2), 0, 1);
    // This is a different key from the one the other tests here write, so their stored layouts
    // cannot reach this list.
    list->LoadColumnSettings(kMessageListSection, kMessageListEntry);
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_EQ(Widths(*list), (std::vector<int>{60, 60}));
}

} // namespace
