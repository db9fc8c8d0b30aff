// The file iterator of backups over a tree of 100,000 files in 5,000
// folders: building a backup job's iterator beside
// `find TREE -type f -printf '%s %p\n'` over the same tree (a child process,
// output discarded), and writing the iterator and reading it back beside
// `gzip -c | gzip -dc` of its path list. Goals: building within 1.5 times
// find, the round trip within 1.5 times gzip. Figures in milliseconds, the
// best of five; VC_BENCH_FILES and VC_BENCH_FOLDERS set another tree.
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Makes a temporary tree, then times two pairs of jobs over it, an in-process one beside an
// external program. BestMilliseconds times both sides, and RunDiscardingOutput is the external
// side's job, so starting and ending the child processes counts there. The iterator left by the
// last build is copied for the round trip and supplies gzip's path list, so building has to come
// first. Missing a goal shows in the printed ratio but not in the exit status.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepetitions = 5;

// An unset, zero, negative or non-numeric value gives the fallback; atoi reads leading digits, so
// "20k" counts as 20.
int EnvironmentCount(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// The prepare step runs before the clock starts, so what a repetition needs set up or cleared
// stays out of its figure.
double BestMilliseconds(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRepetitions; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        best = std::min(best, vc::bench::seconds(Clock::now() - start) * 1000.0);
    }
    return best;
}

// Runs the program with its arguments, standard output to /dev/null.
void RunDiscardingOutput(const std::vector<std::string>& arguments)
{
    // These pointers borrow the strings' own storage, so the arguments must stay alive and
    // unchanged until the spawn; a null pointer has to end the array.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    vc::bench::require(spawned == 0, "cannot start the reference program");
    int status = 0;
    // Waiting here puts the child's whole run inside the caller's timing. The exit code has
    // meaning only once WIFEXITED holds; for a shell pipeline it is that of the last command.
    vc::bench::require(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                       "the reference program failed");
}

void MakeTree(const std::string& root, int files, int folders)
{
    // Folders two levels deep: sqrt-ish groups of subfolders.
    const int groups = std::max(1, folders / 50);
    std::string content(64, 'x');
    for (int f = 0; f < folders; ++f) {
        // With 5,000 folders there are 100 groups, and folder 205 lands in group 5; fewer than 100
        // folders share a single group.
        const std::string folder =
            root + "/group " + std::to_string(f % groups) + "/folder " + std::to_string(f);
        std::filesystem::create_directories(folder);
        // The remainder goes one apiece to the first folders, so the total is exact: 10 files in 4
        // folders give 3, 3, 2, 2. The check of the path count in main relies on it.
        const int in_folder = files / folders + (f < files % folders ? 1 : 0);
        for (int i = 0; i < in_folder; ++i) {
            const std::string path = folder + "/document " + std::to_string(i) + ".txt";
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            vc::bench::require(fd >= 0, "cannot create a file of the tree");
            // Sizes run from 0 to 63 bytes, within the 64 bytes of content: file 2 of folder 1
            // gets 31 + 14 = 45, and file 0 of folder 0 is empty.
            const auto size = static_cast<std::size_t>((f * 31 + i * 7) % 64);
            vc::bench::require(write(fd, content.data(), size) == static_cast<ssize_t>(size),
                               "cannot write a file of the tree");
            close(fd);
        }
    }
}

} // namespace

int main()
{
    const int files = EnvironmentCount("VC_BENCH_FILES", 100000);
    const int folders = EnvironmentCount("VC_BENCH_FOLDERS", 5000);
    // mkdtemp replaces the Xs in place, so this has to be a writable array.
    char base[] = "/tmp/vc-bench-iterator-XXXXXX";
    vc::bench::require(mkdtemp(base) != nullptr, "cannot make the temporary folder");
    const std::string root = std::string(base) + "/tree";
    MakeTree(root, files, folders);

    std::unique_ptr<VellumcrestFileIterator> built;
    // Dropping the previous iterator in the prepare step keeps its destruction out of the build
    // time.
    const double build_ms = BestMilliseconds([&] { built.reset(); },
                                             [&] {
                                                 built = std::make_unique<VellumcrestFileIterator>(
                                                     std::vector<std::string>{root}, 42, "Daily",
                                                     std::vector<std::string>{}, "alice's backups");
                                             });
    vc::bench::require(built->GetPathCount() == files, "the iterator missed files");
    const double find_ms =
        BestMilliseconds([] {},
                         [&] {
                             // find itself turns the backslash and n into a line end, as no shell
                             // stands in between.
                             RunDiscardingOutput({"find", root, "-type", "f", "-printf", "%s %p\\n"});
                         });

    // Each round trip writes a fresh copy, so that the path list is compressed again.
    std::unique_ptr<VellumcrestFileIterator> copy;
    std::size_t stored_bytes = 0;
    const double round_trip_ms =
        BestMilliseconds([&] { copy = std::make_unique<VellumcrestFileIterator>(*built); },
                         [&] {
                             // The buffer and the object read back are local to the run, so
                             // freeing them is timed too.
                             ClearBuffer stored;
                             serialize_object_to_array(copy.get(), stored);
                             stored_bytes = stored.GetSize();
                             std::unique_ptr<vellumcrest_serialized_object> read;
                             vc::bench::require(static_cast<bool>(try_serialize_object_from_array(
                                                    static_cast<std::uint32_t>(stored.GetSize()),
                                                    stored.GetData(), &VellumcrestFrontEndObjectBuilder,
                                                    VellumcrestFileIterator::kClassTag, read)),
                                                "the iterator did not read back");
                         });
    const std::string list = std::string(base) + "/paths.txt";
    {
        std::FILE* out = std::fopen(list.c_str(), "wb");
        vc::bench::require(out != nullptr, "cannot write the path list");
        for (const std::string& path : built->GetPaths()) {
            std::fputs(path.c_str(), out);
            // A null byte ends each path, since a file name may contain a line break but not a
            // null.
            std::fputc('\0', out);
        }
        // Closing flushes the buffered paths; gzip opens the file by name and could otherwise read
        // a shortened list.
        std::fclose(out);
    }
    const double gzip_ms =
        BestMilliseconds([] {},
                         [&] {
                             // The second sh fills $0, so the list's path arrives as $1 and is not
                             // pasted into the command text.
                             RunDiscardingOutput({"sh", "-c", "gzip -c \"$1\" | gzip -dc", "sh", list});
                         });
    std::filesystem::remove_all(base);

    std::printf("files %d in %d folders; stored iterator %zu bytes\n", files, folders, stored_bytes);
    std::printf("build kind 2: %.1f ms   find: %.1f ms   ratio %.2f (goal 1.5)\n", build_ms, find_ms,
                build_ms / find_ms);
    std::printf("write + read: %.1f ms   gzip | gzip -d: %.1f ms   ratio %.2f (goal 1.5)\n", round_trip_ms,
                gzip_ms, round_trip_ms / gzip_ms);
    std::printf("peak resident %.1f MiB\n", vc::bench::peak_rss_mb());
    return 0;
}
