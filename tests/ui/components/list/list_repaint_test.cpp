// What a change to a shown, sorted list repaints of its header: a row added
// takes the order of a full sort and the columns keep their widths, while
// the header, whose picture (titles, widths, sort triangle) does not change,
// is not painted again; a change of the sort repaints it.
#include "list_fixture.h"
#include "support/ui/paint_counter.h"
#include "support/ui/wait_until.h"
#include "ui/components/header/flat_header_ctrl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace list_repaint_test {

using vc::test::ColumnSpec;
using vc::test::MakeList;
using vc::test::UserDataInOrder;

// The columns of the messages list: subject (the sort column, descending,
// filled before a sort), flag image, sender, recipients, date sent (the
// tie-break column, where rows on demand keep their time) and size.
constexpr int kSubject = 0;
constexpr int kDate = 4;
constexpr int kFirstRows = 40;

using vc::test::PaintCounter;

// The subjects the owner knows, by user data; a stale row is filled from here.
struct Subjects
{
    std::map<std::uint64_t, std::string> by_id;

    static void Refresh(std::uint64_t user_data, void* context);
    CVellumListCtrl* list = nullptr;
};

void Subjects::Refresh(std::uint64_t user_data, void* context)
{
    auto& self = *static_cast<Subjects*>(context);
    const int row = self.list->FindRow(user_data);
    if (row != -1)
        self.list->SetText(row, kSubject, self.by_id.at(user_data), true);
}

std::string SubjectOf(int number)
{
    return "subject " + std::to_string(number);
}

// The user data in the order a full sort by subject, descending, gives.
std::vector<std::uint64_t> SortedIds(const Subjects& subjects)
{
    std::vector<std::pair<std::uint64_t, std::string>> rows(subjects.by_id.begin(), subjects.by_id.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::uint64_t> ids;
    for (const auto& row : rows)
        ids.push_back(row.first);
    return ids;
}

std::vector<int> Widths(const CVellumListCtrl& list)
{
    std::vector<int> widths;
    for (int column = 0; column < list.header()->count(); ++column)
        widths.push_back(list.header()->sectionSize(column));
    return widths;
}

struct Case
{
    const char* what;
    const char* subject; // of the added row
    bool with_stale_row; // a second row, on demand, added in the same batch
    bool scroll_to_newest;
};

TEST(ListRepaint, AnAddedRowTakesItsPlaceWithoutRepaintingTheHeader)
{
    const Case cases[] = {
        {"a row at the top", "subject 99", false, false},
        {"a row in the middle", "subject 30 b", false, false},
        {"a row at the end", "subject 00", false, false},
        {"a row at the top, scrolled to", "subject 99", false, true},
        {"a row in the middle, scrolled to", "subject 30 b", false, true},
        {"a row at the end, scrolled to", "subject 00", false, true},
        {"a row at the top with a stale row", "subject 99", true, false},
        {"a row in the middle with a stale row, scrolled to", "subject 30 b", true, true},
        {"a row at the end with a stale row", "subject 00", true, false},
    };
    const std::vector<ColumnSpec> columns = {{ColumnSubject, true, true},
                                             {ColumnImage},
                                             {ColumnText},
                                             {ColumnText},
                                             {ColumnDateTime},
                                             {ColumnSize}};
    for (const Case& c : cases) {
        QWidget window;
        window.resize(400, 240);
        std::unique_ptr<CVellumListCtrl> owned = MakeList(columns, kDate, kSubject, false);
        CVellumListCtrl& list = *owned.release();
        list.setParent(&window);
        list.setGeometry(0, 0, 400, 240);
        Subjects subjects;
        subjects.list = &list;
        list.SetRowRefreshCallback(&Subjects::Refresh, &subjects);
        list.SetSortRefreshesStaleRowsOnly(true);
        list.InitRows(kFirstRows);
        for (int row = 0; row < kFirstRows; ++row) {
            const auto id = static_cast<std::uint64_t>(row + 1);
            subjects.by_id[id] = SubjectOf(10 + row);
            list.SetRowUserData(row, id);
            list.SetText(row, kSubject, subjects.by_id[id]);
            list.SetDate(row, kDate, 1000 + row);
        }
        list.Redisplay();
        window.show();
        window.activateWindow();
        // Becoming the active window repaints the header as well.
        ASSERT_TRUE(vc::test::WaitUntil([&] { return window.isActiveWindow(); })) << c.what;
        vc::test::SettleRepaints();
        PaintCounter header_paints;
        list.header()->viewport()->installEventFilter(&header_paints);
        const std::vector<int> widths = Widths(list);

        constexpr std::uint64_t kAdded = 100;
        subjects.by_id[kAdded] = c.subject;
        const int row = list.AddRow();
        list.SetRowUserData(row, kAdded);
        list.SetText(row, kSubject, c.subject);
        list.SetDate(row, kDate, 2000);
        if (c.with_stale_row) {
            constexpr std::uint64_t kStale = 101;
            subjects.by_id[kStale] = "subject 25 b";
            list.SetRowOnDemand(kStale, 2001);
        }
        list.Redisplay();
        if (c.scroll_to_newest)
            list.scrollTo(list.ListModel()->index(list.FindRow(kAdded), 0));
        vc::test::SettleRepaints();

        EXPECT_EQ(UserDataInOrder(list), SortedIds(subjects)) << c.what;
        EXPECT_EQ(Widths(list), widths) << c.what;
        EXPECT_EQ(list.FlatHeader()->GetSortColumn(), kSubject) << c.what;
        EXPECT_FALSE(list.FlatHeader()->GetSortAscending()) << c.what;
        EXPECT_EQ(header_paints.paints, 0) << c.what;
    }
}

struct SortCase
{
    const char* what;
    int column;
    bool ascending;
    bool repaints;
};

TEST(ListRepaint, TheHeaderRepaintsWhenTheSortChanges)
{
    const SortCase cases[] = {
        {"the same sort again", kSubject, false, false},
        {"the sort column the other way", kSubject, true, true},
        {"another sort column", 2, false, true},
    };
    for (const SortCase& c : cases) {
        QWidget window;
        window.resize(400, 240);
        std::unique_ptr<CVellumListCtrl> owned =
            MakeList({{ColumnSubject, true}, {ColumnText}, {ColumnDateTime}}, 2, kSubject, false);
        CVellumListCtrl& list = *owned.release();
        list.setParent(&window);
        list.setGeometry(0, 0, 400, 240);
        list.InitRows(3);
        for (int row = 0; row < 3; ++row) {
            list.SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
            list.SetText(row, kSubject, SubjectOf(row));
        }
        list.Redisplay();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(vc::test::WaitUntil([&] { return window.isActiveWindow(); })) << c.what;
        vc::test::SettleRepaints();
        PaintCounter header_paints;
        list.header()->viewport()->installEventFilter(&header_paints);

        list.SortAndDisplay(c.column, c.ascending);
        vc::test::SettleRepaints();

        EXPECT_EQ(header_paints.paints > 0, c.repaints) << c.what;
        EXPECT_EQ(list.FlatHeader()->GetSortColumn(), c.column) << c.what;
        EXPECT_EQ(list.FlatHeader()->GetSortAscending(), c.ascending) << c.what;
    }
}

} // namespace list_repaint_test
