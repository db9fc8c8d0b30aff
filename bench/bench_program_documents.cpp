// A changed document travelling from one person to another: alice checks in
// a 50 MiB document with 1 % edited (512 KiB in 8 runs; incompressible
// bytes, so the office stores the real size), and bob ends up with the new
// version. Two sides, each against an office serving a store on disk over
// loopback:
//
// The program: two application objects as main makes them (alice's window
// and bob's, offscreen, HOME and the XDG folders in a temporary folder)
// against `vellumcrest-office serve` as a child process. Set up, not timed:
// provisioning, first logins, key signing, alice imports the file as a
// document shared with bob as an author, bob downloads it; each round alice
// checks it out, Edit hands her the work file and the edit is written to
// it. Timed, from alice's Check In command (the change check, the options
// prompt answered at once, the new version's delta upload) to bob's
// documents pane showing the new version downloaded: the program does not
// fetch another user's version by itself, so bob's Download command is
// chosen as soon as his row shows the new version waiting, and the clock
// stops when his row shows the new total size with nothing left to download
// and his engine holds every version's bytes.
//
// The engine facade: alice's and bob's engines alone, against the office
// server in process on a store folder, the same document and edits. Timed,
// from alice's new version request to bob's download of it: the version
// created, its content uploaded as a delta against the previous one, bob's
// engine told of the complete version, his download of its bytes complete.
//
// Neither side rebuilds the version after the download.
// Goal: the program within 1.5 times the facade.
// Options: --mib N (default 50), --rounds N (default 2; the best round of
// each side counts), --side program or facade (one side alone, for a
// profiler; default both).
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "bench_event_loop.h"
#include "bench_facade_answers.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/vellumcrest_engine.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "server/store/office_version_chunks.h"
#include "support/generated_content.h"
#include "support/key_session.h"
#include "support/recording_engine.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"
#include "support/ui/modal_script.h"
#include "support/ui/office_program.h"
#include "support/ui/private_home.h"
#include "support/ui/program_person.h"
#include "support/ui/uploads_settled.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/components/shell/launch_recorder.h"
#include "ui/components/shell/native_app_launcher.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_page_names.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/pane/doc_row_cells.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/frame/main_frame_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using vc::bench::require;
using vc::bench::RunUntil;
using vc::test::Stopwatch;
using Bytes = std::vector<std::uint8_t>;
using Person = vc::test::ProgramPerson;
using vc::test::kProgramWait;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kEditRuns = 8;
const QString kDocumentName = QStringLiteral("Survey results.txt");

// ---- content ----

Bytes random_content(std::size_t size, std::uint64_t seed)
{
    Bytes content(size);
    for (std::size_t i = 0; i < size; ++i)
        content[i] = vc::test::generated_byte(seed, i);
    return content;
}

// 1 % of the content overwritten with fresh bytes in kEditRuns runs spread
// over it; the seed moves the runs and makes their bytes its own. Each run
// lies in the middle half of its eighth, clear of the file's start: the
// check-in's delta test compares the first window (128 KiB) only, and a run
// over half of it would send the whole file instead of a delta.
Bytes edited_one_percent(Bytes content, std::uint64_t seed)
{
    const std::size_t run = content.size() / 100 / kEditRuns;
    const std::size_t stride = content.size() / kEditRuns;
    for (std::size_t k = 0; k < kEditRuns; ++k) {
        const std::size_t at = stride * k + stride / 4 + (seed * 7919) % (stride / 2 - run);
        for (std::size_t i = 0; i < run; ++i)
            content[at + i] = vc::test::generated_byte(seed * 1000 + k, i);
    }
    return content;
}

void write_bytes(const std::filesystem::path& path, const Bytes& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    require(static_cast<bool>(file), "a file written");
}

// Where the time of a round went, in seconds from its start.
struct RoundFigures
{
    double seconds = 0;
    // Program: the command's own part (change check and prompt) returned;
    // facade: the version created.
    double started = 0;
    // The new version complete on the uploader's side.
    double uploaded = 0;
    // The receiver knows the new version (program: his row shows it waiting).
    double told = 0;
    // What the office holds of the new version.
    std::uint64_t stored = 0;
};

// With VC_BENCH_SPANS set, the timed span's ends on the monotonic clock (the
// clock `perf record -k CLOCK_MONOTONIC` stamps samples with), for a
// profile of the span alone (`perf report --time START,END`).
void report_span(const char* side, std::chrono::steady_clock::time_point start)
{
    if (std::getenv("VC_BENCH_SPANS") == nullptr)
        return;
    const auto at = [](std::chrono::steady_clock::time_point point) {
        return std::chrono::duration<double>(point.time_since_epoch()).count();
    };
    std::fprintf(stderr, "span %s %.6f,%.6f\n", side, at(start), at(std::chrono::steady_clock::now()));
}

void keep_best(RoundFigures& best, const RoundFigures& round)
{
    if (best.seconds == 0 || round.seconds < best.seconds)
        best = round;
}

// ---- the engine facade ----

using vc::bench::answered;
using vc::bench::kDownloadComplete;
using vc::bench::kFacadeWait;
using vc::bench::kSessionReady;
using vc::bench::kSucceeded;
using vc::bench::kUploadComplete;
constexpr std::uint32_t kChunkBytes = 256 * 1024;

std::uint32_t complete_version(vc::test::Engine& engine, std::int64_t id)
{
    vellumcrest_object_info info;
    if (!engine.client.get_object_info(id, vellumcrest_object_info::kVersionSummary, info) ||
        info.is_uploading || info.get_current_version_id() != info.get_last_complete_version_id())
        return 0;
    return info.get_last_complete_version_id();
}

std::unique_ptr<FileConstructorInputStream> file_stream(const std::filesystem::path& path, std::int64_t id,
                                                        std::uint32_t version)
{
    return std::make_unique<FileConstructorInputStream>(kChunkBytes, 0, static_cast<std::uint64_t>(id),
                                                        version, nullptr, path.string(), vc::platform::File(),
                                                        false);
}

// The office on a store folder with alice and bob (keys made at the
// minimum hashing rounds), and their two engines.
class FacadeSide
{
public:
    explicit FacadeSide(const std::filesystem::path& folder) : folder_(folder)
    {
        std::unique_ptr<vc::office::office_store> store;
        require(static_cast<bool>(vc::office::office_store::create(folder / "office", "office", store)),
                "the facade's office store");
        for (const char* name : {"alice", "bob"}) {
            const std::string passphrase = vc::test::passphrase_of(name);
            auto user = vc::test::make_user_with_keys(keys_.crypto, name, passphrase.c_str());
            require(static_cast<bool>(
                        user->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase.c_str()))),
                    "a pass phrase");
            require(static_cast<bool>(store->add_user(*user)), "a user");
        }
        require(static_cast<bool>(vc::office::office_server::start(std::move(store), {}, server_)),
                "the facade's office");
        Login(alice_, "alice");
        Login(bob_, "bob");
    }
    ~FacadeSide()
    {
        alice_.end();
        bob_.end();
        server_->stop();
    }
    FacadeSide(const FacadeSide&) = delete;
    FacadeSide& operator=(const FacadeSide&) = delete;

    // Alice's document with its first version, shared with bob as an
    // author; bob holds its bytes.
    void Create(const Bytes& content)
    {
        const std::filesystem::path file = folder_ / "first.bin";
        write_bytes(file, content);
        std::unique_ptr<vellumcrest_user_info> users;
        require(alice_.client.get_local_users_info(users) && users != nullptr, "alice's users");
        vc::test::front::Header header("Survey results.txt");
        vc::test::front::Metadata metadata("document");
        vc::test::front::VersionMetadata first_version("first version");
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = users->get_newest_user_timestamp();
        p.object_kind = 1;
        p.lock_after_creation = true;
        p.header = &header;
        p.metadata = &metadata;
        p.unique_id.reset();
        p.share_list = vc::test::make_share_list(
            {{"alice", vc::share_permission::kManager}, {"bob", vc::share_permission::kAuthor}});
        p.first_version_value = 1;
        p.first_version_metadata = &first_version;
        std::int32_t request = -1;
        require(alice_.client.enqueue_create_objects(parameters, request) &&
                    answered(alice_, kSucceeded, request),
                "the facade's document created");
        std::vector<std::int64_t> ids;
        require(alice_.client.get_object_ids(1, ids) && ids.size() == 1, "the facade's document");
        id_ = ids.front();
        vellumcrest_object_info info;
        require(alice_.client.get_object_info(id_, vellumcrest_object_info::kVersionSummary, info),
                "the first version");
        require(alice_.client.request_upload_object_version(id_, false, info.get_current_version_id(), true,
                                                            file_stream(file, id_, 0), request) &&
                    answered(alice_, kUploadComplete, request),
                "the first version uploaded");
        const std::uint32_t first = complete_version(alice_, id_);
        require(WaitUntilBobKnows(first) && Download(), "bob's copy of the first version");
    }

    // One check-in of the content and bob's download of it.
    RoundFigures Round(const Bytes& content)
    {
        const std::filesystem::path file = folder_ / "work.bin";
        write_bytes(file, content);
        std::int32_t request = -1;
        require(alice_.client.request_lock_objects({id_}, request) && answered(alice_, kSucceeded, request),
                "the facade's document locked");
        const std::uint32_t parent = complete_version(alice_, id_);
        require(parent != 0, "a complete version before the check-in");
        alice_.target.clear();
        bob_.target.clear();

        RoundFigures figures;
        const auto span = std::chrono::steady_clock::now();
        const Stopwatch watch;
        vc::test::front::VersionMetadata metadata("one percent edited");
        std::uint32_t version = 0;
        require(alice_.client.request_create_object_version(id_, true, 1, parent, &metadata, nullptr, version,
                                                            request) &&
                    answered(alice_, kSucceeded, request),
                "the new version created");
        figures.started = watch.seconds();
        std::int32_t upload = -1;
        require(alice_.client.request_upload_object_version(id_, false, version, false,
                                                            file_stream(file, id_, parent), upload),
                "the delta upload queued");
        require(WaitUntilBobKnows(version), "bob told of the new version");
        figures.told = watch.seconds();
        require(Download(), "bob's download of the new version");
        figures.seconds = watch.seconds();
        report_span("facade", span);
        require(answered(alice_, kUploadComplete, upload), "the delta upload complete");
        figures.stored = Stored(version);
        return figures;
    }

private:
    void Login(vc::test::Engine& engine, const char* user)
    {
        require(engine.start(server_->port(), user) &&
                    engine.target.wait_for(kSessionReady, nullptr, std::chrono::minutes(2)),
                "a facade login");
        engine.client.unblock_notifications();
    }
    // Bob's engine shows the version complete (told by the office).
    bool WaitUntilBobKnows(std::uint32_t version)
    {
        const auto deadline = std::chrono::steady_clock::now() + kFacadeWait;
        while (complete_version(bob_, id_) != version) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Download()
    {
        std::int32_t request = -1;
        return bob_.client.request_download_object_versions(id_, request) &&
               answered(bob_, kDownloadComplete, request);
    }
    std::uint64_t Stored(std::uint32_t version)
    {
        std::uint64_t held = 0;
        require(static_cast<bool>(server_->store().version_chunks().held_size(static_cast<std::uint64_t>(id_),
                                                                              version, held)),
                "the stored size");
        return held;
    }

    std::filesystem::path folder_;
    vc::test::KeySession keys_;
    std::unique_ptr<vc::office::office_server> server_;
    vc::test::Engine alice_;
    vc::test::Engine bob_;
    std::int64_t id_ = 0;
};

// ---- the program ----

// The windows change only on events; the loop rests in between, so that the
// engines' threads have the processor, and the slow wake arms the toolbars'
// idle update only now and then.
constexpr int kSlowWakeMilliseconds = 100;

constexpr int kViewCommand = 32785;
constexpr int kEditCommand = 32788;
constexpr int kDownloadCommand = 32809;
constexpr int kCheckOutCommand = 32790;
constexpr int kCheckInCommand = 32791;
constexpr int kImportCommand = 32794;

// Presses OK in each warning of the title while it lives. Other modal
// windows are left alone: the version's rebuild shows its progress window
// when it takes a while, and it closes by itself.
class WarningAnswer
{
public:
    explicit WarningAnswer(QString title) : title_(std::move(title))
    {
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { Poll(); });
        timer_.start(5);
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == last_ || modal->windowTitle() != title_)
            return;
        last_ = modal;
        QTimer::singleShot(0, &context_, [target = QPointer<QWidget>(modal)] {
            if (target.isNull())
                return;
            for (QAbstractButton* button : target->findChildren<QAbstractButton*>())
                if (button->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
                    button->click();
        });
    }

    QString title_;
    QObject context_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// The served office: at namespace scope, so that the exit of a failed step
// still ends the child.
std::unique_ptr<vc::test::OfficeProgram> served_office;

class ProgramSide
{
public:
    explicit ProgramSide(const std::filesystem::path& root)
        : root_(root), home_(root / "home"), store_(Folder(root / "office")), data_(Folder(root / "data"))
    {
        QString alice_temporary;
        QString bob_temporary;
        QString error;
        served_office = std::make_unique<vc::test::OfficeProgram>();
        require(vc::test::ServeTwoPersonOffice(*served_office, store_, data_, alice_temporary, bob_temporary,
                                               error),
                qPrintable(error));
        alice_ = std::make_unique<Person>("alice");
        bob_ = std::make_unique<Person>("bob");
        bool finished = false;
        require(alice_->FirstLogin(alice_temporary, true, finished) && finished, "alice's first login");
        require(bob_->FirstLogin(bob_temporary, false, finished) && finished, "bob's first login");
        require(vc::test::WaitUntil([&] { return KnowsUser(*alice_, "bob"); }, kProgramWait),
                "alice knows bob");
        vc::test::ModalScript script;
        require(alice_->SignKeyOf(script, "bob") && alice_->WaitSettled(), "alice signs bob's key");
        require(bob_->SignKeyOf(script, "alice") && bob_->WaitSettled(), "bob signs alice's key");
        require(vc::test::WaitUntil(
                    [&] {
                        return alice_->LogLines().contains("Key signatures update complete") &&
                               bob_->LogLines().contains("Key signatures update complete");
                    },
                    kProgramWait),
                "the key signatures stored");
    }
    ~ProgramSide()
    {
        // The newest window first: the engines report their sessions' ends
        // to the newest window still open. Each end wipes the work files.
        for (Person* person : {bob_.get(), alice_.get()}) {
            vc::test::ModalScript wiping;
            wiping.Expect(QStringLiteral("Vellumcrest - Secure Delete"));
            if (person->Run(vc::shell::CMainFrameSession::kDisconnectCommand))
                vc::test::WaitUntil([&] { return person->connection() == "Disconnected"; }, kProgramWait);
        }
        for (Person* person : {bob_.get(), alice_.get()}) {
            person->window().close();
            vc::test::WaitUntil([&] { return !person->window().isVisible(); }, kProgramWait);
            person->app.ExitInstance(0);
        }
        served_office.reset();
    }
    ProgramSide(const ProgramSide&) = delete;
    ProgramSide& operator=(const ProgramSide&) = delete;

    // Alice imports the file as a document shared with bob as an author
    // (Import..., the file typed into the chooser, the create wizard); it
    // uploads, and bob downloads it.
    void Create(const Bytes& content)
    {
        const QString file = Folder(root_ / "home") + "/" + kDocumentName;
        write_bytes(file.toStdString(), content);
        vc::test::PopupMenuChoice author(QStringLiteral("Author"));
        vc::test::ModalScript script;
        script.Expect(QStringLiteral("Choose files you want to import into Vellumcrest"))
            .Type(QStringLiteral("fileNameEdit"), file)
            .Press(QStringLiteral("Open"));
        script.Expect(QStringLiteral("Vellumcrest - Import Warning")).Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Import Document"))
            .Type(QString::number(kIdNamesFolderEdit), QStringLiteral("Shared"))
            .Tick(QStringLiteral("Keep locked after upload"), false)
            .Tick(QStringLiteral("Securely delete original file(s)"), false)
            .Press(QStringLiteral("Next >"))
            .Run([](QWidget* wizard) {
                auto* page = wizard->findChild<CCreateWizPageShare*>();
                if (page == nullptr)
                    return;
                CUsersTreeCtrl& tree = page->Editor().Tree();
                if (HTREEITEM bob = tree.FindUserItem("bob")) {
                    tree.SetCurrentItem(bob);
                    static_cast<QAbstractButton*>(FindControl(&page->Editor(), kIdShareEditorPermission))
                        ->click();
                }
            })
            .Press(QStringLiteral("Finish"));
        require(alice_->Run(kImportCommand) && script.finished() && author.chosen(), "the import");
        id_ = alice_->FindDocument(kDocumentName);
        require(id_ != 0, "the imported document");
        require(vc::test::WaitUntil(
                    [&] {
                        return alice_->CompleteVersion(id_) != 0 &&
                               vc::test::UploadsSettled(alice_->wiring(), true);
                    },
                    kProgramWait) &&
                    alice_->WaitSettled(),
                "the first version uploaded");
        const std::uint32_t first = alice_->CompleteVersion(id_);
        require(bob_->FindDocument(kDocumentName) == id_ &&
                    vc::test::WaitUntil([&] { return bob_->CompleteVersion(id_) == first; }, kProgramWait),
                "bob sees the document");
        require(
            bob_->SelectRow(id_) &&
                vc::test::WaitUntil([&] { return bob_->IsEnabled(kDownloadCommand); }, kProgramWait) &&
                bob_->Run(kDownloadCommand) &&
                vc::test::WaitUntil([&] { return bob_->Downloaded(id_) && bob_->Settled(); }, kProgramWait),
            "bob's copy of the first version");
    }

    // Alice checks the document out, Edit hands her the work file and the
    // content is written to it; then the timed check-in.
    RoundFigures Round(const Bytes& content)
    {
        require(alice_->SelectRow(id_) && alice_->Run(kCheckOutCommand) &&
                    vc::test::WaitUntil([&] { return alice_->LockOf(id_).here; }, kProgramWait) &&
                    alice_->WaitSettled(),
                "alice checks the document out");
        {
            const WarningAnswer warned(QStringLiteral("Vellumcrest - Edit Warning"));
            const std::size_t opened = launcher_.opened().size();
            require(alice_->Run(kEditCommand) &&
                        vc::test::WaitUntil([&] { return launcher_.opened().size() > opened; }, kProgramWait),
                    "the work file handed to alice's editor");
        }
        write_bytes(launcher_.opened().back().toLocalFile().toStdString(), content);
        const std::uint32_t before = bob_->CompleteVersion(id_);
        require(before != 0 && alice_->WaitSettled() && bob_->SelectRow(id_) && bob_->WaitSettled(),
                "both settled before the check-in");
        const std::int64_t size_before = RowSize(*bob_, vc::documents::kColTotalSize);

        RoundFigures figures;
        bool download_chosen = false;
        bool alice_uploading = false;
        // The prompt's answer polls the event loop until its prompt came.
        auto options =
            std::make_optional<vc::test::CheckInOptionsAnswer>(QStringLiteral("one percent edited"));
        const auto span = std::chrono::steady_clock::now();
        const Stopwatch watch;
        require(alice_->Run(kCheckInCommand) && options->answered() == 1, "the Check In command");
        options.reset();
        figures.started = watch.seconds();
        const bool shown = RunUntil(
            [&] {
                // From the rows alone: the engines' answers to queries
                // verify the document's signatures each time.
                if (UploadPending(*alice_))
                    alice_uploading = true;
                else if (alice_uploading && figures.uploaded == 0)
                    figures.uploaded = watch.seconds();
                if (!download_chosen) {
                    // A person sees the row show the new version
                    // uploaded and waiting for its download, and chooses
                    // Download.
                    if (RowSize(*bob_, vc::documents::kColDownloadSize) <= 0 || UploadPending(*bob_) ||
                        !bob_->IsEnabled(kDownloadCommand))
                        return false;
                    figures.told = watch.seconds();
                    download_chosen = bob_->Run(kDownloadCommand);
                    return false;
                }
                return RowSize(*bob_, vc::documents::kColDownloadSize) <= 0 &&
                       RowSize(*bob_, vc::documents::kColTotalSize) != size_before && bob_->Downloaded(id_) &&
                       bob_->CompleteVersion(id_) > before;
            },
            kProgramWait, kSlowWakeMilliseconds);
        if (!shown)
            std::fprintf(
                stderr,
                "alice's row uploaded at %.1f s, Download chosen: %d; bob's row: total %lld "
                "(before %lld), to download %lld; bob's version %u (before %u), downloaded %d\n%s\n%s\n",
                figures.uploaded, download_chosen ? 1 : 0,
                static_cast<long long>(RowSize(*bob_, vc::documents::kColTotalSize)),
                static_cast<long long>(size_before),
                static_cast<long long>(RowSize(*bob_, vc::documents::kColDownloadSize)),
                bob_->CompleteVersion(id_), before, bob_->Downloaded(id_) ? 1 : 0,
                qPrintable(alice_->LogLines().join(QLatin1Char('|'))),
                qPrintable(bob_->LogLines().join(QLatin1Char('|'))));
        require(shown, "bob's pane shows the new version downloaded");
        figures.seconds = watch.seconds();
        report_span("program", span);
        std::uint32_t version = 0;
        require(vc::test::WaitUntil(
                    [&] {
                        version = alice_->CompleteVersion(id_);
                        return version > before && !alice_->LockOf(id_).here;
                    },
                    kProgramWait) &&
                    alice_->WaitSettled() && bob_->WaitSettled(),
                "alice's check-in complete");
        const auto chunks = vc::office::office_version_chunks::in_folder(
            root_ / "office" / vc::office::office_version_chunks::kFolderName);
        require(
            static_cast<bool>(chunks->held_size(static_cast<std::uint64_t>(id_), version, figures.stored)),
            "the stored size");
        return figures;
    }

    // Bob views the document: the bytes handed to his viewer.
    QByteArray BobsView()
    {
        const WarningAnswer warned(QStringLiteral("Vellumcrest - View Warning"));
        const std::size_t opened = launcher_.opened().size();
        require(bob_->SelectRow(id_) && bob_->Run(kViewCommand) &&
                    vc::test::WaitUntil([&] { return launcher_.opened().size() > opened; }, kProgramWait) &&
                    bob_->WaitSettled(),
                "bob's view");
        QFile file(launcher_.opened().back().toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static QString Folder(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
    static bool KnowsUser(const Person& person, const std::string& user)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        return person.client().get_local_users_info(users) && users && users->lookup(user) != nullptr;
    }
    // The size a column of the person's row shows (-1 for none or no row).
    std::int64_t RowSize(const Person& person, int column) const
    {
        const int row = person.pane().FindRow(id_);
        return row >= 0 ? person.list().GetItemSize(row, column) : -1;
    }

    // The person's row shows a version still uploading.
    bool UploadPending(const Person& person) const
    {
        const int row = person.pane().FindRow(id_);
        return row >= 0 &&
               person.list().GetItemImage(row, vc::documents::kColTotalSize) != vc::documents::kImageNone;
    }

    std::filesystem::path root_;
    vc::test::PrivateHome home_;
    const QString store_;
    const QString data_;
    // The windows hand their files to the recorder.
    vc::test::LaunchRecorder launcher_;
    ScopedDefaultNativeAppLauncher recording_{launcher_};
    std::unique_ptr<Person> alice_;
    std::unique_ptr<Person> bob_;
    std::int64_t id_ = 0;
};

void print_side(const char* name, const RoundFigures& figures)
{
    std::printf("  %-40s %9.1f ms  stored %llu bytes\n", name, figures.seconds * 1000.0,
                static_cast<unsigned long long>(figures.stored));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t mib = 50;
    int rounds = 2;
    std::string side = "both";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--side") == 0)
            side = argv[i + 1];
    }
    require(side == "both" || side == "program" || side == "facade", "--side both, program or facade");
    require(mib >= 1, "a document of at least 1 MiB");
    rounds = std::max(rounds, 1);
    vellumcrest_engine_init();

    const vc::test::TempDir root;
    const QString settings = QString::fromStdString((root.path() / "settings").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);

    // The first version, then one edit a round.
    std::vector<Bytes> versions{random_content(mib * kMiB, 11)};
    for (int round = 0; round < rounds; ++round)
        versions.push_back(edited_one_percent(versions.back(), static_cast<std::uint64_t>(round + 1)));

    RoundFigures facade_best;
    if (side != "program") {
        std::filesystem::create_directories(root.path() / "facade");
        FacadeSide facade(root.path() / "facade");
        facade.Create(versions.front());
        for (int round = 0; round < rounds; ++round)
            keep_best(facade_best, facade.Round(versions[static_cast<std::size_t>(round) + 1]));
    }

    RoundFigures program_best;
    const Stopwatch setup;
    double setup_seconds = 0;
    if (side != "facade") {
        ProgramSide program(root.path() / "program");
        program.Create(versions.front());
        setup_seconds = setup.seconds();
        for (int round = 0; round < rounds; ++round)
            keep_best(program_best, program.Round(versions[static_cast<std::size_t>(round) + 1]));
        const QByteArray viewed = program.BobsView();
        require(static_cast<std::size_t>(viewed.size()) == versions.back().size() &&
                    std::equal(versions.back().begin(), versions.back().end(),
                               reinterpret_cast<const std::uint8_t*>(viewed.constData())),
                "bob's view holds alice's last version");
    }

    std::printf(
        "Check In of a %zu MiB document, 1 %% edited in %zu runs, to bob's pane showing it downloaded\n"
        "(best of %d rounds; the program's set-up %.1f s)\n",
        mib, kEditRuns, rounds, setup_seconds);
    print_side("program: Check In to bob's row", program_best);
    std::printf("    Check In command returned (check, prompt) %7.1f ms\n", program_best.started * 1000.0);
    std::printf("    alice's row shows the upload done        %7.1f ms\n", program_best.uploaded * 1000.0);
    std::printf("    bob's row waiting, Download chosen       %7.1f ms\n", program_best.told * 1000.0);
    print_side("engine facade: version, delta, download", facade_best);
    std::printf("    version created                          %7.1f ms\n", facade_best.started * 1000.0);
    std::printf("    bob's engine holds it complete            %7.1f ms\n", facade_best.told * 1000.0);
    std::printf("  program / facade                         %9.2f (goal: within 1.5)\n",
                program_best.seconds / std::max(facade_best.seconds, 1e-9));
    return 0;
}
