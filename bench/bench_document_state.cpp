// The bookkeeping of an import of N files in the document state, over a real
// engine's local database in an offline session: AddFileIterator with the N
// paths, then per file, each in its own turn of the event loop,
// FileIteratorChanged, AddUpload and RemoveUpload. Run three ways:
//   every change  each change written as it is asked for;
//   coalesced     one write per event-loop turn (the program's way);
//   SQLite        beside it, a WAL database with synchronous=FULL committing
//                 one row change per step (when SQLite is installed).
// Prints the writes, the bytes written (the process's write() bytes) and the
// time per file, the size of the serialized state at the end of the import,
// and the two ratios the state is held to: coalesced per-file
// cost at the larger N within 1.5 times that at the smaller, and within 2
// times SQLite's per file.
// Options: --dir PATH (default the temporary folder), --small N (1000),
// --large N (10000).
#include "bench_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_users.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/state/doc_state_folders.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef VC_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

using vc::bench::require;
using vc::test::Stopwatch;

// write_office creates the database under these names and main opens the session with the same
// ones, so they must stay in step. The folder name "owner - office/" in main repeats two of them
// as literal text and has to follow any change here.
constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr const char* kPassphrase = "owner pass phrase";

// The totals of one run. They are divided by the number of files only when printed or compared.
struct Figures
{
    // For the document state, the growth of its own write counter; for SQLite, the number of
    // commits.
    std::uint64_t writes = 0;
    // A difference of two written_bytes() readings, so it takes in whatever else the process
    // writes between them.
    std::uint64_t bytes = 0;
    double seconds = 0;
    // The serialized state with the iterator at its last file.
    std::uint64_t state_bytes = 0;
};

// Bytes this process has handed to write() so far.
std::uint64_t written_bytes()
{
    // The file holds pairs of a key and a number, and the key keeps its colon because the stream
    // splits on white space only. The wchar count covers bytes passed to write calls whether or
    // not they have reached the disk. If the file can't be read the result is 0, and the
    // differences taken from it are 0 too.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

// The root must end in a slash, because the subfolder names are appended to it without a
// separator. Nothing here creates the folders.
class PlainFolders : public vc::documents::DocStateFolders
{
public:
    explicit PlainFolders(std::string root) : root_(std::move(root)) {}
    std::string GetUserRootFolder() override { return root_; }
    std::string GetTempFolder() override { return root_ + "temp/"; }
    std::string GetWorkingFolder() override { return root_ + "work/"; }
    std::string GetCopyFolder() override { return root_ + "copy/"; }

private:
    std::string root_;
};

// Answers kKilled at once, without looking at the listed files or filling in the outcome.
class NoChecker : public vc::documents::WorkFileChecker
{
public:
    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                       vc::documents::WorkFileCheckOutcome&) override
    {
        return kKilled;
    }
};

// Keeps a prompt from waiting for a user in an unattended run: the text goes to stderr, apart from
// the table on stdout, and the answer is Ok whatever buttons were asked for.
class OkPrompter : public Prompter
{
public:
    PromptAnswer Prompt(QWidget*, const QString& text, const QString&, PromptIcon, PromptButtons) override
    {
        std::fprintf(stderr, "prompt: %s\n", text.toStdString().c_str());
        return PromptAnswer::Ok;
    }
};

// Has to run before main opens the engine on the same folder, since the offline session logs in as
// the user stored here. The database is committed and closed before returning.
void write_office(const std::string& base)
{
    vc::test::KeySession session;
    vellumcrest_database database;
    require(static_cast<bool>(database.create_database(base, 1, kOffice, kOwner)),
            "create the local database");
    auto owner = vc::test::make_user_with_keys(session.crypto, kOwner, kPassphrase);
    require(static_cast<bool>(owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase))),
            "pass phrase");
    owner->set_timestamp(10);
    database.begin_transaction();
    database.write_user(*owner);
    database.commit_transaction();
    database.close();
}

// The folder must end in a slash, as the name is appended directly. The index is padded to five
// digits, so file 7 becomes "Quarterly report 00007.txt" and the paths all have one length up to
// 100,000 files.
std::vector<std::string> make_files(const std::string& folder, std::size_t count)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Quarterly report %05zu.txt", i);
        paths.push_back(folder + name);
        // The temporary stream is destroyed at the end of the statement, so each file is closed
        // before the next is made and a large count doesn't use up file descriptors.
        std::ofstream(paths.back()) << "x";
    }
    return paths;
}

// Each run gets a new CDocState but shares the engine and its database with the other runs, which
// is why the iterator is removed again at the end.
Figures run_state(vc::shell::EnginePort& engine, PlainFolders& folders, const std::vector<std::string>& files,
                  bool coalesce)
{
    // Declared before the state, so both are destroyed after it.
    NoChecker checker;
    OkPrompter prompter;
    CDocState state;
    state.SetSessionInfo({engine, folders, checker, prompter});
    state.SetStoreCoalescing(coalesce);
    auto iterator = std::make_unique<VellumcrestFileIterator>(files, std::vector<std::string>{"Imports"});
    require(static_cast<std::size_t>(iterator->GetPathCount()) == files.size(), "every file listed");
    // Taken before the move below, which leaves the unique_ptr empty. The loop advances the
    // iterator through this pointer, so it must not be used once RemoveFileIteratorInfo has been
    // called.
    VellumcrestFileIterator* walk = iterator.get();

    // The baselines come after the session and the iterator are set up, so that work is left out,
    // while adding the iterator with all its paths is counted.
    const std::uint64_t bytes_before = written_bytes();
    const std::uint64_t writes_before = state.GetWriteCount();
    Stopwatch clock;
    const std::int64_t id = state.AddFileIterator(std::move(iterator));
    // Gives a coalesced write of the new iterator its own turn, so it doesn't merge with the first
    // file's changes.
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The ids run upwards from 0x100000, so files 0 and 5 get 1048576 and 1048581. run_sqlite
        // uses the same ids.
        const auto document = static_cast<std::int64_t>(0x100000 + i);
        // The index moves before the state is told, so the change is reported with the new
        // position and the upload below gets the path of that same file.
        walk->AdvanceIndex();
        state.FileIteratorChanged(id);
        state.AddUpload(document, 1, walk->GetCurrentFileLocalPath(), false, false, false, id, 0, 0);
        // Removed in the same turn as it was added, so a coalesced write at the end of the turn
        // covers the advance, the addition and the removal together.
        state.RemoveUpload(document);
        QCoreApplication::processEvents();
    }
    // Flushed before the clock and the counters are read, so a write still held back is charged to
    // this run.
    state.FlushStore();
    Figures figures;
    figures.seconds = clock.seconds();
    figures.writes = state.GetWriteCount() - writes_before;
    figures.bytes = written_bytes() - bytes_before;
    require(!state.IsWritePending(), "every write accepted");
    // Serialized only after the figures are taken, so this extra pass costs the run nothing. The
    // uploads are gone by now but the iterator is still in the state, so its paths count towards
    // the size.
    ClearBuffer serialized;
    serialize_object_to_array(&state, serialized);
    figures.state_bytes = serialized.GetSize();

    // Outside the measurement: takes this run's iterator out of the stored state before another
    // run uses the same database.
    state.RemoveFileIteratorInfo(id);
    state.FlushStore();
    return figures;
}

#ifdef VC_HAVE_SQLITE
// Accepts several statements separated by semicolons, as the schema set-up needs, and ends the
// process at the first one that fails.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error != nullptr ? error : "?");
        std::exit(1);
    }
}

// The length of -1 makes SQLite read up to the terminating zero. The caller has to finalize the
// statement.
sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    require(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, "sqlite prepare");
    return statement;
}

// SQLITE_DONE is the only good result because none of the prepared statements returns rows.
// Without the reset, binding the next values would fail. Outside an explicit transaction, each
// call is a commit of its own.
void step(sqlite3_stmt* statement)
{
    require(sqlite3_step(statement) == SQLITE_DONE, "sqlite step");
    sqlite3_reset(statement);
}

// The same steps as rows: the iterator's paths in one transaction, then per
// file an update of its position, an upload row inserted and deleted, each
// its own commit.
Figures run_sqlite(const std::string& path, const std::vector<std::string>& files)
{
    // main uses one path for both sizes, and CREATE TABLE would fail on the tables left by the
    // first run.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    exec(db,
         "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
         "CREATE TABLE iterator_paths(iterator INTEGER, position INTEGER, path TEXT,"
         " PRIMARY KEY(iterator, position));"
         "CREATE TABLE iterators(id INTEGER PRIMARY KEY, current INTEGER);"
         "CREATE TABLE uploads(document INTEGER PRIMARY KEY, version INTEGER, path TEXT, iterator INTEGER);");
    sqlite3_stmt* add_path = prepare(db, "INSERT INTO iterator_paths VALUES(1, ?, ?)");
    sqlite3_stmt* advance = prepare(db, "UPDATE iterators SET current = ? WHERE id = 1");
    sqlite3_stmt* add_upload = prepare(db, "INSERT INTO uploads VALUES(?, 1, ?, 1)");
    sqlite3_stmt* remove_upload = prepare(db, "DELETE FROM uploads WHERE document = ?");

    const std::uint64_t bytes_before = written_bytes();
    Figures figures;
    Stopwatch clock;
    exec(db, "BEGIN");
    // Position -1 stands before the first file; the first pass of the loop below updates it to 0.
    exec(db, "INSERT INTO iterators VALUES(1, -1)");
    for (std::size_t i = 0; i < files.size(); ++i) {
        sqlite3_bind_int64(add_path, 1, static_cast<sqlite3_int64>(i));
        // SQLITE_STATIC tells SQLite not to copy the text, so the strings in files must stay
        // unchanged while they are bound. They outlive the statements here.
        sqlite3_bind_text(add_path, 2, files[i].c_str(), -1, SQLITE_STATIC);
        step(add_path);
    }
    exec(db, "COMMIT");
    // All the path rows share one commit and count as one write. With three more per file below,
    // 1,000 files give 3,001 writes.
    ++figures.writes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto document = static_cast<sqlite3_int64>(0x100000 + i);
        sqlite3_bind_int64(advance, 1, static_cast<sqlite3_int64>(i));
        step(advance);
        sqlite3_bind_int64(add_upload, 1, document);
        sqlite3_bind_text(add_upload, 2, files[i].c_str(), -1, SQLITE_STATIC);
        step(add_upload);
        sqlite3_bind_int64(remove_upload, 1, document);
        step(remove_upload);
        figures.writes += 3;
    }
    figures.seconds = clock.seconds();
    figures.bytes = written_bytes() - bytes_before;
    // The statements must be finalized first, as sqlite3_close refuses to close a connection that
    // still has some.
    for (sqlite3_stmt* statement : {add_path, advance, add_upload, remove_upload})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    return figures;
}
#endif

// The columns must match the heading main prints. With 1,000 files, 2 seconds appear as 2000.0 us
// per file and 4,096,000 bytes as 4.0 KiB per file. A state size of 0, as in the SQLite runs, is
// shown as a dash.
void print(const char* way, std::size_t files, const Figures& f)
{
    const double n = static_cast<double>(files);
    std::printf("%-13s %7zu %9llu %9.2f %12.1f %12.1f", way, files, static_cast<unsigned long long>(f.writes),
                static_cast<double>(f.writes) / n, static_cast<double>(f.bytes) / n / 1024.0,
                f.seconds / n * 1e6);
    if (f.state_bytes != 0)
        std::printf(" %10.1f\n", static_cast<double>(f.state_bytes) / 1024.0);
    else
        std::printf(" %10s\n", "-");
}

double per_file(const Figures& f, std::size_t files)
{
    return f.seconds / static_cast<double>(files);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vellumcrest_engine_init();
    std::string dir = std::filesystem::temp_directory_path().string();
    std::size_t small = 1000;
    std::size_t large = 10000;
    // Options are read as pairs of a name and a value. A last argument without a value is ignored,
    // and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--small") == 0)
            small = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--large") == 0)
            large = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // The process id keeps runs at the same time in separate folders. The trailing slash matters,
    // as later paths are made by plain concatenation.
    const std::string base = dir + "/bench_document_state_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(base);
    write_office(base);
    const std::vector<std::string> all_files = make_files(base + "import/", large);
    // The smaller run uses the first files of the larger one, so small must not be greater than
    // large.
    const std::vector<std::string> small_files(all_files.begin(),
                                               all_files.begin() + static_cast<long>(small));

    vellumcrest_client client;
    vc::shell::ClientEngine engine(client);
    engine.set_callbacks(vc::shell::MakeEngineCallbacks(0));
    // The offline start is tried only if the open succeeded, and require covers both.
    require(engine.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                        ObfuscatedString(kPassphrase)) &&
                engine.start_offline(),
            "offline session");
    PlainFolders folders(base + "owner - office/");

    std::printf("document state bookkeeping of an import (per file: iterator advance, upload added, "
                "upload removed)\n");
    std::printf("%-13s %7s %9s %9s %12s %12s %10s\n", "", "files", "writes", "per file", "KiB/file",
                "us/file", "state KiB");
    const Figures every_small = run_state(engine, folders, small_files, false);
    print("every change", small, every_small);
    const Figures every_large = run_state(engine, folders, all_files, false);
    print("every change", large, every_large);
    const Figures coalesced_small = run_state(engine, folders, small_files, true);
    print("coalesced", small, coalesced_small);
    const Figures coalesced_large = run_state(engine, folders, all_files, true);
    print("coalesced", large, coalesced_large);
    engine.stop_offline();

    // A ratio of 1 means the cost per file doesn't depend on the size of the import. For example,
    // 20 s for 10,000 files against 1 s for 1,000 is 0.002 / 0.001 = 2.00. The goals are only
    // printed; a missed one doesn't change the exit code.
    std::printf("\nevery change, per-file cost %zu/%zu files: %.2f\n", large, small,
                per_file(every_large, large) / per_file(every_small, small));
    std::printf("coalesced, per-file cost %zu/%zu files:    %.2f (goal <= 1.5)\n", large, small,
                per_file(coalesced_large, large) / per_file(coalesced_small, small));
#ifdef VC_HAVE_SQLITE
    // Kept in the same folder as the engine's database, so both sides write to the same file
    // system.
    const Figures sqlite_small = run_sqlite(base + "rows.sqlite", small_files);
    const Figures sqlite_large = run_sqlite(base + "rows.sqlite", all_files);
    std::printf("\n");
    print("SQLite rows", small, sqlite_small);
    print("SQLite rows", large, sqlite_large);
    std::printf("coalesced/SQLite per file at %zu files: %.2f (goal <= 2)\n", small,
                per_file(coalesced_small, small) / per_file(sqlite_small, small));
    std::printf("coalesced/SQLite per file at %zu files: %.2f (goal <= 2)\n", large,
                per_file(coalesced_large, large) / per_file(sqlite_large, large));
#else
    std::printf("SQLite not found at build time: no row-store comparison\n");
#endif
    std::filesystem::remove_all(base);
    return 0;
}
