// Override Check Out and Undo Check Out of 10,000 documents on the shell
// bench: the override of locks another user holds on them all (the user
// answers Yes to All at once) up to the one queued unlock record, the undo
// of them all checked out here without work files up to its unlock record,
// and the granted-unlock answer. Beside them, the same engine asked 10,000
// times for the lock, header and version parts (get_object_info with
// 0x4104): the override asks the engine three times per document (the lock,
// the override right, the versions) and the undo once, so they should stay
// within 5 and 2 times that.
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
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QApplication>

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

// The user answers Yes to All at the first question.
class YesToAllDialogs final : public CancellingDocumentDialogs
{
public:
    using CancellingDocumentDialogs::CancellingDocumentDialogs;
    int OverrideLockConfirm(const QString&, const QString&, bool, QWidget*) override { return kIdYesToAll; }
};

struct Bench
{
    explicit Bench(std::size_t documents)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        require(harness.StartOnline() && rig.central.Start({}) && doc.Start({}), "online session");
        for (std::size_t i = 0; i < documents; ++i) {
            const auto id = static_cast<std::int64_t>(i + 1);
            ids.push_back(id);
            harness.engine.script.known_objects.insert(id);
            harness.engine.script.permissions.insert({"can_override_object_lock", id});
            harness.engine.script.last_complete_versions[id] = 1;
        }
    }
    // Bob holds them all, or this client does.
    void HeldBy(bool bob)
    {
        harness.engine.script.remote_lock_users.clear();
        harness.engine.script.locally_locked_objects.clear();
        for (const std::int64_t id : ids) {
            if (bob)
                harness.engine.script.remote_lock_users[id] = "bob";
            else
                harness.engine.script.locally_locked_objects.insert(id);
        }
    }

    vc::test::ShellHarness harness;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness};
    YesToAllDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{
        vc::bench::DocPortsOver(harness.engine, rig.central, harness, rig.folders, dialogs, checker)};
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
    vc::shell::ActionQueue& queue = bench.rig.central.Pump().Queue();
    const auto one_record_for_all = [&] {
        return queue.Count() == 1 && queue.At(0).object_ids.size() == documents;
    };

    double override_best = std::numeric_limits<double>::max();
    double undo_best = std::numeric_limits<double>::max();
    double answer_best = std::numeric_limits<double>::max();
    double lookups_best = std::numeric_limits<double>::max();
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        bench.HeldBy(true);
        Stopwatch override_time;
        require(bench.doc.Override(bench.ids, 0), "the unlock record queued");
        override_best = std::min(override_best, override_time.seconds());
        require(one_record_for_all(), "one override record for all");
        queue.RemoveAll();

        bench.HeldBy(false);
        Stopwatch undo;
        require(bench.doc.UndoCheckOut(bench.ids, 0), "the unlock record queued");
        undo_best = std::min(undo_best, undo.seconds());
        require(one_record_for_all(), "one undo record for all");
        queue.RemoveAll();

        Action unlocked;
        unlocked.SetUnlock(1, 1, bench.ids);
        Stopwatch answer;
        bench.doc.ServerResponseObjectsUnlocked(unlocked);
        answer_best = std::min(answer_best, answer.seconds());

        Stopwatch lookups;
        std::size_t locked = 0;
        for (const std::int64_t id : bench.ids) {
            vellumcrest_object_info info;
            require(bench.harness.engine.get_object_info(id,
                                                         vellumcrest_object_info::kLock |
                                                             vellumcrest_object_info::kHeaderObject |
                                                             vellumcrest_object_info::kVersionSummary,
                                                         info),
                    "a lookup");
            locked += info.is_locked_locally ? 1 : 0;
        }
        lookups_best = std::min(lookups_best, lookups.seconds());
        require(locked == documents, "all locked here");
    }
    const double lookups = std::max(lookups_best, 1e-9);
    std::printf("override and undo check-out of %zu documents (best of %d rounds)\n", documents, rounds);
    std::printf("  override to the queued unlock record  %8.2f ms\n", override_best * 1000.0);
    std::printf("  undo to the queued unlock record      %8.2f ms\n", undo_best * 1000.0);
    std::printf("  granted-unlock answer, no work files  %8.2f ms\n", answer_best * 1000.0);
    std::printf("  get_object_info(id, 0x4104) x %zu   %8.2f ms\n", documents, lookups_best * 1000.0);
    std::printf("  override / lookups                    %8.2f (goal: within 5)\n", override_best / lookups);
    std::printf("  undo / lookups                        %8.2f (goal: within 2)\n", undo_best / lookups);
    return 0;
}
