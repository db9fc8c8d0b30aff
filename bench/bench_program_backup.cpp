// A backup of a folder of 200 files of 64 KiB (incompressible bytes, spread
// over the folder and two sub-folders), from its start to a report listing
// every file. Two sides, each against an office serving a store on disk
// over loopback:
//
// The program: alice's application object as main makes it (offscreen, HOME
// and the XDG folders in a temporary folder) against `vellumcrest-office
// serve` as a child process. Set up, not timed: provisioning, her first
// login, the files written, "Backup Jobs" clicked. Timed, from Create New
// Backup Job of the Backup menu (the wizard answered at once: the folder
// ticked, a name, Run Now, Finish) to the job's row at "Success" and View
// Report's details listing every file: the job made on the office, one
// document made and its version uploaded per file, the report uploaded as
// the job's version.
//
// The engine facade: alice's engine alone, against the office server in
// process on a store folder. Timed, from the first request to the last
// upload's end: per file, a document created and its version uploaded, each
// waited for, in the order a run takes them (a run takes the next file when
// the upload before has left the queue).
//
// Goal: the program within 1.5 times the facade.
// Options: --files N (default 200), --kib N (default 64), --side program or
// facade (one side alone, for a profiler; default both).
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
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
#include "support/key_session.h"
#include "support/recording_engine.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"
#include "support/ui/office_program.h"
#include "support/ui/private_home.h"
#include "support/ui/program_backup.h"
#include "support/ui/program_person.h"
#include "support/ui/wait_until.h"
#include "ui/shell/frame/main_frame_session.h"

#include <QApplication>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;
using Person = vc::test::ProgramPerson;
using Files = std::map<QString, QByteArray>;
using vc::test::kProgramWait;

const QString kJobName = QStringLiteral("Bench");

QString Folder(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// ---- the engine facade ----

using vc::bench::answered;
using vc::bench::kSessionReady;
using vc::bench::kSucceeded;
using vc::bench::kUploadComplete;
constexpr std::uint32_t kChunkBytes = 256 * 1024;

class FacadeSide
{
public:
    explicit FacadeSide(const std::filesystem::path& folder)
    {
        std::unique_ptr<vc::office::office_store> store;
        require(static_cast<bool>(vc::office::office_store::create(folder / "office", "office", store)),
                "the facade's office store");
        const std::string passphrase = vc::test::passphrase_of("alice");
        auto user = vc::test::make_user_with_keys(keys_.crypto, "alice", passphrase.c_str());
        require(static_cast<bool>(
                    user->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(passphrase.c_str()))),
                "a pass phrase");
        require(static_cast<bool>(store->add_user(*user)), "a user");
        require(static_cast<bool>(vc::office::office_server::start(std::move(store), {}, server_)),
                "the facade's office");
        require(alice_.start(server_->port(), "alice") &&
                    alice_.target.wait_for(kSessionReady, nullptr, std::chrono::minutes(2)),
                "a facade login");
        alice_.client.unblock_notifications();
    }
    ~FacadeSide()
    {
        alice_.end();
        server_->stop();
    }
    FacadeSide(const FacadeSide&) = delete;
    FacadeSide& operator=(const FacadeSide&) = delete;

    // Every file a new document with its version uploaded; the seconds.
    double Upload(const Files& files)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        require(alice_.client.get_local_users_info(users) && users != nullptr, "alice's users");
        const Stopwatch watch;
        std::vector<std::int64_t> known;
        for (const auto& [path, bytes] : files) {
            vc::test::front::Header header(path.toStdString());
            vc::test::front::Metadata metadata("backup");
            vc::test::front::VersionMetadata first_version("backed up");
            vellumcrest_client::create_parameters parameters(1);
            auto& p = parameters[0];
            p.user_directory_timestamp = users->get_newest_user_timestamp();
            p.object_kind = 1;
            p.lock_after_creation = true;
            p.header = &header;
            p.metadata = &metadata;
            p.unique_id.reset();
            p.share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager}});
            p.first_version_value = 1;
            p.first_version_metadata = &first_version;
            std::int32_t request = -1;
            require(alice_.client.enqueue_create_objects(parameters, request) &&
                        answered(alice_, kSucceeded, request),
                    "a facade document created");
            const std::int64_t id = NewId(known);
            vellumcrest_object_info info;
            require(alice_.client.get_object_info(id, vellumcrest_object_info::kVersionSummary, info),
                    "its first version");
            std::int32_t upload = -1;
            require(alice_.client.request_upload_object_version(
                        id, false, info.get_current_version_id(), true,
                        std::make_unique<FileConstructorInputStream>(
                            kChunkBytes, 0, static_cast<std::uint64_t>(id), 0, nullptr, path.toStdString(),
                            vc::platform::File(), false),
                        upload),
                    "its upload queued");
            require(answered(alice_, kUploadComplete, upload), "its upload complete");
        }
        return watch.seconds();
    }

private:
    // The id of the document made last: the one not known before.
    std::int64_t NewId(std::vector<std::int64_t>& known)
    {
        std::vector<std::int64_t> ids;
        require(alice_.client.get_object_ids(1, ids), "the facade's documents");
        for (const std::int64_t id : ids)
            if (std::find(known.begin(), known.end(), id) == known.end()) {
                known.push_back(id);
                return id;
            }
        require(false, "a new document");
        return 0;
    }

    vc::test::KeySession keys_;
    std::unique_ptr<vc::office::office_server> server_;
    vc::test::Engine alice_;
};

// ---- the program ----

// The served office: at namespace scope, so that the exit of a failed step
// still ends the child.
std::unique_ptr<vc::test::OfficeProgram> served_office;

class ProgramSide
{
public:
    explicit ProgramSide(const std::filesystem::path& root) : home_(root / "home")
    {
        QString alice_temporary;
        QString bob_temporary;
        QString error;
        served_office = std::make_unique<vc::test::OfficeProgram>();
        require(vc::test::ServeTwoPersonOffice(*served_office, Folder(root / "office"), Folder(root / "data"),
                                               alice_temporary, bob_temporary, error),
                qPrintable(error));
        alice_ = std::make_unique<Person>("alice");
        bool finished = false;
        require(alice_->FirstLogin(alice_temporary, true, finished) && finished, "alice's first login");
        require(vc::test::ShowBackupJobs(*alice_), "Backup Jobs shown");
    }
    ~ProgramSide()
    {
        if (alice_->Run(vc::shell::CMainFrameSession::kDisconnectCommand))
            vc::test::WaitUntil([&] { return alice_->connection() == "Disconnected"; }, kProgramWait);
        alice_->window().close();
        vc::test::WaitUntil([&] { return !alice_->window().isVisible(); }, kProgramWait);
        alice_->app.ExitInstance(0);
        served_office.reset();
    }
    ProgramSide(const ProgramSide&) = delete;
    ProgramSide& operator=(const ProgramSide&) = delete;

    // The job made in the wizard and run; the seconds to its report.
    double Backup(const QString& folder, const Files& files)
    {
        const Stopwatch watch;
        require(vc::test::CreateRunNowBackupJob(*alice_, folder, kJobName), "the job made in the wizard");
        require(vc::test::WaitForBackupStatus(*alice_, kJobName, vc::test::kBackupSuccess),
                "the job's row at Success");
        const vc::test::BackupReportView report = vc::test::ViewBackupReport(*alice_, kJobName);
        const double seconds = watch.seconds();
        require(report.files.size() == files.size(), "the report lists every file");
        for (const auto& [path, status] : report.files)
            require(files.count(path) == 1 && status == vc::test::kBackupSuccess,
                    "a file of the folder backed up");
        return seconds;
    }

private:
    vc::test::PrivateHome home_;
    std::unique_ptr<Person> alice_;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    int count = 200;
    qsizetype kib = 64;
    std::string side = "both";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--kib") == 0)
            kib = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--side") == 0)
            side = argv[i + 1];
    }
    require(side == "both" || side == "program" || side == "facade", "--side both, program or facade");
    require(count >= 1 && kib >= 1, "at least one file of at least 1 KiB");
    vellumcrest_engine_init();

    const vc::test::TempDir root;
    const QString settings = Folder(root.path() / "settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    const QString folder = Folder(root.path() / "program" / "home" / "Backed up");
    const Files files = vc::test::WriteBackupFolder(folder, count, kib * 1024, 31);
    require(files.size() == static_cast<std::size_t>(count), "the files written");

    double facade_seconds = 0;
    if (side != "program") {
        std::filesystem::create_directories(root.path() / "facade");
        FacadeSide facade(root.path() / "facade");
        facade_seconds = facade.Upload(files);
    }
    double program_seconds = 0;
    if (side != "facade") {
        ProgramSide program(root.path() / "program");
        program_seconds = program.Backup(folder, files);
    }

    std::printf("A backup of %d files of %lld KiB, from its start to its report listing every file\n", count,
                static_cast<long long>(kib));
    std::printf("  %-44s %9.1f ms\n", "program: new job, Run Now, report", program_seconds * 1000.0);
    std::printf("  %-44s %9.1f ms\n", "engine facade: create and upload each", facade_seconds * 1000.0);
    if (side == "both")
        std::printf("  program / facade                             %9.2f (goal: within 1.5)\n",
                    program_seconds / std::max(facade_seconds, 1e-9));
    return 0;
}
