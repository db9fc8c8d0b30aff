// The merge of a private-data request just before it is sent, for a Mark
// All as Read over 10,000 documents on the shell bench: each change record
// merged into the document's stored private data (fetched from the engine)
// and the request's objects built in the order of its ids. Beside it, the
// same engine asked 10,000 times for the private data alone (get_object_info
// with 0x8000): the merge asks once per document, so it should stay within
// 2 times that.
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
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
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
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

struct Bench
{
    explicit Bench(std::size_t documents)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        // Every document has read version 2 and sent two receipts so far.
        harness.engine.script.object_info = [](std::int64_t, std::uint32_t flags,
                                               vellumcrest_object_info& info) {
            if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
                auto stored = std::make_unique<VellumcrestDocumentPrivateData>();
                stored->LastReadVersion = 2;
                stored->ReceiptsSent = {1, 2};
                info.private_data_object = std::move(stored);
            }
            return true;
        };
        require(harness.StartOnline() && rig.central.Start({}) && doc.Start({}), "online session");
        for (std::size_t i = 0; i < documents; ++i)
            ids.push_back(static_cast<std::int64_t>(i + 1));
    }

    // Mark All as Read: every document read up to version 3.
    std::unique_ptr<Action> MarkAllAsRead() const
    {
        std::vector<std::unique_ptr<PrivateDataChange>> changes;
        changes.reserve(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto change = std::make_unique<VellumcrestDocumentPrivateDataChanges>();
            change->ChangeMask = VellumcrestDocumentPrivateDataChanges::kLastReadVersion |
                                 VellumcrestDocumentPrivateDataChanges::kReceiptsSent;
            change->NewLastReadVersion = 3;
            change->ReceiptsSent = {3};
            changes.push_back(std::move(change));
        }
        auto action = std::make_unique<Action>();
        action->SetPrivateData(1, 1, ids, std::move(changes));
        return action;
    }

    vc::test::ShellHarness harness;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness};
    CancellingDocumentDialogs dialogs{harness.prompter};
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

    double merge_best = std::numeric_limits<double>::max();
    double lookups_best = std::numeric_limits<double>::max();
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        std::unique_ptr<Action> action = bench.MarkAllAsRead();
        Stopwatch merge;
        require(bench.doc.ApplyPrivateDataChanges(*action), "objects to send");
        merge_best = std::min(merge_best, merge.seconds());
        require(action->private_data_objects.size() == documents &&
                    action->private_data_objects.front().object_id == bench.ids.front() &&
                    action->private_data_objects.back().object_id == bench.ids.back(),
                "one object per document, in the ids' order");

        Stopwatch lookups;
        std::size_t found = 0;
        for (const std::int64_t id : bench.ids) {
            vellumcrest_object_info info;
            require(bench.harness.engine.get_object_info(id, vellumcrest_object_info::kPrivateData, info),
                    "a lookup");
            found += info.private_data_object != nullptr ? 1 : 0;
        }
        lookups_best = std::min(lookups_best, lookups.seconds());
        require(found == documents, "private data for every document");
    }
    std::printf("private-data merge of %zu documents (best of %d rounds)\n", documents, rounds);
    std::printf("  merge before sending                  %8.2f ms\n", merge_best * 1000.0);
    std::printf("  get_object_info(id, 0x8000) x %zu   %8.2f ms\n", documents, lookups_best * 1000.0);
    std::printf("  merge / lookups                       %8.2f (goal: within 2)\n",
                merge_best / std::max(lookups_best, 1e-9));
    return 0;
}
