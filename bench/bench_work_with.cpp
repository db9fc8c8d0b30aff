// Work with Latest Version over a folder of 2,000 downloaded documents whose
// read-only work files are all current, on the shell bench: nothing is
// written, each document is looked at and left as it is. Beside it the
// floor: the same 2,000 get_object_info calls with the version summary and a
// stat of each work file. Goal: within 3 times the floor; the probes of
// other processes' open files are not reached for a current read-only copy.
// Options: --documents N (default 2,000), --rounds N (default 5; the best
// round counts).
#include "bench_controller_parts.h"
#include "bench_support.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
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
#include <QFile>

#include <sys/stat.h>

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

// The constructor builds the whole scene before any timing: a session, a folder tree and one work
// file per document. Members are built in declaration order and destroyed in reverse, so harness
// must stay above rig, and doc below all that it is built over.
struct Bench
{
    explicit Bench(std::size_t documents)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        // The three starts run in this order, and && skips the later ones once one fails.
        require(harness.StartOnline() && rig.central.Start({}) && doc.Start({}), "online session");
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        // Every document downloaded at version 2, in the folder "Bench".
        harness.engine.script.object_info = [](std::int64_t, std::uint32_t flags,
                                               vellumcrest_object_info& info) {
            // A document is built only for calls whose flags ask for the header object; other
            // calls skip that allocation.
            if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
                auto document = std::make_unique<VellumcrestDocument>();
                document->SetDocumentName("Document " + std::to_string(info.object_id) + ".odt");
                document->SetPathFolders({"Bench"});
                info.header_object = std::move(document);
            }
            // The same answer goes out for every id. The 2 must match the version given to AddWork
            // below and the one the floor loop in main tests.
            info.last_complete_version_id = 2;
            info.current_version_id = 2;
            info.last_synchronized_version_id = 2;
            info.versions_size = 1000;
            return true;
        };
        CDocState& state = doc.GetStateObject();
        // Suspended for the whole fill and resumed after it. main first reads the write count once
        // this constructor has returned, so writes made here do not count against a round.
        state.SetStoringSuspended(true);
        for (std::size_t i = 0; i < documents; ++i) {
            // Ids start at 1: index 0 becomes id 1 with "Document 1.odt", the same name the
            // scripted header forms from that id.
            const auto id = static_cast<std::int64_t>(i + 1);
            ids.push_back(id);
            tree.AddPath(id, false, {"Bench"});
            QString path;
            require(rig.central.CreateWorkingFileName(
                        path, QString::asprintf("Document %lld.odt", static_cast<long long>(id)),
                        {QStringLiteral("Bench")}),
                    "a working name");
            QFile file(path);
            // "current copy" is 12 characters long, so a short write fails here as well as a
            // failed open.
            require(file.open(QIODevice::WriteOnly) && file.write("current copy") == 12, "a work file");
            // Closing flushes what QFile still buffers, so the content is on file before the mode
            // changes.
            file.close();
            require(SetFileReadOnly(path.toStdString(), true), "read-only");
            state.AddWork(id, 2, false, path.toStdString(), {0, 12, 1});
            // Pushed once per pass like the id, so paths[i] is the work file of ids[i]; the floor
            // loop relies on that.
            paths.push_back(path.toStdString());
        }
        state.SetStoringSuspended(false);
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
    std::vector<std::string> paths;
};

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment. This has to come before
    // QApplication, which reads the variable when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must exist before Bench, which holds a QWidget.
    QApplication application(argc, argv);
    std::size_t documents = 2000;
    int rounds = 5;
    vc::bench::ReadDocumentsAndRounds(argc, argv, documents, rounds);
    Bench bench(documents);
    CDocState& state = bench.doc.GetStateObject();

    double command_best = std::numeric_limits<double>::max();
    double floor_best = std::numeric_limits<double>::max();
    // Zero or negative rounds still give one pass; without it both bests would stay at the largest
    // double.
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        const std::uint64_t writes = state.GetWriteCount();
        Stopwatch command;
        require(!bench.doc.WorkWithDocuments(bench.ids, nullptr), "nothing handed to downloads");
        // The time is taken before the checks below, which therefore cost the command nothing.
        command_best = std::min(command_best, command.seconds());
        require(state.GetWriteCount() == writes && state.GetWorkCount() == static_cast<int>(documents),
                "nothing written");

        Stopwatch floor;
        std::size_t read_only = 0;
        for (std::size_t i = 0; i < documents; ++i) {
            vellumcrest_object_info info;
            require(bench.harness.engine.get_object_info(bench.ids[i],
                                                         vellumcrest_object_info::kVersionSummary, info),
                    "a lookup");
            struct stat status
            {
            };
            require(::stat(bench.paths[i].c_str(), &status) == 0, "a stat");
            // Counts a file only when its owner write bit is clear and the version is 2. Using
            // both results also gives the loop an outcome that is checked after the clock is read.
            read_only += (status.st_mode & S_IWUSR) == 0 && info.last_complete_version_id == 2 ? 1 : 0;
        }
        floor_best = std::min(floor_best, floor.seconds());
        require(read_only == documents, "every copy current and read-only");
    }
    std::printf("work with latest version over %zu current read-only copies (best of %d rounds)\n", documents,
                rounds);
    std::printf("  WorkWithDocuments, nothing written        %8.2f ms\n", command_best * 1000.0);
    std::printf("  get_object_info(id, 0x4000) + stat x %zu  %8.2f ms\n", documents, floor_best * 1000.0);
    // For example, 12 ms over a floor of 5 ms prints 2.40. The lower bound of 1e-9 seconds
    // prevents a division by zero. The goal is only printed: a higher ratio does not change the
    // exit code.
    std::printf("  command / floor                           %8.2f (goal: within 3)\n",
                command_best / std::max(floor_best, 1e-9));
    return 0;
}
