// The documents pane with 20,000 documents, beside a plain QTreeView over a
// QStandardItemModel of the same 17 columns (the same texts, and the same
// icons in the name and image columns) behind a QSortFilterProxyModel:
//   fill       every row through FillRow and one Redisplay / every item made
//   sort       by the name, descending (the list starts ascending)
//   unchanged  FillRow again with the same records (no row may change)
//   progress   20,000 download-progress changes and one Redisplay
//   paint      grab() of the first page, the best of 10
//   memory     resident growth while building each side
// Goals: fill, sort and paint within 2 times the plain model; the unchanged
// pass within a fifth of the fill; memory within 1.5 times.
#include "bench_support.h"
#include "support/stopwatch.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/list/list_display.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_row_cells.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

constexpr int kRows = 20000;
// The arrays in RunPlain are sized by this and must list a value for each column. A missing image
// entry would become 0, which counts as an icon, and not -1 for none.
constexpr int kColumns = 17;
constexpr int kPaintRepetitions = 10;

// The line looks like "VmRSS:   204800 kB". Six characters are skipped, atof passes over the
// blanks and stops at the unit, and dividing by 1024 gives 200 MiB. The result is 0 if the line
// isn't found.
double CurrentRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The seed is fixed, so each run of the program gets the same rows. The values depend on the order
// of the next() calls, so adding or moving one changes the data that follows.
std::vector<DocumentRowData> MakeRows()
{
    const char* const extensions[] = {"txt", "pdf", "doc", "xls", "png", "zip", "odt", "csv"};
    const char* const levels[] = {"Reader", "Author", "Manager"};
    std::uint64_t state = 7;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of a generator that wraps at a power of two repeat after short periods, so
        // they are dropped before the remainders are taken.
        return state >> 17;
    };
    std::vector<DocumentRowData> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        DocumentRowData row;
        row.object_id = i + 1;
        row.name =
            QStringLiteral("Document %1.%2").arg(next() % 1000000).arg(QLatin1String(extensions[i % 8]));
        row.folders = {QStringLiteral("Projects"), QStringLiteral("Team %1").arg(next() % 40)};
        row.modifier = QStringLiteral("user%1").arg(next() % 300);
        row.access_level = QLatin1String(levels[i % 3]);
        row.total_size = static_cast<std::int64_t>(next() % 50000000);
        // Every sixth row is a half-finished download at progress 0.25. The others have -1.0,
        // which RunPlain shows as an empty text.
        row.download_pending = i % 6 == 0;
        row.download_size = row.download_pending ? row.total_size / 2 : 0;
        row.download_progress = row.download_pending ? 0.25 : -1.0;
        row.locked = i % 9 == 0;
        row.lock_holder = row.locked ? QStringLiteral("bob") : QString();
        row.tasks_state = static_cast<std::uint32_t>(i % 4);
        row.notes_state = i % 5 == 0 ? 1u : 0u;
        row.flag_kind = i % 11 == 0 ? 2 : 0;
        row.bold = i % 7 == 0;
        // Spread over the 400 days before a fixed moment, not before today, so the data doesn't
        // depend on when the bench runs.
        row.last_modified = 1700000000 - static_cast<std::int64_t>(next() % (400 * 86400));
        row.timestamp = i;
        rows.push_back(row);
    }
    return rows;
}

// Times are in milliseconds and memory is in MiB. The plain side leaves unchanged and progress at
// 0, as it has no such passes.
struct Figures
{
    double fill = 0, sort = 0, unchanged = 0, progress = 0, paint = 0, memory = 0;
};

// Taking the minimum drops one-time costs of the first grab and disturbance from other processes.
// grab() renders into a pixmap, so nothing has to be visible on a screen.
double BestGrabMs(QWidget& window)
{
    double best = 1e300;
    for (int i = 0; i < kPaintRepetitions; ++i) {
        Stopwatch watch;
        const QPixmap page = window.grab();
        best = std::min(best, watch.milliseconds());
    }
    return best;
}

// The pane is handed out through keep and lives on after the return, so its memory isn't released
// while main still needs it.
Figures RunPane(const std::vector<DocumentRowData>& rows, std::unique_ptr<vc::documents::CDocView>& keep)
{
    // Static because the pane that is given its address outlives this call.
    static vc::documents::NullDocumentsPaneHost host;
    Figures figures;
    const double rss_before = CurrentRssMb();
    keep = std::make_unique<vc::documents::CDocView>();
    vc::documents::CDocView& pane = *keep;
    pane.InitializeView();
    pane.Initialize(&host);
    pane.resize(1280, 1024);
    pane.show();
    // Lets the pending show and layout events run before the fill is timed.
    QApplication::processEvents();

    Stopwatch fill;
    for (const DocumentRowData& row : rows)
        pane.FillRow(row);
    pane.Redisplay();
    figures.fill = fill.milliseconds();
    // The earlier reading was taken before the pane was made, so the widget itself counts along
    // with its rows.
    figures.memory = CurrentRssMb() - rss_before;

    CVellumListCtrl& list = pane.ListView().GetListCtrl();
    Stopwatch sort;
    list.SortAndDisplay(vc::documents::kColName, false);
    figures.sort = sort.milliseconds();

    Stopwatch unchanged;
    for (const DocumentRowData& row : rows)
        pane.FillRow(row);
    pane.Redisplay();
    figures.unchanged = unchanged.milliseconds();
    // Checked before the progress pass, which does change rows. If FillRow wrote a row for an
    // equal record, the time above would not be that of an unchanged pass.
    vc::bench::require(list.GetChangedRowMark() == CVellumListCtrl::kNoRowChanged,
                       "an unchanged row was written");

    // The records are altered before the clock starts. No row had progress 0.5 before, only 0.25
    // or -1.0, so each of them really changes.
    std::vector<DocumentRowData> moved = rows;
    for (DocumentRowData& row : moved) {
        row.download_pending = true;
        row.download_progress = 0.5;
    }
    Stopwatch progress;
    for (const DocumentRowData& row : moved)
        pane.FillRow(row);
    pane.Redisplay();
    figures.progress = progress.milliseconds();

    // Comes after the progress pass, so each painted row has a download at 0.5.
    figures.paint = BestGrabMs(pane);
    return figures;
}

// Members are destroyed in reverse order, so the view goes before the proxy it shows, and the
// proxy before its source model.
struct PlainSide
{
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTreeView view;
};

Figures RunPlain(const std::vector<DocumentRowData>& rows, std::unique_ptr<PlainSide>& keep)
{
    Figures figures;
    const double rss_before = CurrentRssMb();
    keep = std::make_unique<PlainSide>();
    PlainSide& side = *keep;
    VellumcrestImageList images(0);
    const auto icon = [&images](int index) { return index < 0 ? QIcon() : QIcon(images.Image(index)); };
    side.proxy.setSourceModel(&side.model);
    side.view.setModel(&side.proxy);
    side.view.setRootIsDecorated(false);
    // Lets the view measure one row and use that height for the rest, which a list of this length
    // needs to lay out quickly.
    side.view.setUniformRowHeights(true);
    side.view.resize(1280, 1024);
    side.view.show();
    QApplication::processEvents();

    Stopwatch fill;
    // The proxy and the view are already attached, so what they do for each appended row is part
    // of the fill time.
    side.model.setColumnCount(kColumns);
    for (int r = 0; r < kRows; ++r) {
        const DocumentRowData& row = rows[static_cast<std::size_t>(r)];
        // Working out the images and texts from the record is inside the timed fill, as it belongs
        // to turning a record into a row.
        const vc::documents::DocRowImages cells = vc::documents::ComputeRowImages(row);
        // The position in the list is the column number, and item_images below follows the same
        // order. Empty entries are columns without text. Progress 0.25 gives "25%", a negative one
        // nothing, and a download size of 0 is passed on as -1.
        const QString texts[kColumns] = {
            row.name,
            vc::documents::DocumentTypeText(row.name, {}),
            {},
            {},
            {},
            {},
            {},
            row.lock_holder,
            QString::fromStdString(ListValueText(ColumnSize, row.total_size, 0)),
            QString::fromStdString(
                ListValueText(ColumnSize, row.download_size == 0 ? -1 : row.download_size, 0)),
            {},
            row.download_progress < 0 ? QString() : QStringLiteral("%1%").arg(row.download_progress * 100),
            row.access_level,
            vc::documents::DocumentFolderText(row.folders),
            QString::fromStdString(ListValueText(ColumnDateTime, row.last_modified, 0)),
            row.modifier,
            row.status,
        };
        // An index of -1 means no icon. The lock, total size and download size columns can have
        // both an icon and a text.
        const std::int32_t item_images[kColumns] = {images.GetFileIconIndex(row.name, true, false),
                                                    -1,
                                                    cells.tasks,
                                                    cells.notes,
                                                    cells.flag,
                                                    cells.working_file,
                                                    cells.unread_share_list,
                                                    cells.locked_by,
                                                    cells.total_size,
                                                    cells.download_size,
                                                    -1,
                                                    -1,
                                                    -1,
                                                    -1,
                                                    -1,
                                                    -1,
                                                    -1};
        QList<QStandardItem*> items;
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QStandardItem(texts[column]);
            if (item_images[column] >= 0)
                item->setIcon(icon(item_images[column]));
            // Qt's standard model keeps the font per item, so a bold row needs it set on each of
            // its columns.
            if (row.bold) {
                QFont bold;
                bold.setBold(true);
                item->setFont(bold);
            }
            items.append(item);
        }
        // The model takes ownership of the items here, so they are not deleted by hand.
        side.model.appendRow(items);
    }
    // Part of the fill, so the plain side also ends sorted by name and the descending sort below
    // starts from an ascending list.
    side.proxy.sort(0, Qt::AscendingOrder);
    QApplication::processEvents();
    figures.fill = fill.milliseconds();
    figures.memory = CurrentRssMb() - rss_before;

    Stopwatch sort;
    side.proxy.sort(0, Qt::DescendingOrder);
    QApplication::processEvents();
    figures.sort = sort.milliseconds();

    figures.paint = BestGrabMs(side.view);
    return figures;
}

// A ratio equal to the goal still passes: 30 against 20 with a goal of 1.5 is ok. If the plain
// figure is 0 the ratio is set to 0, which also prints ok, so a memory line of zeros says nothing
// about the goal.
void PrintRatio(const char* what, double pane, double plain, double goal)
{
    const double ratio = plain > 0 ? pane / plain : 0;
    std::printf("%-10s %10.2f %10.2f %8.2fx  (goal %.1fx) %s\n", what, pane, plain, ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, whose constructor loads the platform plugin. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::vector<DocumentRowData> rows = MakeRows();

    // Both sides stay alive until main ends. If the first were freed, the second could reuse its
    // memory and show too little growth. They are declared after the application, so their widgets
    // are destroyed before it.
    std::unique_ptr<PlainSide> plain_side;
    const Figures plain = RunPlain(rows, plain_side);
    std::unique_ptr<vc::documents::CDocView> pane_side;
    const Figures pane = RunPane(rows, pane_side);

    std::printf("documents pane, %d rows (ms; memory MiB)\n", kRows);
    std::printf("%-10s %10s %10s %9s\n", "", "pane", "plain", "ratio");
    PrintRatio("fill", pane.fill, plain.fill, 2.0);
    PrintRatio("sort", pane.sort, plain.sort, 2.0);
    PrintRatio("paint", pane.paint, plain.paint, 2.0);
    PrintRatio("memory", pane.memory, plain.memory, 1.5);
    // Measured against the pane's own fill, not the plain model: 10 ms after a fill of 100 ms is
    // 0.10 and passes.
    const double unchanged_share = pane.fill > 0 ? pane.unchanged / pane.fill : 0;
    std::printf("%-10s %10.2f  %.2f of the fill (goal 0.20) %s\n", "unchanged", pane.unchanged,
                unchanged_share, unchanged_share <= 0.2 ? "ok" : "MISSED");
    // Printed for information only; it has no goal and no counterpart on the plain side.
    std::printf("%-10s %10.2f  (20,000 changes and one Redisplay)\n", "progress", pane.progress);
    return 0;
}
