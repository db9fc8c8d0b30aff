// A batch import of 5,000 files of 4 KiB (one folder) through the documents
// controller on the shell's fakes to the stand-in office in process over
// loopback: alice's real engine answers through the central interface's
// dispatch and the request pump runs as the main window runs it, so each
// file goes from its create request through its first version's upload to
// the next file (the session state stored at every advance). Beside it, the
// same number of documents made through the engine facade directly, one
// create and one upload after the other.
// Goals: the batch within 1.5 times the direct path; the last 100 files
// within 1.2 times the first 100.
// Beside the clock, each side's processor time (all of the process's
// threads: the client, its engine and the office) and the batch's state
// writes, since on a busy machine the wall clock also counts other work.
// Apart, the two costs of the batch's path the direct one has not, both
// asked for at every file: the document's first row display after its
// upload (its new signatures verified and the verification remembered in
// the local database), shown on 100 of the direct path's documents, and a
// store of the document state with a batch of all the files in it.
// Options: --files N (default 5,000), --rounds N (default 2; the best round
// of each side counts).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "bench_online_session.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/vellumcrest_engine.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/unavailable_document_dialogs.h"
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
constexpr int kImportDeadlineMs = 1800000;
constexpr std::size_t kFileBytes = 4096;
constexpr std::size_t kEdgeFiles = 100;

// Alice's online session, her central interface with the real pump and
// dispatch, and her documents controller answering as the documents area.
struct AliceImports
{
    explicit AliceImports(std::uint16_t port)
        : logged_in(session, doc, session.Login(port, "alice", kImportOfficeName))
    {}

    bool PumpIdle() { return session.PumpIdle(); }
    vellumcrest_client& Engine() { return session.online.engine_client; }
    bool HasBatch()
    {
        std::vector<std::int64_t> batches;
        doc.GetStateObject().GetFileIteratorIDs(batches);
        return !batches.empty();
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
    UnavailableDocumentDialogs dialogs{session.harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{vc::bench::DocPortsOver(session.online.client, session.rig.central, session.harness,
                                              session.rig.folders, dialogs, checker)};
    vc::bench::DispatchingSession::LoggedIn logged_in;
};

// A folder of the files, 4 KiB each, different content.
void write_files(const std::string& folder, std::size_t count)
{
    require(::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST, "the import folder");
    std::string content(kFileBytes, 'x');
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        std::copy(number.begin(), number.end(), content.begin());
        std::ofstream file(folder + "/file" + number + ".txt", std::ios::binary | std::ios::trunc);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        require(static_cast<bool>(file), "a file to import");
    }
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
    double first = 0;
    double last = 0;
    std::size_t created = 0;
};

// The batch from its first file to the last upload's completion, the
// times of its first and last files taken at the stored index.
BatchFigures import_batch(AliceImports& alice, const std::string& folder, const std::string& target)
{
    auto settings = std::make_unique<DocumentCreateSettings>();
    settings->folders = {target};
    settings->users_stamp = alice.UsersStamp();
    settings->share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager}});
    auto iterator = std::make_unique<VellumcrestFileIterator>(folder, false, settings->folders);
    const std::int32_t count = iterator->GetPathCount();
    require(count > static_cast<std::int32_t>(2 * kEdgeFiles), "enough files");
    BatchFigures figures;
    const std::uint64_t writes_before = alice.doc.GetStateObject().GetWriteCount();
    const double cpu_before = process_cpu_seconds();
    const Stopwatch watch;
    const std::int64_t batch =
        alice.doc.GetStateObject().AddFileIterator(std::move(iterator), std::move(settings));
    require(alice.doc.ImportNextFile(batch, 0, false), "the first file queued");
    const auto first_edge = static_cast<std::int32_t>(kEdgeFiles);
    const std::int32_t last_edge = count - static_cast<std::int32_t>(kEdgeFiles);
    double last_started = 0;
    require(RunUntil(
                [&] {
                    if (!alice.HasBatch())
                        return alice.PumpIdle();
                    const std::int32_t index = alice.BatchIndex(batch);
                    if (figures.first == 0 && index >= first_edge)
                        figures.first = watch.seconds();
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
    figures.created = static_cast<std::size_t>(count);
    return figures;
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

DirectFigures direct_path(AliceImports& alice, const std::string& folder, std::size_t count,
                          const std::string& target)
{
    DirectFigures figures;
    double last_started = 0;
    alice.session.window.central = nullptr;
    const std::uint64_t stamp = alice.UsersStamp();
    const std::uint32_t chunk = alice.session.rig.central.GetUserOptions().Items().upload_chunk_kb * 1024;
    const double cpu_before = process_cpu_seconds();
    const Stopwatch watch;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == kEdgeFiles)
            figures.first = watch.seconds();
        if (i == count - kEdgeFiles)
            last_started = watch.seconds();
        const std::string name = "file" + std::to_string(i) + ".txt";
        const std::string path = folder + "/" + name;
        std::vector<std::string> key;
        VellumcrestDocument::BuildUniqueIDFolders(name, {target}, key);
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(name);
        header->SetPathFolders({target});
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
        metadata->SetHeader(header.get());
        CreateObjectEntry entry =
            vc::bench::NewDocumentEntry(std::move(header), std::move(metadata), "alice", stamp, kFileBytes);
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
// again, over the first kEdgeFiles of the ids.
std::pair<double, double> first_displays(AliceImports& alice, const std::vector<std::int64_t>& ids)
{
    const std::size_t count = std::min(ids.size(), kEdgeFiles);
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
    CDocState& state = alice.doc.GetStateObject();
    auto iterator =
        std::make_unique<VellumcrestFileIterator>(folder, false, std::vector<std::string>{"Stores"});
    const std::int64_t batch =
        state.AddFileIterator(std::move(iterator), std::make_unique<DocumentCreateSettings>());
    state.FlushStore();
    const std::uint64_t writes_before = state.GetWriteCount();
    const Stopwatch watch;
    for (std::size_t i = 0; i < kEdgeFiles; ++i) {
        state.FileIteratorChanged(batch);
        state.FlushStore();
    }
    const double each = watch.milliseconds() / static_cast<double>(kEdgeFiles);
    require(state.GetWriteCount() - writes_before == kEdgeFiles, "one write a store");
    state.RemoveFileIteratorInfo(batch);
    state.FlushStore();
    return each;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t files = 5000;
    int rounds = 2;
    vc::bench::ReadCountAndRounds(argc, argv, "--files", files, rounds);
    require(files > 2 * kEdgeFiles, "more than 200 files");
    vellumcrest_engine_init();

    const Stopwatch setup;
    vc::bench::InMemoryOffice office(kImportOfficeName);
    office.SignPolicy(office.AddUser("alice", true));
    AliceImports alice(office.Port());
    const std::string folder = alice.session.folder.path().string() + "/to-import";
    write_files(folder, files);
    const double setup_seconds = setup.seconds();

    BatchFigures batch_best;
    DirectFigures direct_best;
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        const BatchFigures batch = import_batch(alice, folder, "Batch " + std::to_string(round));
        if (batch_best.seconds == 0 || batch.seconds < batch_best.seconds)
            batch_best = batch;
        const DirectFigures direct = direct_path(alice, folder, files, "Direct " + std::to_string(round));
        if (direct_best.seconds == 0 || direct.seconds < direct_best.seconds)
            direct_best = direct;
    }

    const std::pair<double, double> displays = first_displays(alice, direct_best.ids);
    const double store = state_store(alice, folder);

    std::printf("Import of %zu files of 4 KiB as one batch to the office over loopback\n"
                "(best of %d rounds; set-up %.1f s)\n",
                files, rounds, setup_seconds);
    std::printf("  batch import, to the last upload        %9.1f ms  %8.2f ms a file\n",
                batch_best.seconds * 1000.0, batch_best.seconds * 1000.0 / static_cast<double>(files));
    std::printf("  engine facade, create and upload each   %9.1f ms  %8.2f ms a file\n",
                direct_best.seconds * 1000.0, direct_best.seconds * 1000.0 / static_cast<double>(files));
    std::printf("    its first and last %zu files           %9.1f ms  %9.1f ms\n", kEdgeFiles,
                direct_best.first * 1000.0, direct_best.last * 1000.0);
    std::printf("  batch / direct                          %9.2f (goal: within 1.5)\n",
                batch_best.seconds / std::max(direct_best.seconds, 1e-9));
    std::printf("  processor time, batch and direct        %9.1f ms  %9.1f ms  (%.2f)\n",
                batch_best.cpu_seconds * 1000.0, direct_best.cpu_seconds * 1000.0,
                batch_best.cpu_seconds / std::max(direct_best.cpu_seconds, 1e-9));
    std::printf("  state writes a file                     %9.2f\n",
                static_cast<double>(batch_best.state_writes) / static_cast<double>(files));
    std::printf("  apart: a new document's first row display %7.2f ms  (again: %.2f ms)\n", displays.first,
                displays.second);
    std::printf("  apart: a state store with the batch in it %7.2f ms\n", store);
    std::printf("  first %zu files                          %9.1f ms\n", kEdgeFiles,
                batch_best.first * 1000.0);
    std::printf("  last %zu files                           %9.1f ms\n", kEdgeFiles,
                batch_best.last * 1000.0);
    std::printf("  last / first                            %9.2f (goal: within 1.2)\n",
                batch_best.last / std::max(batch_best.first, 1e-9));
    return 0;
}
