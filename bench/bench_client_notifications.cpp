// Notifications of the engine client, in one run:
//   (a) notifications per second from send_notification through the posting
//       callback into a counting MessageTarget, beside posting to the target
//       directly (the floor);
//   (b) holding back 10,000 notifications and releasing them at unblock, and
//       the same with only bytes-sent totals (kept as one);
//   (c) parking and popping 100,000 request-data records.
// Prints rates and the peak memory of the process.
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_client_core.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "support/test_front_end.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

using vc::test::operations_per_second;
using vc::test::rate_per_second;
using vc::test::Stopwatch;

// Sets the running time of each of the two delivery rates; the hold-back and parking parts run a
// fixed number of operations instead.
constexpr double kSecondsPerFigure = 1.0;
constexpr int kHeld = 10000;
constexpr int kParked = 100000;

// Ends the delivery path with the cheapest possible receiver: one relaxed atomic increment and no
// queue, so the measured time is almost all spent in reaching it.
class CountingTarget : public MessageTarget
{
public:
    bool post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override
    {
        // Relaxed order is enough because no other data is published through the counter.
        count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    std::atomic<long> count{0};
};

// Connects a core to the target during construction. Callers declare the target before the core,
// so it is destroyed after the core that posts to it. The using declaration makes set_state
// callable from bench_parking.
class BenchCore : public vellumcrest_client_core
{
public:
    explicit BenchCore(MessageTarget* target) { set_callbacks(vc::test::front::callbacks(target)); }
    using vellumcrest_client_core::set_state;
};

double peak_mib()
{
    // Linux reports ru_maxrss in KiB, so 204800 becomes 200.0 MiB. It is a high-water mark that
    // does not fall when memory is freed, so a reading also covers the parts that ran earlier.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void bench_delivery()
{
    CountingTarget target;
    BenchCore core(&target);
    const double through_engine =
        operations_per_second(kSecondsPerFigure, [&] { core.notify(0x2f, 500, 1024); });
    // The same number and values go straight to the target, so the gap between the two rates is
    // what the engine's path adds.
    const double direct = operations_per_second(
        kSecondsPerFigure, [&] { target.post_message(kEngineNotificationMessage + 0x2f, 500, 1024); });
    std::printf("(a) delivery\n");
    std::printf("    send_notification -> PostEngineNotification -> target  %12.0f /s\n", through_engine);
    std::printf("    direct post to the target                               %12.0f /s\n", direct);
}

void bench_hold_back()
{
    CountingTarget target;
    BenchCore core(&target);
    // 50 rounds of 10,000 make 500,000 notifications, the count that all three rates below divide
    // by their time.
    const int rounds = 50;
    Stopwatch hold;
    double hold_seconds = 0;
    double release_seconds = 0;
    for (int round = 0; round < rounds; ++round) {
        core.block_notifications();
        // Restarting after the block call keeps the cost of blocking out of the hold figure.
        hold.restart();
        for (int i = 0; i < kHeld; ++i)
            core.send_notification(0x26, i, 0);
        hold_seconds += hold.seconds();
        hold.restart();
        core.unblock_notifications();
        release_seconds += hold.seconds();
    }
    core.block_notifications();
    Stopwatch totals;
    for (int i = 0; i < kHeld * rounds; ++i)
        core.send_notification(0x2e, i, i);
    // The time is taken before unblocking, so this figure covers holding only, without the
    // release.
    const double totals_seconds = totals.seconds();
    core.unblock_notifications();
    std::printf("(b) hold-back of %d\n", kHeld);
    std::printf("    hold      %12.0f /s\n", rate_per_second(double(kHeld) * rounds, hold_seconds));
    std::printf("    release   %12.0f /s\n", rate_per_second(double(kHeld) * rounds, release_seconds));
    std::printf("    totals    %12.0f /s (kept as one)\n",
                rate_per_second(double(kHeld) * rounds, totals_seconds));
}

void bench_parking()
{
    BenchCore core(nullptr);
    core.set_state(vellumcrest_client_core::kOffline);
    Stopwatch watch;
    for (int i = 0; i < kParked; ++i)
        core.store_request_data(std::make_unique<vellumcrest_client_request_data>());
    const double park_seconds = watch.seconds();
    // Read while all records are still parked, and after the parking time was taken, so the system
    // call does not count in it.
    const double parked_peak = peak_mib();
    watch.restart();
    std::unique_ptr<vellumcrest_client_request_data> out;
    for (int i = 0; i < kParked; ++i)
        core.pop_request_data(i, out);
    const double pop_seconds = watch.seconds();
    std::printf("(c) parking of %d\n", kParked);
    std::printf("    park      %12.0f /s\n", rate_per_second(kParked, park_seconds));
    std::printf("    pop       %12.0f /s\n", rate_per_second(kParked, pop_seconds));
    std::printf("    peak memory with all parked %.1f MiB\n", parked_peak);
}

} // namespace

int main()
{
    vellumcrest_engine_init();
    bench_delivery();
    bench_hold_back();
    bench_parking();
    std::printf("peak memory %.1f MiB\n", peak_mib());
    return 0;
}
