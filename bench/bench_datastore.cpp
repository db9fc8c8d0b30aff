// Datastore against SQLite (WAL, synchronous=FULL) doing the same work:
//   (a) 100,000 records of 1 KiB committed in transactions of 1,000;
//   (b) 2,000 single-record commits;
//   (c) random reads by record number after reopening;
//   (d) opening a large data file after an unclean stop (index rebuild).
// Prints records/s for both, the ratio, flushes per commit and peak memory.
// Options: --large-mib N (size of the file for (d), default 1024),
// --dir PATH (where the files go, default the temporary folder), --only
// LETTERS (the parts to run, default abcd).
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_file.h"
#include "support/pass_through_file_system.h"
#include "support/stopwatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef VC_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

// Must stay a multiple of 8, because record() fills its buffer eight bytes at a time.
// build_large() also writes this value as the length in front of a record.
constexpr std::uint32_t kRecordSize = 1024;
constexpr int kBulkRecords = 100'000;
// Has to divide kBulkRecords evenly: 100,000 / 1,000 gives the 100 commits by which the flush
// count is divided. With a remainder the last batch would write more records than the rate is
// computed for.
constexpr int kBatch = 1'000;
constexpr int kSingleCommits = 2'000;
constexpr int kRandomReads = 100'000;

using vc::test::rate_per_second;
using vc::test::Stopwatch;

// Makes the payload from the id alone, so the datastore and SQLite store identical bytes for the
// same id. The seed for id 0 is 1, which matters because the xorshift steps below would stay at
// zero if they started there.
std::string record(std::uint64_t id)
{
    std::string data(kRecordSize, '\0');
    std::uint64_t x = id * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i < data.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Copies the 64-bit state over the next eight bytes; 1,024 bytes take 128 rounds.
        std::memcpy(&data[i], &x, 8);
    }
    return data;
}

// The real file system, counting flushes of files and folders.
class CountingFileSystem final : public vc::test::PassThroughFileSystem
{
public:
    // Counts before forwarding, so a sync that fails is included too.
    int sync(const vc::platform::File& f) override
    {
        ++flushes;
        return PassThroughFileSystem::sync(f);
    }
    // Folder syncs go into the same counter as file syncs, so flushes per commit covers both.
    int sync_directory(const std::string& p) override
    {
        ++flushes;
        return PassThroughFileSystem::sync_directory(p);
    }
    // Public so that a benchmark can set it back to zero once its setup is done.
    std::uint64_t flushes = 0;
};

// One line of output. The sqlite field keeps its zero in a build without SQLite, and print() then
// leaves out that half of the line.
struct Result
{
    double ours = 0;   // records/s
    double sqlite = 0; // records/s, 0 when not measured
};

void print(const char* name, const Result& r)
{
    std::printf("%-44s datastore %12.0f rec/s", name, r.ours);
    if (r.sqlite > 0)
        std::printf("   sqlite %12.0f rec/s   ratio %.2f", r.sqlite, vc::test::ratio(r.ours, r.sqlite));
    std::printf("\n");
}

// Reduces the status of the open to a bool; callers give up on false. Whatever the call leaves in
// caller is released on return.
bool open_store(vellumcrest_datastore& store, const std::string& path)
{
    std::unique_ptr<vellumcrest_serialized_object> caller;
    return store.open(path, true, caller).is_ok();
}

// The marker is a local whose address goes to close(), so it is valid just for the length of that
// call.
void close_store(vellumcrest_datastore& store)
{
    ClearBuffer marker("bench");
    store.close(&marker);
}

#ifdef VC_HAVE_SQLITE
// Owns one connection. A failing call ends the process, so no rate is printed for work that was
// partly refused.
struct Sqlite
{
    sqlite3* db = nullptr;
    explicit Sqlite(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            std::abort();
        exec("PRAGMA journal_mode=WAL");
        // The synchronous setting belongs to the connection and not to the database file, so it
        // has to be set again at each open. With FULL in WAL mode SQLite syncs the log at every
        // commit.
        exec("PRAGMA synchronous=FULL");
        // The benchmarks reopen existing databases, hence IF NOT EXISTS. An INTEGER PRIMARY KEY is
        // the rowid, so inserts without an id into an empty table get 1, 2, 3 and so on;
        // random_reads() relies on that.
        exec("CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY, data BLOB NOT NULL)");
    }
    // sqlite3_close refuses to close while statements are open, so users of this type finalize
    // theirs before the object goes out of scope.
    ~Sqlite() { sqlite3_close(db); }
    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", error);
            std::abort();
        }
    }
    // The length -1 makes SQLite read the text up to its terminator. The caller owns the statement
    // and has to finalize it.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            std::abort();
        return statement;
    }
    void insert(sqlite3_stmt* statement, const std::string& data)
    {
        // SQLITE_STATIC binds the caller's bytes without a copy, so they must stay alive until the
        // step is done. A temporary passed as the argument lasts that long, and the next insert
        // binds anew before it steps.
        sqlite3_bind_blob(statement, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        if (sqlite3_step(statement) != SQLITE_DONE)
            std::abort();
        // A statement has to be reset before its parameters can be bound again.
        sqlite3_reset(statement);
    }
};
#endif

// Set by main() before any part runs. The data files are created below it, and the whole folder is
// removed at the end.
std::filesystem::path g_dir;

// Leaves bulk.dat and bulk.sqlite behind, which random_reads() opens afterwards; that is why
// main() runs this part for (c) as well.
Result bulk_commits()
{
    Result result;
    {
        CountingFileSystem fs;
        vellumcrest_datastore store(fs);
        if (!store.create((g_dir / "bulk.dat").string()))
            std::abort();
        // Started after create() so that setting up the file is not timed; close_store() likewise
        // comes after the rate is taken.
        const Stopwatch watch;
        for (int i = 0; i < kBulkRecords; i += kBatch) {
            store.begin_transaction();
            for (int j = 0; j < kBatch; ++j) {
                const std::string data = record(i + j);
                // Set anew for each record, so that every write passes kNoRecord and not the
                // number left by the write before.
                std::uint32_t number = vellumcrest_datastore::kNoRecord;
                store.write_record(&number, kRecordSize, data.data());
            }
            store.commit_transaction(nullptr);
        }
        result.ours = rate_per_second(kBulkRecords, watch.seconds());
        std::printf("  (a) datastore flushes per commit: %.2f\n",
                    static_cast<double>(fs.flushes) / (kBulkRecords / kBatch));
        close_store(store);
    }
#ifdef VC_HAVE_SQLITE
    {
        Sqlite db((g_dir / "bulk.sqlite").string());
        sqlite3_stmt* insert = db.prepare("INSERT INTO records (data) VALUES (?)");
        const Stopwatch watch;
        for (int i = 0; i < kBulkRecords; i += kBatch) {
            // Without the explicit transaction SQLite would commit each insert by itself, which is
            // the case single_commits() measures.
            db.exec("BEGIN");
            for (int j = 0; j < kBatch; ++j)
                db.insert(insert, record(i + j));
            db.exec("COMMIT");
        }
        result.sqlite = rate_per_second(kBulkRecords, watch.seconds());
        sqlite3_finalize(insert);
    }
#endif
    return result;
}

Result single_commits()
{
    Result result;
    {
        CountingFileSystem fs;
        vellumcrest_datastore store(fs);
        if (!store.create((g_dir / "single.dat").string()))
            std::abort();
        // Drops the flushes made by create(), leaving those of the commits.
        fs.flushes = 0;
        const Stopwatch watch;
        for (int i = 0; i < kSingleCommits; ++i) {
            store.begin_transaction();
            // Generating the payload falls inside the timed loop here and in the SQLite loop, so
            // both carry the same cost.
            const std::string data = record(i);
            std::uint32_t number = vellumcrest_datastore::kNoRecord;
            store.write_record(&number, kRecordSize, data.data());
            store.commit_transaction(nullptr);
        }
        result.ours = rate_per_second(kSingleCommits, watch.seconds());
        std::printf("  (b) datastore flushes per commit: %.2f\n",
                    static_cast<double>(fs.flushes) / kSingleCommits);
        close_store(store);
    }
#ifdef VC_HAVE_SQLITE
    {
        Sqlite db((g_dir / "single.sqlite").string());
        sqlite3_stmt* insert = db.prepare("INSERT INTO records (data) VALUES (?)");
        const Stopwatch watch;
        for (int i = 0; i < kSingleCommits; ++i)
            db.insert(insert, record(i)); // autocommit: one transaction each
        result.sqlite = rate_per_second(kSingleCommits, watch.seconds());
        sqlite3_finalize(insert);
    }
#endif
    return result;
}

Result random_reads()
{
    Result result;
    // A fixed seed repeats the same choice of records from run to run.
    std::mt19937 rng(12345);
    std::uint64_t checksum = 0;
    {
        vellumcrest_datastore store;
        // Started before the open, so reopening counts towards the rate; the SQLite half does the
        // same.
        const Stopwatch watch;
        if (!open_store(store, (g_dir / "bulk.dat").string()))
            std::abort();
        for (int i = 0; i < kRandomReads; ++i) {
            // The first bulk record is expected under number 2 here and under id 1 in SQLite. A
            // draw of 0 therefore reads record(0) from both, and the range here is 2 to 100,001.
            const std::uint32_t number = 2 + rng() % kBulkRecords;
            const std::uint8_t* data = nullptr;
            std::uint32_t size = 0;
            store.read_record(number, &data, &size);
            // Touches a byte in the middle, data[512] for 1,024 bytes, so the content is really
            // read. Printing the sum later stops the compiler from dropping the loop.
            checksum += data[size / 2];
        }
        result.ours = rate_per_second(kRandomReads, watch.seconds());
        close_store(store);
    }
#ifdef VC_HAVE_SQLITE
    {
        // Back to the same seed, so SQLite is asked for the same records in the same order.
        rng.seed(12345);
        const Stopwatch watch;
        Sqlite db((g_dir / "bulk.sqlite").string());
        sqlite3_stmt* select = db.prepare("SELECT data FROM records WHERE id = ?");
        for (int i = 0; i < kRandomReads; ++i) {
            const std::uint32_t id = 1 + rng() % kBulkRecords;
            sqlite3_bind_int64(select, 1, id);
            if (sqlite3_step(select) != SQLITE_ROW)
                std::abort();
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 0));
            // The blob pointer is valid until the statement is stepped, reset or finalized, so the
            // byte has to be taken before the reset.
            checksum += data[sqlite3_column_bytes(select, 0) / 2];
            sqlite3_reset(select);
        }
        result.sqlite = rate_per_second(kRandomReads, watch.seconds());
        sqlite3_finalize(select);
    }
#endif
    std::printf("  (c) read checksum %llu\n", static_cast<unsigned long long>(checksum));
    return result;
}

// Writes the large data file directly in the datastore's block format (the
// same bytes commits would leave), without a saved index: an unclean stop.
std::uint64_t build_large(const std::string& path, std::uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint64_t records = 0;
    std::string chunk;
    const std::uint32_t header = kRecordSize;
    // Writes whole records only, each 4 + 1,024 = 1,028 bytes. For 1 GiB that makes 1,044,495
    // records, with the last 964 bytes of the requested size left out.
    for (std::uint64_t written = 0; written + 4 + kRecordSize <= bytes; written += 4 + kRecordSize) {
        chunk.append(reinterpret_cast<const char*>(&header), 4);
        chunk += record(records++);
        // Collects at least 8 MiB per write, which is reached after 8,161 records; the write after
        // the loop takes the rest.
        if (chunk.size() >= (8u << 20)) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return records;
}

// Runs in a child process so that its peak memory is its own.
void large_open_child(const std::string& path, std::uint64_t records, int pipe_fd)
{
    CountingFileSystem fs;
    vellumcrest_datastore store(fs);
    const Stopwatch watch;
    if (!open_store(store, path))
        std::_Exit(1);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // Reads a record from the middle of the file, so the time covers the open and a first
    // successful use of the store.
    store.read_record(2 + static_cast<std::uint32_t>(records / 2), &data, &size);
    const double elapsed = watch.seconds();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The parent picks these up by position: rate, flushes, peak memory. Linux gives ru_maxrss in
    // KiB, and the parent divides it by 1,024 for MiB.
    const double values[3] = {rate_per_second(static_cast<double>(records), elapsed),
                              static_cast<double>(fs.flushes), static_cast<double>(usage.ru_maxrss)};
    if (write(pipe_fd, values, sizeof values) != sizeof values)
        std::_Exit(2);
    // Ends without running destructors or flushing stdio, so text the parent had buffered before
    // the fork is not printed a second time.
    std::_Exit(0);
}

Result large_open(std::uint64_t mib)
{
    Result result;
    const std::string path = (g_dir / "large.dat").string();
    std::printf("  (d) building a %llu MiB data file...\n", static_cast<unsigned long long>(mib));
    const std::uint64_t records = build_large(path, mib << 20);
    // Out of the page cache as far as we can, so that the open reads the disk.
    {
        vc::platform::File file;
        vc::platform::real_file_system().open(path, vc::platform::OpenOptions{}, file);
        // POSIX_FADV_DONTNEED drops clean pages only, so the freshly written data has to reach the
        // disk first.
        vc::platform::real_file_system().sync(file);
        posix_fadvise(file.fd(), 0, 0, POSIX_FADV_DONTNEED);
    }
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0)
        large_open_child(path, records, fds[1]);
    double values[3] = {};
    const ssize_t got = read(fds[0], values, sizeof values);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    close(fds[1]);
    if (got != sizeof values)
        std::abort();
    result.ours = values[0];
    std::printf("  (d) %llu records; flushes during the open: %.0f; peak memory of the open: %.1f MiB\n",
                static_cast<unsigned long long>(records), values[1], values[2] / 1024.0);
#ifdef VC_HAVE_SQLITE
    {
        const std::string db_path = (g_dir / "large.sqlite").string();
        {
            // The inner scope closes this connection before the fork, since a SQLite connection
            // must not be carried into a child process.
            Sqlite db(db_path);
            sqlite3_stmt* insert = db.prepare("INSERT INTO records (data) VALUES (?)");
            db.exec("BEGIN");
            for (std::uint64_t i = 0; i < records; ++i)
                db.insert(insert, record(i));
            db.exec("COMMIT");
            sqlite3_finalize(insert);
        }
        // An unclean stop: a committed transaction left in the WAL.
        const pid_t writer = fork();
        if (writer == 0) {
            Sqlite db(db_path);
            // Keeps SQLite from moving the commit out of the WAL into the main file once the log
            // grows.
            db.exec("PRAGMA wal_autocheckpoint=0");
            sqlite3_stmt* insert = db.prepare("INSERT INTO records (data) VALUES (?)");
            db.exec("BEGIN");
            for (int i = 0; i < 1000; ++i)
                db.insert(insert, record(i));
            db.exec("COMMIT");
            // Skips sqlite3_close, which would checkpoint the log and delete it; the parent is
            // meant to find it still there.
            std::_Exit(0);
        }
        waitpid(writer, &status, 0);
        const Stopwatch watch;
        Sqlite db(db_path);
        sqlite3_stmt* select = db.prepare("SELECT length(data) FROM records WHERE id = ?");
        sqlite3_bind_int64(select, 1, static_cast<sqlite3_int64>(records / 2));
        if (sqlite3_step(select) != SQLITE_ROW)
            std::abort();
        sqlite3_finalize(select);
        result.sqlite = rate_per_second(records, watch.seconds());
    }
#endif
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    std::uint64_t large_mib = 1024;
    std::string only = "abcd";
    g_dir = std::filesystem::temp_directory_path();
    // Options come as name and value pairs. A last name without a value is ignored, and so is a
    // pair with an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--large-mib") == 0)
            large_mib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--dir") == 0)
            g_dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    const auto wanted = [&](char part) { return only.find(part) != std::string::npos; };
    // The process id keeps simultaneous runs apart. It also means that the removal at the end
    // takes away this subfolder and not the folder given with --dir.
    g_dir /= "vc-bench-datastore-" + std::to_string(getpid());
    std::filesystem::create_directories(g_dir);
#ifndef VC_HAVE_SQLITE
    std::printf("SQLite not found: datastore figures only\n");
#endif
    // Part (c) reads the files written by (a), so asking for c alone also runs and prints (a).
    if (wanted('a') || wanted('c'))
        print("(a) 100,000 x 1 KiB, commits of 1,000", bulk_commits());
    if (wanted('b'))
        print("(b) 2,000 single-record commits", single_commits());
    if (wanted('c'))
        print("(c) random reads after reopening", random_reads());
    if (wanted('d'))
        print("(d) open after an unclean stop (records/s)", large_open(large_mib));
    std::filesystem::remove_all(g_dir);
    return 0;
}
