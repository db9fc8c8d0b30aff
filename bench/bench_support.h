#pragma once
// Small helpers the benchmarks that run an office and its clients share.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <time.h>

namespace vc::bench {

// Ends the benchmark with the reason when a step it relies on failed.
inline void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
        std::exit(1);
    }
}

// The process's peak resident size so far, in MiB (0 when unknown).
inline double peak_rss_mb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Processor time used so far, in seconds, by the calling thread or by the
// whole process (all its threads, none of its children's).
inline double cpu_seconds(clockid_t clock)
{
    timespec now{};
    require(::clock_gettime(clock, &now) == 0, "the processor time");
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
inline double thread_cpu_seconds()
{
    return cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
}
inline double process_cpu_seconds()
{
    return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The pass phrase the benchmarks give each user they provision.
inline std::string passphrase_of(const std::string& name)
{
    return name + " pass phrase";
}

} // namespace vc::bench
