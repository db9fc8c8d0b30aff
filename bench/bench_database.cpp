// The local database with 50,000 objects (records of 2 KiB) and 5,000 users,
// beside SQLite (WAL, synchronous=FULL, the same record bytes, each read
// deserialized alike) and a std::map floor (the record bytes in memory,
// deserialized alike), all in the same run:
//   (a) opening with the saved index, and after an unclean stop (the index
//       rebuilt from every record): ms, MB/s of the data file, peak memory;
//   (b) fetching objects by id: cache misses (random ids) and hits (a hot
//       set smaller than the cache), and users by name (misses);
//   (c) finding objects by unique id.
// Each open runs in a fresh process (this program started again with
// --child), so that its peak memory is its own; the best of three is printed.
// Options: --dir PATH (where the files go, default the temporary folder),
// --objects N (default 50000), --users N (default 5000), --only LETTERS
// (the parts to run, default abc).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_file.h"
#include "support/log_to_stderr.h"
#include "support/stopwatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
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

using vc::test::operations_per_second;
using vc::test::rate_per_second;
using vc::test::Stopwatch;

// Both names are also folder names below the base folder. data_file() joins them owner first, then
// office, so a change here moves the data file for the fill, the children and the cache dropping
// alike.
constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr std::uint32_t kDatabaseType = 1;
// The target for a whole serialized object, not for its header. Workload works out how much header
// is left after the other fields.
constexpr std::uint32_t kObjectRecordSize = 2048;
// Records per transaction, used by the database fill and the SQLite fill alike, so that both pay
// for the same number of commits. 5,000 users make 5 transactions and 50,000 objects make 50.
constexpr std::uint32_t kBatch = 1000;
constexpr double kSecondsPerFigure = 1.0;
constexpr int kHotSet = 32; // below the 64 slots of a record cache
constexpr int kOpenRepetitions = 3;

struct Options
{
    std::filesystem::path dir;
    std::uint32_t objects = 50'000;
    std::uint32_t users = 5'000;
    std::string only = "abc";
};

// --- The workload ---------------------------------------------------------------

std::uint64_t object_id(std::uint32_t i)
{
    // Ids run 1000, 1007, 1014 and so on; object 49,999 gets 350,993. The cast comes before the
    // multiplication, so that large counts do not wrap at 32 bits. No id is 0, which the SQLite
    // lookup by unique id relies on for "nothing found yet".
    return 1000 + static_cast<std::uint64_t>(i) * 7;
}

// Zero-padded to five digits: 42 gives "user00042". From 100,000 on the name just grows longer and
// stays distinct, and the buffer has room for the ten digits of the largest 32-bit number.
std::string user_name(std::uint32_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "user%05u", i);
    return name;
}

// A xorshift generator that keeps the low byte of each state. The bytes depend on the seed alone,
// so every store and every child process gets the same content for the same object. The + 1
// matters for seed 0: a state of 0 would stay 0 for ever. From state 1 the three steps give
// 0x2001, 0x2041 and 0x40822041, so the first byte is 0x41.
std::vector<std::uint8_t> pseudo_random_bytes(std::uint64_t seed, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

// Serializes the whole object just to measure it. That is slow, but it runs only while the
// Workload is constructed, before anything is timed.
std::uint32_t serialized_size(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return bytes.GetSize();
}

// Users without keys: the database stores them as they come.
std::unique_ptr<vellumcrest_user> make_sample_user(std::uint32_t i)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(user_name(i));
    user->set_officename(kOffice);
    user->set_full_name("User " + std::to_string(i));
    user->set_email(user_name(i) + "@example.org");
    user->set_enabled(true);
    // User 0 is stored with 1,700,000,000. The unclean stops later rewrite it with 1,800,000,000,
    // and open_database_child() tells by that value whether the last commit survived.
    user->set_timestamp(1'700'000'000 + i);
    return user;
}

// Objects of four types with a unique id and an encrypted header that pads
// the record to kObjectRecordSize bytes (the database encrypts nothing
// itself, so random bytes stand for it).
class Workload
{
public:
    // Finds the header length by measuring object 0, first with an empty header and then with the
    // remaining bytes filled. The result is used for every object. Both arguments are kept as
    // references and must outlive the Workload.
    Workload(vellumcrest_crypto_manager& crypto, const Options& options) : crypto_(crypto), options_(options)
    {
        auto probe = make_object_with_header(0, 0);
        const std::uint32_t overhead = serialized_size(*probe);
        // The length of the header changes its length prefix by a byte or two.
        header_size_ = kObjectRecordSize - overhead;
        // Takes off one byte at a time until the record fits. Say the other fields take 200 bytes:
        // the header starts at 1848, and if its longer length prefix costs one byte more, the
        // record is 2049 bytes and one step down to 1847 brings it to 2048.
        while (serialized_size(*make_object_with_header(0, header_size_)) > kObjectRecordSize)
            --header_size_;
    }

    std::unique_ptr<vellumcrest_object> make_object(std::uint32_t i) const
    {
        return make_object_with_header(i, header_size_);
    }

    std::unique_ptr<vellumcrest_user> make_user(std::uint32_t i) const { return make_sample_user(i); }

    // Calculated from a text that holds just the index, so a benchmark can get the key of any
    // stored object without building the object and its header again.
    vellumcrest_object_unique_id unique_id(std::uint32_t i) const
    {
        vellumcrest_object_unique_id id;
        id.calculate(0, crypto_, {"content of object ", std::to_string(i)});
        return id;
    }

    std::uint32_t objects() const { return options_.objects; }
    std::uint32_t users() const { return options_.users; }

private:
    // Builds the object from the index and the header length alone, without state, so that object
    // i is the same in the database, in SQLite and in the map.
    std::unique_ptr<vellumcrest_object> make_object_with_header(std::uint32_t i,
                                                                std::uint32_t header_size) const
    {
        auto object = std::make_unique<vellumcrest_object>();
        object->set_object_id(object_id(i));
        // Cycles through the types 1 to 4: objects 0 to 3 get 1, 2, 3 and 4, and object 4 gets 1
        // again.
        object->set_object_type(1 + i % 4);
        object->set_timestamp(1'700'000'000 + i);
        object->unique_id().assign(unique_id(i));
        const std::vector<std::uint8_t> header = pseudo_random_bytes(i, header_size);
        object->encrypted_header().Set(header_size, header.data());
        return object;
    }

    vellumcrest_crypto_manager& crypto_;
    // A reference, not a copy: main() still changes the folder in these options after the Workload
    // is made. Only the two counts are read through it.
    const Options& options_;
    std::uint32_t header_size_ = 0;
};

ClearBuffer serialized(vellumcrest_serialized_object& object)
{
    ClearBuffer bytes;
    serialize_object_to_array(&object, bytes);
    return bytes;
}

// The reads of SQLite and of the floor end as the database's do: the record
// bytes read into a new object.
template <class T> std::unique_ptr<T> deserialize(const void* data, std::uint32_t size)
{
    // The class tag is checked before the cast, because static_cast would accept an object of
    // another class without a word. Ownership then passes from the base pointer to the typed one.
    // Callers that drop the result also pay for destroying the object, so that is part of the
    // rate.
    std::unique_ptr<vellumcrest_serialized_object> object;
    serialize_object_from_array(size, data, object);
    if (object == nullptr || object->get_class_tag() != T::kClassTag)
        std::abort();
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

// --- Figures --------------------------------------------------------------------

struct OpenFigures
{
    // A child prints these two numbers in this order and run_child() scans them back in the same
    // order.
    double milliseconds = 0;
    double peak_mib = 0;
};

// Operations per second for one kind of read. Each store's fetch function fills in its own field
// of the same Rates, and print_rates() leaves out SQLite and the floor while they are 0.
struct Rates
{
    double database = 0;
    double sqlite = 0; // 0 when not measured
    double floor = 0;  // 0 when not measured
};

void print_rates(const char* name, const Rates& rates)
{
    std::printf("%-34s database %10.0f/s", name, rates.database);
    if (rates.sqlite > 0)
        std::printf("   sqlite %10.0f/s (ratio %.2f)", rates.sqlite,
                    vc::test::ratio(rates.database, rates.sqlite));
    if (rates.floor > 0)
        std::printf("   map floor %10.0f/s", rates.floor);
    std::printf("\n");
}

// The throughput relates the size of the whole data file to the time of the open, however much of
// the file the open really read. The division by 1000 turns milliseconds into seconds.
void print_open(const char* name, const OpenFigures& figures, std::uint64_t file_bytes)
{
    std::printf("%-44s %9.1f ms %9.1f MB/s   peak %7.1f MiB\n", name, figures.milliseconds,
                vc::test::megabytes_per_second(static_cast<double>(file_bytes), figures.milliseconds / 1000),
                figures.peak_mib);
}

// Linux gives ru_maxrss in KiB, so 204,800 becomes 200.0 MiB. It is the highest value since the
// process started and never falls again, which is why each open needs a process of its own.
double peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// --- The database ----------------------------------------------------------------

std::string base_folder(const Options& options)
{
    return (options.dir / "base").string();
}

// Has to match the folder layout the database itself creates. If it did not, bytes_of_file() would
// give 0 and drop_cache() would pass over the files without an error.
std::filesystem::path data_file(const Options& options)
{
    return std::filesystem::path(base_folder(options)) / kOwner / kOffice /
           vellumcrest_database::kDataFileName;
}

// Ends the process with status 1. In a child this reaches the parent through pclose(), and
// run_child() then stops the whole run.
void require(const vc::Status& status, const char* what)
{
    if (!status) {
        std::fprintf(stderr, "%s: %s\n", what, status.reason().c_str());
        std::exit(1);
    }
}

// Callers here leave rebuild_index false, so after an unclean stop the database has to find out by
// itself that the index must be rebuilt.
void open_database(vellumcrest_database& db, const Options& options, bool rebuild_index = false)
{
    require(db.open_database(base_folder(options), kDatabaseType, kOffice, kOwner, rebuild_index), "open");
}

// The time covers creating the database, generating the records, the commits and the close.
double fill_database(const Workload& workload, const Options& options)
{
    vellumcrest_database db;
    const Stopwatch watch;
    require(db.create_database(base_folder(options), kDatabaseType, kOffice, kOwner), "create");
    // The last batch may be shorter: 2,500 users are written as 1000, 1000 and 500.
    for (std::uint32_t i = 0; i < workload.users(); i += kBatch) {
        db.begin_transaction();
        for (std::uint32_t j = i; j < std::min(i + kBatch, workload.users()); ++j)
            db.write_user(*workload.make_user(j));
        db.commit_transaction();
    }
    for (std::uint32_t i = 0; i < workload.objects(); i += kBatch) {
        db.begin_transaction();
        for (std::uint32_t j = i; j < std::min(i + kBatch, workload.objects()); ++j)
            db.write_object(*workload.make_object(j));
        db.commit_transaction();
    }
    // The close saves the index that the first "open-saved" child must find.
    db.close();
    return watch.seconds();
}

// In a child: the open measured, then a clean close that saves the index
// again for the next open.
OpenFigures open_database_child(const Options& options, bool after_unclean_stop)
{
    vellumcrest_database db;
    OpenFigures figures;
    // Started after the database object is constructed, so that just the open is timed. Both
    // figures are taken before the checks below, which therefore cost nothing in the result.
    const Stopwatch watch;
    open_database(db, options);
    figures.milliseconds = watch.milliseconds();
    figures.peak_mib = peak_mib();
    // The open measured must be the one named.
    if (db.adopted_saved_index() == after_unclean_stop) {
        std::fprintf(stderr, "the open %s the saved index\n", after_unclean_stop ? "took" : "did not take");
        std::exit(1);
    }
    // The transaction committed before the unclean stop must still be there. A fast open that had
    // lost it would be no valid figure.
    if (after_unclean_stop && db.fetch_user(user_name(0))->get_timestamp() != 1'800'000'000)
        std::abort();
    // Lets the next repetition of "open-saved" adopt the index again, and leaves a saved index for
    // the fetches of parts (b) and (c).
    db.close();
    return figures;
}

// In a child: one committed transaction, then the process ends without
// closing the database, so that no saved index is left.
[[noreturn]] void stop_database_uncleanly(const Options& options)
{
    vellumcrest_database db;
    open_database(db, options);
    auto user = make_sample_user(0);
    user->set_timestamp(1'800'000'000);
    db.begin_transaction();
    db.write_user(*user);
    db.commit_transaction();
    // run_child() expects two numbers from every mode, so this one prints zeros although it
    // measures nothing.
    std::printf("0 0\n");
    // _Exit() does not flush stdio. Without this the numbers would stay in the buffer and the
    // parent would report a failed child.
    std::fflush(stdout);
    // Runs no destructors and no exit handlers, so db is not closed on the way out. Status 0 tells
    // the parent that the stop went as planned.
    std::_Exit(0);
}

void database_fetches(const Workload& workload, const Options& options, Rates& misses, Rates& hits,
                      Rates& users, Rates& unique_ids)
{
    vellumcrest_database db;
    open_database(db, options);
    const auto fetch = [&](std::uint32_t i) {
        auto object = db.fetch_object(object_id(i));
        if (!object)
            std::abort();
        return object;
    };
    // The same seed as in sqlite_fetches() and map_fetches(), so the timed misses of all three
    // stores start with the same sequence of ids. With 50,000 objects and 64 cache slots, a random
    // id is found in the cache about once in 800 fetches; a small --objects would turn many misses
    // into hits.
    std::mt19937 rng(12345);
    misses.database = operations_per_second(kSecondsPerFigure, [&] { fetch(rng() % workload.objects()); });
    int next = 0;
    // Cycles through objects 0 to 31. The first round loads them into the cache and the later ones
    // find them there.
    hits.database = operations_per_second(kSecondsPerFigure, [&] { fetch(next++ % kHotSet); });
    users.database = operations_per_second(kSecondsPerFigure, [&] {
        if (!db.fetch_user(user_name(rng() % workload.users())))
            std::abort();
    });
    // The unique ids are calculated before the clock starts, so that the figure holds the lookup
    // and not the calculation. Each is kept with the object id it must lead to.
    std::vector<std::pair<vellumcrest_object_unique_id, std::uint64_t>> ids;
    for (int i = 0; i < 1024; ++i) {
        const std::uint32_t which = rng() % workload.objects();
        ids.emplace_back(workload.unique_id(which), object_id(which));
    }
    unique_ids.database = operations_per_second(kSecondsPerFigure, [&] {
        const auto& [unique_id, id] = ids[next++ % ids.size()];
        if (db.fetch_matching_object_unique_id(unique_id) != id)
            std::abort();
    });
    db.close();
}

// --- SQLite -----------------------------------------------------------------------

#ifdef VC_HAVE_SQLITE
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
    }
    // Statements must be finalized before their connection closes, since sqlite3_close() refuses
    // while one is open. Each user here declares the Sqlite object first, so it is destroyed last.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy: the caller's bytes must stay
    // alive and unchanged until the statement has run. Parameters are counted from 1, while the
    // result columns of blob() and bytes() are counted from 0.
    void bind(int column, const void* data, std::uint32_t size) const
    {
        sqlite3_bind_blob(statement_, column, data, static_cast<int>(size), SQLITE_STATIC);
    }
    void bind(int column, const std::string& text) const
    {
        sqlite3_bind_text(statement_, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void bind(int column, std::int64_t value) const { sqlite3_bind_int64(statement_, column, value); }
    // True when a row is ready, false when the statement is finished. Any other result, such as a
    // broken constraint or a locked file, aborts, so the callers that insert or update need not
    // look at the return value.
    bool step() const
    {
        const int result = sqlite3_step(statement_);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            std::abort();
        return result == SQLITE_ROW;
    }
    // Needed before the next bind, as SQLite refuses to bind to a statement that has been stepped
    // and not reset.
    void reset() const { sqlite3_reset(statement_); }
    // The pointer belongs to SQLite and is valid only until the next step, reset or finalize, so
    // the readers deserialize before they reset.
    const void* blob(int column) const { return sqlite3_column_blob(statement_, column); }
    std::uint32_t bytes(int column) const
    {
        return static_cast<std::uint32_t>(sqlite3_column_bytes(statement_, column));
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

class Sqlite
{
public:
    explicit Sqlite(const std::filesystem::path& path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            std::abort();
        // The journal mode stays with the file, but synchronous belongs to the connection and must
        // be set on every open. The IF NOT EXISTS below lets this one constructor serve the fill,
        // the unclean writer, the timed open and the fetches.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, unique_id BLOB, data BLOB NOT "
             "NULL)");
        // Not a UNIQUE index, so the lookup by unique id must be ready for more than one row.
        exec("CREATE INDEX IF NOT EXISTS objects_by_unique_id ON objects (unique_id)");
        exec("CREATE TABLE IF NOT EXISTS users (name TEXT PRIMARY KEY, data BLOB NOT NULL)");
    }
    ~Sqlite() { sqlite3_close(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    sqlite3* get() const { return db_; }
    void exec(const char* sql) const
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", error);
            std::abort();
        }
    }

private:
    sqlite3* db_ = nullptr;
};

std::filesystem::path sqlite_path(const Options& options)
{
    return options.dir / "objects.sqlite";
}

double fill_sqlite(const Workload& workload, const Options& options)
{
    const Sqlite db(sqlite_path(options));
    const Statement insert_user(db.get(), "INSERT INTO users (name, data) VALUES (?, ?)");
    const Statement insert_object(db.get(), "INSERT INTO objects (id, unique_id, data) VALUES (?, ?, ?)");
    // Started after the tables exist and the statements are prepared, and read before the
    // connection closes. Generating and serializing the records is included, as the database's
    // fill includes it.
    const Stopwatch watch;
    for (std::uint32_t i = 0; i < workload.users(); i += kBatch) {
        db.exec("BEGIN");
        for (std::uint32_t j = i; j < std::min(i + kBatch, workload.users()); ++j) {
            auto user = workload.make_user(j);
            const ClearBuffer bytes = serialized(*user);
            // A named local, because the bind keeps only a pointer to its characters. The same
            // holds for the serialized bytes above.
            const std::string name = user->get_username();
            insert_user.bind(1, name);
            insert_user.bind(2, bytes.GetData(), bytes.GetSize());
            insert_user.step();
            insert_user.reset();
        }
        db.exec("COMMIT");
    }
    for (std::uint32_t i = 0; i < workload.objects(); i += kBatch) {
        db.exec("BEGIN");
        for (std::uint32_t j = i; j < std::min(i + kBatch, workload.objects()); ++j) {
            auto object = workload.make_object(j);
            const ClearBuffer bytes = serialized(*object);
            const ClearBuffer& unique_id = object->unique_id().get_value();
            insert_object.bind(1, static_cast<std::int64_t>(object->get_object_id()));
            insert_object.bind(2, unique_id.GetData(), unique_id.GetSize());
            insert_object.bind(3, bytes.GetData(), bytes.GetSize());
            insert_object.step();
            insert_object.reset();
        }
        db.exec("COMMIT");
    }
    return watch.seconds();
}

// Leaves a committed transaction in the WAL, as a process that stopped
// without closing would.
void stop_sqlite_uncleanly(const Options& options)
{
    const pid_t writer = fork();
    if (writer == 0) {
        const Sqlite db(sqlite_path(options));
        // Keeps SQLite from moving the commit into the main file by itself, so that the next open
        // finds work in the WAL.
        db.exec("PRAGMA wal_autocheckpoint=0");
        const Statement update(db.get(), "UPDATE users SET data = ? WHERE name = ?");
        auto user = make_sample_user(0);
        user->set_timestamp(1'800'000'000);
        const ClearBuffer bytes = serialized(*user);
        const std::string name = user->get_username();
        db.exec("BEGIN");
        update.bind(1, bytes.GetData(), bytes.GetSize());
        update.bind(2, name);
        update.step();
        db.exec("COMMIT");
        // Leaves the connection open: closing the last one would checkpoint the WAL and delete it.
        // It also avoids flushing the copy of the parent's stdout buffer that fork() made, which
        // would print earlier lines twice.
        std::_Exit(0);
    }
    int status = 0;
    // The writer must be gone, and its locks with it, before the child that is timed opens the
    // file.
    waitpid(writer, &status, 0);
}

// In the child: open after an unclean stop, up to the first record read.
OpenFigures open_sqlite(const Options& options)
{
    OpenFigures figures;
    const Stopwatch watch;
    const Sqlite db(sqlite_path(options));
    const Statement select(db.get(), "SELECT data FROM objects WHERE id = ?");
    // SQLite does little on opening, so the time runs on until one record is read. The one in the
    // middle is taken: with 50,000 objects, index 25,000 and id 176,000.
    select.bind(1, static_cast<std::int64_t>(object_id(options.objects / 2)));
    if (!select.step())
        std::abort();
    deserialize<vellumcrest_object>(select.blob(0), select.bytes(0));
    figures.milliseconds = watch.milliseconds();
    figures.peak_mib = peak_mib();
    return figures;
}

// Returns the misses with just the sqlite field set and writes the other three kinds into the
// caller's Rates, next to the database's figures.
Rates sqlite_fetches(const Workload& workload, const Options& options, Rates& hits, Rates& users,
                     Rates& unique_ids)
{
    const Sqlite db(sqlite_path(options));
    const Statement by_id(db.get(), "SELECT data FROM objects WHERE id = ?");
    const Statement by_name(db.get(), "SELECT data FROM users WHERE name = ?");
    const Statement by_unique_id(db.get(), "SELECT data FROM objects WHERE unique_id = ?");
    std::mt19937 rng(12345);
    const auto fetch = [&](std::uint32_t i) {
        by_id.bind(1, static_cast<std::int64_t>(object_id(i)));
        if (!by_id.step())
            std::abort();
        auto object = deserialize<vellumcrest_object>(by_id.blob(0), by_id.bytes(0));
        by_id.reset();
        return object;
    };
    Rates misses;
    misses.sqlite = operations_per_second(kSecondsPerFigure, [&] { fetch(rng() % workload.objects()); });
    int next = 0;
    hits.sqlite = operations_per_second(kSecondsPerFigure, [&] { fetch(next++ % kHotSet); });
    users.sqlite = operations_per_second(kSecondsPerFigure, [&] {
        const std::string name = user_name(rng() % workload.users());
        by_name.bind(1, name);
        if (!by_name.step())
            std::abort();
        deserialize<vellumcrest_user>(by_name.blob(0), by_name.bytes(0));
        by_name.reset();
    });
    std::vector<vellumcrest_object_unique_id> ids;
    for (int i = 0; i < 1024; ++i)
        ids.push_back(workload.unique_id(rng() % workload.objects()));
    unique_ids.sqlite = operations_per_second(kSecondsPerFigure, [&] {
        const vellumcrest_object_unique_id& wanted = ids[next++ % ids.size()];
        by_unique_id.bind(1, wanted.get_value().GetData(), wanted.get_value().GetSize());
        std::uint64_t found = 0;
        // Goes through the rows with this unique id until the deserialized object confirms the
        // match. The loop may stop while the statement is still on a row, so the reset below is
        // needed before the next bind.
        while (found == 0 && by_unique_id.step()) {
            auto object = deserialize<vellumcrest_object>(by_unique_id.blob(0), by_unique_id.bytes(0));
            if (object->unique_id().is_equal(wanted))
                found = object->get_object_id();
        }
        by_unique_id.reset();
        if (found == 0)
            std::abort();
    });
    return misses;
}
#endif

// --- The std::map floor --------------------------------------------------------
// Every record's bytes in memory, each read deserialized alike: what a fetch
// costs without any storage at all. The hits of the floor are lookups of
// objects already deserialized.

void map_fetches(const Workload& workload, Rates& misses, Rates& hits, Rates& users, Rates& unique_ids)
{
    std::map<std::uint64_t, std::vector<std::uint8_t>> objects;
    std::map<std::string, std::vector<std::uint8_t>> users_by_name;
    std::map<std::vector<std::uint8_t>, std::uint64_t> ids_by_unique_id;
    for (std::uint32_t i = 0; i < workload.objects(); ++i) {
        auto object = workload.make_object(i);
        const ClearBuffer bytes = serialized(*object);
        const ClearBuffer& unique_id = object->unique_id().get_value();
        objects[object->get_object_id()].assign(bytes.GetData(), bytes.GetData() + bytes.GetSize());
        ids_by_unique_id[std::vector<std::uint8_t>(
            unique_id.GetData(), unique_id.GetData() + unique_id.GetSize())] = object->get_object_id();
    }
    for (std::uint32_t i = 0; i < workload.users(); ++i) {
        auto user = workload.make_user(i);
        const ClearBuffer bytes = serialized(*user);
        users_by_name[user->get_username()].assign(bytes.GetData(), bytes.GetData() + bytes.GetSize());
    }
    // at() throws for an unknown id, so a missing record ends the run and is not counted as a
    // quick read.
    const auto fetch = [&](std::uint64_t id) {
        const auto& bytes = objects.at(id);
        return deserialize<vellumcrest_object>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    };
    std::mt19937 rng(12345);
    misses.floor =
        operations_per_second(kSecondsPerFigure, [&] { fetch(object_id(rng() % workload.objects())); });

    // Holds finished objects, so a hit costs a map lookup and a shared_ptr copy and no
    // deserializing. Filling it needs at least kHotSet objects in the workload.
    std::map<std::uint64_t, std::shared_ptr<vellumcrest_object>> hot;
    for (int i = 0; i < kHotSet; ++i)
        hot[object_id(i)] = fetch(object_id(i));
    int next = 0;
    // Gives the loop of hits a result that is used, so that the compiler cannot drop it.
    // Timestamps start at 1,700,000,000, so the sum is 0 only if nothing was read, and the check
    // at the end catches that.
    std::uint64_t checksum = 0;
    hits.floor = operations_per_second(kSecondsPerFigure, [&] {
        const std::shared_ptr<vellumcrest_object> object = hot.at(object_id(next++ % kHotSet));
        checksum += object->get_timestamp();
    });

    users.floor = operations_per_second(kSecondsPerFigure, [&] {
        const auto& bytes = users_by_name.at(user_name(rng() % workload.users()));
        deserialize<vellumcrest_user>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    });

    std::vector<vellumcrest_object_unique_id> ids;
    for (int i = 0; i < 1024; ++i)
        ids.push_back(workload.unique_id(rng() % workload.objects()));
    unique_ids.floor = operations_per_second(kSecondsPerFigure, [&] {
        // The key is copied into a vector for each lookup, and that copy is part of the floor's
        // figure.
        const ClearBuffer& wanted = ids[next++ % ids.size()].get_value();
        const auto id = ids_by_unique_id.at(
            std::vector<std::uint8_t>(wanted.GetData(), wanted.GetData() + wanted.GetSize()));
        if (fetch(id)->get_object_id() != id)
            std::abort();
    });
    if (checksum == 0)
        std::abort();
}

// --- Children ------------------------------------------------------------------

std::string self_path()
{
    // The Linux link to the running binary, so that the children run this same program whatever
    // the current folder or argv[0] is.
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Runs this program again with --child MODE and reads the figures it prints.
OpenFigures run_child(const char* mode, const Options& options)
{
    // The folder already carries this run's process id, and a child uses it as it is. The counts
    // go along because the child rebuilds names and ids from them.
    const std::string command = self_path() + " --child " + mode + " --dir '" + options.dir.string() +
                                "' --objects " + std::to_string(options.objects) + " --users " +
                                std::to_string(options.users);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        std::abort();
    OpenFigures figures;
    const int read = std::fscanf(pipe, "%lf %lf", &figures.milliseconds, &figures.peak_mib);
    // pclose() stands first so that the child is waited for even when the scan failed. A bad exit
    // status or fewer than two numbers ends the whole run.
    if (pclose(pipe) != 0 || read != 2) {
        std::fprintf(stderr, "child %s failed\n", mode);
        std::exit(1);
    }
    return figures;
}

// Calls before, when given, ahead of each repetition, because a single open already undoes the
// state it prepares. That work runs outside the child's clock. The peak memory is the one of the
// fastest run, not the lowest seen: of 180, 150 and 170 ms, the 150 ms run gives both figures.
OpenFigures best_of_children(const char* mode, const Options& options, void (*before)(const Options&))
{
    OpenFigures best{1e12, 0};
    for (int i = 0; i < kOpenRepetitions; ++i) {
        if (before != nullptr)
            before(options);
        const OpenFigures figures = run_child(mode, options);
        if (figures.milliseconds < best.milliseconds)
            best = figures;
    }
    return best;
}

// Has the signature best_of_children() expects. The stop needs its own process because it ends
// without returning.
void stop_database_in_child(const Options& options)
{
    run_child("stop", options);
}

// Out of the page cache as far as we can, so that the next open reads the disk.
void drop_cache(const Options& options)
{
    for (const std::filesystem::path& path :
         {data_file(options), std::filesystem::path(data_file(options).string() + ".dat_index")}) {
        vc::platform::File file;
        if (vc::platform::real_file_system().open(path.string(), vc::platform::OpenOptions{}, file) != 0)
            continue;
        // Written to disk first, because POSIX_FADV_DONTNEED leaves dirty pages in the cache. The
        // length 0 in the next call means up to the end of the file.
        vc::platform::real_file_system().sync(file);
        posix_fadvise(file.fd(), 0, 0, POSIX_FADV_DONTNEED);
    }
}

// Gives 0 for a file that is missing or unreadable instead of throwing.
std::uint64_t bytes_of_file(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

// Runs in two roles. With --child it does one open or one unclean stop on files that exist already
// and prints two numbers. Without it, it fills the stores, starts the children for part (a), does
// the fetches of (b) and (c) in its own process and removes its files.
int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    // A refusal or a fatal error says why on stderr.
    vc::test::log_to_stderr();
    Options options;
    options.dir = std::filesystem::temp_directory_path();
    std::string child;
    // Options are read in pairs. A last option without its value is ignored, and so is a pair with
    // an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            options.dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--objects") == 0)
            options.objects = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--users") == 0)
            options.users = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--only") == 0)
            options.only = argv[i + 1];
        else if (std::strcmp(argv[i], "--child") == 0)
            child = argv[i + 1];
    }
    // Must come before the Workload, whose constructor already calculates unique ids with it.
    vellumcrest_crypto_manager crypto(0);
    crypto.initialize_session();
    const Workload workload(crypto, options);

    // Handled before the process id is added to the folder below; otherwise the child would look
    // in a folder of its own and find no database.
    if (!child.empty()) {
        OpenFigures figures;
        if (child == "stop")
            stop_database_uncleanly(options);
        else if (child == "open-saved")
            figures = open_database_child(options, false);
        else if (child == "open-unclean")
            figures = open_database_child(options, true);
#ifdef VC_HAVE_SQLITE
        else if (child == "open-sqlite")
            figures = open_sqlite(options);
#endif
        else
            return 1;
        std::printf("%f %f\n", figures.milliseconds, figures.peak_mib);
        return 0;
    }

    const auto wanted = [&](char part) { return options.only.find(part) != std::string::npos; };
    // A folder per process keeps two runs apart, and the remove_all() at the end deletes just this
    // folder and not the one given with --dir.
    options.dir /= "vc-bench-database-" + std::to_string(getpid());
    std::filesystem::create_directories(options.dir);
    std::printf("%u objects of %u bytes, %u users\n", workload.objects(), kObjectRecordSize,
                workload.users());
    std::printf("  database fill (transactions of %u): %.1f s\n", kBatch, fill_database(workload, options));
#ifdef VC_HAVE_SQLITE
    std::printf("  sqlite fill (transactions of %u): %.1f s\n", kBatch, fill_sqlite(workload, options));
#else
    std::printf("SQLite not found: no SQLite figures\n");
#endif
    // Taken once after the fill and used for the MB/s of all the database opens.
    const std::uint64_t database_bytes = bytes_of_file(data_file(options));
    OpenFigures saved, saved_cold;
    if (wanted('a')) {
        // Comes before the unclean stops and needs the index saved by the fill's close; each child
        // then saves it again for the next.
        saved = best_of_children("open-saved", options, nullptr);
        print_open("(a) database open, saved index, warm", saved, database_bytes);
        saved_cold = best_of_children("open-saved", options, drop_cache);
        print_open("(a) database open, saved index, cold", saved_cold, database_bytes);
        print_open("(a) database open, unclean stop, warm",
                   best_of_children("open-unclean", options, stop_database_in_child), database_bytes);
        print_open("(a) database open, unclean stop, cold",
                   best_of_children("open-unclean", options,
                                    [](const Options& o) {
                                        // In this order, because the stop opens the database
                                        // itself and would bring its files back into the page
                                        // cache.
                                        stop_database_in_child(o);
                                        drop_cache(o);
                                    }),
                   database_bytes);
#ifdef VC_HAVE_SQLITE
        const OpenFigures sqlite = best_of_children("open-sqlite", options, stop_sqlite_uncleanly);
        // SQLite reads its file lazily: no MB/s for it.
        std::printf("%-44s %9.1f ms %14s   peak %7.1f MiB\n", "(a) sqlite open + first read, unclean stop",
                    sqlite.milliseconds, "", sqlite.peak_mib);
#endif
    }
    // Either letter runs all the fetches, as one function per store measures them together; the
    // letters then decide what is printed.
    if (wanted('b') || wanted('c')) {
        Rates misses, hits, users, unique_ids;
        database_fetches(workload, options, misses, hits, users, unique_ids);
#ifdef VC_HAVE_SQLITE
        // Only the one field is copied, because misses already holds the database's rate.
        misses.sqlite = sqlite_fetches(workload, options, hits, users, unique_ids).sqlite;
#endif
        map_fetches(workload, misses, hits, users, unique_ids);
        if (wanted('b')) {
            print_rates("(b) objects by id, misses", misses);
            print_rates("(b) objects by id, hits", hits);
            print_rates("(b) users by name, misses", users);
        }
        if (wanted('c'))
            print_rates("(c) objects by unique id", unique_ids);
        // Without SQLite the rate stays 0 and any database would meet the goal, so no verdict is
        // printed then.
        if (wanted('b') && misses.sqlite > 0)
            std::printf("goal: misses at least as fast as SQLite: %s\n",
                        misses.database >= misses.sqlite ? "met" : "NOT met");
    }
    // Only after part (a): the unmeasured figures are 0 ms and would count as met.
    if (wanted('a'))
        std::printf("goal: open with the saved index under 200 ms: %s warm, %s cold\n",
                    saved.milliseconds < 200 ? "met" : "NOT met",
                    saved_cold.milliseconds < 200 ? "met" : "NOT met");
    std::filesystem::remove_all(options.dir);
    return 0;
}
