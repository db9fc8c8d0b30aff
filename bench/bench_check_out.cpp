// Check Out over a folder of 10,000 documents on the shell bench: the
// folder chosen in the focused filter tree, the command's two walks over
// the documents (the count of those that cannot be locked, then the
// queuing walk) up to the one queued lock record, and the granted-lock
// answer for them all without work files. Beside it, the same engine asked
// 10,000 times for the lock part alone (get_object_info with 0x4): the
// command asks twice per document, so it should stay within 3 times that.
// Options: --documents N (default 10,000), --rounds N (default 5; the best
// round counts).
#include "bench_controller_parts.h"
#include "bench_support.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

struct Bench
{
    explicit Bench(std::size_t documents)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        require(harness.StartOnline() && rig.central.Start({}) && doc.Start({}), "online session");
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        for (std::size_t i = 0; i < documents; ++i) {
            const auto id = static_cast<std::int64_t>(i + 1);
            ids.push_back(id);
            harness.engine.script.known_objects.insert(id);
            harness.engine.script.permissions.insert({"can_lock_object", id});
            tree.AddPath(id, false, {"Bench"});
        }
        QTreeWidgetItem* folder = nullptr;
        require(tree.FolderTree().FindPath({"Bench"}, &folder) && folder != nullptr, "the folder");
        tree.setCurrentItem(folder);
        tree.show();
        tree.activateWindow();
        tree.setFocus();
        require(QTest::qWaitForWindowActive(&tree) && tree.HasFocus(), "the tree's focus");
    }

    vc::test::ShellHarness harness;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness};
    vc::bench::BenchTreeHost host;
    vc::bench::NoClientWindows probe;
    QWidget owner;
    vc::shell::CHostTreeView tree{host, probe, &owner};
    CancellingDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{
        vc::bench::DocPortsOver(harness.engine, rig.central, harness, rig.folders, dialogs, checker, &tree)};
    std::vector<std::int64_t> ids;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t documents = 10000;
    int rounds = 5;
    vc::bench::ReadDocumentsAndRounds(argc, argv, documents, rounds);
    Bench bench(documents);

    double command_best = std::numeric_limits<double>::max();
    double answer_best = std::numeric_limits<double>::max();
    double lookups_best = std::numeric_limits<double>::max();
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        Stopwatch command;
        require(bench.doc.CheckOutCommand(0), "the lock record queued");
        command_best = std::min(command_best, command.seconds());
        vc::shell::ActionQueue& queue = bench.rig.central.Pump().Queue();
        require(queue.Count() == 1 && queue.At(0).object_ids.size() == documents, "one record for all");
        queue.RemoveAll();

        Stopwatch answer;
        bench.doc.ServerResponseObjectsLocked(bench.ids, false);
        answer_best = std::min(answer_best, answer.seconds());

        Stopwatch lookups;
        std::size_t locked = 0;
        for (const std::int64_t id : bench.ids) {
            vellumcrest_object_info info;
            require(bench.harness.engine.get_object_info(id, vellumcrest_object_info::kLock, info),
                    "a lookup");
            locked += info.is_locked ? 1 : 0;
        }
        lookups_best = std::min(lookups_best, lookups.seconds());
        require(locked == 0, "nothing locked");
    }
    std::printf("check out of %zu documents in one folder (best of %d rounds)\n", documents, rounds);
    std::printf("  selection to the queued lock record   %8.2f ms\n", command_best * 1000.0);
    std::printf("  granted-lock answer, no work files    %8.2f ms\n", answer_best * 1000.0);
    std::printf("  get_object_info(id, 0x4) x %zu      %8.2f ms\n", documents, lookups_best * 1000.0);
    std::printf("  command / lookups                     %8.2f (goal: within 3)\n",
                command_best / std::max(lookups_best, 1e-9));
    return 0;
}
