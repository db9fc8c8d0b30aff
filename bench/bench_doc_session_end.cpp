// The documents controller's session end and the next start over the real
// engine offline: work files (5,000 files, 1 GiB by default, every second
// one a read-only copy) go through SessionStateInit - the read-only copies
// matched and left to the wipe, the checked-out ones packed into the
// encrypted local state - and come back with the next Start. Beside it the
// same checked-out files through `tar -czf - | openssl enc -aes-256-ctr
// -pbkdf2` and back. Also the session end with 4,000 and 16,000 empty files:
// the matching costs the same per file.
// Options: --dir PATH (default the temporary folder), --files N, --mib N.
#include "bench_controller_parts.h"
#include "bench_shell_fakes.h"
#include "bench_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "support/ui/cancelling_document_dialogs.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QApplication>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;

// The office, owner and pass phrase are used twice, to write the local database and to open the
// session over it, so both uses must agree.
constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr const char* kPassphrase = "owner pass phrase";

// Makes the smallest database an offline session can open here: one office with one user whose
// keys are under the pass phrase. It is closed before returning, because the client opens the same
// folder next.
void write_office(const std::string& base)
{
    vc::test::KeySession session;
    vellumcrest_database database;
    require(static_cast<bool>(database.create_database(base, 1, kOffice, kOwner)),
            "create the local database");
    auto owner = vc::test::make_user_with_keys(session.crypto, kOwner, kPassphrase);
    // The pass phrase is set before the user is written, so the stored record already carries it.
    require(static_cast<bool>(owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase))),
            "pass phrase");
    owner->set_timestamp(10);
    database.begin_transaction();
    database.write_user(*owner);
    database.commit_transaction();
    database.close();
}

// Bytes that deflate cannot shrink much, made without holding a file whole.
void write_file(const std::string& path, std::uint64_t size, std::uint64_t seed)
{
    // One block of 64 KiB is refilled for each write, so memory use does not grow with the file
    // size.
    std::vector<char> block(1 << 16);
    // The added 1 matters for seed 0, the first file: a xorshift state of zero would stay zero and
    // fill the file with zeros. Different seeds give the files different contents.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A size of 0 skips the loop, yet opening the stream has already created the empty file, which
    // the matching runs rely on.
    for (std::uint64_t written = 0; written < size;) {
        // Eight bytes a step, 8,192 steps a block. The state runs on from block to block, so a
        // file does not just repeat its first 64 KiB.
        for (std::size_t i = 0; i < block.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(&block[i], &state, 8);
        }
        // Cuts the last block to size: 214,748 bytes are written as three full blocks and one of
        // 18,140.
        const std::uint64_t n = std::min<std::uint64_t>(block.size(), size - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

// With pipefail a failure in any stage of the pipe shows in the result, not only one in the last
// stage; 0 means that all succeeded. The command is wrapped in single quotes, so callers quote
// paths with double quotes.
int run(const std::string& command)
{
    return std::system(("bash -o pipefail -c '" + command + "'").c_str());
}

// The shell's fakes the session needs, without the test bench's modal
// script: the store dialog shows after its first second and runs to its end.
using Shell = vc::bench::ShellFakes;

// An offline session over the database in `base`. Building it needs write_office to have run; the
// controller itself is started separately by main, so that the start can be timed.
struct Bench
{
    explicit Bench(const std::string& base)
    {
        harness.frame.data_directory = QString::fromStdString(base + "data/");
        harness.frame.user_name = QString::fromLatin1(kOwner);
        harness.frame.office_name = QString::fromLatin1(kOffice);
        // The callbacks are in place before the client opens, so nothing it reports during the
        // opening or the start is missed.
        client.set_callbacks(vc::shell::MakeEngineCallbacks(0));
        // The offline start is tried only when the opening succeeded.
        require(client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                            ObfuscatedString(kPassphrase)) &&
                    client.start_offline(),
                "offline session");
        harness.frame.SetOffline();
    }
    // Runs before any member is destroyed, so the client and the parts built over it still exist
    // while the session stops.
    ~Bench() { client.stop_offline(); }

    vellumcrest_client engine_client;
    vc::shell::ClientEngine client{engine_client};
    Shell harness;
    vc::bench::CentralOverFakes<Shell> rig{client, harness, 0};
    CancellingDocumentDialogs dialogs{harness.prompter};
    vc::bench::NoWorkFileChecker checker;
    // Declared last because it is built over the members above; it is therefore also the first to
    // be destroyed.
    CDocInterface doc{vc::bench::DocPortsOver(client, rig.central, harness, rig.folders, dialogs, checker)};
};

// Work files in the work folder, every second one a read-only copy; the
// checked-out ones are listed in `stored` (relative to the user root).
void make_work(CDocInterface& doc, const std::string& work, std::size_t files, std::uint64_t bytes,
               std::vector<std::string>& stored)
{
    for (std::size_t i = 0; i < files; ++i) {
        char name[64];
        // Spreads the files over 50 folders: index 123 becomes "folder 23/Quarterly report
        // 00123.doc".
        std::snprintf(name, sizeof name, "folder %02zu/Quarterly report %05zu.doc", i % 50, i);
        const std::string path = work + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Equal shares, rounded down: 1 GiB over 5,000 files gives 214,748 bytes each. The index
        // serves as the seed.
        write_file(path, bytes / files, i);
        const bool checked_out = i % 2 == 0;
        doc.GetStateObject().AddWork(static_cast<std::int64_t>(i + 1), 1, checked_out, path, {});
        // The names are kept relative to the user root, so the same list serves the checks in main
        // and tar's -C. This holds as long as `work` is the folder "work/" below that root. The
        // read-only mode is set only now, after the content has been written.
        if (checked_out)
            stored.push_back(std::string("work/") + name);
        else
            ::chmod(path.c_str(), 0400);
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    std::string dir = std::filesystem::temp_directory_path().string();
    std::size_t files = 5000;
    std::uint64_t mib = 1024;
    // Options are read in pairs. An unknown one is skipped together with its value, and a last
    // option without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--files") == 0)
            files = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // The process id keeps runs at the same time apart; everything the bench writes goes below
    // this folder, which is removed at the end.
    const std::string base = dir + "/bench_doc_session_end_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(base);
    write_office(base);

    double end_seconds = 0;
    double start_seconds = 0;
    double stored_bytes = 0;
    std::string root;
    std::vector<std::string> stored;
    {
        // The block ends the session before tar runs, while the files brought back by the second
        // start stay on disk for it.
        Bench bench(base);
        require(bench.doc.Start({}), "first start");
        root = bench.rig.folders.GetUserRootFolder(true).toStdString();
        const std::string work = bench.rig.folders.GetWorkingFolder(true).toStdString();
        make_work(bench.doc, work, files, mib * 1024 * 1024, stored);
        // Sizes are taken now, while the files exist. Only the checked-out half counts, about 537
        // MB by default, and every MB/s figure below uses this sum.
        for (const std::string& file : stored)
            stored_bytes += static_cast<double>(std::filesystem::file_size(root + file));
        // Flushes the files just made, so that writing them back to disk does not fall into the
        // timed session end.
        run("sync");

        Stopwatch end_clock;
        bench.doc.SessionStateInit(false);
        end_seconds = end_clock.seconds();
        // Read-only and checked-out files alike must be listed. The list is read before
        // ResetSession clears the session.
        require(bench.doc.WipeList().size() == static_cast<int>(files), "every work file to the wipe");
        bench.doc.ResetSession();
        // The wipe, as the secure-delete queue would do it.
        std::filesystem::remove_all(work);

        // The work folder is gone by now, so the checked-out files can come back only from the
        // stored local state.
        Stopwatch start_clock;
        require(bench.doc.Start({}), "second start");
        start_seconds = start_clock.seconds();
        // Checks that each file exists again, after the clock has been read.
        for (const std::string& file : stored)
            require(std::filesystem::exists(root + file), "every stored file back");
        bench.doc.ResetSession();
    }

    // The same files through tar, gzip and openssl, and back.
    const std::string list = base + "stored.list";
    {
        std::ofstream out(list);
        for (const std::string& file : stored)
            out << file << "\n";
    }
    const std::string archive = base + "work.tar.gz.enc";
    Stopwatch tar_clock;
    // The names in the list are relative, so -C sets the root they are read from. The time covers
    // starting the processes as well as packing, compressing and encrypting.
    require(run("tar -C \"" + root + "\" -czf - -T \"" + list +
                "\" | openssl enc -aes-256-ctr -pbkdf2 -pass pass:bench -out \"" + archive + "\"") == 0,
            "tar and openssl");
    const double tar_seconds = tar_clock.seconds();
    // Unpacks into a folder of its own, so tar creates new files instead of replacing the ones it
    // packed.
    const std::string back = base + "back/";
    std::filesystem::create_directories(back);
    Stopwatch untar_clock;
    require(run("openssl enc -d -aes-256-ctr -pbkdf2 -pass pass:bench -in \"" + archive + "\" | tar -C \"" +
                back + "\" -xzf -") == 0,
            "openssl and tar back");
    const double untar_seconds = untar_clock.seconds();

    std::printf("%zu work files, %llu MiB, %zu checked out (%.0f MB stored)\n", files,
                static_cast<unsigned long long>(mib), stored.size(), stored_bytes / 1e6);
    std::printf("%-34s %10s %10s\n", "", "seconds", "MB/s");
    std::printf("%-34s %10.2f %10.1f\n", "session end (SessionStateInit)", end_seconds,
                megabytes_per_second(stored_bytes, end_seconds));
    std::printf("%-34s %10.2f %10.1f\n", "tar -czf | openssl enc", tar_seconds,
                megabytes_per_second(stored_bytes, tar_seconds));
    std::printf("%-34s %10.2f %10.1f\n", "next start (Start)", start_seconds,
                megabytes_per_second(stored_bytes, start_seconds));
    std::printf("%-34s %10.2f %10.1f\n", "openssl enc -d | tar -xzf", untar_seconds,
                megabytes_per_second(stored_bytes, untar_seconds));
    // Below 1 the controller is faster than the pipe, above 1 slower.
    std::printf("session end / tar: %.2f, start / untar: %.2f (goal <= 1.5 each)\n",
                end_seconds / tar_seconds, start_seconds / untar_seconds);

    // The matching alone: empty files, orderly stop, nothing but read-only copies stored.
    std::printf("\nsession end with empty files (matching)\n%-8s %12s\n", "files", "us/file");
    double per_file[2] = {0, 0};
    const std::size_t counts[2] = {4000, 16000};
    // Each count gets a new session, and the work folder is removed after it, so the second run
    // does not find the first one's files.
    for (int k = 0; k < 2; ++k) {
        Bench bench(base);
        require(bench.doc.Start({}), "start");
        const std::string work = bench.rig.folders.GetWorkingFolder(true).toStdString();
        std::vector<std::string> unused;
        // Zero bytes in total make every file empty, so the time is not ruled by reading or
        // packing content. The list of checked-out names is not needed here.
        make_work(bench.doc, work, counts[k], 0, unused);
        Stopwatch clock;
        bench.doc.SessionStateInit(false);
        // Microseconds per file: 0.4 s over 4,000 files would be 100.
        per_file[k] = clock.seconds() * 1e6 / static_cast<double>(counts[k]);
        std::printf("%-8zu %12.1f\n", counts[k], per_file[k]);
        bench.doc.ResetSession();
        std::filesystem::remove_all(work);
    }
    // With four times the files, a cost per file that stays level gives about 1, while matching
    // every file against every entry would tend towards 4.
    std::printf("per-file cost 16000/4000: %.2f (linear: about 1)\n", per_file[1] / per_file[0]);
    std::filesystem::remove_all(base);
    return 0;
}
