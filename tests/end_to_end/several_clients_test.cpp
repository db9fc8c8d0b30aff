// Several engines on one office: two users at once, a second login of one
// user taking over from the first, and stop_online cutting a long
// synchronisation short.
#include "end_to_end_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace vc::test;
using Codes = std::vector<std::int32_t>;

TEST_F(EndToEnd, TwoUsersLogInAtOnce)
{
    const std::vector<std::int64_t> ids = put_objects(3);
    Engine& alice = engine();
    Engine& carol = engine();
    ASSERT_TRUE(alice.start(port(), "alice"));
    ASSERT_TRUE(carol.start(port(), "carol"));
    for (Engine* each : {&alice, &carol}) {
        auto summary = each->summary();
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->object_ids, ids);
        // The other's login may show (0x22) anywhere once this one is
        // authenticated; the chain itself keeps its order.
        Codes chain = each->codes();
        chain.erase(std::remove(chain.begin(), chain.end(), 0x22), chain.end());
        EXPECT_EQ(chain, (Codes{0x00, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0d, 0x0e, 0x0f}));
    }
}

TEST_F(EndToEnd, ASecondLoginOfOneUserEndsTheFirstSession)
{
    Engine& first = engine();
    ASSERT_TRUE(first.login(port(), "alice"));
    first.client.unblock_notifications();
    Engine& second = engine();
    ASSERT_TRUE(second.login(port(), "alice"));
    front::Event authenticated;
    ASSERT_TRUE(second.target.wait_for(0x0a, &authenticated));
    EXPECT_EQ(authenticated.a, 1);

    ASSERT_TRUE(first.target.wait_for(0x05));
    ASSERT_TRUE(first.wait_for_end());
    const Codes seen = first.codes();
    EXPECT_EQ(Codes(seen.end() - 2, seen.end()), (Codes{0x05, 0x03}));
    EXPECT_TRUE(second.client.is_session_ready());
}

TEST_F(EndToEnd, StopOnlineDuringALongMergeStopsIt)
{
    constexpr int kObjects = 300;
    // One batch, so that a cut one leaves nothing behind.
    vc::office::office_session_settings settings = server_->settings();
    settings.batch_byte_limit = 7 * 1024 * 1024;
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    put_objects(kObjects);
    Engine& alice = engine();
    // Once the first object is merged, the merge waits until the user's stop
    // has been signalled: the user interface stops while the merge runs.
    std::atomic<bool> merging{false};
    alice.target.immediate = [&](std::int32_t code, std::int32_t per_mille) {
        if (code != 0x30 || per_mille <= 0 || merging.exchange(true))
            return;
        while (!alice.client.online_stop_event().load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_TRUE(alice.start(port(), "alice"));
    for (int i = 0; i < 10000 && !merging; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(merging);
    alice.client.stop_online();
    ASSERT_TRUE(alice.wait_for_end());
    alice.target.immediate = nullptr;
    // The first object's progress, at most one more: then the merge gave up.
    int merged = 0;
    for (const front::Event& event : alice.target.events())
        merged += event.code == 0x30 && event.a > 0 ? 1 : 0;
    EXPECT_GE(merged, 1);
    EXPECT_LE(merged, 2);
    EXPECT_EQ(alice.client.get_session_end_reason(), "");

    // Nothing of the cut batch reached the disk; the users step did.
    ASSERT_TRUE(alice.open(port(), "alice"));
    ASSERT_TRUE(alice.client.start_offline());
    std::uint64_t objects = 1, notes = 1;
    ASSERT_TRUE(alice.client.get_last_known_timestamps(objects, notes));
    EXPECT_EQ(objects, 0u);
    std::vector<std::int64_t> stored;
    ASSERT_TRUE(alice.client.get_object_ids(2, stored));
    EXPECT_TRUE(stored.empty());
    alice.client.stop_offline();
}

} // namespace
