// Cells of the list control: what reads back after a write, what a fresh row
// holds, what lies in memory, and how rows are found by their user data.
#include "list_fixture.h"
#include "ui/components/list/list_row_store.h"
#include "ui/components/list/vellum_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using vc::test::MakeList;

// The tests address these columns by number: 0 text, 1 subject, 2 date and time, 3 time if today,
// 4 size, 5 image, 6 progress, 7 integer. Changing the order here breaks the calls that pass those
// numbers.
const std::vector<vc::test::ColumnSpec> kAllTypes = {
    {ColumnText}, {ColumnSubject}, {ColumnDateTime}, {ColumnTimeIfToday},
    {ColumnSize}, {ColumnImage},   {ColumnProgress}, {ColumnInteger},
};

// The cut may not split a character. 254 bytes plus a two-byte character make 256, so the whole
// character goes and 254 remain; 253 plus the same character make exactly 255 and stay. After the
// dropped three-byte character the "c" must not move up into the free space.
TEST(ListCells, TextsAreCutAtTheLastWholeCharacterWithin255Bytes)
{
    const std::string two_byte = "\xC3\xA9";       // é
    const std::string three_byte = "\xE2\x82\xAC"; // €
    struct Case
    {
        const char* what;
        std::string text;
        std::string expected;
    } const cases[] = {
        {"300 bytes", std::string(300, 'x'), std::string(255, 'x')},
        {"255 bytes", std::string(255, 'y'), std::string(255, 'y')},
        {"a two-byte character across the limit", std::string(254, 'a') + two_byte, std::string(254, 'a')},
        {"a two-byte character ending at the limit", std::string(253, 'a') + two_byte,
         std::string(253, 'a') + two_byte},
        {"a three-byte character across the limit", std::string(253, 'b') + three_byte + "c",
         std::string(253, 'b')},
        {"empty", "", ""},
    };
    auto list = MakeList({{ColumnText}, {ColumnSubject}});
    list->InitRows(1);
    for (const Case& c : cases) {
        // Text and subject columns have to follow the same rule.
        for (int column = 0; column < 2; ++column) {
            list->SetText(0, column, c.text);
            EXPECT_EQ(list->GetItemText(0, column), c.expected) << c.what << ", column " << column;
        }
    }
    // All 300 bytes are continuation bytes, so stepping back finds no start of a character. The
    // cut then stays at 255 and does not run back to 0.
    EXPECT_EQ(Utf8CutLength(std::string(300, '\x80'), 255), 255u) << "broken text is cut at the limit";
}

// Covers both ways a row comes into being, InitRows and AddRow. Row 0 is first filled and then
// made again, so a value that outlives InitRows would show.
TEST(ListCells, FreshRowsReadZeroEmptyAndNoImage)
{
    auto list = MakeList(kAllTypes);
    list->InitRows(2);
    // Earlier values of a re-created row do not survive.
    list->SetText(0, 0, "old");
    list->SetInteger(0, 7, 9);
    list->SetImage(0, 5, 3);
    list->SetRowUserData(0, 44);
    list->SetRowBold(0, true);
    list->InitRows(2);
    const int added = list->AddRow();
    for (const int row : {0, 1, added}) {
        EXPECT_EQ(list->GetRowUserData(row), 0u);
        EXPECT_FALSE(list->GetRowBold(row));
        EXPECT_EQ(list->GetItemText(row, 0), "");
        EXPECT_EQ(list->GetItemText(row, 1), "");
        EXPECT_EQ(list->GetItemDate(row, 2), 0);
        EXPECT_EQ(list->GetItemDate(row, 3), 0);
        EXPECT_EQ(list->GetItemSize(row, 4), 0);
        EXPECT_EQ(list->GetItemProgress(row, 6), std::make_pair(0.0, 0.0));
        EXPECT_EQ(list->GetItemInteger(row, 7), 0);
        // An image can be set on a column of any type, so the check for -1 goes over all eight
        // columns and not just the image column.
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(list->GetItemImage(row, column), -1) << "column " << column;
    }
}

// The values sit at the edges of what a cell may hold: multi-byte text, a date before 1970, and
// the smallest and largest 64-bit numbers. The progress pair 0.25 and -1.0 has an exact binary
// form, so comparing with == is sound even if it is stored as float.
TEST(ListCells, ValuesReadBackAsWritten)
{
    auto list = MakeList(kAllTypes);
    list->InitRows(1);
    list->SetText(0, 0, "Plan \xC3\xA9t\xC3\xA9");
    list->SetText(0, 1, "Re: Budget");
    list->SetDate(0, 2, -86400);
    list->SetDate(0, 3, 1700000000);
    list->SetSize(0, 4, INT64_MIN);
    list->SetImage(0, 5, 7);
    list->SetProgress(0, 6, 0.25, -1.0);
    list->SetInteger(0, 7, INT64_MAX);
    EXPECT_EQ(list->GetItemText(0, 0), "Plan \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(list->GetItemText(0, 1), "Re: Budget");
    EXPECT_EQ(list->GetItemDate(0, 2), -86400);
    EXPECT_EQ(list->GetItemDate(0, 3), 1700000000);
    EXPECT_EQ(list->GetItemSize(0, 4), INT64_MIN);
    EXPECT_EQ(list->GetItemImage(0, 5), 7);
    EXPECT_EQ(list->GetItemProgress(0, 6), std::make_pair(0.25, -1.0));
    EXPECT_EQ(list->GetItemInteger(0, 7), INT64_MAX);
}

// Reads the row store directly, past the getters that give back clear values. Stored bytes are the
// clear ones XORed with the list's mask, so XORing again with the same mask must return them.
TEST(ListCells, ValuesAndTextsLieMaskedInMemory)
{
    auto list = MakeList(kAllTypes);
    const std::uint8_t mask = list->GetMask();
    // A mask of 0 would change no byte, and the comparisons below would then pass on text lying in
    // clear.
    ASSERT_GE(mask, 1);
    ASSERT_LE(mask, 254);
    list->InitRows(1);
    list->SetText(0, 0, "secret plan");
    list->SetInteger(0, 7, 0x1122334455667788);
    list->SetImage(0, 7, 12);
    list->SetRowUserData(0, 0xABCDEF);

    const ListRowStore& rows = list->Rows();
    const std::string stored_text = rows.StoredText(0, 0);
    // One length byte, then the 11 bytes of "secret plan".
    ASSERT_EQ(stored_text.size(), 1u + 11u);
    EXPECT_EQ(static_cast<unsigned char>(stored_text[0]), 11) << "the length byte is not masked";
    // Both sides are cast to unsigned char because XOR widens to int and plain char may be signed;
    // without the casts equal bytes could compare as different.
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(static_cast<unsigned char>(stored_text[1 + i] ^ mask),
                  static_cast<unsigned char>("secret plan"[i]));

    const auto value = rows.StoredValue(0, 7);
    // The number lies with its lowest byte first, so 0x1122334455667788 starts with 0x88.
    const unsigned char clear[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(value[i] ^ mask, clear[i]) << "byte " << i;
    // A fresh cell holds the masked zero; images and user data lie in clear.
    for (const unsigned char byte : rows.StoredValue(0, 2))
        EXPECT_EQ(byte, mask);
    EXPECT_EQ(rows.Image(0, 7), 12);
    EXPECT_EQ(rows.UserData(0), 0xABCDEFu);
}

// Id 7 sits in rows 1 and 3 and the answer is 3. An id of 0 counts as no id, so rows that never
// got one are not found by it.
TEST(ListCells, FindRowSkipsZeroAndPrefersTheLaterRow)
{
    auto list = MakeList({{ColumnInteger}});
    list->InitRows(4);
    list->SetRowUserData(1, 7);
    list->SetRowUserData(3, 7);
    EXPECT_EQ(list->FindRow(0), -1) << "rows 0 and 2 carry 0";
    EXPECT_EQ(list->FindRow(7), 3);
    EXPECT_EQ(list->FindRow(8), -1);
    // The map follows changes of user data and removed rows.
    list->SetRowUserData(0, 8);
    EXPECT_EQ(list->FindRow(8), 0);
    // The rows below move up by one, so id 7, last found in row 3, must now be found in row 2.
    list->DeleteRow(0);
    EXPECT_EQ(list->FindRow(8), -1);
    EXPECT_EQ(list->FindRow(7), 2);
}

// Adding a row to a map that is up to date must give the same answers as building the map anew.
// The later steps change ids that two rows share, where forgetting or overwriting the wrong row
// would show.
TEST(ListCells, FindRowStaysRightWhileRowsAreAddedOneByOne)
{
    // Rows added one at a time keep the map fresh; every step must still
    // find what a rebuilt map would.
    auto list = MakeList({{ColumnInteger}});
    list->InitRows(0);
    // The second 5 makes row 2 take over from row 0, while 6 and 9 stay unique.
    const std::uint64_t values[] = {5, 6, 5, 9};
    for (const std::uint64_t value : values) {
        // No row carries 999. The lookup is made for its effect on the map, so that the next
        // AddRow meets a map that is up to date.
        ASSERT_EQ(list->FindRow(999), -1); // the map is fresh before each row
        list->SetRowUserData(list->AddRow(), value);
    }
    EXPECT_EQ(list->FindRow(5), 2) << "the later row wins";
    EXPECT_EQ(list->FindRow(6), 1);
    // Row 2 gives up 5. Just dropping the entry would lose row 0, which has carried 5 all along.
    list->SetRowUserData(2, 7);
    EXPECT_EQ(list->FindRow(5), 0) << "the earlier row holds it again";
    EXPECT_EQ(list->FindRow(7), 2);
    // The opposite case: row 0 takes an id that row 3 already has, and the newest write must not
    // win over the later row.
    list->SetRowUserData(0, 9);
    EXPECT_EQ(list->FindRow(9), 3) << "a later row keeps the value";
    // Row 3 lets go of 9 by going back to 0, so the lookup falls back to row 0.
    list->SetRowUserData(3, 0);
    EXPECT_EQ(list->FindRow(9), 0);
    EXPECT_EQ(list->FindRow(0), -1);
}

// The cell holds 255 of the 300 bytes. The given text has to be cut in the same way before the two
// are compared, or a text just written would count as different from its own cell.
TEST(ListCells, TextEqualsComparesWhatTheCellWouldKeep)
{
    auto list = MakeList({{ColumnText}});
    list->InitRows(1);
    const std::string long_text(300, 'x');
    list->SetText(0, 0, long_text);
    EXPECT_TRUE(list->ItemTextEquals(0, 0, long_text)) << "cut to 255 bytes on both sides";
    // The "y" is byte 256, the first one past the cut, so it cannot make a difference. In the next
    // check the "y" is byte 1 and does.
    EXPECT_TRUE(list->ItemTextEquals(0, 0, std::string(255, 'x') + "y")) << "past the cut";
    EXPECT_FALSE(list->ItemTextEquals(0, 0, "y" + std::string(299, 'x')));
    EXPECT_TRUE(list->ItemTextEquals(0, 0, std::string(255, 'x')));
    EXPECT_FALSE(list->ItemTextEquals(0, 0, ""));
    list->SetText(0, 0, "");
    EXPECT_TRUE(list->ItemTextEquals(0, 0, ""));
}

// The ids are multiples of 2^32, so their low 32 bits are all zero; a map that kept only that half
// would take every one of them for 0. Counting from row + 1 keeps row 0 from getting the id 0,
// which is not found.
TEST(ListCells, ManyRowsAreFoundAfterTheMapGrows)
{
    auto list = MakeList({{ColumnInteger}});
    list->InitRows(1000);
    for (int row = 0; row < 1000; ++row)
        list->SetRowUserData(row, 0x100000000ull * static_cast<std::uint64_t>(row + 1));
    for (int row = 0; row < 1000; ++row)
        ASSERT_EQ(list->FindRow(0x100000000ull * static_cast<std::uint64_t>(row + 1)), row);
}

TEST(ListCells, DisplayTextsFollowTheColumnType)
{
    auto list = MakeList(kAllTypes);
    list->InitRows(1);
    const VellumListModel& model = *list->ListModel();
    list->SetSize(0, 4, -5);
    EXPECT_EQ(model.DisplayText(0, 4), "");
    list->SetSize(0, 4, 1024);
    EXPECT_EQ(model.DisplayText(0, 4), "1 KB");
    list->SetSize(0, 4, 1000);
    // Only the ending is checked, which leaves open how the digits of 1000 are grouped.
    EXPECT_TRUE(model.DisplayText(0, 4).endsWith(" bytes"));
    // Column 3 was not written, so it holds 0, which shows as empty text and not as a date in
    // 1970.
    EXPECT_EQ(model.DisplayText(0, 3), "") << "no time";
    list->SetText(0, 1, "Fwd: Plan");
    EXPECT_EQ(model.DisplayText(0, 1), "Fwd: Plan") << "the prefix is skipped only when sorting";
    EXPECT_EQ(model.DisplayText(0, 5), "");
    EXPECT_EQ(model.DisplayText(0, 6), "");
    // The mask leaves out the vertical part of the alignment, so the checks hold whatever that
    // part is.
    EXPECT_EQ(model.data(model.index(0, 4), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(model.data(model.index(0, 5), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
}

// Passed to RefreshRow as its context. The callback gets only a row's user data, so it needs the
// list pointer to find the row and write to it.
struct RefreshLog
{
    std::vector<std::uint64_t> refreshed;
    CVellumListCtrl* list = nullptr;
};

// Stands in for an owner that supplies a row's content when asked. It looks the row up by user
// data at the moment of the call, since sorting may have given the row another number.
void RefreshRow(std::uint64_t user_data, void* context)
{
    auto* log = static_cast<RefreshLog*>(context);
    log->refreshed.push_back(user_data);
    log->list->SetText(log->list->FindRow(user_data), 0, "filled " + std::to_string(user_data), true);
}

TEST(ListCells, OnDemandRowsAreFilledWhenShown)
{
    auto list = MakeList({{ColumnText}, {ColumnText}, {ColumnText}, {ColumnText}, {ColumnDateTime}}, 4, 4);
    RefreshLog log{{}, list.get()};
    list->SetRowRefreshCallback(&RefreshRow, &log);
    list->SetRowOnDemand(30, 300);
    list->SetRowOnDemand(10, 100);
    // Had this call added a row, there would be three. Had it kept the date 300, row 10 with its
    // 100 would come first; with 50, row 30 does.
    list->SetRowOnDemand(30, 50); // the same row again, with a new date
    list->Redisplay();
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{30, 10})) << "sorted by the date";
    // The sort goes by the date, which came with SetRowOnDemand, so no row's text is needed yet.
    EXPECT_TRUE(log.refreshed.empty()) << "nothing is filled before it is shown";
    // Asking the model for the text of row 1 is what triggers the fill, and only for id 10. Row 0
    // stays unfilled.
    const QString shown = list->ListModel()->data(list->ListModel()->index(1, 0)).toString();
    EXPECT_EQ(shown, "filled 10");
    EXPECT_EQ(log.refreshed, (std::vector<std::uint64_t>{10}));
    list->ListModel()->data(list->ListModel()->index(1, 0));
    EXPECT_EQ(log.refreshed.size(), 1u) << "a filled row is no longer stale";
}

// None of these rows is marked stale, yet sorting by column 0 has to call the refresh for all
// three. The first Redisplay sorts by column 1 and must ask for none.
TEST(ListCells, RefreshBeforeSortFillsEveryRow)
{
    auto list = MakeList({{ColumnText, false, true}, {ColumnInteger}}, 1, 1);
    RefreshLog log{{}, list.get()};
    list->SetRowRefreshCallback(&RefreshRow, &log);
    list->InitRows(3);
    for (int row = 0; row < 3; ++row)
        list->SetRowUserData(row, static_cast<std::uint64_t>(row + 7));
    list->Redisplay();
    EXPECT_TRUE(log.refreshed.empty());
    list->SortAndDisplay(0, false);
    EXPECT_EQ(log.refreshed.size(), 3u);
    // The texts are "filled 7" to "filled 9" by now, and false as the second argument sorts them
    // downwards.
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{9, 8, 7}));
}

// With SetSortRefreshesStaleRowsOnly, a sort asks only for rows added through SetRowOnDemand and
// not filled since. The row added with AddRow and written by its owner keeps its text.
TEST(ListCells, AnOwnerKeepingRowsCurrentHasOnlyStaleRowsRefreshedBeforeASort)
{
    auto list = MakeList(
        {{ColumnText, false, true}, {ColumnText}, {ColumnText}, {ColumnText}, {ColumnDateTime}}, 4, 0);
    RefreshLog log{{}, list.get()};
    list->SetRowRefreshCallback(&RefreshRow, &log);
    list->SetSortRefreshesStaleRowsOnly(true);
    const int current = list->AddRow();
    list->SetRowUserData(current, 5);
    list->SetText(current, 0, "filled 5");
    list->SetRowOnDemand(9, 900);
    list->SetRowOnDemand(7, 700);
    list->Redisplay();
    // The order in which stale rows are refreshed is left open, so the log is sorted before it is
    // compared.
    std::sort(log.refreshed.begin(), log.refreshed.end());
    EXPECT_EQ(log.refreshed, (std::vector<std::uint64_t>{7, 9}))
        << "the row set by its owner is not read again";
    // The rows were added as 5, 9, 7. This order comes out only if ids 9 and 7 had their texts
    // before the comparison and were not sorted as empty cells.
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{5, 7, 9}))
        << "the stale rows sort filled";

    log.refreshed.clear();
    list->SortAndDisplay(0, false);
    EXPECT_TRUE(log.refreshed.empty()) << "no row is stale any more";
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{9, 7, 5}));
}

TEST(ListCells, ARowAddedToCurrentRowsIsPlacedWithoutSortingTheOthers)
{
    auto list = MakeList(
        {{ColumnText, false, true}, {ColumnText}, {ColumnText}, {ColumnText}, {ColumnDateTime}}, 4, 0);
    RefreshLog log{{}, list.get()};
    list->SetRowRefreshCallback(&RefreshRow, &log);
    list->SetSortRefreshesStaleRowsOnly(true);
    // Redisplay runs after each single row, so there is just one unplaced row at a time among rows
    // that are already in order.
    const auto add = [&list](std::uint64_t id, const std::string& text) {
        const int row = list->AddRow();
        list->SetRowUserData(row, id);
        list->SetText(row, 0, text);
        list->Redisplay();
    };
    add(1, "b");
    add(2, "d");
    // Set up only now, so layout changes from the first two rows do not count.
    QSignalSpy relaid(list->ListModel(), &QAbstractItemModel::layoutChanged);
    add(3, "e");
    EXPECT_EQ(relaid.count(), 0) << "a row that sorts last stays where it was added";
    // "c" belongs between "b" and "d", and "a" goes before them all. Together with the "e" that
    // stayed put, this covers a place at the end, in the middle and at the top.
    add(4, "c");
    add(5, "a");
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{5, 1, 4, 2, 3}));
    EXPECT_TRUE(log.refreshed.empty());

    // A stale row is filled before the order is known: the full sort again.
    list->SetRowOnDemand(6, 600);
    list->Redisplay();
    EXPECT_EQ(log.refreshed, (std::vector<std::uint64_t>{6}));
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{5, 1, 4, 2, 3, 6}))
        << "\"filled 6\" sorts after the single letters";
    // "cc" falls between "c" and "d", which shows that a single row is still placed properly after
    // the full sort.
    add(7, "cc");
    EXPECT_EQ(vc::test::UserDataInOrder(*list), (std::vector<std::uint64_t>{5, 1, 4, 7, 2, 3, 6}));
}

} // namespace
