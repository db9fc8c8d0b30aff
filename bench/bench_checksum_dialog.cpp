// The checksum dialog (offscreen and hidden, its progress messages flowing
// through the event loop) comparing a 1 GiB work file with its block checksum list, read
// from the page cache, beside `sha256sum` of the same file (a child process)
// and zlib's adler32 over it in 256 KiB reads. The file is written just
// before and removed at the end; runs alternate between the three and the
// best of three counts. Goals: the dialog within 1.15 times the adler32 pass
// and faster than sha256sum. Also prints how much the process's peak
// resident size grew over the checks (one 256 KiB buffer per check).
//
// Environment: VC_BENCH_CHECKSUM_MIB (file size in MiB, default 1024);
// VC_BENCH_DIR (default the temporary folder).
#include "bench_support.h"
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/checksum/checksum_dialog.h"

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

using vc::test::Stopwatch;

constexpr int kRepetitions = 3;

class RemovedAtEnd
{
public:
    explicit RemovedAtEnd(std::filesystem::path path) : path_(std::move(path)) {}
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::size_t SizeFromEnvironment()
{
    const char* mib = std::getenv("VC_BENCH_CHECKSUM_MIB");
    const long value = mib ? std::atol(mib) : 1024;
    return static_cast<std::size_t>(value > 0 ? value : 1024) << 20;
}

// Writes the file from one 8 MiB pattern buffer, so that the process never
// holds the whole content.
void WriteFile(const std::string& path, std::size_t size)
{
    std::vector<unsigned char> block(8 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (auto& byte : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<unsigned char>(state);
    }
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    vc::bench::require(out >= 0, "create the work file");
    for (std::size_t done = 0; done < size;) {
        // A different block each time: the offset is stirred in.
        block[0] = static_cast<unsigned char>(done >> 23);
        const std::size_t want = std::min(block.size(), size - done);
        const ssize_t wrote = ::write(out, block.data(), want);
        vc::bench::require(wrote > 0, "write the work file");
        done += static_cast<std::size_t>(wrote);
    }
    ::close(out);
}

// zlib's adler32 over the file in 256 KiB reads from its start.
std::uint32_t AdlerPass(int fd, unsigned char* buffer)
{
    vc::bench::require(::lseek(fd, 0, SEEK_SET) == 0, "seek");
    uLong value = adler32(0, Z_NULL, 0);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, kChecksumChunkSize);
        vc::bench::require(got >= 0, "read");
        if (got == 0)
            break;
        value = adler32(value, buffer, static_cast<uInt>(got));
    }
    return static_cast<std::uint32_t>(value);
}

// sha256sum of the file as a child process, its output discarded.
void Sha256sum(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "sha256sum";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "sha256sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    vc::bench::require(spawned == 0, "start sha256sum");
    int status = 0;
    vc::bench::require(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                       "sha256sum");
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const std::size_t size = SizeFromEnvironment();
    const char* dir = std::getenv("VC_BENCH_DIR");
    const RemovedAtEnd file(
        std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
        ("vc-bench-checksum-dialog-" + std::to_string(::getpid())));
    WriteFile(file.path().string(), size);
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    vc::bench::require(fd >= 0, "open the work file");
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    vc::test::ShellHarness shell;
    vc::bench::require(shell.StartOnline(), "fake session");
    ScopedPopupRegistry installed(shell.frame.popups);
    // The first second never passes: the window stays hidden (as a check
    // shorter than a second does) while its loop handles the progress.
    vc::test::ManualDelayTimer delay(shell.clock);

    // The list the file's writer would have recorded.
    std::vector<std::uint32_t> list;
    {
        const std::atomic<bool> no_cancel{false};
        bool changed = false;
        vc::bench::require(file_checksum(fd, list, false, nullptr, no_cancel, changed), "record the list");
    }
    const std::vector<std::int64_t> ids{1};
    const std::vector<std::string> names{file.path().string()};
    const std::vector<int> fds{fd};
    std::vector<std::uint32_t> list_copy = list;
    const std::vector<std::vector<std::uint32_t>*> lists{&list_copy};

    const auto buffer = std::make_unique<unsigned char[]>(kChecksumChunkSize);
    AdlerPass(fd, buffer.get()); // warms the page cache
    const double peak_before = vc::bench::peak_rss_mb();

    double dialog_seconds = 1e9;
    double adler_seconds = 1e9;
    double alone_seconds = 1e9;
    double sha_seconds = 1e9;
    bool all_unchanged = true;
    for (int run = 0; run < kRepetitions; ++run) {
        {
            CChecksumDialog dialog(shell.engine, ids, names, fds, lists, true, false, nullptr);
            dialog.SetWorkerServices(shell.waits, delay);
            Stopwatch watch;
            const int result = dialog.DoModal();
            dialog_seconds = std::min(dialog_seconds, watch.seconds());
            vc::bench::require(result == kIdOk && dialog.completed(), "the dialog's check");
            all_unchanged = all_unchanged && !dialog.GetChanged(0);
        }
        {
            const std::atomic<bool> no_cancel{false};
            bool changed = true;
            Stopwatch watch;
            vc::bench::require(file_checksum(fd, list_copy, true, nullptr, no_cancel, changed) && !changed,
                               "file_checksum alone");
            alone_seconds = std::min(alone_seconds, watch.seconds());
        }
        {
            Stopwatch watch;
            vc::bench::require(AdlerPass(fd, buffer.get()) == list.back(), "adler32 agrees");
            adler_seconds = std::min(adler_seconds, watch.seconds());
        }
        {
            Stopwatch watch;
            Sha256sum(file.path().string());
            sha_seconds = std::min(sha_seconds, watch.seconds());
        }
    }
    const double peak_after = vc::bench::peak_rss_mb();
    ::close(fd);

    const auto total = static_cast<double>(size);
    std::printf("checking a %zu MiB work file from the page cache, best of %d\n", size >> 20, kRepetitions);
    vc::test::print_rate("checksum dialog (offscreen, progress flowing)", total, dialog_seconds);
    vc::test::print_rate("file_checksum alone (no dialog, no progress)", total, alone_seconds);
    vc::test::print_rate("zlib adler32 in 256 KiB reads", total, adler_seconds);
    vc::test::print_rate("sha256sum (child process)", total, sha_seconds);
    std::printf(
        "    dialog / adler32 time %.3f (goal at most 1.15); dialog / sha256sum time %.3f (goal below 1)\n",
        dialog_seconds / adler_seconds, dialog_seconds / sha_seconds);
    std::printf("    peak resident size grew by %.1f MiB over the checks; file %s\n",
                peak_after - peak_before, all_unchanged ? "unchanged" : "CHANGED");
    return all_unchanged ? 0 : 1;
}
