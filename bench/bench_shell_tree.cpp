// The backup folder tree listing one folder of 20,000 files (plus 200
// subfolders; VC_BENCH_FILES sets another number of files), beside a plain QTreeView over a QFileSystemModel
// of its own:
//   listed    from expanding the folder until the listing is done and the
//             entries are sorted (the plain view: until directoryLoaded and the
//             model's delayed sort)
//   collect   GetCheckedItems with every other entry ticked (10,100 paths)
//   restore   SetCheckedItems of those 10,100 paths into a new tree, the
//             folder not listed yet
// Figures in milliseconds, the best of three; the tree's time over the plain
// view's is the cost of the check-state layer.
#include "support/stopwatch.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/components/shell_tree/shell_tree_model.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using vc::test::Stopwatch;

const int kFiles =
    qEnvironmentVariableIsSet("VC_BENCH_FILES") ? qEnvironmentVariableIntValue("VC_BENCH_FILES") : 20000;
constexpr int kFolders = 200;
constexpr int kRepetitions = 3;

bool RunUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits until the rows have stopped moving: the model sorts after a quiet moment.
void SettleSort()
{
    Stopwatch quiet;
    while (quiet.milliseconds() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double MeasurePlain(const QString& folder)
{
    QFileSystemModel model;
    QTreeView view;
    view.setModel(&model);
    bool loaded = false;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& path) { loaded = loaded || path == folder; });
    Stopwatch watch;
    model.setRootPath(folder);
    view.setRootIndex(model.index(folder));
    RunUntil([&] { return loaded; });
    return watch.milliseconds();
}

struct TreeFigures
{
    double listed = 1e9;
    double collect = 1e9;
    double restore = 1e9;
};

void MeasureTree(const QString& top, TreeFigures& best)
{
    const QString folder = top + "/big";
    CShellTreeCtrl tree;
    tree.InitRoot(top, top);
    const QModelIndex home = tree.RootItem(CShellTreeCtrl::kHomeRoot);
    tree.expand(home);
    RunUntil([&] { return tree.IsListed(home); });
    const QModelIndex item = tree.FindItem(CShellTreeCtrl::kHomeRoot, folder);
    Stopwatch watch;
    tree.expand(item);
    RunUntil([&] { return tree.IsListed(item); });
    best.listed = std::min(best.listed, watch.milliseconds());
    SettleSort();

    for (int row = 0; row < tree.Model().rowCount(item); row += 2)
        tree.ToggleItemCheckbox(tree.Model().index(row, 0, item));
    QStringList folders;
    QStringList files;
    watch.restart();
    tree.GetCheckedItems(folders, files);
    best.collect = std::min(best.collect, watch.milliseconds());

    CShellTreeCtrl restored;
    restored.InitRoot(top, top);
    watch.restart();
    restored.SetCheckedItems(folders, files);
    best.restore = std::min(best.restore, watch.milliseconds());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir top;
    const QString folder = top.path() + "/big";
    QDir().mkpath(folder);
    for (int i = 0; i < kFolders; ++i)
        QDir().mkpath(folder + QStringLiteral("/folder%1").arg(i));
    for (int i = 0; i < kFiles; ++i) {
        QFile file(folder + QStringLiteral("/file%1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }

    double plain = 1e9;
    TreeFigures tree;
    for (int round = 0; round < kRepetitions; ++round) {
        plain = std::min(plain, MeasurePlain(folder));
        MeasureTree(top.path(), tree);
    }
    std::printf("backup folder tree, one folder of %d files and %d folders (best of %d)\n", kFiles, kFolders,
                kRepetitions);
    std::printf("    %-40s %9.1f ms   plain view %9.1f ms   (x%.2f)\n", "listed", tree.listed, plain,
                tree.listed / plain);
    const QString collect = QStringLiteral("collect %1 ticked entries").arg((kFiles + kFolders + 1) / 2);
    std::printf("    %-40s %9.1f ms\n", qPrintable(collect), tree.collect);
    std::printf("    %-40s %9.1f ms\n", "restore them into a new tree", tree.restore);
    return 0;
}
