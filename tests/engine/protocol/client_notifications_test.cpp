// Notifications of the engine facade: posting to the user interface's target,
// the hold-back queue from the login-complete notification to unblocking,
// its limits, and the session end an overflow causes.
#include "client_core_support.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using vc::test::TestCore;
using vc::test::front::Event;
using vc::test::front::RecordingTarget;

// Arguments left out arrive as 0 and true arrives as 1, so every expected event has three fields
// even where the call gave fewer.
TEST(ClientNotifications, ShorthandsPostMessage3025PlusCodeWithSignedArguments)
{
    RecordingTarget target;
    TestCore core(&target);
    core.notify(0x00);
    core.notify(0x03, true);
    core.notify(0x04, 30);
    core.notify(0x11, 7, -1);
    // The first argument travels in an unsigned word, as post_message below shows, so -1 here
    // checks that it comes back as -1 and not as a huge positive number.
    core.send_notification(0x0f, -1, 12);
    EXPECT_EQ(target.events(),
              (std::vector<Event>{{0x00, 0, 0}, {0x03, 1, 0}, {0x04, 30, 0}, {0x11, 7, -1}, {0x0f, -1, 12}}));
}

// Keeps the three words just as they were posted, with the message number still including its base
// and the first word still unsigned, so a test can check the raw form.
struct RawPost
{
    std::uint32_t message = 0;
    std::uintptr_t first = 0;
    std::intptr_t second = 0;
};

class RawTarget : public MessageTarget
{
public:
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override
    {
        posts.push_back({message, first, second});
        return true;
    }
    std::vector<RawPost> posts;
};

TEST(ClientNotifications, PostEngineNotificationDropsEverythingForUserDataZero)
{
    RawTarget target;
    PostEngineNotification(0x22, 0, 1, 2);
    EXPECT_TRUE(target.posts.empty());
    PostEngineNotification(0x12, engine_notification_user_data(&target), 5, -1);
    ASSERT_EQ(target.posts.size(), 1u);
    // The code is added to the base 3025, so 0x12 (18) is posted as message 3043.
    EXPECT_EQ(target.posts[0].message, 3025u + 0x12);
    EXPECT_EQ(target.posts[0].first, 5u);
    EXPECT_EQ(target.posts[0].second, -1);

    TestCore silent(nullptr);
    silent.notify(0x00); // user-data word 0: nothing to post to, nothing fails
}

TEST(ClientNotifications, LoginCompleteIsDeliveredAsBlockingStartsAndHeldCodesFollowInOrder)
{
    RecordingTarget target;
    TestCore core(&target);
    // Sent before blocking starts, so it reaches the target at once; the three codes after
    // block_notifications are held and counted instead.
    core.send_notification(0x0f, -1, 0);
    core.block_notifications();
    core.send_notification(0x22, 4, 1);
    core.send_notification(0x26, 5, 2);
    core.notify(0x31);
    EXPECT_EQ(target.codes(), (std::vector<std::int32_t>{0x0f}));
    EXPECT_EQ(core.blocked_notification_count(), 3u);

    core.unblock_notifications();
    EXPECT_EQ(target.events(), (std::vector<Event>{{0x0f, -1, 0}, {0x22, 4, 1}, {0x26, 5, 2}, {0x31, 0, 0}}));
    EXPECT_FALSE(core.are_notifications_blocked());
    core.notify(0x23, 9);
    EXPECT_EQ(target.codes().back(), 0x23);
}

TEST(ClientNotifications, HeldTotalsKeepOnlyTheNewestOfEachCode)
{
    RecordingTarget target;
    TestCore core(&target);
    core.block_notifications();
    core.send_notification(0x2e, 100, 10);
    core.send_notification(0x26, 1, 0);
    core.send_notification(0x2f, 200, 20);
    core.send_notification(0x2e, 300, 30);
    core.send_notification(0x30, 10, 0);
    core.send_notification(0x2f, 400, 40);
    core.send_notification(0x30, 990, 0);
    // Seven sends leave four entries, because the second 0x2e, 0x2f and 0x30 each replace the
    // values of the one already held. The replaced entry keeps its place: 0x2e still comes out
    // first, though its final values 300 and 30 were sent after 0x26 and 0x2f.
    EXPECT_EQ(core.blocked_notification_count(), 4u);
    core.unblock_notifications();
    EXPECT_EQ(target.events(),
              (std::vector<Event>{{0x2e, 300, 30}, {0x26, 1, 0}, {0x2f, 400, 40}, {0x30, 990, 0}}));
}

TEST(ClientNotifications, TheLimitAcceptsTheLastSlotAndAnOverflowEndsTheSessionOnce)
{
    RecordingTarget target;
    TestCore core(&target);
    core.make_ready_online();
    core.block_notifications();
    core.send_notification(0x2e, 1, 1);
    // Starts at 1 because the total above already fills one slot, so the loop ends with the queue
    // exactly full and the last held 0x26 carries the limit minus one.
    for (std::size_t i = 1; i < vellumcrest_client_core::kMaximumBlockedNotifications; ++i)
        core.send_notification(0x26, static_cast<std::int32_t>(i), 0);
    EXPECT_EQ(core.blocked_notification_count(), vellumcrest_client_core::kMaximumBlockedNotifications);
    EXPECT_EQ(core.disconnects, 0);
    EXPECT_EQ(core.get_session_end_reason(), "");

    // A held total still takes the newest value on a full queue.
    core.send_notification(0x2e, 2, 2);
    EXPECT_EQ(core.disconnects, 0);

    vc::test::LogCapture log;
    // Both codes find the queue full. The first ends the session; the second must neither
    // disconnect nor log again, and neither is added to the queue.
    core.send_notification(0x29, 1, 0);
    core.send_notification(0x2a, 2, 0);
    EXPECT_EQ(core.disconnects, 1);
    EXPECT_EQ(core.get_session_end_reason(), "blocked message queue overflow");
    EXPECT_EQ(core.blocked_notification_count(), vellumcrest_client_core::kMaximumBlockedNotifications);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"vellumcrest_client::end_session: blocked message queue overflow"}));

    // Ending the session does not discard what was held: the full queue is still delivered, led by
    // the total with its replaced values.
    core.unblock_notifications();
    const std::vector<Event> events = target.events();
    ASSERT_EQ(events.size(), vellumcrest_client_core::kMaximumBlockedNotifications);
    EXPECT_EQ(events.front(), (Event{0x2e, 2, 2}));
    EXPECT_EQ(events.back(), (Event{0x26, 9999, 0}));
}

// A callback that raises another notification while the held ones are being
// delivered: the new one is held too and must go out in the same pass.
TestCore* g_reentrant_core = nullptr;
// Global, like the core pointer, because the callback is a plain function and can capture nothing
// from the test.
std::vector<Event> g_reentrant_events;

void reentrant_notification(std::int32_t code, std::uintptr_t, std::int32_t a, std::int32_t b)
{
    g_reentrant_events.push_back({code, a, b});
    // Only 0x22 raises more, so the codes raised here cannot set off an endless chain.
    if (code == 0x22) {
        g_reentrant_core->notify(0x23);
        g_reentrant_core->send_notification(0x2e, 2, 2);
    }
}

TEST(ClientNotifications, ANotificationRaisedDuringUnblockingIsDeliveredInTheSamePass)
{
    TestCore core;
    // Changes one member of the current callbacks and sets them all back, so the others stay as
    // they were.
    vellumcrest_client_callbacks callbacks = core.get_callbacks();
    callbacks.notification = &reentrant_notification;
    core.set_callbacks(callbacks);
    g_reentrant_core = &core;
    g_reentrant_events.clear();

    core.block_notifications();
    core.send_notification(0x2e, 1, 1);
    core.notify(0x22);
    core.notify(0x26);
    // 0x2e, 0x22 and 0x26 are held at this point. Delivering 0x22 adds 0x23 and a second 0x2e
    // behind 0x26, which is why both come last.
    core.unblock_notifications();
    // The newer total raised during delivery follows; it does not overwrite
    // the one already delivered.
    EXPECT_EQ(g_reentrant_events,
              (std::vector<Event>{{0x2e, 1, 1}, {0x22, 0, 0}, {0x26, 0, 0}, {0x23, 0, 0}, {0x2e, 2, 2}}));
    EXPECT_EQ(core.blocked_notification_count(), 0u);
    // The core is local to this test, so the global pointer must not outlive it.
    g_reentrant_core = nullptr;
}

TEST(ClientNotifications, SessionResetDeletesHeldNotificationsButStaysBlocked)
{
    RecordingTarget target;
    TestCore core(&target);
    core.block_notifications();
    core.notify(0x22);
    core.reset_session(true);
    EXPECT_EQ(core.blocked_notification_count(), 0u);
    EXPECT_TRUE(core.are_notifications_blocked());
    // Unblocking after the reset posts nothing, which shows that the held 0x22 was deleted and not
    // merely left out of the count.
    core.unblock_notifications();
    EXPECT_TRUE(target.events().empty());
}

} // namespace
