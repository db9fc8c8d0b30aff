// Batch imports through the documents controller on the shell's fakes to
// the stand-in office in process over loopback: alice's real engine answers
// through the central interface's dispatch and the request pump runs as the
// main window runs it, so each file goes from its create request through
// its first version's upload to the next file (the session state stored at
// every advance). Beside each, the same number of documents made through
// the engine facade directly, one create and one upload after the other.
// Two cases:
// - 5,000 files of 4 KiB in one folder as a batch started in the session
//   state. Goals: within 1.5 times the direct path; the last 100 files
//   within 1.2 times the first 100.
// - 20,000 small files in nested folders through the program's import of
//   chosen files: every file checked for other programs holding it, the
//   wizard (answered at once), then the batch. Goals: within 1.25 times the
//   direct path; the last 1,000 files within 1.2 times the first 1,000.
// Beside the clock, each side's processor time (all of the process's
// threads: the client, its engine and the office) and the batch's state
// writes, since on a busy machine the wall clock also counts other work.
// Apart, the two costs of the batch's path the direct one has not, both
// asked for at every file: the document's first row display after its
// upload (its new signatures verified and the verification remembered in
// the local database), shown on 100 of the direct path's documents, and a
// store of the document state with a batch of all the files in it.
// Options: --files N (default 5,000), --nested N (default 20,000; 0 leaves
// the case out), --rounds N (default 2; the best round of each side counts).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "bench_online_session.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/vellumcrest_engine.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/transfers/upload_request.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/options/user_options.h"

#include <QApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using vc::bench::require;
using vc::bench::RunUntil;
using vc::test::Stopwatch;

constexpr const char* kImportOfficeName = "office";
constexpr int kImportDeadlineMs = 7200000;
constexpr std::size_t kFileBytes = 4096;
constexpr std::size_t kNestedFileBytes = 512;
constexpr std::size_t kFlatEdgeFiles = 100;
constexpr std::size_t kNestedEdgeFiles = 1000;
constexpr std::size_t kShownDocuments = 100;

// The create wizard of the program's import: finished at once into the
// folder the bench names.
class FinishingWizard final : public CancellingDocumentDialogs
{
public:
    using CancellingDocumentDialogs::CancellingDocumentDialogs;
    int CreateWizard(CreateWizInfo& info) override
    {
        info.settings->folders = {target};
        return kIdWizFinish;
    }
    std::string target;
};

// Alice's online session, her central interface with the real pump and
// dispatch, and her documents controller answering as the documents area.
struct AliceImports
{
    explicit AliceImports(std::uint16_t port)
        : logged_in(session, doc, session.Login(port, "alice", kImportOfficeName))
    {
        session.rig.central.GetUserOptions().SetShowWarning(WarningShowFlag::Import, false);
    }

    bool PumpIdle() { return session.PumpIdle(); }
    vellumcrest_client& Engine() { return session.online.engine_client; }
    // The one batch in the state; 0 when there is none.
    std::int64_t Batch()
    {
        std::vector<std::int64_t> batches;
        doc.GetStateObject().GetFileIteratorIDs(batches);
        return batches.empty() ? 0 : batches.front();
    }
    std::int32_t BatchIndex(std::int64_t batch)
    {
        VellumcrestFileIterator* iterator = nullptr;
        DocumentCreateSettings* settings = nullptr;
        doc.GetStateObject().GetFileIteratorInfo(batch, iterator, settings);
        return iterator->GetIndex();
    }
    std::uint64_t UsersStamp()
    {
        std::unique_ptr<vellumcrest_user_info> users;
        require(Engine().get_local_users_info(users) && users != nullptr, "the users");
        return users->get_newest_user_timestamp();
    }

    vc::bench::DispatchingSession session;
    FinishingWizard dialogs{session.harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{vc::bench::DocPortsOver(session.online.client, session.rig.central, session.harness,
                                              session.rig.folders, dialogs, checker)};
    vc::bench::DispatchingSession::LoggedIn logged_in;
};

// The file at the path, of the size, its content different from every
// other file's.
void write_file(const std::string& path, std::size_t number, std::size_t bytes)
{
    std::string content(bytes, 'x');
    const std::string text = std::to_string(number);
    std::copy(text.begin(), text.end(), content.begin());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    require(static_cast<bool>(file), "a file to import");
}

void make_folder(const std::string& folder)
{
    require(::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST, "an import folder");
}

// A folder of the files, 4 KiB each; their paths in the folder's order.
std::vector<std::string> write_flat_files(const std::string& folder, std::size_t count)
{
    make_folder(folder);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back(folder + "/file" + std::to_string(i) + ".txt");
        write_file(paths.back(), i, kFileBytes);
    }
    return paths;
}

// The files in folders two levels deep, 100 to a folder and 10 folders to
// a parent; every name differs, as a batch of chosen files needs.
std::vector<std::string> write_nested_files(const std::string& folder, std::size_t count)
{
    make_folder(folder);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string parent = folder + "/part" + std::to_string(i / 1000);
        const std::string child = parent + "/group" + std::to_string(i / 100 % 10);
        if (i % 1000 == 0)
            make_folder(parent);
        if (i % 100 == 0)
            make_folder(child);
        paths.push_back(child + "/note" + std::to_string(i) + ".txt");
        write_file(paths.back(), i, kNestedFileBytes);
    }
    return paths;
}

// The processor time of all of the process's threads so far.
double process_cpu_seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct BatchFigures
{
    double seconds = 0;
    double cpu_seconds = 0;
    std::uint64_t state_writes = 0;
    // Before the batch's first file (the program's checks and wizard).
    double before_first = 0;
    double first = 0;
    double last = 0;
};

// Runs the batch from the start (which queues its first file) to the last
// upload's completion, the times of its first and last edge files taken at
// the stored index from the batch's start.
template <typename Start>
BatchFigures run_batch(AliceImports& alice, std::size_t count, std::size_t edge, Start start)
{
    BatchFigures figures;
    const std::uint64_t writes_before = alice.doc.GetStateObject().GetWriteCount();
    const double cpu_before = process_cpu_seconds();
    const Stopwatch watch;
    start();
    figures.before_first = watch.seconds();
    const std::int64_t batch = alice.Batch();
    require(batch != 0, "the batch started");
    const auto first_edge = static_cast<std::int32_t>(edge);
    const auto last_edge = static_cast<std::int32_t>(count - edge);
    double last_started = 0;
    require(RunUntil(
                [&] {
                    if (alice.Batch() == 0)
                        return alice.PumpIdle();
                    const std::int32_t index = alice.BatchIndex(batch);
                    if (figures.first == 0 && index >= first_edge)
                        figures.first = watch.seconds() - figures.before_first;
                    if (last_started == 0 && index >= last_edge)
                        last_started = watch.seconds();
                    return false;
                },
                kImportDeadlineMs),
            "the batch imported");
    figures.seconds = watch.seconds();
    figures.cpu_seconds = process_cpu_seconds() - cpu_before;
    figures.state_writes = alice.doc.GetStateObject().GetWriteCount() - writes_before;
    figures.last = figures.seconds - last_started;
    return figures;
}

// A batch over the folder started straight in the session state.
BatchFigures import_batch(AliceImports& alice, const std::string& folder, std::size_t count,
                          const std::string& target)
{
    auto settings = std::make_unique<DocumentCreateSettings>();
    settings->folders = {target};
    settings->users_stamp = alice.UsersStamp();
    settings->share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager}});
    auto iterator = std::make_unique<VellumcrestFileIterator>(folder, false, settings->folders);
    require(iterator->GetPathCount() == static_cast<std::int32_t>(count), "every file listed");
    return run_batch(alice, count, kFlatEdgeFiles, [&] {
        const std::int64_t batch =
            alice.doc.GetStateObject().AddFileIterator(std::move(iterator), std::move(settings));
        require(alice.doc.ImportNextFile(batch, 0, false), "the first file queued");
    });
}

// The program's import of the chosen files.
BatchFigures import_files(AliceImports& alice, const std::vector<std::string>& paths,
                          const std::string& target)
{
    QStringList files;
    for (const std::string& path : paths)
        files.append(QString::fromStdString(path));
    alice.dialogs.target = target;
    return run_batch(alice, paths.size(), kNestedEdgeFiles,
                     [&] { require(alice.doc.ImportFiles(files), "the first file queued"); });
}

// The same documents made through the engine directly: one create, its
// answer, one upload, its answer, then the next. The dispatch is off.
struct DirectFigures
{
    std::vector<std::int64_t> ids;
    double seconds = 0;
    double cpu_seconds = 0;
    double first = 0;
    double last = 0;
};

DirectFigures direct_path(AliceImports& alice, const std::vector<std::string>& paths, std::size_t edge,
                          const std::string& target)
{
    DirectFigures figures;
    double last_started = 0;
    alice.session.window.central = nullptr;
    const std::uint64_t stamp = alice.UsersStamp();
    const std::uint32_t chunk = alice.session.rig.central.GetUserOptions().Items().upload_chunk_kb * 1024;
    const double cpu_before = process_cpu_seconds();
    const Stopwatch watch;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i == edge)
            figures.first = watch.seconds();
        if (i == paths.size() - edge)
            last_started = watch.seconds();
        const std::string& path = paths[i];
        const std::string name = path.substr(path.rfind('/') + 1);
        struct stat status
        {
        };
        require(::stat(path.c_str(), &status) == 0, "the file's size");
        std::vector<std::string> key;
        VellumcrestDocument::BuildUniqueIDFolders(name, {target}, key);
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(name);
        header->SetPathFolders({target});
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
        metadata->SetHeader(header.get());
        CreateObjectEntry entry = vc::bench::NewDocumentEntry(
            std::move(header), std::move(metadata), "alice", stamp, static_cast<std::size_t>(status.st_size));
        require(alice.Engine().make_object_unique_id(entry.fields.unique_id, key), "the unique id");
        vellumcrest_client::create_parameters creations;
        creations.push_back(entry.Parameters());
        std::int32_t create_id = -1;
        require(alice.Engine().enqueue_create_objects(creations, create_id), "the creation");
        require(
            RunUntil(
                [&] { return alice.session.window.ResponseOf(static_cast<std::uint32_t>(create_id)) >= 0; },
                kImportDeadlineMs),
            "the creation's answer");
        require(alice.session.window.ResponseOf(static_cast<std::uint32_t>(create_id)) ==
                    vc::shell::kSucceededIndex,
                "a created document");
        vellumcrest_object_unique_id unique_id;
        std::int64_t id = 0;
        require(alice.Engine().make_object_unique_id(unique_id, key) &&
                    alice.Engine().fetch_matching_object_unique_id(unique_id, id) && id != 0,
                "the created document's id");
        figures.ids.push_back(id);
        vc::documents::UploadRequest request;
        request.document_id = id;
        request.version = 1;
        request.source_path = QString::fromStdString(path);
        request.chunk_size = chunk;
        std::unique_ptr<Action> upload = vc::documents::MakeUploadAction(std::move(request));
        std::int32_t upload_id = -1;
        require(alice.Engine().request_upload_object_version(
                    id, upload->version_flag, static_cast<std::uint32_t>(upload->version_numbers.front()),
                    upload->upload_request_flag, std::move(upload->source_stream), upload_id),
                "the upload");
        require(RunUntil(
                    [&] {
                        return alice.session.window.ResponseOf(static_cast<std::uint32_t>(upload_id)) ==
                               vc::shell::kUploadCompleteIndex;
                    },
                    kImportDeadlineMs),
                "the upload's completion");
    }
    figures.seconds = watch.seconds();
    figures.cpu_seconds = process_cpu_seconds() - cpu_before;
    figures.last = figures.seconds - last_started;
    alice.session.window.central = &alice.session.rig.central;
    return figures;
}

// Milliseconds a row display of each document takes, the first time and
// again, over the first of the ids.
std::pair<double, double> first_displays(AliceImports& alice, const std::vector<std::int64_t>& ids)
{
    const std::size_t count = std::min(ids.size(), kShownDocuments);
    require(count > 0, "documents to show");
    const auto display_each = [&] {
        const Stopwatch watch;
        for (std::size_t i = 0; i < count; ++i)
            alice.doc.DisplayDocument(ids[i]);
        return watch.milliseconds() / static_cast<double>(count);
    };
    const double first = display_each();
    return {first, display_each()};
}

// Milliseconds one store of the state takes with a batch of the folder's
// files in it (the batch then forgotten again).
double state_store(AliceImports& alice, const std::string& folder)
{
    constexpr std::size_t kStores = 100;
    CDocState& state = alice.doc.GetStateObject();
    auto iterator =
        std::make_unique<VellumcrestFileIterator>(folder, false, std::vector<std::string>{"Stores"});
    const std::int64_t batch =
        state.AddFileIterator(std::move(iterator), std::make_unique<DocumentCreateSettings>());
    state.FlushStore();
    const std::uint64_t writes_before = state.GetWriteCount();
    const Stopwatch watch;
    for (std::size_t i = 0; i < kStores; ++i) {
        state.FileIteratorChanged(batch);
        state.FlushStore();
    }
    const double each = watch.milliseconds() / static_cast<double>(kStores);
    require(state.GetWriteCount() - writes_before == kStores, "one write a store");
    state.RemoveFileIteratorInfo(batch);
    state.FlushStore();
    return each;
}

void print_sides(const BatchFigures& batch, const DirectFigures& direct, std::size_t files, std::size_t edge,
                 const char* batch_side, double ratio_goal)
{
    const auto per_file = [files](double seconds) { return seconds * 1000.0 / static_cast<double>(files); };
    std::printf("  %-39s %9.1f ms  %8.2f ms a file\n", batch_side, batch.seconds * 1000.0,
                per_file(batch.seconds));
    std::printf("    of which before its first file        %9.1f ms\n", batch.before_first * 1000.0);
    std::printf("  engine facade, create and upload each   %9.1f ms  %8.2f ms a file\n",
                direct.seconds * 1000.0, per_file(direct.seconds));
    std::printf("    its first and last %-5zu files         %9.1f ms  %9.1f ms\n", edge,
                direct.first * 1000.0, direct.last * 1000.0);
    std::printf("  batch / direct                          %9.2f (goal: within %.2f)\n",
                batch.seconds / std::max(direct.seconds, 1e-9), ratio_goal);
    std::printf("  processor time, batch and direct        %9.1f ms  %9.1f ms  (%.2f)\n",
                batch.cpu_seconds * 1000.0, direct.cpu_seconds * 1000.0,
                batch.cpu_seconds / std::max(direct.cpu_seconds, 1e-9));
    std::printf("  state writes a file                     %9.2f\n",
                static_cast<double>(batch.state_writes) / static_cast<double>(files));
    std::printf("  first %-5zu files of the batch           %9.1f ms\n", edge, batch.first * 1000.0);
    std::printf("  last %-5zu files of the batch            %9.1f ms\n", edge, batch.last * 1000.0);
    std::printf("  last / first                            %9.2f (goal: within 1.2)\n",
                batch.last / std::max(batch.first, 1e-9));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t files = 5000;
    std::size_t nested = 20000;
    int rounds = 2;
    vc::bench::ReadCountAndRounds(argc, argv, "--files", files, rounds);
    vc::bench::ReadCountAndRounds(argc, argv, "--nested", nested, rounds);
    require(files > 2 * kFlatEdgeFiles, "more than 200 files");
    require(nested == 0 || nested > 2 * kNestedEdgeFiles, "no nested files or more than 2,000");
    vellumcrest_engine_init();

    const Stopwatch setup;
    vc::bench::InMemoryOffice office(kImportOfficeName);
    office.SignPolicy(office.AddUser("alice", true));
    AliceImports alice(office.Port());
    const std::string folder = alice.session.folder.path().string() + "/to-import";
    const std::vector<std::string> flat = write_flat_files(folder, files);
    const std::vector<std::string> nested_paths =
        nested == 0 ? std::vector<std::string>{}
                    : write_nested_files(alice.session.folder.path().string() + "/nested", nested);
    const double setup_seconds = setup.seconds();

    BatchFigures batch_best;
    DirectFigures direct_best;
    BatchFigures nested_best;
    DirectFigures nested_direct_best;
    const auto keep_best = [](auto& best, auto figures) {
        if (best.seconds == 0 || figures.seconds < best.seconds)
            best = std::move(figures);
    };
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        const std::string number = std::to_string(round);
        keep_best(batch_best, import_batch(alice, folder, files, "Batch " + number));
        keep_best(direct_best, direct_path(alice, flat, kFlatEdgeFiles, "Direct " + number));
        if (nested == 0)
            continue;
        // Each side's documents join the database: the sides take turns in
        // going first.
        const auto nested_import = [&] {
            keep_best(nested_best, import_files(alice, nested_paths, "Chosen " + number));
        };
        const auto nested_direct = [&] {
            keep_best(nested_direct_best,
                      direct_path(alice, nested_paths, kNestedEdgeFiles, "Each " + number));
        };
        if (round % 2 == 0) {
            nested_import();
            nested_direct();
        } else {
            nested_direct();
            nested_import();
        }
    }

    const std::pair<double, double> displays = first_displays(alice, direct_best.ids);
    const double store = state_store(alice, folder);

    std::printf("Import of %zu files of 4 KiB as one batch to the office over loopback\n"
                "(best of %d rounds; set-up %.1f s)\n",
                files, rounds, setup_seconds);
    print_sides(batch_best, direct_best, files, kFlatEdgeFiles, "batch import, to the last upload", 1.5);
    std::printf("  apart: a new document's first row display %7.2f ms  (again: %.2f ms)\n", displays.first,
                displays.second);
    std::printf("  apart: a state store with the batch in it %7.2f ms\n", store);
    if (nested == 0)
        return 0;
    std::printf("Import of %zu chosen files of %zu bytes in nested folders, each checked, then the batch\n",
                nested, kNestedFileBytes);
    print_sides(nested_best, nested_direct_best, nested, kNestedEdgeFiles,
                "the program's import, to the last", 1.25);
    return 0;
}
