// The messages controller's start over 50,000 messages from bob to alice,
// seeded into the stand-in office in process and synchronised into alice's
// local database by her real engine's login: the start without a cache
// (every message read and sorted into the filter tree) and the start with a
// valid cache and 100 changed messages, beside the bare loop of
// get_object_info with the sorting's parts over the same ids. The area is
// not the active one, as at a login into another area: the starts sort and
// list nothing. Goals: the cold start within 1.3 times the bare loop, the
// warm start under a tenth of the cold one.
// Options: --messages N (default 50,000), --rounds N (default 3; the best
// round of each counts).
#include "bench_controller_parts.h"
#include "bench_online_session.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/vellumcrest_engine.h"
#include "server/store/office_seeding.h"
#include "support/office_objects.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/test_user_source.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

constexpr const char* kOfficeName = "office";
constexpr std::size_t kChanged = 100;

class QuietHost : public vc::shell::FilterTreeHost
{
public:
    const COptions& GetUserOptions() override { return options_; }
    vc::shell::AreaType GetActiveType() const override { return vc::shell::AreaType::Documents; }
    std::uint32_t GetFilter() const override { return 101; }
    void SetFilter(std::uint32_t) override {}
    void MoveFolderToFolder(const QStringList&, const QStringList&) override {}
    void OnDropDocumentsOnWindow(const QPoint&) override {}

private:
    COptions options_;
};

class NoClients : public vc::shell::ClientWindowProbe
{
public:
    bool IsClientWindowAtPoint(const QPoint&) const override { return false; }
};

// One message from bob to alice as the office stores it; the seeding gives
// each copy its own id.
std::unique_ptr<vellumcrest_object> MessageTemplate(vellumcrest_crypto_manager& crypto, vellumcrest_user& bob,
                                                    const vellumcrest_user_source& users)
{
    VellumcrestMessage header;
    header.Subject = "Quarterly figures";
    header.Sender = "bob";
    header.Recipients = {WipedText(std::string("alice"))};
    VellumcrestMessageMetadata body;
    body.Text = "The totals are final.";
    vellumcrest_object_unique_id no_unique_id;
    no_unique_id.reset();
    vellumcrest_object made;
    require(static_cast<bool>(
                made.action_create(crypto, bob, vc::test::kOfficeKeyTimestamp, users,
                                   vc::test::make_share_list({{"bob", vc::share_permission::kManager},
                                                              {"alice", vc::share_permission::kAuthor}}),
                                   CMsgInterface::kMessageKind, &header, &body, no_unique_id,
                                   CMsgInterface::kMessageKind, nullptr, false)),
            "the message");
    std::unique_ptr<vellumcrest_object> object = made.get_change(0);
    object->set_timestamp(vc::test::kOfficeKeyTimestamp + 1);
    for (const auto& audit : object->audits())
        audit->set_time(vc::test::kOfficeKeyTimestamp + 1);
    return object;
}

void Figure(const char* what, double measured, double reference, const char* target)
{
    std::printf("%-52s %9.1f ms  %9.1f ms  %5.2fx  (%s)\n", what, measured, reference, measured / reference,
                target);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::uint64_t messages = 50000;
    int rounds = 3;
    vc::bench::ReadCountAndRounds(argc, argv, "--messages", messages, rounds);
    rounds = std::max(rounds, 1);
    vellumcrest_engine_init();

    Stopwatch setup;
    vc::bench::InMemoryOffice office(kOfficeName);
    vc::test::TestUserSource users;
    users.add(office.AddUser("alice"));
    vellumcrest_user& bob = office.AddUser("bob");
    users.add(bob);
    require(static_cast<bool>(vc::office::seed_objects(
                office.Store(), *MessageTemplate(office.Crypto(), bob, users), messages)),
            "the seeded messages");

    vc::bench::DispatchingSession session;
    const vc::bench::DispatchingWindow& window = session.window;
    session.online.LogIn(
        session.harness, session.Login(office.Port(), "alice", kOfficeName),
        vc::shell::MakeEngineCallbacks(reinterpret_cast<std::uintptr_t>(&session.target)),
        [&window] {
            return vc::bench::RunUntil([&window] { return window.Seen(vc::bench::kSessionReadyCode); },
                                       600000);
        },
        [&window] {
            vc::bench::RunUntil([&window] { return window.Seen(vc::bench::kSessionEndedCode); }, 120000);
        });
    session.harness.frame.SetLoginChecksDone(true);
    session.window.central = &session.rig.central;
    require(session.rig.central.Start({}), "the central interface's start");

    std::vector<std::int64_t> ids;
    require(session.online.client.get_object_ids(CMsgInterface::kMessageKind, ids) && ids.size() == messages,
            "the synchronised messages");
    const double setup_seconds = setup.seconds();

    QuietHost host;
    NoClients probe;
    vc::shell::CHostTreeView tree(host, probe, nullptr);
    tree.Initialize();
    tree.AddAllFilters();
    tree.UpdateFilters();
    CMsgInterface controller({session.online.client,
                              session.rig.central,
                              session.harness.frame,
                              session.harness.prompter,
                              session.harness.waits,
                              session.harness.clock,
                              [&tree] { return &tree; },
                              {},
                              nullptr,
                              {},
                              {}});

    const auto bare_loop = [&] {
        Stopwatch watch;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            require(session.online.client.get_object_info(id, CMsgInterface::kSortParts, info), "a message");
        }
        return watch.milliseconds();
    };
    // The first read of each message checks its signatures: no part of
    // either side.
    bare_loop();

    double bare_ms = std::numeric_limits<double>::max();
    double cold_ms = std::numeric_limits<double>::max();
    double warm_ms = std::numeric_limits<double>::max();
    vc::shell::LoginSummary warm;
    for (std::size_t i = 0; i < kChanged; ++i)
        warm.changed_ids.push_back(ids[i * (ids.size() / kChanged)]);
    for (int round = 0; round < rounds; ++round) {
        bare_ms = std::min(bare_ms, bare_loop());

        Stopwatch cold;
        require(controller.Start({}), "the cold start");
        cold_ms = std::min(cold_ms, cold.milliseconds());
        require(tree.GetNumObjIDsInFilter(CMsgInterface::kInbox) == messages &&
                    tree.GetNumObjIDsInFilter(CMsgInterface::kUnread) == messages,
                "every message in the inbox and unread");

        // The cache stored at the session's end, and a login whose
        // synchronisation began from its stamps.
        controller.StoreState();
        const CMsgState::CachedFilters& cache = controller.GetStateObject().GetFilterCache();
        warm.sync_start_object_timestamp = cache.object_stamp;
        warm.sync_start_private_data_timestamp = cache.private_data_stamp;
        require(warm.sync_start_object_timestamp != 0, "the cache's stamps");
        controller.Stop();

        Stopwatch start;
        require(controller.Start(warm), "the warm start");
        warm_ms = std::min(warm_ms, start.milliseconds());
        require(tree.GetNumObjIDsInFilter(CMsgInterface::kInbox) == messages &&
                    controller.EnableWordCount() == static_cast<int>(messages),
                "the cache restored");
        controller.Stop();
    }

    std::printf("%llu messages synchronised in %.1f s; best of %d rounds\n",
                static_cast<unsigned long long>(messages), setup_seconds, rounds);
    Figure("cold start / bare get_object_info loop", cold_ms, bare_ms, "target within 1.3x");
    Figure("warm start, 100 changed / cold start", warm_ms, cold_ms, "target under 0.1x");
    std::printf("peak memory: %.1f MiB\n", vc::bench::peak_rss_mb());
    session.rig.central.Stop();
    session.window.central = nullptr;
    session.online.LogOut();
    return 0;
}
