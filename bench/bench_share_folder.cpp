// Sharing over a folder and all its sub-folders, on the real engine over a
// local database: 5,000 documents in 200 folders, all already locked here,
// and a dialog that adds one reader. The session is offline underneath but
// looks online to the controller, so the command runs as online and its
// change requests stay queued. The controller's work before the dialog (the
// permission and lock checks, the combined list, the folder path) and after
// OK (each document's list updated, one change request per folder) beside
// the floor of the same engine asked 5,000 times for the header and share
// list (get_object_info with 0x110) and once for the combined list of them
// all. Goal: within 2 times the floor.
// That floor leaves out engine work the command cannot skip: before the
// dialog, each document's permission (can_modify_object_share_list) and
// every document's lock in one call (get_unverified_object_summaries);
// after OK, the read-mark parts fetched with the header and share list, and
// each document's list updated from the edited one. The bench times that
// work alone as well, to show how much of the controller's time is its own.
// Options: --documents N (default 5,000), --folders N (default 200),
// --rounds N (default 5; the best round counts).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "bench_support.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/private_data/private_data_texts.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

// The share-list dialog: the user adds bob as a reader and presses OK. The
// time spent here is the user's and is taken out of the controller's.
class AddReaderDialogs final : public CancellingDocumentDialogs
{
public:
    using CancellingDocumentDialogs::CancellingDocumentDialogs;
    int DocSecurity(DocSecurityDlgParams& params) override
    {
        const Stopwatch dialog;
        params.share_list->set_share("bob", vc::share_permission::kReader);
        seconds += dialog.seconds();
        return kIdOk;
    }
    double seconds = 0;
};

using vc::bench::local_documents::DocumentParts;
using vc::bench::local_documents::LocalDocumentStore;
using vc::bench::local_documents::OfflineDocumentSession;

// A folder of the bench's own in the temporary folder, removed at its end.
struct BenchFolder
{
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::string path = std::filesystem::temp_directory_path().string() + "/bench_share_folder_" +
                             std::to_string(getpid()) + "/";
};

// The documents locked here, consecutive ones in one folder as a folder
// tree lists them.
LocalDocumentStore& WriteDocuments(LocalDocumentStore& store, std::size_t documents, std::size_t folders)
{
    const std::size_t per_folder = std::max<std::size_t>(1, documents / std::max<std::size_t>(1, folders));
    store.Write(1, documents, [per_folder](std::uint64_t id, DocumentParts& parts) {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName("Document " + std::to_string(id) + ".txt");
        header->SetPathFolders({"Projects", "Folder " + std::to_string((id - 1) / per_folder)});
        parts.header = std::move(header);
        parts.metadata = std::make_unique<VellumcrestDocumentMetadata>();
        parts.locked = true;
    });
    return store;
}

struct Bench
{
    Bench(std::size_t documents, std::size_t folders)
        : offline(WriteDocuments(store, documents, folders).Base())
    {
        offline.LookOnline();
        require(central.Start({}) && doc.Start({}), "the session's start");
        for (std::size_t i = 0; i < documents; ++i)
            ids.push_back(static_cast<std::int64_t>(i + 1));
    }

    BenchFolder folder;
    LocalDocumentStore store{folder.path};
    OfflineDocumentSession offline;
    vc::shell::CentralInterface& central = offline.central;
    AddReaderDialogs dialogs{offline.harness.prompter};
    CDocInterface doc{offline.Ports([] { return nullptr; }, [] { return nullptr; }, &dialogs)};
    std::vector<std::int64_t> ids;
};

// The engine work the command must do, done directly: the checks before the
// dialog, the combined list and its unedited copy, and after OK each
// document read once (header, share list and the read-mark parts) with its
// list updated from the edited one.
double RequiredEngineWork(Bench& bench)
{
    vc::shell::EnginePort& engine = bench.offline.client;
    std::size_t allowed_and_locked = 0;
    std::size_t updated = 0;
    const Stopwatch watch;
    std::vector<vellumcrest_object_summary> locks;
    require(engine.get_unverified_object_summaries(bench.ids, locks), "the locks");
    for (std::size_t i = 0; i < bench.ids.size(); ++i) {
        bool allowed = false;
        require(engine.can_modify_object_share_list(bench.ids[i], allowed), "the checks");
        allowed_and_locked += allowed && locks[i].is_locked_locally ? 1 : 0;
    }
    vellumcrest_object_share_list combined;
    vellumcrest_object_share_list unedited;
    require(engine.get_combined_share_list(bench.ids, combined), "the combined list");
    combined.copy(unedited);
    const double before_dialog = watch.seconds();
    combined.set_share("bob", vc::share_permission::kReader);
    const Stopwatch after;
    for (const std::int64_t id : bench.ids) {
        vellumcrest_object_info info;
        require(engine.get_object_info(id,
                                       vellumcrest_object_info::kHeaderObject |
                                           vellumcrest_object_info::kShareList |
                                           vc::documents::private_data::kReadMarkFetchMask,
                                       info),
                "a lookup");
        updated += info.share_list.update_from(combined) ? 1 : 0;
    }
    const double seconds = before_dialog + after.seconds();
    require(allowed_and_locked == bench.ids.size() && updated == bench.ids.size(), "every document changed");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    std::size_t documents = 5000;
    std::size_t folders = 200;
    int rounds = 5;
    vc::bench::ReadDocumentsAndRounds(argc, argv, documents, rounds);
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--folders") == 0)
            folders = std::strtoull(argv[i + 1], nullptr, 10);
    Bench bench(documents, folders);
    vc::shell::ActionQueue& queue = bench.central.Pump().Queue();

    double share_best = std::numeric_limits<double>::max();
    double floor_best = std::numeric_limits<double>::max();
    double required_best = std::numeric_limits<double>::max();
    std::size_t requests = 0;
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        bench.dialogs.seconds = 0;
        Stopwatch share;
        require(bench.doc.EditDocumentShareList(bench.ids, 3, false, nullptr), "the changes queued");
        share_best = std::min(share_best, share.seconds() - bench.dialogs.seconds);
        requests = queue.Count();
        std::size_t changed = 0;
        for (std::size_t i = 0; i < queue.Count(); ++i)
            changed += queue.At(i).type == 13 ? queue.At(i).object_ids.size() : 0;
        require(changed == documents, "every document's list changed");
        queue.RemoveAll();

        Stopwatch floor;
        std::size_t shared = 0;
        for (const std::int64_t id : bench.ids) {
            vellumcrest_object_info info;
            require(
                bench.offline.client.get_object_info(
                    id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kShareList, info),
                "a lookup");
            shared += info.share_list.get_share_count() > 0 ? 1 : 0;
        }
        vellumcrest_object_share_list combined;
        require(bench.offline.client.get_combined_share_list(bench.ids, combined), "the combined list");
        floor_best = std::min(floor_best, floor.seconds());
        require(shared == documents, "every list read");

        required_best = std::min(required_best, RequiredEngineWork(bench));
    }
    const double floor = std::max(floor_best, 1e-9);
    std::printf("sharing of %zu documents in %zu folders, all locked here (best of %d rounds)\n", documents,
                folders, rounds);
    std::printf("  controller's work, dialog excluded       %8.2f ms (%zu requests queued)\n",
                share_best * 1000.0, requests);
    std::printf("  get_object_info(id, 0x110) x %zu\n", documents);
    std::printf("    + get_combined_share_list              %8.2f ms\n", floor_best * 1000.0);
    std::printf("  sharing / floor                          %8.2f (goal: within 2)\n", share_best / floor);
    std::printf("  the engine work sharing cannot skip      %8.2f ms (%.2f times the floor)\n",
                required_best * 1000.0, required_best / floor);
    std::printf("  sharing / that work                      %8.2f\n",
                share_best / std::max(required_best, 1e-9));
    return 0;
}
