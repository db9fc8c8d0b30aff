// Handing files over to the secure-delete queue while its worker wipes: 4
// threads hand over 1,000 files of 64 KiB each, and every EnqueueFile call is
// timed (median and 99th percentile) beside a plain rename of equal files by
// the same threads. Goal: EnqueueFile within 3 times the rename at both
// points (the name is drawn and the file moved before the lock, which is held
// only to append). The files go to VC_BENCH_DIR (default: the current
// folder); VC_BENCH_FILES sets another count.
#include "bench_support.h"
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"

#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kThreads = 4;
constexpr std::size_t kFileBytes = 64 * 1024;

std::size_t FileCount()
{
    const char* value = std::getenv("VC_BENCH_FILES");
    return value != nullptr && std::atoi(value) > 0 ? static_cast<std::size_t>(std::atoi(value)) : 1000;
}

std::string Folder()
{
    const char* value = std::getenv("VC_BENCH_DIR");
    return value != nullptr ? value : ".";
}

std::vector<std::string> WriteFiles(const std::string& folder, std::size_t count)
{
    std::filesystem::create_directories(folder);
    const std::string content(kFileBytes, 'c');
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back(folder + "/file" + std::to_string(i) + ".tmp");
        std::ofstream out(paths.back(), std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        vc::bench::require(out.good(), "cannot write a file to hand over");
    }
    return paths;
}

// Each thread takes every kThreads-th path; the calls' latencies in microseconds.
std::vector<double> TimeInThreads(const std::vector<std::string>& paths,
                                  const std::function<bool(std::size_t)>& call)
{
    std::array<std::vector<double>, kThreads> latencies;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < paths.size(); i += kThreads) {
                const auto start = Clock::now();
                const bool done = call(i);
                latencies[t].push_back(vc::bench::seconds(Clock::now() - start) * 1e6);
                vc::bench::require(done, "a call failed");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<double> all;
    for (const std::vector<double>& some : latencies)
        all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    return all;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

} // namespace

int main()
{
    const std::size_t count = FileCount();
    std::string base = Folder() + "/bench_secure_delete_queue.XXXXXX";
    vc::bench::require(mkdtemp(base.data()) != nullptr, "cannot make the bench folder");

    const std::vector<std::string> renamed = WriteFiles(base + "/plain", count);
    std::filesystem::create_directories(base + "/moved");
    const std::vector<double> rename_us = TimeInThreads(renamed, [&](std::size_t i) {
        return std::rename(renamed[i].c_str(), (base + "/moved/" + std::to_string(i) + ".wipe").c_str()) == 0;
    });

    const std::vector<std::string> handed = WriteFiles(base + "/handed", count);
    std::array<std::uint8_t, vc::shell::SecureDeleter::kSeedBytes> seed{};
    std::ifstream("/dev/urandom", std::ios::binary).read(reinterpret_cast<char*>(seed.data()), seed.size());
    vc::shell::SecureDeleteManager manager(nullptr);
    manager.Seed(seed.data());
    manager.Start(QString::fromStdString(base + "/wipe/"), 3, 1);
    const auto wipe_start = Clock::now();
    const std::vector<double> enqueue_us = TimeInThreads(
        handed, [&](std::size_t i) { return manager.EnqueueFile(QString::fromStdString(handed[i])); });
    // The worker wipes on; a benchmark may look now and then.
    while (!manager.IsIdle())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double wipe_seconds = vc::bench::seconds(Clock::now() - wipe_start);
    manager.Stop();
    std::filesystem::remove_all(base);

    const double rename_median = Percentile(rename_us, 0.5);
    const double rename_p99 = Percentile(rename_us, 0.99);
    const double enqueue_median = Percentile(enqueue_us, 0.5);
    const double enqueue_p99 = Percentile(enqueue_us, 0.99);
    std::printf("%zu files of %zu KiB by %zu threads in %s\n", count, kFileBytes / 1024, kThreads,
                Folder().c_str());
    std::printf("rename:      median %.1f us, p99 %.1f us\n", rename_median, rename_p99);
    std::printf("EnqueueFile: median %.1f us, p99 %.1f us\n", enqueue_median, enqueue_p99);
    std::printf("ratio: median %.2f, p99 %.2f (goal <= 3)\n", enqueue_median / rename_median,
                enqueue_p99 / rename_p99);
    std::printf("all wiped (procedure 3, 1 pass) %.2f s after the first hand-over\n", wipe_seconds);
    return 0;
}
