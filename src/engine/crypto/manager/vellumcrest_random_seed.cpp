/*
 * Collects raw seed material into one buffer: system random bytes, process identities and
 * addresses, clocks, resource usage, counters and the text of several /proc files. get_random_seed
 * runs the append functions in turn, and each adds to the end of the same buffer. A source that
 * fails is mostly just left out, so the length and layout vary and the result is not meant to be
 * parsed. Two process-wide flags remember across calls which counters are unusable.
 */
#include "engine/crypto/manager/vellumcrest_random_seed.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "platform/vc_clock.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

// The size set aside at the start, not a limit that the append functions check: twelve files at
// 8192 bytes would alone come to 98304.
constexpr std::uint32_t kSeedCapacity = 65536;
constexpr std::uint32_t kSystemRandomBytes = 64;
// Each /proc file contributes at most this much, so that the sum stays near
// the preallocated size on machines with many processors.
constexpr std::uint32_t kProcFileLimit = 8192;

// Cleared for good the first time their source fails (only written here, under
// the crypto manager's lock; atomic so that tests on other threads stay clean).
std::atomic<bool> g_time_stamp_counter_usable{true};
std::atomic<bool> g_raw_counter_usable{true};

// Appends the object's bytes as they lie in memory, so T has to be a flat value; a pointer inside
// it would add only the address.
template <class T> void append_value(ClearBuffer& out, const T& value)
{
    out.Append(&value, sizeof value);
}

void append_system_random(ClearBuffer& out)
{
    std::uint8_t bytes[kSystemRandomBytes];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
    // filled.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // The block goes in whole or not at all; a partly filled one is dropped. The local copy is
    // wiped in both cases.
    if (filled == sizeof bytes)
        out.Append(bytes, sizeof bytes);
    vc::platform::secure_zero(bytes, sizeof bytes);
}

void append_identities(ClearBuffer& out)
{
    append_value(out, static_cast<std::int32_t>(getpid()));
    append_value(out, static_cast<std::int32_t>(getppid()));
    append_value(out, static_cast<std::int32_t>(gettid()));
    append_value(out, static_cast<std::int32_t>(getpgrp()));
    append_value(out, static_cast<std::int32_t>(getsid(0)));
    append_value(out, static_cast<std::uint32_t>(getuid()));
    append_value(out, static_cast<std::uint32_t>(vc::platform::tick_count_ms()));
    // Addresses move with every start (address-space layout randomisation).
    const int on_stack = 0;
    append_value(out, reinterpret_cast<std::uintptr_t>(&on_stack));
    append_value(out, reinterpret_cast<std::uintptr_t>(&get_random_seed));
    // Allocated only for its address, which is recorded before the block is freed.
    void* on_heap = std::malloc(16);
    append_value(out, reinterpret_cast<std::uintptr_t>(on_heap));
    std::free(on_heap);
    append_value(out, static_cast<std::uint64_t>(pthread_self()));
}

void append_clocks(ClearBuffer& out)
{
    const clockid_t clocks[] = {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_BOOTTIME, CLOCK_PROCESS_CPUTIME_ID,
                                CLOCK_THREAD_CPUTIME_ID};
    for (const clockid_t clock : clocks) {
        timespec now{};
        if (clock_gettime(clock, &now) == 0)
            append_value(out, now);
    }
}

void append_usage_and_memory(ClearBuffer& out)
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        append_value(out, usage);
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        append_value(out, usage);
    struct sysinfo memory
    {
    };
    if (sysinfo(&memory) == 0)
        append_value(out, memory);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0)
        append_value(out, limit);
}

void append_counters(ClearBuffer& out)
{
#if defined(__x86_64__) || defined(__i386__)
    // The cast keeps the low 32 bits, the part that changes fastest.
    if (g_time_stamp_counter_usable.load())
        append_value(out, static_cast<std::uint32_t>(__rdtsc()));
#else
    // Without this instruction the flag is cleared, so that the fallback below depends on the raw
    // clock alone.
    g_time_stamp_counter_usable.store(false);
#endif
    if (g_raw_counter_usable.load()) {
        timespec raw{};
        if (clock_gettime(CLOCK_MONOTONIC_RAW, &raw) == 0)
            append_value(out, static_cast<std::uint64_t>(raw.tv_sec) * 1000000000u +
                                  static_cast<std::uint64_t>(raw.tv_nsec));
        else
            g_raw_counter_usable.store(false);
    }
    // The coarser millisecond tick stands in only when both counters are unusable, so this step
    // adds at least one value.
    if (!g_time_stamp_counter_usable.load() && !g_raw_counter_usable.load())
        append_value(out, static_cast<std::uint32_t>(vc::platform::tick_count_ms()));
}

void append_file(ClearBuffer& out, const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    // A file that is absent or not readable for this process is simply skipped.
    if (fd < 0)
        return;
    std::uint8_t chunk[1024];
    std::uint32_t total = 0;
    while (total < kProcFileLimit) {
        // Keeps the sum within the limit even after short reads: with 8000 bytes taken, only 192
        // more are asked for.
        const std::size_t want = std::min<std::size_t>(sizeof chunk, kProcFileLimit - total);
        const ssize_t got = read(fd, chunk, want);
        if (got <= 0)
            break;
        out.Append(chunk, static_cast<std::uint32_t>(got));
        total += static_cast<std::uint32_t>(got);
    }
    close(fd);
}

void append_process_figures(ClearBuffer& out)
{
    const char* const files[] = {"/proc/self/stat",      "/proc/self/status", "/proc/self/io",
                                 "/proc/self/schedstat", "/proc/stat",        "/proc/meminfo",
                                 "/proc/vmstat",         "/proc/loadavg",     "/proc/uptime",
                                 "/proc/interrupts",     "/proc/diskstats",   "/proc/net/dev"};
    for (const char* file : files)
        append_file(out, file);
}

} // namespace

// Needs an empty buffer; one that already holds bytes is fatal rather than overwritten or
// extended.
void get_random_seed(ClearBuffer& out)
{
    if (out.GetSize() != 0)
        VC_FATAL("get_random_seed");
    out.Preallocate(kSeedCapacity);
    append_system_random(out);
    append_identities(out);
    append_clocks(out);
    append_usage_and_memory(out);
    append_counters(out);
    append_process_figures(out);
}
