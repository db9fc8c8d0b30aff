// Download All through the stored walk: 2,000 documents of 4 KiB each,
// shared by bob with alice, in the stand-in office in process over loopback.
// Alice's real engine and her documents controller on the shell's fakes run
// the walk from the confirmed question to its end: each finished download
// goes to the controller's completion handler, which queues the next
// document and stores the walk at most once a second on the steady clock,
// and the event loop turns once so that a coalesced state store is written
// (the stores count). The bench sends each queued download to the engine
// itself, as the pump would. Beside it, the same engine asked for the same
// 2,000 downloads directly, one after another. Goal: the walk within 1.3
// times the engine alone.
// Options: --documents N (default 2,000), --rounds N (default 3; the best
// round of each side counts).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "bench_online_session.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/vellumcrest_engine.h"
#include "server/store/office_version_chunks.h"
#include "support/office_objects.h"
#include "support/office_versions.h"
#include "support/sample_content.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_user_source.h"
#include "ui/components/ports/clock.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

constexpr const char* kOfficeName = "office";
constexpr std::int32_t kDownloadFinished = 0x1d;
constexpr std::int32_t kDownloadAborted = 0x1e;
constexpr std::size_t kDocumentBytes = 4096;

// What alice's engine posts: the downloads that ended, looked up by request
// id without copying the whole record, and the session's start and end.
class DownloadEnds final : public MessageTarget
{
public:
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t) override
    {
        const auto code = static_cast<std::int32_t>(message - kEngineNotificationMessage);
        {
            std::lock_guard lock(mutex_);
            if (code == kDownloadFinished || code == kDownloadAborted)
                ended_[static_cast<std::int32_t>(first)] = code;
            else
                seen_.insert(code);
        }
        posted_.notify_all();
        return true;
    }

    // True once the download ended well; false when it aborted or never ended.
    bool WaitForDownload(std::int32_t request_id)
    {
        std::unique_lock lock(mutex_);
        const bool ended =
            posted_.wait_for(lock, std::chrono::seconds(60), [&] { return ended_.count(request_id) != 0; });
        return ended && ended_[request_id] == kDownloadFinished;
    }
    bool WaitFor(std::int32_t code)
    {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(120), [&] { return seen_.count(code) != 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::map<std::int32_t, std::int32_t> ended_;
    std::set<std::int32_t> seen_;
};

// The office in memory with alice and bob, and bob's documents shared with
// alice, each with one full version whose bytes the office holds.
class SharedDocumentsOffice
{
public:
    explicit SharedDocumentsOffice(std::size_t documents)
    {
        users_.add(office_.AddUser("alice"));
        vellumcrest_user& bob = office_.AddUser("bob");
        users_.add(bob);
        vellumcrest_crypto_manager& crypto = office_.Crypto();
        for (std::size_t i = 0; i < documents; ++i) {
            auto object = vc::test::make_office_object(crypto, bob, users_, {"alice"}, 0,
                                                       vc::test::kOfficeKeyTimestamp + 1,
                                                       "document " + std::to_string(i));
            std::vector<vc::test::ByteVector> stored;
            auto document = vc::test::with_office_versions(
                crypto, bob, users_, *object,
                {vc::test::text_like(kDocumentBytes, static_cast<std::uint32_t>(i + 1))}, false, stored);
            document->set_object_id(0);
            require(static_cast<bool>(office_.Store().put_object(*document)), "a document");
            require(static_cast<bool>(office_.Store().version_chunks().append(
                        document->get_object_id(), document->versions().front()->get_version_id(), 0,
                        stored.front().data(), stored.front().size())),
                    "a document's bytes");
            ids_.push_back(static_cast<std::int64_t>(document->get_object_id()));
        }
    }

    std::uint16_t Port() const { return office_.Port(); }
    const std::vector<std::int64_t>& DocumentIds() const { return ids_; }

private:
    vc::bench::InMemoryOffice office_{kOfficeName};
    vc::test::TestUserSource users_;
    std::vector<std::int64_t> ids_;
};

// Alice's online session and her documents controller on the shell's fakes.
struct AliceSession
{
    explicit AliceSession(std::uint16_t port)
    {
        online.LogIn(
            harness, {folder.path().string() + "/", port, "alice", kOfficeName},
            vc::test::front::callbacks(&ends), [this] { return ends.WaitFor(vc::bench::kSessionReadyCode); },
            [this] { ends.WaitFor(vc::bench::kSessionEndedCode); });
        require(rig.central.Start({}) && doc.Start({}), "the controller's start");
    }
    ~AliceSession()
    {
        doc.ResetSession();
        rig.central.Stop();
        online.LogOut();
    }
    AliceSession(const AliceSession&) = delete;
    AliceSession& operator=(const AliceSession&) = delete;

    // One download requested of the engine, waited for to its end.
    void Download(std::int64_t id)
    {
        std::int32_t request_id = -1;
        require(online.engine_client.request_download_object_versions(id, request_id), "a download request");
        require(ends.WaitForDownload(request_id), "a finished download");
    }

    // The documents' content dropped again, for the next round.
    void ForgetContent(const std::vector<std::int64_t>& ids)
    {
        for (const std::int64_t id : ids)
            require(online.engine_client.desynchronize_object_versions(id), "dropping a document's content");
    }

    bool IsStored(std::int64_t id)
    {
        vellumcrest_object_info info;
        return online.engine_client.get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
               !info.get_is_unsynchronized() && !info.get_is_synchronizing();
    }

    vc::test::TempDir folder;
    DownloadEnds ends;
    vc::bench::ShellFakes harness;
    vc::bench::OnlineEngine online;
    vc::bench::CentralOverFakes<vc::bench::ShellFakes> rig{online.client, harness, 0};
    CancellingDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    // The walk paces its stores by the real clock.
    SystemClock steady_clock;
    CDocInterface doc{vc::bench::DocPortsOver(online.client, rig.central, harness, rig.folders, dialogs,
                                              checker, nullptr, &steady_clock)};
};

// The engine alone: every document downloaded in turn.
double engine_alone(AliceSession& alice, const std::vector<std::int64_t>& ids)
{
    Stopwatch watch;
    for (const std::int64_t id : ids)
        alice.Download(id);
    return watch.seconds();
}

// Where one walk's time went.
struct WalkFigures
{
    double total = 0;
    double downloads = 0;
    double advances = 0;
    double stores = 0;
    double start = 0;
    std::size_t queued = 0;
    std::uint64_t state_writes = 0;
};

// The walk from the confirmed question to its end.
WalkFigures through_the_walk(AliceSession& alice, const std::vector<std::int64_t>& ids)
{
    vc::shell::ActionQueue& queue = alice.rig.central.Pump().Queue();
    queue.RemoveAll();
    WalkFigures figures;
    CDocInterface::FollowUps none;
    alice.harness.prompter.Answer(PromptAnswer::Yes);
    const std::uint64_t writes_before = alice.doc.GetStateObject().GetWriteCount();
    Stopwatch watch;
    require(alice.doc.ConfirmDownloadContent(ids, true, true, false, none), "the walk's first download");
    QCoreApplication::processEvents();
    figures.start = watch.seconds();
    while (!queue.IsEmpty()) {
        std::unique_ptr<Action> download = queue.RemoveHead();
        require(download->object_ids.size() == 1, "one document per download");
        Stopwatch step;
        alice.Download(download->object_ids.front());
        figures.downloads += step.seconds();
        ++figures.queued;
        step.restart();
        alice.doc.ServerResponseDownloadDequeue(*download);
        figures.advances += step.seconds();
        // The turn of the event loop that writes the stored walk.
        step.restart();
        QCoreApplication::processEvents();
        figures.stores += step.seconds();
    }
    figures.total = watch.seconds();
    figures.state_writes = alice.doc.GetStateObject().GetWriteCount() - writes_before;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::size_t documents = 2000;
    int rounds = 3;
    vc::bench::ReadDocumentsAndRounds(argc, argv, documents, rounds);
    vellumcrest_engine_init();

    Stopwatch setup;
    SharedDocumentsOffice office(documents);
    AliceSession alice(office.Port());
    const std::vector<std::int64_t>& ids = office.DocumentIds();
    // The documents list reads every document's header at login; the first
    // read of each checks its signatures, which is no part of the walk.
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        require(
            alice.online.engine_client.get_object_info(
                id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersionSummary, info),
            "a document's header");
    }
    const double setup_seconds = setup.seconds();

    double alone_best = std::numeric_limits<double>::max();
    WalkFigures walk_best;
    walk_best.total = std::numeric_limits<double>::max();
    for (int round = 0; round < std::max(rounds, 1); ++round) {
        alone_best = std::min(alone_best, engine_alone(alice, ids));
        alice.ForgetContent(ids);
        const WalkFigures walk = through_the_walk(alice, ids);
        require(walk.queued == ids.size(), "the walk downloaded every document");
        if (walk.total < walk_best.total)
            walk_best = walk;
        require(std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) { return alice.IsStored(id); }),
                "every document stored");
        require(alice.doc.GetStateObject().GetDownloadIteratorCount() == 0, "the walk forgotten at its end");
        alice.ForgetContent(ids);
    }

    std::printf("Download All of %zu documents of %zu KiB over loopback (best of %d rounds; set-up %.1f s)\n",
                documents, kDocumentBytes / 1024, rounds, setup_seconds);
    std::printf("  engine alone, downloads in turn        %9.1f ms  %8.0f documents/s\n", alone_best * 1000.0,
                static_cast<double>(documents) / std::max(alone_best, 1e-9));
    std::printf("  through the walk, stores included      %9.1f ms  %8.0f documents/s\n",
                walk_best.total * 1000.0, static_cast<double>(documents) / std::max(walk_best.total, 1e-9));
    std::printf("    of which the start (question, walk)  %9.1f ms\n", walk_best.start * 1000.0);
    std::printf("    the downloads                        %9.1f ms\n", walk_best.downloads * 1000.0);
    std::printf("    the completion handler's advances    %9.1f ms\n", walk_best.advances * 1000.0);
    std::printf("    the stored walk's writes             %9.1f ms  (%llu writes of the state)\n",
                walk_best.stores * 1000.0, static_cast<unsigned long long>(walk_best.state_writes));
    std::printf("  walk / engine alone                    %9.2f (goal: within 1.3)\n",
                walk_best.total / std::max(alone_best, 1e-9));
    return 0;
}
