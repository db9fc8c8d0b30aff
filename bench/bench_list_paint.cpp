// Painting the list view: a 1280 x 1024 view over 20,000 rows of eight
// columns (name, subject, date, time-if-today, size, progress, integer,
// owner; every fifth row bold), beside a plain QTreeView over a
// QStandardItemModel holding the same texts (the progress as its label):
//   page     grab() of the first page, the best of 20
//   walk     from the top to the end page by page, grab() of each page,
//            the best of 3 walks
// Figures in milliseconds per page and the ratio to the plain view.
#include "support/stopwatch.h"
#include "ui/components/list/list_display.h"
#include "ui/components/list/list_progress_cell.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/components/listview/vellum_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

// Generates one set of pseudo-random rows, loads it into both views and times how long each takes
// to render itself into a pixmap. FillList and FillPlain read the same vector, so differences in
// the figures do not come from different data. Filling, sizing, showing and a first round of event
// processing all come before the first measurement. GrabMs and WalkMsPerPage return single
// samples, and main keeps the lowest of each before printing the ratios.
constexpr int kRows = 20000;
constexpr int kColumns = 8;
constexpr int kPageRepetitions = 20;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

struct RowValues
{
    std::string name;
    std::string subject;
    std::int64_t date;
    std::int64_t today;
    std::int64_t size;
    float progress;
    float second;
    std::int64_t integer;
    std::string owner;
    bool bold;
};

std::vector<RowValues> MakeRows()
{
    // The fixed seed gives the same names, subjects and sizes on every run; only the dates move,
    // because they count back from the current time.
    std::uint64_t state = 42;
    const auto next = [&state] {
        // The unsigned arithmetic wraps at 2^64. The shift drops the low bits, which repeat with
        // short periods in such a generator, and leaves a value below 2^47, so the casts to signed
        // types below stay non-negative.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 17;
    };
    const std::int64_t now = std::time(nullptr);
    std::vector<RowValues> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        RowValues row;
        row.name = "Document " + std::to_string(next() % 100000) + ".txt";
        row.subject = (i % 3 == 0 ? "Re: plan of week " : "Budget for ") + std::to_string(next() % 52);
        row.date = now - static_cast<std::int64_t>(next() % (400 * 86400));
        // Less than three days back, so the column mixes times of today with older ones.
        row.today = now - static_cast<std::int64_t>(next() % (3 * 86400));
        row.size = static_cast<std::int64_t>(next() % 50000000);
        // -1 marks a row without progress, here rows 0, 7, 14 and so on; the others get 0.000 to
        // 1.000 in steps of a thousandth. Marked rows draw no number, so changing this condition
        // shifts the values of all later rows.
        row.progress = (i % 7 == 0) ? -1.0F : static_cast<float>(next() % 1001) / 1000.0F;
        row.second = (i % 4 == 0) ? row.progress / 2 : -1.0F;
        row.integer = static_cast<std::int64_t>(next() % 1000000);
        row.owner = "user" + std::to_string(next() % 300);
        row.bold = i % 5 == 0;
        rows.push_back(row);
    }
    return rows;
}

class BenchListView : public CVellumListView
{
public:
    void GetToolTipText(int, int, QString& text) override { text.clear(); }
};

void FillList(CVellumListCtrl& list, const std::vector<RowValues>& rows)
{
    // The position in these arrays is the column number that the setters below use, so a
    // reordering must be carried through to them and to the labels and texts in FillPlain.
    const std::int32_t types[kColumns] = {ColumnText, ColumnSubject,  ColumnDateTime, ColumnTimeIfToday,
                                          ColumnSize, ColumnProgress, ColumnInteger,  ColumnText};
    const char* titles[kColumns] = {"Name", "Subject",  "Date",  "Modified",
                                    "Size", "Progress", "Count", "Owner"};
    std::vector<ListColumnDesc> columns;
    for (int column = 0; column < kColumns; ++column) {
        ListColumnDesc desc;
        desc.type = types[column];
        desc.title = titles[column];
        desc.width = 150;
        columns.push_back(desc);
    }
    list.InitColumns(kColumns, 0, columns.data(), -1, true);
    list.InitRows(kRows);
    for (int row = 0; row < kRows; ++row) {
        const RowValues& values = rows[static_cast<std::size_t>(row)];
        // Counted from 1, so no row carries a user value of 0.
        list.SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
        list.SetText(row, 0, values.name);
        list.SetText(row, 1, values.subject);
        list.SetDate(row, 2, values.date);
        list.SetDate(row, 3, values.today);
        list.SetSize(row, 4, values.size);
        list.SetProgress(row, 5, values.progress, values.second);
        list.SetInteger(row, 6, values.integer);
        list.SetText(row, 7, values.owner);
        list.SetRowBold(row, values.bold);
    }
    list.Redisplay();
}

void FillPlain(QStandardItemModel& model, const std::vector<RowValues>& rows)
{
    // One moment serves for all rows, so a fill that runs past midnight still formats them against
    // the same day.
    const std::int64_t now = std::time(nullptr);
    model.setColumnCount(kColumns);
    model.setHorizontalHeaderLabels(
        {"Name", "Subject", "Date", "Modified", "Size", "Progress", "Count", "Owner"});
    model.setRowCount(kRows);
    for (int row = 0; row < kRows; ++row) {
        const RowValues& values = rows[static_cast<std::size_t>(row)];
        // The exact comparison with -1 holds because MakeRows stores that very constant.
        const QString texts[kColumns] = {
            QString::fromStdString(values.name),
            QString::fromStdString(values.subject),
            QString::fromStdString(ListValueText(ColumnDateTime, values.date, now)),
            QString::fromStdString(ListValueText(ColumnTimeIfToday, values.today, now)),
            QString::fromStdString(ListValueText(ColumnSize, values.size, now)),
            values.progress == -1.0F ? QString() : ProgressLabel(values.progress),
            QString::fromStdString(ListValueText(ColumnInteger, values.integer, now)),
            QString::fromStdString(values.owner),
        };
        // The model takes ownership of the items. Its row and column counts are already set, so no
        // insertion has to enlarge it.
        for (int column = 0; column < kColumns; ++column)
            model.setItem(row, column, new QStandardItem(texts[column]));
    }
}

constexpr int kWalkRepetitions = 3;

double GrabMs(QWidget* window)
{
    // The elapsed time is read before the pixmap is destroyed, so releasing it is not measured.
    Stopwatch watch;
    const QPixmap page = window->grab();
    return watch.milliseconds();
}

// Milliseconds per page of one walk from the top to the end; pages counts them.
double WalkMsPerPage(QWidget* window, QAbstractItemView* view, int* pages)
{
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(0);
    // Handles what the jump back to the top left pending, so that it is not charged to the walk.
    QApplication::processEvents();
    Stopwatch watch;
    *pages = 0;
    while (true) {
        const QPixmap page = window->grab();
        ++*pages;
        // Tested after the grab, so the last page is counted and a view that needs no scrolling
        // still gives one page, which keeps the division below valid. With a maximum of 100 and a
        // page step of 40, the walk stops at 0, 40, 80 and 100: four pages.
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    }
    return watch.milliseconds() / *pages;
}

void PrintLine(const char* name, double ours, double plain)
{
    // A ratio above 1 means the list view is slower: 6 ms against 4 ms prints 1.50.
    std::printf("    %-30s %8.2f ms   plain view %8.2f ms   ratio %.2f\n", name, ours, plain, ours / plain);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin when constructed. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::vector<RowValues> rows = MakeRows();

    BenchListView view;
    view.resize(kWidth, kHeight);
    FillList(view.GetListCtrl(), rows);
    view.show();

    QTreeView plain_view;
    QStandardItemModel plain_model;
    FillPlain(plain_model, rows);
    plain_view.setRootIsDecorated(false);
    // Lets the tree take one row's height for all instead of measuring each of them.
    plain_view.setUniformRowHeights(true);
    plain_view.setAlternatingRowColors(true);
    plain_view.setModel(&plain_model);
    // Only after setModel does the header have sections to resize. The width matches the one in
    // FillList.
    for (int column = 0; column < kColumns; ++column)
        plain_view.header()->resizeSection(column, 150);
    plain_view.resize(kWidth, kHeight);
    plain_view.show();
    QApplication::processEvents();

    // The two views take turns, so that a busy machine slows both alike;
    // each figure is the best of its runs.
    double page_ours = 1e300;
    double page_plain = 1e300;
    for (int i = 0; i < kPageRepetitions; ++i) {
        page_ours = std::min(page_ours, GrabMs(&view));
        page_plain = std::min(page_plain, GrabMs(&plain_view));
    }
    double walk_ours = 1e300;
    double walk_plain = 1e300;
    int pages_ours = 0;
    int pages_plain = 0;
    for (int i = 0; i < kWalkRepetitions; ++i) {
        walk_ours = std::min(walk_ours, WalkMsPerPage(&view, &view.GetListCtrl(), &pages_ours));
        walk_plain = std::min(walk_plain, WalkMsPerPage(&plain_view, &plain_view, &pages_plain));
    }
    std::printf("list view paint, %d x %d, %d rows x %d columns, every fifth row bold\n", kWidth, kHeight,
                kRows, kColumns);
    PrintLine("one page (best of 20)", page_ours, page_plain);
    PrintLine("walk to the end, per page", walk_ours, walk_plain);
    std::printf("    pages walked: list view %d, plain view %d (best of %d walks)\n", pages_ours, pages_plain,
                kWalkRepetitions);
    return 0;
}
