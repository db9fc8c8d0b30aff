// The secure file wipe of a 256 MiB random file: procedure 3 with 3
// iterations and procedure 1 with 1 iteration, each beside `shred -n 3` of an
// equal file (a child process); and the wipe generator's Fill beside reading
// /dev/urandom. Goals: each wipe within 2 times shred (the wipe flushes after
// every 256 KiB write, shred once a pass), Fill at least 5 times the wipe's
// write rate. The files go to VC_BENCH_DIR (default: the current folder, so
// the flushes reach a disk); VC_BENCH_MIB sets another size.
#include "bench_support.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/shell/secure_delete/secure_file_wipe.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare this; it hands the benchmark's environment on to the
// child.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using vc::shell::SecureFileWipe;
using vc::shell::SecureWipePRNG;

constexpr std::size_t kMiB = 1024 * 1024;

// Takes the messages a wipe posts and drops them, reporting success, so no window or event loop is
// needed.
class Discard final : public MessageTarget
{
public:
    bool post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override { return true; }
};

std::size_t MiBs()
{
    const char* value = std::getenv("VC_BENCH_MIB");
    // Text that is not a number makes atoi return 0, so it falls back to 256 just as zero and
    // negative values do.
    return value != nullptr && std::atoi(value) > 0 ? static_cast<std::size_t>(std::atoi(value)) : 256;
}

std::string Folder()
{
    const char* value = std::getenv("VC_BENCH_DIR");
    return value != nullptr ? value : ".";
}

// The generator moves on with each chunk, so successive files have the same size but different
// content. The stream closes on return, before the file is wiped or shredded.
void WriteRandomFile(const std::string& path, std::size_t mib, SecureWipePRNG& generator)
{
    std::vector<std::uint8_t> chunk(kMiB);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < mib; ++i) {
        generator.Fill(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    }
    vc::bench::require(out.good(), "cannot write the file to wipe");
}

// Returns -1 when shred cannot be started or does not exit with 0, and main then prints "not
// available". The time includes starting the process.
double ShredSeconds(const std::string& path)
{
    // The argument list takes pointers to non-const characters, so the words are put in writable
    // arrays; a null pointer ends the list.
    char shred[] = "shred";
    char passes[] = "-n";
    char three[] = "3";
    std::string target = path;
    char* argv[] = {shred, passes, three, target.data(), nullptr};
    const auto start = Clock::now();
    pid_t child = 0;
    // Looks shred up in PATH and returns an error number on failure, 0 on success.
    if (posix_spawnp(&child, "shred", nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only after a normal exit, so that is tested first; a child ended
    // by a signal also counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return vc::bench::seconds(Clock::now() - start);
}

} // namespace

int main()
{
    const std::size_t mib = MiBs();
    const std::string folder = Folder();
    std::array<std::uint8_t, SecureWipePRNG::kSeedBytes> seed{};
    std::ifstream("/dev/urandom", std::ios::binary).read(reinterpret_cast<char*>(seed.data()), seed.size());
    SecureWipePRNG generator;
    // Seeded once, before the first file is filled; the same generator then serves the files, the
    // wipes and the Fill timing.
    generator.Seed(seed.data());
    Discard window;

    std::printf("secure wipe of a %zu MiB file in %s\n", mib, folder.c_str());
    const struct
    {
        int procedure;
        int iterations;
    } runs[] = {{3, 3}, {1, 1}};
    // Starts above any real rate, so the first run always replaces it.
    double slowest_write_rate = 1e300;
    for (const auto& run : runs) {
        const std::string path = folder + "/bench_secure_wipe.bin";
        WriteRandomFile(path, mib, generator);
        // Iterations come before the procedure here, the reverse of the order in the table above.
        SecureFileWipe wipe(&window, run.iterations, run.procedure, &generator, &window, nullptr);
        const auto start = Clock::now();
        const int result = wipe.SecureDeleteFile(path);
        const double wipe_seconds = vc::bench::seconds(Clock::now() - start);
        // Either result counts as a completed run; with any other, the wipe's own message is given
        // as the reason.
        vc::bench::require(result == SecureFileWipe::kSucceeded || result == SecureFileWipe::kNotSecure,
                           wipe.Message().c_str());
        // Procedure 1 is counted as three passes per iteration and procedure 3 as one. For 256 MiB
        // that is 256 * 3 * 1 = 768 and 256 * 1 * 3 = 768, so both runs are set against the same
        // three passes of shred.
        const double written_mib = static_cast<double>(mib * static_cast<std::size_t>(run.iterations) *
                                                       (run.procedure == 1 ? 3 : 1));
        slowest_write_rate = std::min(slowest_write_rate, written_mib / wipe_seconds);

        // The wipe has used up the first file, so shred gets a fresh one of the same size at the
        // same path.
        WriteRandomFile(path, mib, generator);
        const double shred_seconds = ShredSeconds(path);
        // Without its remove option shred leaves the overwritten file in place, so it is deleted
        // here, also when shred did not run.
        std::remove(path.c_str());
        std::printf("procedure %d x%d: %.2f s (%.0f MiB/s written); shred -n 3: ", run.procedure,
                    run.iterations, wipe_seconds, written_mib / wipe_seconds);
        if (shred_seconds < 0)
            std::printf("not available\n");
        else
            std::printf("%.2f s; ratio %.2f (goal <= 2)\n", shred_seconds, wipe_seconds / shred_seconds);
    }

    // The same size as the wipe's own buffer, so Fill is timed in the portions the wipe works
    // with. At 256 KiB, a 256 MiB run makes 1,024 fills.
    std::vector<std::uint8_t> buffer(SecureFileWipe::kBufferBytes);
    const std::size_t fills = mib * kMiB / buffer.size();
    auto start = Clock::now();
    for (std::size_t i = 0; i < fills; ++i)
        generator.Fill(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    const double fill_rate = static_cast<double>(mib) / vc::bench::seconds(Clock::now() - start);
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    // The clock restarts after the device is opened, so only the reads are timed, in equal number
    // and size to the fills.
    start = Clock::now();
    for (std::size_t i = 0; i < fills; ++i)
        urandom.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const double urandom_rate = static_cast<double>(mib) / vc::bench::seconds(Clock::now() - start);
    std::printf(
        "Fill: %.0f MiB/s; /dev/urandom: %.0f MiB/s; Fill / slowest wipe write rate %.1f (goal >= 5)\n",
        fill_rate, urandom_rate, fill_rate / slowest_write_rate);
    return 0;
}
