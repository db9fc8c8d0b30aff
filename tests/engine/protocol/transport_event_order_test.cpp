/*
 * Checks two decisions of the transport loop: which raised signal is served first, and how a
 * keep-alive interval becomes a delay. The table passes sets of signals to first_signalled, which
 * picks one event per call; the KeepAlive test calls the interval helpers directly.
 */
#include "engine/protocol/transport/vellumcrest_transport_event_order.h"

#include <gtest/gtest.h>

namespace transport_event_order_test {

namespace {

using namespace vc::transport;

struct OrderCase
{
    const char* name;
    transport_signals signals;
    transport_event expected;
};

// Fields: socket, keep_alive_timer, send, writable, idle, stop.
const OrderCase kCases[] = {
    {"nothing", {}, transport_event::none},
    {"socket_before_everything", {true, true, true, true, true, true}, transport_event::socket},
    {"timer_before_send", {false, true, true, true, true, true}, transport_event::keep_alive_timer},
    {"send_when_writable", {false, false, true, true, true, true}, transport_event::send_slot},
    {"blocked_send_waits_for_writable", {false, false, true, false, false, false}, transport_event::none},
    {"blocked_send_lets_idle_run", {false, false, true, false, true, false}, transport_event::idle},
    {"idle_hides_stop", {false, false, false, true, true, true}, transport_event::idle},
    {"stop_last", {false, false, false, true, false, true}, transport_event::stop},
};

class EventOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(EventOrder, ServesTheFirstSignalled)
{
    EXPECT_EQ(first_signalled(GetParam().signals), GetParam().expected);
}

// The table's names become part of the test names, so gtest requires them to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EventOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeepAlive, IntervalOfZeroOrLessFallsDueAtOnce)
{
    // A negative interval is clamped, so -5 gives 0 seconds. A read re-arms the timer for 1 but
    // not for 0.
    EXPECT_EQ(keep_alive_delay(0).count(), 0);
    EXPECT_EQ(keep_alive_delay(-5).count(), 0);
    EXPECT_EQ(keep_alive_delay(30), std::chrono::seconds(30));
    EXPECT_FALSE(read_rearms_keep_alive(0));
    EXPECT_TRUE(read_rearms_keep_alive(1));
}

} // namespace

} // namespace transport_event_order_test
