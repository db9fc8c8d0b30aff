// The tree/list library's tree against Qt's own tree model, in one run, for
// 10,000 items (100 parents of 100 children each), inserted at the end and
// then again sorted:
//   insert     the items, each with TVI_LAST or TVI_SORT
//   expand     ExpandAll from the root
//   walk       a pre-order walk over every item
//   paint      one full-page paint of the window into an image (grab); the
//              first paint lays the rows out, which Qt's expandAll does at
//              once, so "expand + paint" is the fair pair
//   repaint    the same page painted again
//   delete     DeleteAllItems
// The reference does the same on a QStandardItemModel under a QTreeView
// (appendRow, then sortChildren when sorted; expandAll; a walk over the model's
// indices; grab; clear). Prints milliseconds (best of three) and our ratio to
// the reference; the goal is within 2 times.
#include "support/stopwatch.h"
#include "ui/components/treelist/sec_tree_ctrl.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using vc::test::best_seconds;
using vc::test::ratio;

constexpr int kParents = 100;
constexpr int kChildren = 100;
constexpr int kRounds = 5;
constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct Figures
{
    double insert = 1e9;
    double expand = 1e9;
    double walk = 1e9;
    double paint = 1e9;
    double repaint = 1e9;
    double remove = 1e9;
    double Total() const { return insert + expand + walk + paint + remove; }
};

// Labels in a scrambled order, so that sorting has work to do.
std::string Label(const char* kind, int i, int count)
{
    return std::string(kind) + " " + std::to_string((i * 37 + 11) % count);
}

void Keep(Figures& best, const Figures& round)
{
    best.insert = std::min(best.insert, round.insert);
    best.expand = std::min(best.expand, round.expand);
    best.walk = std::min(best.walk, round.walk);
    best.paint = std::min(best.paint, round.paint);
    best.repaint = std::min(best.repaint, round.repaint);
    best.remove = std::min(best.remove, round.remove);
}

Figures MeasureTree(bool sorted)
{
    Figures best;
    for (int round = 0; round < kRounds; ++round) {
        Figures figures;
        SECTreeCtrl tree;
        tree.Create(WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, QRect(0, 0, kWidth, kHeight),
                    nullptr, 1);
        const HTREEITEM after = sorted ? TVI_SORT : TVI_LAST;
        vc::test::Stopwatch watch;
        for (int p = 0; p < kParents; ++p) {
            const HTREEITEM parent = tree.InsertItem(Label("folder", p, kParents), TVI_ROOT, after);
            for (int c = 0; c < kChildren; ++c)
                tree.InsertItem(Label("document", c, kChildren), parent, after);
        }
        figures.insert = watch.seconds();
        watch.restart();
        tree.ExpandAll(TVI_ROOT);
        figures.expand = watch.seconds();
        watch.restart();
        int walked = 0;
        for (HTREEITEM item = tree.GetNextItemInOrder(nullptr); item != nullptr;
             item = tree.GetNextItemInOrder(item))
            ++walked;
        figures.walk = watch.seconds();
        watch.restart();
        const QPixmap page = tree.grab();
        figures.paint = watch.seconds();
        watch.restart();
        tree.grab();
        figures.repaint = watch.seconds();
        watch.restart();
        tree.DeleteAllItems();
        figures.remove = watch.seconds();
        if (walked != kParents * (kChildren + 1) || page.isNull() || tree.GetCount() != 0)
            std::printf("unexpected tree state\n");
        Keep(best, figures);
    }
    return best;
}

int WalkModel(const QAbstractItemModel& model, const QModelIndex& parent)
{
    int count = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        ++count;
        if (model.hasChildren(index))
            count += WalkModel(model, index);
    }
    return count;
}

Figures MeasureReference(bool sorted)
{
    Figures best;
    for (int round = 0; round < kRounds; ++round) {
        Figures figures;
        QStandardItemModel model;
        QTreeView view;
        view.setModel(&model);
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        view.resize(kWidth, kHeight);
        vc::test::Stopwatch watch;
        for (int p = 0; p < kParents; ++p) {
            auto* parent = new QStandardItem(QString::fromStdString(Label("folder", p, kParents)));
            for (int c = 0; c < kChildren; ++c)
                parent->appendRow(new QStandardItem(QString::fromStdString(Label("document", c, kChildren))));
            model.appendRow(parent);
        }
        if (sorted)
            model.invisibleRootItem()->sortChildren(0);
        figures.insert = watch.seconds();
        watch.restart();
        view.expandAll();
        figures.expand = watch.seconds();
        watch.restart();
        const int walked = WalkModel(model, QModelIndex());
        figures.walk = watch.seconds();
        watch.restart();
        const QPixmap page = view.grab();
        figures.paint = watch.seconds();
        watch.restart();
        view.grab();
        figures.repaint = watch.seconds();
        watch.restart();
        model.clear();
        figures.remove = watch.seconds();
        if (walked != kParents * (kChildren + 1) || page.isNull())
            std::printf("unexpected reference state\n");
        Keep(best, figures);
    }
    return best;
}

void Print(const char* what, double ours, double reference)
{
    std::printf("    %-11s %9.2f ms   reference %9.2f ms   ratio %5.2f\n", what, ours * 1000,
                reference * 1000, ratio(ours, reference));
}

void Report(const char* title, const Figures& ours, const Figures& reference)
{
    std::printf("%s\n", title);
    Print("insert", ours.insert, reference.insert);
    Print("expand", ours.expand, reference.expand);
    Print("walk", ours.walk, reference.walk);
    Print("paint", ours.paint, reference.paint);
    Print("exp.+paint", ours.expand + ours.paint, reference.expand + reference.paint);
    Print("repaint", ours.repaint, reference.repaint);
    Print("delete", ours.remove, reference.remove);
    Print("total", ours.Total(), reference.Total());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::printf("tree/list tree, %d parents x %d children (best of %d)\n", kParents, kChildren, kRounds);
    Report("TVI_LAST", MeasureTree(false), MeasureReference(false));
    Report("TVI_SORT", MeasureTree(true), MeasureReference(true));
    return 0;
}
