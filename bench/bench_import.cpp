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
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/messages/window_message.h"
#include "ui/documents/controller/doc_interface_area.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/unavailable_document_dialogs.h"
#include "ui/documents/transfers/upload_request.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/options/user_options.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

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
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

constexpr const char* kImportOfficeName = "office";
constexpr std::int32_t kLoginCompleteCode = 15;
constexpr std::int32_t kDisconnectedCode = 3;
constexpr std::int32_t kBytesSentCode = 0x2e;
constexpr std::uintptr_t kTotalInKiB = 0x80000000u;
constexpr int kImportDeadlineMs = 1800000;
constexpr std::size_t kFileBytes = 4096;
constexpr std::size_t kEdgeFiles = 100;

std::string import_passphrase()
{
    return vc::bench::passphrase_of("alice");
}

// The main window's part: the pump message to the pump, the engine's
// answers and notifications to the central interface's dispatch.
class ImportWindow final : public QObject
{
public:
    vc::shell::CentralInterface* central = nullptr;

    bool Seen(std::int32_t code) const { return seen_.count(code) != 0; }
    // The last response index a request id received, or -1.
    int ResponseOf(std::uint32_t request_id) const
    {
        const auto found = responses_.find(request_id);
        return found == responses_.end() ? -1 : found->second;
    }
    // What the engine has sent over the connection so far (to the KiB).
    std::uint64_t BytesSent() const { return bytes_sent_; }

protected:
    void customEvent(QEvent* event) override
    {
        WindowMessageEvent* message = AsWindowMessage(event);
        if (message == nullptr)
            return QObject::customEvent(event);
        if (message->number() == vc::shell::ActionPump::kPumpActionsMessage) {
            if (central != nullptr)
                central->Pump().PumpActionsMessageHandler();
            return;
        }
        if (message->number() < kEngineNotificationMessage)
            return;
        const auto code = static_cast<std::int32_t>(message->number() - kEngineNotificationMessage);
        seen_.insert(code);
        if (const auto response = vc::shell::ResponseIndexOfCode(code))
            responses_[static_cast<std::uint32_t>(message->first())] = *response;
        if (code == kBytesSentCode) {
            const auto total = static_cast<std::uint64_t>(message->second());
            bytes_sent_ = (message->first() & kTotalInKiB) != 0 ? total * 1024 : total;
        }
        if (central == nullptr)
            return;
        const std::uint32_t stamp =
            vc::shell::SessionStampOf(*message).value_or(vc::shell::CurrentSessionStamp());
        const auto first = static_cast<std::uint32_t>(message->first());
        const auto second = static_cast<std::uint32_t>(message->second());
        if (const auto index = vc::shell::ResponseIndexOfCode(code))
            central->OnServerRequestResponse(*index, first, second, stamp);
        else if (const auto notification = vc::shell::NotificationIndexOfCode(code))
            central->OnServerNotification(*notification, first, second, stamp);
    }

private:
    std::set<std::int32_t> seen_;
    std::map<std::uint32_t, int> responses_;
    std::uint64_t bytes_sent_ = 0;
};

// Turns the event loop until the condition holds (false at the deadline).
bool run_until(const std::function<bool()>& condition, int milliseconds)
{
    QTimer wake;
    wake.start(5);
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The office in memory with alice.
class ImportOffice
{
public:
    ImportOffice()
    {
        vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 20);
        vc::test::FakeClock::start(0, 1000);
        require(static_cast<bool>(vc::office::office_server::start_in_memory(kImportOfficeName, {}, server_)),
                "the office");
        vc::office::office_session_settings settings = server_->settings();
        settings.greeting.transport_security_level = 0;
        require(static_cast<bool>(server_->set_settings(settings)), "the office's settings");
        auto alice = vc::test::make_user_with_keys(keys_.crypto, "alice", import_passphrase().c_str());
        require(static_cast<bool>(alice->change_passphrase(keys_.crypto, -1, 0,
                                                           ObfuscatedString(import_passphrase().c_str()))),
                "a pass phrase");
        alice->set_security_officer(true);
        require(static_cast<bool>(server_->store().add_user(*alice)), "alice");
        // The office's policy at the first security level, signed by its
        // officer: documents' unique ids are hashed with its curve.
        COfficeOptions policy;
        ClearBuffer policy_bytes;
        serialize_object_to_array(&policy, policy_bytes);
        vellumcrest_office_data data;
        data.set_policy(0, policy_bytes);
        data.sign(keys_.crypto, *alice);
        require(static_cast<bool>(server_->store().put_office_data(data)), "the office's policy");
    }
    ~ImportOffice() { server_->stop(); }
    ImportOffice(const ImportOffice&) = delete;
    ImportOffice& operator=(const ImportOffice&) = delete;

    std::uint16_t Port() const { return server_->port(); }

private:
    vc::test::KeySession keys_;
    std::unique_ptr<vc::office::office_server> server_;
};

// Alice's online session, her central interface with the real pump and
// dispatch, and her documents controller answering as the documents area.
struct AliceImports
{
    explicit AliceImports(std::uint16_t port)
    {
        engine_client.get_crypto_manager().set_passphrase_hash_clock(&vc::test::FakeClock::tick);
        engine_client.set_callbacks(
            vc::shell::MakeEngineCallbacks(reinterpret_cast<std::uintptr_t>(&target)));
        const std::string base = folder.path().string() + "/";
        harness.frame.data_directory = QString::fromStdString(base + "data/");
        harness.frame.user_name = QStringLiteral("alice");
        harness.frame.office_name = QString::fromLatin1(kImportOfficeName);
        require(engine_client.open(0, "", 0, "", "", "127.0.0.1", port, 30, base, false, "alice",
                                   kImportOfficeName, ObfuscatedString(import_passphrase().c_str())) &&
                    engine_client.start_online() &&
                    run_until([this] { return window.Seen(kLoginCompleteCode); }, 120000),
                "alice's login");
        engine_client.unblock_notifications();
        // The fakes' frame asks its own engine whether the session is up.
        require(harness.engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, base, false, "alice",
                                    kImportOfficeName, ObfuscatedString(import_passphrase().c_str())) &&
                    harness.engine.start_online(),
                "the frame's session");
        harness.frame.SetOnline();
        harness.frame.SetLoginChecksDone(true);
        documents_area.Attach(&doc);
        window.central = &central;
        require(central.Start(QStringLiteral("bench")), "the controller's start");
    }
    ~AliceImports()
    {
        central.Stop();
        window.central = nullptr;
        documents_area.Attach(nullptr);
        engine_client.stop_online();
        run_until([this] { return window.Seen(kDisconnectedCode); }, 120000);
        engine_client.wait_for_event_thread();
    }
    AliceImports(const AliceImports&) = delete;
    AliceImports& operator=(const AliceImports&) = delete;

    vc::shell::ActionPump& Pump() { return central.Pump(); }
    bool PumpIdle()
    {
        return Pump().Queue().IsEmpty() && Pump().Queue().CurrentAction() == nullptr &&
               Pump().Transfers().empty();
    }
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
        require(engine_client.get_local_users_info(users) && users != nullptr, "the users");
        return users->get_newest_user_timestamp();
    }

    vc::test::TempDir folder;
    ImportWindow window;
    vc::shell::SessionStampingTarget target{&window};
    vellumcrest_client engine_client;
    vc::shell::ClientEngine client{engine_client};
    vc::bench::ShellFakes harness;
    ScopedPopupRegistry installed_popups{harness.frame.popups};
    vc::bench::QuietAreaViews views{0};
    vc::shell::NullDocumentSteps steps;
    vc::shell::MainFrameFolderSession session{harness.frame};
    DocInterfaceArea documents_area;
    vc::shell::LocalFolders folders{{session, documents_area, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    vc::shell::CentralInterface central{{client,
                                         harness.frame,
                                         harness.panes,
                                         views,
                                         harness.folders,
                                         documents_area,
                                         harness.messages,
                                         harness.backup,
                                         harness.users,
                                         harness.chat,
                                         steps,
                                         harness.prompter,
                                         harness.waits,
                                         harness.secure_deleter,
                                         harness.mail,
                                         &target,
                                         QString(),
                                         QString(),
                                         {},
                                         {},
                                         {}}};
    UnavailableDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{vc::bench::DocPortsOver(client, central, harness, folders, dialogs, checker)};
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
    require(run_until(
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
    alice.window.central = nullptr;
    const std::uint64_t stamp = alice.UsersStamp();
    const std::uint32_t chunk = alice.central.GetUserOptions().Items().upload_chunk_kb * 1024;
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
        CreateObjectEntry entry;
        require(alice.engine_client.make_object_unique_id(entry.fields.unique_id, key), "the unique id");
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(name);
        header->SetPathFolders({target});
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
        metadata->SetHeader(header.get());
        entry.fields.object_kind = 1;
        entry.fields.user_directory_timestamp = stamp;
        entry.fields.share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager}});
        entry.fields.lock_after_creation = true;
        entry.fields.first_version_value = 1;
        entry.header = std::move(header);
        entry.metadata = std::move(metadata);
        auto version = std::make_unique<VellumcrestDocumentVersionMetadata>();
        version->Size = kFileBytes;
        entry.first_version_metadata = std::move(version);
        vellumcrest_client::create_parameters creations;
        creations.push_back(entry.Parameters());
        std::int32_t create_id = -1;
        require(alice.engine_client.enqueue_create_objects(creations, create_id), "the creation");
        require(run_until([&] { return alice.window.ResponseOf(static_cast<std::uint32_t>(create_id)) >= 0; },
                          kImportDeadlineMs),
                "the creation's answer");
        require(alice.window.ResponseOf(static_cast<std::uint32_t>(create_id)) == vc::shell::kSucceededIndex,
                "a created document");
        vellumcrest_object_unique_id unique_id;
        std::int64_t id = 0;
        require(alice.engine_client.make_object_unique_id(unique_id, key) &&
                    alice.engine_client.fetch_matching_object_unique_id(unique_id, id) && id != 0,
                "the created document's id");
        figures.ids.push_back(id);
        vc::documents::UploadRequest request;
        request.document_id = id;
        request.version = 1;
        request.source_path = QString::fromStdString(path);
        request.chunk_size = chunk;
        std::unique_ptr<Action> upload = vc::documents::MakeUploadAction(std::move(request));
        std::int32_t upload_id = -1;
        require(alice.engine_client.request_upload_object_version(
                    id, upload->version_flag, static_cast<std::uint32_t>(upload->version_numbers.front()),
                    upload->upload_request_flag, std::move(upload->source_stream), upload_id),
                "the upload");
        require(run_until(
                    [&] {
                        return alice.window.ResponseOf(static_cast<std::uint32_t>(upload_id)) ==
                               vc::shell::kUploadCompleteIndex;
                    },
                    kImportDeadlineMs),
                "the upload's completion");
    }
    figures.seconds = watch.seconds();
    figures.cpu_seconds = process_cpu_seconds() - cpu_before;
    figures.last = figures.seconds - last_started;
    alice.window.central = &alice.central;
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
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
    }
    require(files > 2 * kEdgeFiles, "more than 200 files");
    vellumcrest_engine_init();

    const Stopwatch setup;
    ImportOffice office;
    AliceImports alice(office.Port());
    const std::string folder = alice.folder.path().string() + "/to-import";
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
