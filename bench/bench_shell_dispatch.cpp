// The central interface's dispatch of engine answers and server
// notifications: an engine thread posts 10,000 answers (deletion
// successes of documents) and 10,000 notifications (a new message each)
// through the window's stamping target; the window hands them to the
// dispatch, which drains them into recording areas. Side by side: the same
// dispatch called directly on the user-interface thread (no event queue),
// and the area calls alone in a loop. Peak memory after every round shows
// whether the dispatch keeps anything across rounds.
#include "bench_support.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/vellumcrest_engine.h"
#include "ui/shell/central/central_fixture.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/session_stamp.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

namespace {

using namespace vc::shell;
using vc::bench::peak_rss_mb;
using vc::bench::require;
using vc::bench::seconds;

// A round has this many answers and as many notifications, 20,000 items in all. It is also the
// highest document and request id, since Prepare numbers both from 1.
constexpr int kCount = 10000;
constexpr int kRounds = 5;
constexpr std::int64_t kMessageId = 20;
constexpr std::uint32_t kNoStamp = 0xFFFFFFFF;

// The main window's part: engine codes to the dispatch.
class DispatchWindow : public QObject
{
public:
    // Not owned. Bench sets it before any event is processed, because customEvent uses it without
    // a null check.
    CentralInterface* central = nullptr;
    // Counts only codes that reached the dispatch. Posted resets it and waits on it; the engine
    // thread never touches it, so it needs no lock.
    std::size_t handled = 0;

protected:
    // Turns a window message back into an engine code and tries it first as an answer, then as a
    // notification. Lower message numbers and codes found in neither table are dropped uncounted.
    void customEvent(QEvent* event) override
    {
        WindowMessageEvent* message = AsWindowMessage(event);
        if (message == nullptr || message->number() < kEngineNotificationMessage)
            return;
        const auto code = static_cast<std::int32_t>(message->number() - kEngineNotificationMessage);
        // A message without a stamp still goes on to the dispatch, carrying kNoStamp.
        const std::uint32_t stamp = SessionStampOf(*message).value_or(kNoStamp);
        // The cast keeps the low 32 bits, so a value of -1 arrives as 0xFFFFFFFF.
        const auto first = static_cast<std::uint32_t>(message->first());
        const auto second = static_cast<std::uint32_t>(message->second());
        if (const auto index = ResponseIndexOfCode(code)) {
            central->OnServerRequestResponse(*index, first, second, stamp);
            ++handled;
        } else if (const auto notification = NotificationIndexOfCode(code)) {
            central->OnServerNotification(*notification, first, second, stamp);
            ++handled;
        }
    }
};

struct Bench
{
    vc::test::CentralFixture f;
    DispatchWindow window;
    // Holds the address of window, so it has to be declared after it; it is then also destroyed
    // first.
    SessionStampingTarget target{&window};

    Bench()
    {
        // The pump messages go to this window too (and are ignored), so no
        // recorder grows with them.
        f.central.reset();
        // Only the window port is replaced. The new interface still calls the fixture's areas,
        // which is why the rounds can check f.documents.
        CentralInterfacePorts ports = f.Ports();
        ports.window = &target;
        f.central = std::make_unique<CentralInterface>(ports);
        window.central = f.central.get();
        require(f.StartSession(), "session start");
        f.harness.engine.script.known_objects.insert(kMessageId);
        f.harness.engine.script.object_kinds[kMessageId] = 2;
    }

    // The records the answers find and the payloads the notifications carry.
    std::vector<std::int32_t> Prepare()
    {
        // Keyed by request id, which equals the document id here: the answer to request 5 finds
        // the record that names document 5. Assigning replaces a record left under the same id, so
        // each round starts with fresh ones.
        auto& transfers = f.central->Pump().Transfers();
        for (std::uint32_t id = 1; id <= kCount; ++id) {
            auto record = std::make_unique<Action>();
            record->type = 14;
            record->object_kind = 1;
            record->object_ids = {static_cast<std::int64_t>(id)};
            record->request_id = id;
            transfers[id] = std::move(record);
        }
        std::vector<std::int32_t> data_ids;
        for (int i = 0; i < kCount; ++i) {
            auto data = std::make_unique<vellumcrest_client_notification_data>();
            data->user_name = "bob";
            data->object_ids = {kMessageId};
            // The engine double takes the payload over and gives back an id; the notification
            // carries just that id.
            data_ids.push_back(f.harness.engine.ParkNotificationData(std::move(data)));
        }
        return data_ids;
    }

    // Runs after the clock is read. Without it deleted_ids would carry over and fail the next
    // count check, and the recorders' own growth would show up in the peak memory.
    void ForgetRecordedCalls()
    {
        f.documents.ClearCalls();
        f.documents.deleted_ids.clear();
        f.messages.ClearCalls();
        f.harness.panes.ClearLogLines();
        f.harness.frame.balloons.clear();
        f.harness.engine.ClearCalls();
    }

    // Times posting and draining together, as the engine thread posts while this thread processes
    // events. Preparing the records stays outside the clock.
    double Posted()
    {
        const std::vector<std::int32_t> data_ids = Prepare();
        window.handled = 0;
        const auto start = std::chrono::steady_clock::now();
        // The thread borrows data_ids by reference, so it must be joined before this method
        // returns.
        std::thread engine([this, &data_ids] {
            const std::uintptr_t user_data = engine_notification_user_data(&target);
            for (int i = 0; i < kCount; ++i) {
                // The first value is the request id, hence i + 1: the first pass answers request 1
                // and then announces the first parked payload.
                PostEngineNotification(17, user_data, i + 1, -1);
                PostEngineNotification(38, user_data, 0, data_ids[static_cast<std::size_t>(i)]);
            }
        });
        // Ends only when both posted codes are recognised for every item, since an unrecognised
        // one is never counted.
        while (window.handled < 2 * static_cast<std::size_t>(kCount))
            QCoreApplication::processEvents();
        engine.join();
        QCoreApplication::processEvents(); // the last pump messages
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        require(f.documents.deleted_ids.size() == kCount, "every answer reached the documents");
        ForgetRecordedCalls();
        return elapsed;
    }

    // Gives the dispatch the same records and payloads as Posted, but passes the indexes straight
    // in, so the event queue, the second thread and the code lookup are left out.
    double Called()
    {
        const std::vector<std::int32_t> data_ids = Prepare();
        const std::uint32_t stamp = CurrentSessionStamp();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) {
            f.central->OnServerRequestResponse(kSucceededIndex, static_cast<std::uint32_t>(i + 1),
                                               CentralInterface::kNoData, stamp);
            f.central->OnServerNotification(kObjectsCreatedIndex, 0,
                                            static_cast<std::uint32_t>(data_ids[static_cast<std::size_t>(i)]),
                                            stamp);
        }
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        // Events left by the calls are drained after the clock has stopped, whereas Posted counts
        // them in its time.
        QCoreApplication::processEvents();
        require(f.documents.deleted_ids.size() == kCount, "every answer reached the documents");
        ForgetRecordedCalls();
        return elapsed;
    }

    // The floor: four area calls for each pair of items, with no record or payload to look up, so
    // Prepare is not needed.
    double Direct()
    {
        const QString text = QStringLiteral("New message from bob");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) {
            f.documents.ServerResponseObjectsDeleted({i + 1});
            f.messages.UpdateMessages({kMessageId}, false);
            f.harness.panes.PostLogLine(text, {});
            f.harness.frame.ShowBalloon(text, 2030, 2031, 0, 0, 500, 7000, 200);
        }
        const double elapsed = seconds(std::chrono::steady_clock::now() - start);
        ForgetRecordedCalls();
        return elapsed;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    QTemporaryDir settings;
    // Keeps the user's real settings out of the run. Set before Bench is built, because QSettings
    // objects that already exist keep their old path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    Bench bench;
    const double items = 2.0 * kCount;
    std::printf("shell dispatch: %d answers + %d notifications per round\n", kCount, kCount);
    std::printf("round   posted items/s   called items/s   direct items/s   posted/direct   called/direct   "
                "peak MiB\n");
    // All rounds share one Bench, so anything the dispatch kept would pile up from round to round.
    for (int round = 1; round <= kRounds; ++round) {
        const double posted = bench.Posted();
        const double called = bench.Called();
        const double direct = bench.Direct();
        // The ratios compare times, so 2.00 means twice as long as the direct calls. Peak memory
        // never falls; a figure that stays level after the first rounds shows that nothing
        // accumulates.
        std::printf("%5d   %14.0f   %14.0f   %14.0f   %13.2f   %13.2f   %8.1f\n", round, items / posted,
                    items / called, items / direct, posted / direct, called / direct, peak_rss_mb());
    }
    return 0;
}
