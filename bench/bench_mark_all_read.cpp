// Mark All as Read over 20,000 unread documents on the shell bench: "All"
// takes the unread filter, each document is fetched with its read parts
// (version summary, header, share-list change, private data), judged, and
// one change per document goes into the one queued record. Beside it, the
// same engine asked 20,000 times for the same parts: the command should
// stay within 1.5 times that.
// Options: --documents N (default 20,000), --rounds N (default 5; the best
// round counts).
#include "bench_controller_parts.h"
#include "bench_support.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/document_dialogs.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/documents/prompts/prompt_results.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

// The user always answers "All".
class AllAnswered final : public DocumentDialogs
{
public:
    // The prompts other than MarkAllRead cancel, so a command that strayed into one would stop
    // there and not wait for a user.
    int RunReconstruction(const ReconstructionRequest&, ReconstructionOutcome&) override
    {
        return kPromptCancel;
    }
    int EditDocViewFileChanged(const QString&, bool, bool, bool, bool, QWidget*) override
    {
        return kPromptCancel;
    }
    int RunDocSearch(const DocSearchRequest&, DocSearchOutcome&) override { return kPromptCancel; }
    int MarkAllRead(QWidget*) override { return kIdAll; }
};

// A document of bob's that alice read up to version 1 of 2.
bool DescribeUnread(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
{
    // The type, version and share-list fields are set whatever the flags say; the two objects
    // below are allocated only when their flag is in the mask. A lookup therefore costs what its
    // mask asks for, in the command and in the plain loop alike.
    info.object_type = 1;
    if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName("Report " + std::to_string(id) + ".odt");
        header->SetPathFolders({"Bench"});
        info.header_object = std::move(header);
    }
    // Read version 1 stands against last complete version 2 by bob, which leaves the document
    // unread. The share list was seen at 5 and last changed at 5, so it adds nothing newer.
    if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
        auto data = std::make_unique<VellumcrestDocumentPrivateData>();
        data->LastReadVersion = 1;
        data->ShareListSeen = 5;
        info.private_data_object = std::move(data);
    }
    info.last_complete_version_id = 2;
    info.last_complete_version_creator_name = "bob";
    info.share_list_timestamp = 5;
    info.share_list_modifier_name = "bob";
    return true;
}

// Members are built in the order of their declaration and destroyed in reverse. The harness comes
// first because the members below are made from it, and doc comes after everything its ports are
// built over.
struct Bench
{
    explicit Bench(std::size_t documents)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/";
        // The && chain keeps the order: central starts only once the session is online, and doc,
        // whose ports go through central, starts last. A failed step stops the ones after it.
        require(harness.StartOnline() && rig.central.Start({}) && doc.Start({}), "online session");
        // Answers come from a function without state, so a document reads as unread again in every
        // round, whatever was queued before.
        harness.engine.script.object_info = DescribeUnread;
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        // Ids run from 1 to the number of documents, so 0 is not used as an id.
        for (std::size_t i = 0; i < documents; ++i)
            ids.push_back(static_cast<std::int64_t>(i + 1));
        // The ids are put into the unread filter directly, since that is the filter "All" works
        // from. Filling it happens here, outside the timed part.
        tree.AddObjIDsToFilter(ids, vc::documents::private_data::kTrulyUnreadFilter, false);
    }

    vc::test::ShellHarness harness;
    vc::bench::CentralOverFakes<vc::test::ShellHarness> rig{harness.engine, harness};
    vc::bench::BenchTreeHost host;
    vc::bench::NoClientWindows probe;
    QWidget owner;
    vc::shell::CHostTreeView tree{host, probe, &owner};
    AllAnswered dialogs;
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{
        vc::bench::DocPortsOver(harness.engine, rig.central, harness, rig.folders, dialogs, checker, &tree)};
    std::vector<std::int64_t> ids;
};

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform the caller has already set. It has to come before
    // QApplication, which picks its platform when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t documents = 20000;
    int rounds = 5;
    vc::bench::ReadDocumentsAndRounds(argc, argv, documents, rounds);
    Bench bench(documents);

    double command_best = std::numeric_limits<double>::max();
    double lookups_best = std::numeric_limits<double>::max();
    // At least one round runs even for --rounds 0; otherwise both best times would keep their
    // starting maximum.
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        Stopwatch command;
        require(bench.doc.MarkAsReadAll(0), "the read marks queued");
        // The time is taken before the queue is inspected, so the checks below are not part of it.
        command_best = std::min(command_best, command.seconds());
        vc::shell::ActionQueue& queue = bench.rig.central.Pump().Queue();
        require(queue.Count() == 1 && queue.At(0).private_data_changes.size() == documents,
                "one record with a change per document");
        // Without this the next round would start with a record already queued, and the check for
        // exactly one record would no longer speak for that round alone.
        queue.RemoveAll();

        Stopwatch lookups;
        std::size_t unread = 0;
        // A fresh info for each id means that making and freeing the header and private data are
        // counted here too.
        for (const std::int64_t id : bench.ids) {
            vellumcrest_object_info info;
            require(bench.harness.engine.get_object_info(id, vc::documents::private_data::kReadMarkFetchMask,
                                                         info),
                    "a lookup");
            // Counting version 2 proves that each lookup was really answered: for 20,000 documents
            // the sum must be 20,000.
            unread += info.last_complete_version_id == 2 ? 1 : 0;
        }
        lookups_best = std::min(lookups_best, lookups.seconds());
        require(unread == documents, "every document unread");
    }
    std::printf("mark all as read over %zu unread documents (best of %d rounds)\n", documents, rounds);
    std::printf("  \"All\" to the queued record              %8.2f ms\n", command_best * 1000.0);
    std::printf("  get_object_info(id, 0x%x) x %zu    %8.2f ms\n",
                vc::documents::private_data::kReadMarkFetchMask, documents, lookups_best * 1000.0);
    // The lower bound of 1e-9 seconds keeps the division defined. The goal is printed for the
    // reader; a ratio above it does not change the exit code.
    std::printf("  command / lookups                       %8.2f (goal: within 1.5)\n",
                command_best / std::max(lookups_best, 1e-9));
    return 0;
}
