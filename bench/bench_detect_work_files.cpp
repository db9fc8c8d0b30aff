// Detect New Work Files over a work folder of 20,000 files in 100 folders,
// with 20,000 working entries (10,000 checked out on their files, 5,000
// read-only viewing copies, 5,000 whose copies are gone) and two stored
// imports of 10,000 paths each (2,500 of them in the work folder): 2,500
// files are left to offer. Timed from the call until the prompt receives its
// three lists; beside it, `find <work folder> -type f` in the same run.
// Goal: within 3 times find.
// Options: --documents N (files, default 20,000), --rounds N (default 5;
// the best round counts).
#include "bench_controller_parts.h"
#include "bench_support.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/document_create_settings.h"

#include <QApplication>
#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

// Stops the clock as the prompt would open, and closes it as the session's
// end does, so that nothing is imported or wiped.
class TimedPrompt final : public CancellingDocumentDialogs
{
public:
    using CancellingDocumentDialogs::CancellingDocumentDialogs;
    // The return value ends the detection with nothing chosen, so every round of main meets the
    // same files and must offer the same number.
    int DetectNewFiles(const QStringList& paths, const QStringList& names, const QStringList& folders,
                       bool /*allow_ignore*/, std::vector<int>& /*chosen*/, QWidget* /*parent*/) override
    {
        // The time is taken before the counting and the checks below, so neither adds to the
        // figure. Without a clock the call only counts.
        if (clock.has_value())
            elapsed = clock->seconds();
        offered = static_cast<std::size_t>(paths.size());
        require(names.size() == paths.size() && folders.size() == paths.size(), "three parallel lists");
        return kKilledResult;
    }
    // Empty until main emplaces it right before each call; a new emplace restarts the time for the
    // next round.
    std::optional<Stopwatch> clock;
    double elapsed = 0;
    std::size_t offered = 0;
};

// Writes one byte, so the file exists and is not empty. Failure ends in require, because a missing
// file would change the number offered.
void MakeFile(const std::string& path, bool read_only)
{
    // The mode given at creation binds later opens, not this descriptor, so the byte can still be
    // written to a file made with 0400.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, read_only ? 0400 : 0600);
    require(fd >= 0 && ::write(fd, "x", 1) == 1, "a work file");
    ::close(fd);
}

// The members are built in the order declared: the session parts take the harness by reference,
// and the controller takes all of them, so it stands last and is destroyed before what it uses.
struct Bench
{
    explicit Bench(std::size_t files)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        // The steps run left to right and stop at the first failure: the harness goes online, then
        // the central part starts, then the documents controller.
        require(harness.StartOnline() && rig.central.Start({}) && doc.Start({}), "online session");
        work_folder = rig.folders.GetWorkingFolder(true).toStdString();
        require(!work_folder.empty(), "a work folder");
        // This folder is not created here, so paths below it name files that do not exist.
        const std::string outside = harness.data_folder.path().toStdString() + "/elsewhere/";
        CDocState& state = doc.GetStateObject();
        // Storing stays suspended while tens of thousands of entries are added and is resumed
        // before the first timed call.
        state.SetStoringSuspended(true);
        const std::size_t checked_out = files / 2;
        const std::size_t viewed = files / 4;
        const std::size_t imported = files / 8;
        std::vector<std::string> first_import;
        std::vector<std::string> second_import;
        for (std::size_t i = 0; i < files; ++i) {
            // Files go round the folders in turn: number 12345 becomes "Folder 45/Document
            // 12345.odt". No slash is added after the work folder, so its path has to end in one.
            const std::string folder = work_folder + "Folder " + std::to_string(i % 100);
            // In the first 100 turns i % 100 equals i, so each folder is made just before its
            // first file.
            if (i < 100)
                require(QDir().mkpath(QString::fromStdString(folder)), "a folder");
            const std::string path = folder + "/Document " + std::to_string(i) + ".odt";
            const auto id = static_cast<std::int64_t>(i + 1);
            if (i < checked_out) {
                MakeFile(path, false);
                state.AddWork(id, 1, true, path, {});
            } else if (i < checked_out + viewed) {
                MakeFile(path, true);
                // Index 10000 gets id 10001 here and 30001 for the entry whose copy is gone.
                // Adding the file count keeps the second range clear of the first.
                state.AddWork(id, 1, false, path, {});
                // The viewing copy of another document is gone.
                state.AddWork(id + static_cast<std::int64_t>(files), 1, false,
                              outside + "gone " + std::to_string(i), {});
            } else if (i < checked_out + viewed + imported) {
                MakeFile(path, false);
                first_import.push_back(path);
            } else {
                MakeFile(path, false);
            }
        }
        // The list's own size numbers the padding, so no path repeats: with 20,000 files it grows
        // from 2,500 real paths to 10,000, "a 2500" to "a 9999".
        while (first_import.size() < files / 2)
            first_import.push_back(outside + "a " + std::to_string(first_import.size()));
        // Starts empty, so the second import holds only paths outside the work folder and has no
        // effect on the expected count.
        while (second_import.size() < files / 2)
            second_import.push_back(outside + "b " + std::to_string(second_import.size()));
        for (std::vector<std::string>* paths : {&first_import, &second_import})
            state.AddFileIterator(
                std::make_unique<VellumcrestFileIterator>(*paths, std::vector<std::string>{"Imported"}),
                std::make_unique<DocumentCreateSettings>());
        state.SetStoringSuspended(false);
        // 20000 - 10000 - 5000 - 2500 = 2500. The divisions above round down, so any remainder
        // falls to the files offered: 10 files give 10 - 5 - 2 - 1 = 2.
        expected_offered = files - checked_out - viewed - imported;
    }

    vc::test::ShellHarness harness;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness};
    TimedPrompt dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{
        vc::bench::DocPortsOver(harness.engine, rig.central, harness, rig.folders, dialogs, checker)};
    std::string work_folder;
    std::size_t expected_offered = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when built. The 0 keeps a value
    // already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t files = 20000;
    int rounds = 5;
    vc::bench::ReadDocumentsAndRounds(argc, argv, files, rounds);
    Bench bench(files);
    const std::string find_command = "find '" + bench.work_folder + "' -type f > /dev/null";

    double detect_best = std::numeric_limits<double>::max();
    double find_best = std::numeric_limits<double>::max();
    // At least one round runs, even for --rounds 0; otherwise the best times would keep their huge
    // starting values.
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        bench.dialogs.clock.emplace();
        require(!bench.doc.DetectNewWorkFiles(false, false), "the prompt closed: nothing queued");
        // Checked in every round, so a fast run that misses files or offers known ones cannot
        // count.
        require(bench.dialogs.offered == bench.expected_offered, "only the new files offered");
        detect_best = std::min(detect_best, bench.dialogs.elapsed);

        // This time includes starting the shell and the find process, not just the walk over the
        // folders.
        Stopwatch find;
        require(std::system(find_command.c_str()) == 0, "find ran");
        find_best = std::min(find_best, find.seconds());
    }
    std::printf("detect new work files over %zu files, %zu offered (best of %d rounds)\n", files,
                bench.expected_offered, rounds);
    std::printf("  DetectNewWorkFiles to the prompt's lists  %8.2f ms\n", detect_best * 1000.0);
    std::printf("  find <work folder> -type f               %8.2f ms\n", find_best * 1000.0);
    // The floor of 1e-9 seconds keeps the division defined should the find time ever be zero.
    std::printf("  detect / find                            %8.2f (goal: within 3)\n",
                detect_best / std::max(find_best, 1e-9));
    return 0;
}
