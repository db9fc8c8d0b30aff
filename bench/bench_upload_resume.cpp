// A resumed upload against the same upload uninterrupted: a document of
// 64 MiB created by alice in the stand-in office in process over loopback,
// whose first upload her documents controller queues (the completed
// creation's handler), cut at half by the end of her session and resumed at
// her next login (the controller's ResumeTransfers, from the upload record
// the first session stored), beside a second document of the same size
// uploaded in one go in the same session. The bench sends each queued upload
// to the engine itself, as the pump would, and hands the finished upload to
// the controller's completion handler. Goals: the resumed session sends at
// most the bytes the office still lacked plus one chunk, and the two halves
// (logins excluded) take at most 1.1 times the uninterrupted upload.
// Options: --megabytes N (default 64), --rounds N (default 2; the best round
// of each side counts).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "bench_online_session.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "engine/vellumcrest_engine.h"
#include "server/store/office_version_chunks.h"
#include "support/generated_content.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/options/user_options.h"

#include <QApplication>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;
namespace local = vc::bench::local_documents;

constexpr const char* kUploadOffice = "office";
constexpr const char* kUploader = "alice";
constexpr std::int32_t kUploadFinished = 0x16;
constexpr std::int32_t kUploadAborted = 0x18;
constexpr std::int32_t kDownloadFinished = 0x1d;
constexpr std::int32_t kDownloadAborted = 0x1e;
constexpr std::int32_t kTotalBytesSent = 0x2e;
constexpr std::int32_t kTotalBytesReceived = 0x2f;
constexpr std::uint32_t kTotalInKiB = 0x80000000u;
constexpr std::uint64_t kMiB = 1024 * 1024;

// What alice's engine posts: the transfers that ended by request id, the
// session's start and end, and the session's total of bytes sent.
class UploadEnds final : public MessageTarget
{
public:
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override
    {
        const auto code = static_cast<std::int32_t>(message - kEngineNotificationMessage);
        {
            std::lock_guard lock(mutex_);
            if (code == kUploadFinished || code == kUploadAborted || code == kDownloadFinished ||
                code == kDownloadAborted) {
                ended_[static_cast<std::int32_t>(first)] = code;
            } else if (code == kTotalBytesSent || code == kTotalBytesReceived) {
                const auto a = static_cast<std::uint32_t>(first);
                const auto b = static_cast<std::uint64_t>(static_cast<std::uint32_t>(second));
                (code == kTotalBytesSent ? sent_ : received_) = (a & kTotalInKiB) != 0 ? b * 1024 : b;
            } else {
                seen_.insert(code);
            }
        }
        posted_.notify_all();
        return true;
    }

    // True once the transfer ended with the code; false when it ended
    // otherwise or never.
    bool WaitForEnd(std::int32_t request_id, std::int32_t finished)
    {
        std::unique_lock lock(mutex_);
        const bool ended =
            posted_.wait_for(lock, std::chrono::seconds(300), [&] { return ended_.count(request_id) != 0; });
        return ended && ended_[request_id] == finished;
    }
    bool WaitFor(std::int32_t code, std::chrono::milliseconds limit = std::chrono::seconds(120))
    {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, limit, [&] { return seen_.count(code) != 0; });
    }
    // The session's bytes sent so far, to the KiB once past one.
    std::uint64_t Sent()
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::uint64_t Received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::map<std::int32_t, std::int32_t> ended_;
    std::set<std::int32_t> seen_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
};

// The bytes of the document's first version the office holds.
std::uint64_t Holds(vc::bench::InMemoryOffice& office, std::int64_t id)
{
    std::uint64_t size = 0;
    if (!office.Store().version_chunks().held_size(static_cast<std::uint64_t>(id), 1, size))
        return 0;
    return size;
}

// One online session of alice over her data folder, with the program's
// engine callbacks and her documents controller on the shell's fakes. The
// controller's stored state outlives the session in the folder.
struct UploaderSession
{
    UploaderSession(const std::string& base, std::uint16_t port)
    {
        online.LogIn(
            harness, {base, port, kUploader, kUploadOffice},
            vc::shell::MakeEngineCallbacks(engine_notification_user_data(&ends)),
            [this] { return ends.WaitFor(vc::bench::kSessionReadyCode); },
            [this] {
                // The program's session-end hook runs on this thread's event loop.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                while (!ends.WaitFor(vc::bench::kSessionEndedCode, std::chrono::milliseconds(5)) &&
                       std::chrono::steady_clock::now() < deadline)
                    QCoreApplication::processEvents();
            });
        require(rig.central.Start({}) && doc.Start({}), "the controller's start");
    }
    // The session's end, whatever upload still runs.
    ~UploaderSession()
    {
        doc.ResetSession();
        rig.central.Stop();
        online.LogOut();
    }
    UploaderSession(const UploaderSession&) = delete;
    UploaderSession& operator=(const UploaderSession&) = delete;

    // A document created from the file, its first version of the file's
    // size, locked until uploaded; the completed creation goes to the
    // controller, which queues the upload. The document's id.
    std::int64_t Create(const std::string& name, const std::string& path, std::uint64_t size)
    {
        std::unique_ptr<vellumcrest_user_info> users;
        require(online.engine_client.get_local_users_info(users), "the users");
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(name);
        CreateObjectEntry entry =
            vc::bench::NewDocumentEntry(std::move(header), std::make_unique<VellumcrestDocumentMetadata>(),
                                        kUploader, users->get_newest_user_timestamp(), size);
        // The in-memory office has no security level to hash a unique id
        // with; the document goes without one.
        entry.fields.unique_id.reset();

        std::vector<std::int64_t> before;
        require(online.engine_client.get_object_ids(1, before), "the documents");
        std::vector<CreateObjectEntry> entries;
        entries.push_back(std::move(entry));
        Action creation;
        creation.SetCreateObjects(rig.central.Pump().NewOwnerID(), 1, std::move(entries), false);
        creation.file_paths = {QString::fromStdString(path)};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        require(fd >= 0, "the source file");
        creation.open_handles = {fd};
        creation.version_numbers = {1};
        for (const CreateObjectEntry& made : creation.create_parameters)
            creation.engine_parameters.creations.push_back(made.Parameters());
        std::int32_t request_id = -1;
        require(online.engine_client.enqueue_create_objects(creation.engine_parameters.creations, request_id),
                "the creation");
        const std::int64_t id = AwaitNewDocument(before);
        creation.object_ids = {id};
        doc.ServerResponseCreateSuccess(creation);
        return id;
    }

    // The upload the controller queued at the head, sent to the engine;
    // its request id.
    std::int32_t SendQueuedUpload(std::unique_ptr<Action>& upload)
    {
        vc::shell::ActionQueue& queue = rig.central.Pump().Queue();
        require(!queue.IsEmpty(), "a queued upload");
        upload = queue.RemoveHead();
        require(upload->type == vc::shell::kUploadVersion && upload->object_ids.size() == 1,
                "the head is an upload");
        std::int32_t request_id = -1;
        require(online.engine_client.request_upload_object_version(
                    upload->object_ids.front(), upload->version_flag,
                    static_cast<std::uint32_t>(upload->version_numbers.front()), upload->upload_request_flag,
                    std::move(upload->source_stream), request_id),
                "the upload request");
        return request_id;
    }

    // The queued upload sent, waited for to its end and handed back.
    void RunQueuedUpload()
    {
        std::unique_ptr<Action> upload;
        const std::int32_t request_id = SendQueuedUpload(upload);
        require(ends.WaitForEnd(request_id, kUploadFinished), "a finished upload");
        doc.ServerResponseUploadDequeue(*upload);
    }

    // What a resume queued, sent in turn: a download of what the local copy
    // lacks goes first, and its follow-ups then take the head, as the
    // central interface queues them; the upload last. True when a download
    // went first.
    bool RunQueuedResume()
    {
        vc::shell::ActionQueue& queue = rig.central.Pump().Queue();
        require(!queue.IsEmpty(), "a queued resume");
        if (queue.Head()->type != vc::shell::kDownloadVersions) {
            RunQueuedUpload();
            return false;
        }
        std::unique_ptr<Action> download = queue.RemoveHead();
        std::int32_t request_id = -1;
        require(
            online.engine_client.request_download_object_versions(download->object_ids.front(), request_id),
            "the download request");
        require(ends.WaitForEnd(request_id, kDownloadFinished), "a finished download");
        // A download walk would take the follow-ups on; this one has none.
        doc.ServerResponseDownloadDequeue(*download);
        for (auto follow_up = download->follow_ups.rbegin(); follow_up != download->follow_ups.rend();
             ++follow_up)
            queue.Add(std::move(*follow_up), false);
        RunQueuedUpload();
        return true;
    }

    bool HasUploadRecord(std::int64_t id)
    {
        CDocState::UploadInfo upload;
        return doc.GetStateObject().GetUploadInfo(id, upload);
    }

    std::uint32_t ChunkBytes() { return rig.central.GetUserOptions().Items().upload_chunk_kb * 1024; }

    UploadEnds ends;
    local::ShellFakes harness;
    vc::bench::OnlineEngine online;
    vc::bench::CentralOverFakes<local::ShellFakes> rig{online.client, harness, 0};
    CancellingDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    CDocInterface doc{
        vc::bench::DocPortsOver(online.client, rig.central, harness, rig.folders, dialogs, checker)};

private:
    // The one document the creation added, once the engine holds it.
    std::int64_t AwaitNewDocument(const std::vector<std::int64_t>& before)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<std::int64_t> ids;
            require(online.engine_client.get_object_ids(1, ids), "the documents");
            for (const std::int64_t id : ids)
                if (std::find(before.begin(), before.end(), id) == before.end())
                    return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        require(false, "the created document");
        return 0;
    }
};

// A file of generated bytes, different for each seed; the checksum list
// its work record should hold once uploaded.
std::vector<std::uint32_t> WriteSource(const std::string& path, std::uint64_t size, std::uint64_t seed)
{
    std::vector<std::uint8_t> content(size);
    for (std::uint64_t i = 0; i < size; ++i)
        content[i] = vc::test::generated_byte(seed, i);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    require(static_cast<bool>(file), "a source file");
    std::vector<std::uint32_t> checksums;
    ChecksumOutputStream stream(&checksums);
    stream.AppendData(content.data(), static_cast<std::uint32_t>(content.size()), true);
    stream.SetEndOfData();
    return checksums;
}

// The office's holding settled after the session end.
std::uint64_t SettledHolding(vc::bench::InMemoryOffice& office, std::int64_t id)
{
    std::uint64_t held = Holds(office, id);
    for (int still = 0; still < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::uint64_t now = Holds(office, id);
        still = now == held ? still + 1 : 0;
        held = now;
    }
    return held;
}

struct RoundFigures
{
    double whole = 0;
    double first_half = 0;
    double second_half = 0;
    double resume_call = 0;
    std::uint64_t held_at_cut = 0;
    std::uint64_t lacking = 0;
    std::uint64_t sent_after_resume = 0;
    std::uint64_t whole_sent = 0;
    bool downloaded_first = false;
    std::uint64_t received_after_resume = 0;
    std::uint32_t chunk = 0;
    double Halves() const { return first_half + second_half; }
};

RoundFigures RunRound(vc::bench::InMemoryOffice& office, std::uint64_t size, int round)
{
    vc::test::TempDir folder;
    const std::string base = folder.path().string() + "/";
    RoundFigures figures;
    std::int64_t resumed_id = 0;
    std::vector<std::uint32_t> resumed_checksums;
    {
        UploaderSession alice(base, office.Port());
        figures.chunk = alice.ChunkBytes();
        // Files of the work folder: each upload also rebuilds the checksum
        // list of the document's work record.
        const std::string work = alice.rig.folders.GetWorkingFolder(true).toStdString();
        const std::string whole_path = work + "Whole.bin";
        const std::string resumed_path = work + "Resumed.bin";
        const std::vector<std::uint32_t> whole_checksums =
            WriteSource(whole_path, size, 100 + static_cast<std::uint64_t>(round));
        resumed_checksums = WriteSource(resumed_path, size, 200 + static_cast<std::uint64_t>(round));

        // The same upload uninterrupted.
        const std::int64_t whole_id = alice.Create("Whole.bin", whole_path, size);
        const std::uint64_t sent_before = alice.ends.Sent();
        Stopwatch watch;
        alice.RunQueuedUpload();
        figures.whole = watch.seconds();
        require(Holds(office, whole_id) >= size && !alice.HasUploadRecord(whole_id), "the whole upload");
        require(alice.doc.GetStateObject().GetWorkChecksum(whole_id) == whole_checksums,
                "the work record's checksums");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        figures.whole_sent = alice.ends.Sent() - sent_before;

        // The first half, up to the session's end.
        resumed_id = alice.Create("Resumed.bin", resumed_path, size);
        std::unique_ptr<Action> upload;
        watch.restart();
        alice.SendQueuedUpload(upload);
        while (Holds(office, resumed_id) < size / 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        figures.first_half = watch.seconds();
    }
    figures.held_at_cut = SettledHolding(office, resumed_id);
    require(figures.held_at_cut < size, "the upload ended before the cut");
    figures.lacking = size - figures.held_at_cut;

    // The next login resumes it from the upload record of the first session.
    UploaderSession alice(base, office.Port());
    require(alice.HasUploadRecord(resumed_id), "the upload record across the sessions");
    const std::uint64_t login_sent = alice.ends.Sent();
    const std::uint64_t login_received = alice.ends.Received();
    Stopwatch watch;
    bool cancelled = false;
    require(alice.doc.ResumeTransfers({resumed_id}, cancelled, 0) && !cancelled, "the resume");
    figures.resume_call = watch.seconds();
    figures.downloaded_first = alice.RunQueuedResume();
    figures.second_half = watch.seconds();
    require(Holds(office, resumed_id) >= size && !alice.HasUploadRecord(resumed_id), "the resumed upload");
    // The resume re-reads the stored part, so the list covers the whole file.
    require(alice.doc.GetStateObject().GetWorkChecksum(resumed_id) == resumed_checksums,
            "the resumed work record's checksums");
    // The session's last total of bytes sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    figures.sent_after_resume = alice.ends.Sent() - login_sent;
    figures.received_after_resume = alice.ends.Received() - login_received;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::uint64_t megabytes = 64;
    int rounds = 2;
    vc::bench::ReadCountAndRounds(argc, argv, "--megabytes", megabytes, rounds);
    vellumcrest_engine_init();
    if (std::getenv("VC_BENCH_LOG") != nullptr)
        SetLogHook([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    const std::uint64_t size = std::max<std::uint64_t>(megabytes, 1) * kMiB;

    vc::bench::InMemoryOffice office(kUploadOffice);
    office.AddUser(kUploader);
    RoundFigures best;
    int downloads_first = 0;
    double whole_best = std::numeric_limits<double>::max();
    double halves_best = std::numeric_limits<double>::max();
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        const RoundFigures figures = RunRound(office, size, round);
        whole_best = std::min(whole_best, figures.whole);
        downloads_first += figures.downloaded_first ? 1 : 0;
        if (figures.Halves() < halves_best) {
            halves_best = figures.Halves();
            best = figures;
        }
    }

    const double mib = static_cast<double>(size) / static_cast<double>(kMiB);
    std::printf("Upload of a %.0f MiB document over loopback, cut at half by the session's end and resumed "
                "at the next login (best of %d rounds; chunk %u KiB)\n",
                mib, rounds, best.chunk / 1024);
    std::printf("  uninterrupted upload                   %9.1f ms  %8.1f MiB/s\n", whole_best * 1000.0,
                mib / std::max(whole_best, 1e-9));
    std::printf("  both halves, logins excluded           %9.1f ms  %8.1f MiB/s\n", halves_best * 1000.0,
                mib / std::max(halves_best, 1e-9));
    std::printf("    first half, to the session's end     %9.1f ms\n", best.first_half * 1000.0);
    std::printf("    resume and second half               %9.1f ms%s\n", best.second_half * 1000.0,
                best.downloaded_first ? "  (a download first)" : "");
    std::printf("      of which the controller's resume   %9.1f ms\n", best.resume_call * 1000.0);
    std::printf("  halves / uninterrupted                 %9.2f (goal: within 1.1)\n",
                halves_best / std::max(whole_best, 1e-9));
    std::printf("  office held at the cut                 %9.2f MiB\n",
                static_cast<double>(best.held_at_cut) / static_cast<double>(kMiB));
    // The transport frames what it sends: the uninterrupted upload gives
    // the bytes on the wire per byte stored.
    const double wire_per_byte =
        static_cast<double>(best.whole_sent) / static_cast<double>(std::max<std::uint64_t>(size, 1));
    std::printf("  sent for the uninterrupted upload      %9llu KiB  (%.4f per byte stored)\n",
                static_cast<unsigned long long>(best.whole_sent / 1024), wire_per_byte);
    std::printf("  sent in the resumed session            %9llu KiB  (its login included)\n",
                static_cast<unsigned long long>(best.sent_after_resume / 1024));
    std::printf("    the same in stored bytes             %9.0f KiB\n",
                static_cast<double>(best.sent_after_resume) / std::max(wire_per_byte, 1e-9) / 1024.0);
    std::printf("  received in the resumed session        %9llu KiB  (its login included)\n",
                static_cast<unsigned long long>(best.received_after_resume / 1024));
    std::printf("  not yet stored + one chunk             %9llu KiB  (goal: sent at most this)\n",
                static_cast<unsigned long long>((best.lacking + best.chunk) / 1024));
    if (downloads_first != 0)
        std::printf("  rounds whose resume downloaded first   %9d\n", downloads_first);
    return 0;
}
