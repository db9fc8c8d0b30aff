// The tree/list library's list with 10,000 rows of three columns, shown
// offscreen at 600 x 400, beside a QStandardItemModel with the same texts
// under a plain QTreeView of the same size:
//   paint    one full repaint of the window into an image (grab)
//   scroll   page down through the whole list, repainting every page
//   hits     100,000 hit tests over the visible rows (the list only)
//   wrap     a column width change in a list with wrapping labels: every
//            row is marked for measuring, the rows on show are measured,
//            laid out and painted
// Figures in milliseconds, the best of three.
#include "support/stopwatch.h"
#include "ui/components/treelist/sec_list_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>
#include <string>

namespace {

using vc::test::best_seconds;

constexpr int kRows = 10000;
constexpr int kRepetitions = 3;
constexpr int kHits = 100000;

std::string Name(int row)
{
    return "message " + std::to_string(row) + " about the quarterly figures of department " +
           std::to_string(row % 17);
}

void Fill(SECListCtrl& list, std::uint32_t style)
{
    list.Create(style, QRect(0, 0, 600, 400), nullptr, 1);
    list.AddColumn("Name", LVCFMT_LEFT, 300, 0);
    list.AddColumn("Size", LVCFMT_RIGHT, 120, 1);
    list.AddColumn("Date", LVCFMT_LEFT, 150, 2);
    for (int i = 0; i < kRows; ++i)
        list.InsertItem(i, Name(i));
}

void PageThrough(QAbstractItemView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->repaint();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    SECListCtrl list;
    Fill(list, LVS_REPORT | LVS_NOLABELWRAP);
    list.show();
    QApplication::processEvents();

    QStandardItemModel model(kRows, 3);
    for (int i = 0; i < kRows; ++i)
        model.setItem(i, 0, new QStandardItem(QString::fromStdString(Name(i))));
    QTreeView plain;
    plain.setModel(&model);
    plain.setRootIsDecorated(false);
    plain.setUniformRowHeights(true);
    plain.resize(600, 400);
    plain.header()->resizeSection(0, 300);
    plain.show();
    QApplication::processEvents();

    std::printf("tree/list list, %d rows x 3 columns, 600 x 400 (best of %d)\n", kRows, kRepetitions);
    const double paint_list = best_seconds(kRepetitions, [&] { list.grab(); }) * 1000;
    const double paint_plain = best_seconds(kRepetitions, [&] { plain.grab(); }) * 1000;
    std::printf("  paint   list %8.2f ms   plain view %8.2f ms   ratio %.2f\n", paint_list, paint_plain,
                vc::test::ratio(paint_list, paint_plain));
    const double scroll_list = best_seconds(kRepetitions, [&] { PageThrough(list); }) * 1000;
    const double scroll_plain = best_seconds(kRepetitions, [&] { PageThrough(plain); }) * 1000;
    std::printf("  scroll  list %8.2f ms   plain view %8.2f ms   ratio %.2f\n", scroll_list, scroll_plain,
                vc::test::ratio(scroll_list, scroll_plain));
    list.verticalScrollBar()->setValue(0);
    const double hits = best_seconds(kRepetitions, [&] {
        std::uint32_t flags = 0;
        int column = 0;
        long found = 0;
        for (int i = 0; i < kHits; ++i)
            found += list.HitTest(QPoint(i % 600, i % 380), &flags, &column);
        if (found == 42)
            std::printf("!");
    });
    std::printf("  hits    %d hit tests %8.2f ms (%.0f per ms)\n", kHits, hits * 1000, kHits / (hits * 1000));

    SECListCtrl wrapping;
    Fill(wrapping, LVS_REPORT);
    wrapping.show();
    QApplication::processEvents();
    int width = 200;
    const double wrap = best_seconds(kRepetitions, [&] {
        wrapping.SetColumnWidth(0, width);
        width = width == 200 ? 260 : 200;
        QApplication::processEvents(); // the delayed layout
        wrapping.grab();
    });
    std::printf("  wrap    width change over %d wrapping rows, lay out and paint %8.2f ms\n", kRows,
                wrap * 1000);
    return 0;
}
