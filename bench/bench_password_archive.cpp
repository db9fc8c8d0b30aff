// The password archive beside tar with gzip and zip: a tree of 200 files,
// 100 MB, half text and half random, written with BuildPasswordArchive and
// given back by the extractor it carries. The key stretching (at least a
// second per key, two keys) is timed apart, and the archive and extraction
// times are given without it. Goals: writing and extracting each within 1.5
// times tar -czf / tar -xzf; memory independent of file size (the writer's
// peak resident size is printed).
//
// Usage: bench_password_archive [total MiB, default 100]
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/shell/fake_engine.h"
#include "support/temp_dir.h"
#include "ui/backup/archive/build_password_archive.h"
#include "ui/backup/archive/file_archive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Writes 200 files of equal size, even indexes as text and odd ones as random bytes, and returns
// their paths in the order made. The size is rounded down per file: 100 MiB gives 524288 bytes
// each, while 1 MiB gives 5242 each, 176 bytes short of the total.
std::vector<std::string> MakeTree(const std::filesystem::path& folder, std::size_t total_bytes)
{
    std::filesystem::create_directories(folder);
    // The fixed seed gives the same tree on every run, so times and archive sizes can be compared
    // between runs.
    std::mt19937 generator(7);
    const char* words[] = {"archive ",   "document ", "secret ", "phrase ",
                           "quarterly ", "report ",   "office ", "\n"};
    std::vector<std::string> paths;
    const std::size_t per_file = total_bytes / 200;
    // One buffer serves all files. The loop below refills it to its last byte, so nothing of the
    // file before is left in it.
    std::vector<char> buffer(per_file);
    for (int i = 0; i < 200; ++i) {
        const bool text = i % 2 == 0;
        std::size_t at = 0;
        while (at < per_file) {
            if (text) {
                // The second bound in the loop cuts the last word short where the buffer ends, so
                // a text file has exactly per_file bytes.
                const char* word = words[generator() % 8];
                for (; *word != '\0' && at < per_file; ++word)
                    buffer[at++] = *word;
            } else {
                buffer[at++] = static_cast<char>(generator());
            }
        }
        const auto path =
            folder / ((text ? "text_" : "data_") + std::to_string(i) + (text ? ".txt" : ".bin"));
        // The stream is a temporary, closed at the end of this statement, so each file is handed
        // to the system before the next one starts.
        std::ofstream(path, std::ios::binary)
            .write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        paths.push_back(path.string());
    }
    return paths;
}

// Gives the wall time of a shell command, the start of the shell included. The exit status must be
// 0, so a failed command does not pass as a fast one.
double TimeCommand(const std::string& command)
{
    const auto start = Clock::now();
    vc::bench::require(std::system(command.c_str()) == 0, command.c_str());
    return vc::bench::seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t mib = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 100;
    vc::test::TempDir folder;
    const auto tree = folder / "tree";
    const auto paths = MakeTree(tree, mib << 20);
    // The quotes keep a path with spaces as one word in the shell commands below.
    const std::string quoted_folder = "'" + folder.path().string() + "'";

    vc::test::FakeEngine engine;
    vc::bench::require(engine.open(0, "", 0, "", "", "", 0, 30, "/nowhere/", false, "bench", "office",
                                   ObfuscatedString("bench pass phrase")) &&
                           engine.start_offline(),
                       "fake engine session");
    // The extraction command further down spells out this same phrase; change both together or the
    // extractor is given the wrong one.
    const ObfuscatedString phrase("correct horse battery staple");

    // The stretching alone, on the steady clock.
    const auto stretch_start = Clock::now();
    {
        // A counting pattern (1, 2, 3 and so on, wrapping to 0 at index 255) stands in for random
        // bytes, while the clock is the real one, so the time printed is that of real stretching.
        vc::backup::file_archive keys(
            [](std::uint32_t n, bool, std::uint8_t* out) {
                for (std::uint32_t i = 0; i < n; ++i)
                    out[i] = static_cast<std::uint8_t>(i + 1);
                return true;
            },
            vc::backup::SteadyArchiveClock());
        vc::bench::require(keys.DeriveKeys(phrase), "key stretching");
        std::printf("key stretching: %.2f s (%u and %u rounds)\n",
                    vc::bench::seconds(Clock::now() - stretch_start), keys.GetIterationCount1(),
                    keys.GetIterationCount2());
    }

    // The archive with a clock that ends the stretching at its 10,000 rounds.
    vc::backup::PasswordArchiveServices services;
    // Time moves by calls, not by waiting: the first call gives 1000, the second 2000. The lambda
    // is mutable because it advances its own captured count.
    services.clock = [now = std::uint64_t{0}]() mutable { return now += 1000; };
    const auto archive = folder / "bench.archive.exe";
    std::string failure;
    const auto write_start = Clock::now();
    vc::bench::require(vc::backup::BuildPasswordArchive(engine, archive.string(), "bench", paths, phrase,
                                                        nullptr, failure, services),
                       failure.c_str());
    const double write_seconds = vc::bench::seconds(Clock::now() - write_start);
    // Read straight after the write, before later steps can raise the peak.
    const double writer_rss = vc::bench::peak_rss_mb();

    // The cd takes effect in the child shell only. The output lies beside tree, not in it, so tar
    // does not pack its own archive.
    const double tar_seconds = TimeCommand("cd " + quoted_folder + " && tar -czf tree.tar.gz tree");
    // Without both zip and unzip the two zip times stay 0 and the rest of the run goes on.
    const bool have_zip = std::system("command -v zip >/dev/null && command -v unzip >/dev/null") == 0;
    const double zip_seconds =
        have_zip ? TimeCommand("cd " + quoted_folder + " && zip -qr tree.zip tree") : 0;

    // Made ahead of the timed commands; tar -C needs its folder to exist.
    std::filesystem::create_directories(folder / "out_archive");
    std::filesystem::create_directories(folder / "out_tar");
    std::filesystem::create_directories(folder / "out_zip");
    // The pipe binds tighter than &&, so the cd comes first and the archive is found in the
    // folder. Descriptor 0 is the pipe from echo.
    const double extract_seconds =
        TimeCommand("cd " + quoted_folder +
                    " && echo 'correct horse battery staple' | ./bench.archive.exe "
                    "--passphrase-fd 0 --to out_archive >/dev/null");
    const double untar_seconds = TimeCommand("cd " + quoted_folder + " && tar -xzf tree.tar.gz -C out_tar");
    const double unzip_seconds =
        have_zip ? TimeCommand("cd " + quoted_folder + " && unzip -q tree.zip -d out_zip") : 0;

    const auto size_of = [&](const char* name) {
        return static_cast<double>(std::filesystem::file_size(folder / name)) / (1 << 20);
    };
    std::printf("%zu MiB in 200 files, half text, half random\n", mib);
    std::printf(
        "write:   archive %.2f s (%.1f MiB)  tar -czf %.2f s (%.1f MiB)  zip -qr %.2f s  ratio to tar %.2f\n",
        write_seconds, size_of("bench.archive.exe"), tar_seconds, size_of("tree.tar.gz"), zip_seconds,
        write_seconds / tar_seconds);
    // A ratio above 1 means the archive is slower than tar: 0.9 s against 0.6 s gives 1.50, just
    // at the goal.
    std::printf("extract: archive %.2f s (with its key stretching)  tar -xzf %.2f s  unzip -q %.2f s  ratio "
                "to tar %.2f\n",
                extract_seconds, untar_seconds, unzip_seconds, extract_seconds / untar_seconds);
    std::printf("writer peak resident size: %.1f MiB\n", writer_rss);
    return 0;
}
