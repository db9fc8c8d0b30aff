// The tree/list library's list against Qt's own item model, in one run:
//   (a) 20,000 items inserted at the end, and (b) 20,000 at index 0, each
//       into a fresh list;
//   (c) 1,000 ranges of ten items selected in the 20,000-item list;
//   (d) 5,000 items deleted one by one from the middle of it, with the
//       selection of (c) following the rows.
// The reference does the same on a QStandardItemModel under a QTreeView with
// its QItemSelectionModel. Prints milliseconds (best of three) and our ratio
// to the reference; the goal is within 2 times.
#include "support/stopwatch.h"
#include "ui/components/treelist/sec_list_ctrl.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using vc::test::best_seconds;
using vc::test::ratio;

constexpr int kItems = 20000;
// Ranges start 20 rows apart, so this count times 20 must stay within kItems: 1,000 * 20 is
// exactly 20,000.
constexpr int kRanges = 1000;
constexpr int kRangeLength = 10;
constexpr int kDeleted = 5000;

// Seconds, the best of the rounds; Print turns them into milliseconds.
struct Figures
{
    double append = 0;
    double prepend = 0;
    double select = 0;
    double remove = 0;
};

std::string Label(int i)
{
    return "document " + std::to_string(i) + ".txt";
}

std::unique_ptr<SECListCtrl> NewList()
{
    auto list = std::make_unique<SECListCtrl>();
    list->Create(WS_CHILD | LVS_REPORT, QRect(0, 0, 400, 300), nullptr, 1);
    list->AddColumn("Name", LVCFMT_LEFT, 200, 0);
    list->AddColumn("Size", LVCFMT_RIGHT, 80, -1);
    return list;
}

void FillList(SECListCtrl& list, bool at_front)
{
    // At the front each new item pushes the earlier ones down, so the rows end up reversed, with
    // item 19,999 at row 0.
    for (int i = 0; i < kItems; ++i)
        list.InsertItem(LVIF_TEXT | LVIF_PARAM, at_front ? 0 : i, ListText::Of(Label(i)), 0, 0, 0, i);
}

Figures MeasureList()
{
    Figures figures;
    // Building the list, and destroying it at the end of the lambda, fall inside the timed call;
    // the reference is timed the same way.
    figures.append = best_seconds(3, [] {
        auto list = NewList();
        FillList(*list, false);
    });
    figures.prepend = best_seconds(3, [] {
        auto list = NewList();
        FillList(*list, true);
    });
    // The zero defaults would win every std::min below, so these two start from a huge value.
    figures.select = 1e9;
    figures.remove = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Deleting uses up the rows and part of the selection, so each round needs a fresh list,
        // filled before the watch starts.
        auto list = NewList();
        FillList(*list, false);
        vc::test::Stopwatch watch;
        // Rows 0 to 9, 20 to 29 and so on up to 19,980 to 19,989; the gaps of ten keep
        // neighbouring ranges apart.
        for (int r = 0; r < kRanges; ++r)
            list->SelectRange(r * 20, r * 20 + kRangeLength - 1, true);
        figures.select = std::min(figures.select, watch.seconds());
        watch.restart();
        // The middle is worked out again for each deletion: index 10,000 of 20,000 rows, then
        // 9,999 of 19,999, so the hole grows both ways until the original rows 7,500 to 12,499 are
        // gone.
        for (int i = 0; i < kDeleted; ++i)
            list->DeleteItems(list->GetItemCount() / 2, 1);
        figures.remove = std::min(figures.remove, watch.seconds());
        if (list->GetSelectedCount() == 0 || list->GetItemCount() != kItems - kDeleted)
            std::printf("unexpected list state\n");
    }
    return figures;
}

struct Reference
{
    Reference()
    {
        model.setColumnCount(2);
        view.setModel(&model);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.resize(400, 300);
    }
    void Fill(bool at_front)
    {
        for (int i = 0; i < kItems; ++i) {
            QList<QStandardItem*> row;
            auto* name = new QStandardItem(QString::fromStdString(Label(i)));
            name->setData(i, Qt::UserRole);
            // The empty second item stands for the Size column; the model takes ownership of both
            // once the row is inserted.
            row << name << new QStandardItem();
            if (at_front)
                model.insertRow(0, row);
            else
                model.appendRow(row);
        }
    }
    // Declared before the view so that it is destroyed after it.
    QStandardItemModel model;
    QTreeView view;
};

Figures MeasureReference()
{
    Figures figures;
    figures.append = best_seconds(3, [] {
        Reference reference;
        reference.Fill(false);
    });
    figures.prepend = best_seconds(3, [] {
        Reference reference;
        reference.Fill(true);
    });
    figures.select = 1e9;
    figures.remove = 1e9;
    for (int round = 0; round < 3; ++round) {
        Reference reference;
        reference.Fill(false);
        // setModel created this selection model, which is why the Reference constructor must have
        // run first.
        QItemSelectionModel* selection = reference.view.selectionModel();
        vc::test::Stopwatch watch;
        for (int r = 0; r < kRanges; ++r) {
            const QItemSelection range(reference.model.index(r * 20, 0),
                                       reference.model.index(r * 20 + kRangeLength - 1, 0));
            // Select without Clear adds to what is already selected, so the ranges accumulate.
            selection->select(range, QItemSelectionModel::Select);
        }
        figures.select = std::min(figures.select, watch.seconds());
        watch.restart();
        for (int i = 0; i < kDeleted; ++i)
            reference.model.removeRow(reference.model.rowCount() / 2);
        figures.remove = std::min(figures.remove, watch.seconds());
    }
    return figures;
}

void Print(const char* what, double ours, double reference)
{
    std::printf("    %-34s %9.1f ms   reference %9.1f ms   ratio %5.2f\n", what, ours * 1000,
                reference * 1000, ratio(ours, reference));
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin on construction; this
    // replaces a value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Figures ours = MeasureList();
    const Figures reference = MeasureReference();
    std::printf("tree/list list, %d items (best of three)\n", kItems);
    Print("(a) insert at the end", ours.append, reference.append);
    Print("(b) insert at 0", ours.prepend, reference.prepend);
    Print("(c) select 1,000 ranges of ten", ours.select, reference.select);
    Print("(d) delete 5,000 from the middle", ours.remove, reference.remove);
    return 0;
}
