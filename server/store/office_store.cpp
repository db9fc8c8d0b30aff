// Opening and creating the store, the office row, the timestamp counter and
// transactions.
#include "server/store/office_store.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user_name_rules.h"
#include "server/store/office_schema.h"
#include "server/store/office_serving_lock.h"
#include "server/store/office_store_folder.h"
#include "server/store/office_store_impl.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace vc::office {

namespace {

// load_office reads these columns by position, from name at 0 to transport_security_level at 10,
// so a column moved here must move there too.
constexpr const char* kSelectOffice =
    "SELECT name, magic_number, timestamp_counter, protocol_version, minimum_client_version, "
    "latest_client_version, latest_client_comment, update_link, third_server_text, keep_alive_seconds, "
    "transport_security_level FROM office WHERE id = 1";
// The literals set id to 1, the one value the table's CHECK allows, and start the counter at 0, so
// that the first timestamp given out is 1. Ten parameters remain: name, magic number and the eight
// settings from parameter 3 on.
constexpr const char* kInsertOffice =
    "INSERT INTO office(id, name, magic_number, timestamp_counter, protocol_version, minimum_client_version, "
    "latest_client_version, latest_client_comment, update_link, third_server_text, keep_alive_seconds, "
    "transport_security_level) VALUES(1, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kUpdateSettings =
    "UPDATE office SET protocol_version = ?, minimum_client_version = ?, latest_client_version = ?, "
    "latest_client_comment = ?, update_link = ?, third_server_text = ?, keep_alive_seconds = ?, "
    "transport_security_level = ? WHERE id = 1";
constexpr const char* kUpdateCounter = "UPDATE office SET timestamp_counter = ? WHERE id = 1";
constexpr const char* kSelectCounter = "SELECT timestamp_counter FROM office WHERE id = 1";

// Binds the eight settings to consecutive parameters starting at `first`: 3 to 10 in
// kInsertOffice, 1 to 8 in kUpdateSettings. Binding goes by position, so both statements must list
// the settings in this order.
void bind_settings(sqlite::statement& statement, int first, const office_settings& settings)
{
    statement.bind(first, std::int64_t{settings.protocol_version});
    // Widened from unsigned, so a version with its top bit set stays positive in the column.
    statement.bind(first + 1, std::int64_t{settings.minimum_client_version});
    statement.bind(first + 2, std::int64_t{settings.latest_client_version});
    statement.bind(first + 3, settings.latest_client_comment);
    statement.bind(first + 4, settings.update_link);
    statement.bind(first + 5, settings.third_server_text);
    statement.bind(first + 6, std::int64_t{settings.keep_alive_seconds});
    statement.bind(first + 7, std::int64_t{settings.transport_security_level});
}

// One integer pragma, or a refusal naming the file when it cannot be read:
// SQLite first notices a file that is not a database here.
vc::Status read_pragma(sqlite::connection& db, const char* pragma, std::int64_t& value)
{
    sqlite::statement statement;
    if (vc::Status status = statement.prepare(db, pragma); !status)
        return status;
    bool row = false;
    if (vc::Status status = statement.step(row); !status)
        return status;
    // No row counts as 0, which is also what SQLite reports for an application id or user version
    // that was never set.
    value = row ? statement.column_int64(0) : 0;
    return vc::Status::ok();
}

// Refuses a path that cannot be examined, is not a folder, or grants permissions to group or
// others. stat follows symbolic links, so a link is judged by the folder it points to.
vc::Status check_store_folder(const std::filesystem::path& folder, const char* function)
{
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0)
        return vc::refuse(function, "no office store at " + folder.string() + ": " + std::strerror(errno) +
                                        " (create one with init)");
    if (!S_ISDIR(info.st_mode))
        return vc::refuse(function, folder.string() + " is not a folder");
    // 077 covers the group and other bits: mode 0750 leaves 050 and is refused, 0700 leaves 0 and
    // passes. The message masks with 07777 instead, so that it also shows the set-id and sticky
    // bits.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return vc::refuse(function, "store folder " + folder.string() + " is open to other users (mode " +
                                        mode + "); it must be 0700");
    }
    return vc::Status::ok();
}

// Removes a database together with the side files SQLite names after it. Errors are dropped
// because the caller already has a failure to report; a side file that does not exist is no error.
void remove_store_files(const std::filesystem::path& file)
{
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file.string() + suffix, ignored);
}

} // namespace

std::string fold_name(std::string_view name)
{
    return vc::users::fold_user_name(name);
}

// Whole seconds from the system clock, which can step backwards when the clock is set.
std::int64_t audit_time_now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// --- impl ---------------------------------------------------------------------------

vc::Status office_store_state::prepared(const char* sql, sqlite::statement*& out)
{
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        auto statement = std::make_unique<sqlite::statement>();
        if (vc::Status status = statement->prepare(db, sql); !status)
            return status;
        // Stored only once prepare has succeeded, so a statement that failed is compiled afresh on
        // the next call. The map owns the statement; callers borrow the pointer and must not free
        // it.
        found = statements_.emplace(sql, std::move(statement)).first;
    }
    out = found->second.get();
    return vc::Status::ok();
}

// Raises the stored counter by one and hands out the new value: with 41 in the office row, out
// becomes 42 and the row holds 42. The caller must have a write_scope or batch open, so that the
// counter and the data stamped with it are committed or undone together.
vc::Status office_store_state::take_timestamp(std::uint64_t& out)
{
    // Another process (add-user) may have taken timestamps since: the
    // counter is read inside this write's transaction, never from the cache.
    bool found = false;
    if (vc::Status status = query(
            "office_store::take_timestamp", kSelectCounter, [](sqlite::statement&) {},
            [&](const sqlite::statement& s) {
                found = true;
                counter = from_column(s.column_int64(0));
                return vc::Status::ok();
            });
        !status)
        return status;
    // Without this check the UPDATE below would match no row and still succeed, giving out a
    // timestamp that was never recorded.
    if (!found)
        return vc::refuse("office_store::take_timestamp", "the store holds no office");
    const std::uint64_t next = counter + 1;
    if (vc::Status status = run("office_store::take_timestamp", kUpdateCounter,
                                [&](sqlite::statement& s) { s.bind(1, to_column(next)); });
        !status)
        return status;
    // The cache now runs ahead of the commit. If the transaction is undone, the destructor of
    // write_scope or batch calls reload_counter to bring it back.
    counter = next;
    out = next;
    return vc::Status::ok();
}

// Sets the cached counter to what the database holds, after a rollback or before the newest
// timestamp is reported. A failed read is dropped and leaves the cached value as it was.
void office_store_state::reload_counter()
{
    static_cast<void>(query(
        "office_store::reload_counter", kSelectCounter, [](sqlite::statement&) {},
        [&](const sqlite::statement& s) {
            counter = from_column(s.column_int64(0));
            return vc::Status::ok();
        }));
}

// Fills the cache from the office row. office_name, magic_number and settings answer from that
// cache without reading the database.
vc::Status office_store_state::load_office()
{
    bool found = false;
    if (vc::Status status = query(
            "office_store::open", kSelectOffice, [](sqlite::statement&) {},
            [&](const sqlite::statement& s) {
                found = true;
                office_name = s.column_text(0);
                magic_number = from_column(s.column_int64(1));
                counter = from_column(s.column_int64(2));
                settings.protocol_version = static_cast<std::int32_t>(s.column_int64(3));
                settings.minimum_client_version = static_cast<std::uint32_t>(s.column_int64(4));
                settings.latest_client_version = static_cast<std::uint32_t>(s.column_int64(5));
                settings.latest_client_comment = s.column_text(6);
                settings.update_link = s.column_text(7);
                settings.third_server_text = s.column_text(8);
                settings.keep_alive_seconds = static_cast<std::int32_t>(s.column_int64(9));
                settings.transport_security_level = static_cast<std::int32_t>(s.column_int64(10));
                return vc::Status::ok();
            });
        !status)
        return status;
    if (!found)
        return vc::refuse("office_store::open", "the store holds no office");
    return vc::Status::ok();
}

// --- write_scope ----------------------------------------------------------------------

vc::Status write_scope::begin(const char* function)
{
    // When the batch's BEGIN failed there is no outer transaction, and the savepoint below would
    // start and commit one of its own. Refusing keeps the writes of such a batch from landing one
    // by one.
    if (store_.in_unstarted_batch)
        return vc::refuse(function, "the batch of this write did not start");
    // A savepoint serves both cases: with no transaction open it starts one, and inside a batch it
    // nests in the batch's transaction.
    if (vc::Status status = store_.db.exec("SAVEPOINT office_write"); !status)
        return vc::refuse(function, status.reason());
    open_ = true;
    return vc::Status::ok();
}

vc::Status write_scope::commit(const char* function)
{
    // Releasing the outermost savepoint commits. Inside a batch it merely merges this write into
    // the batch, which can still be rolled back.
    if (vc::Status status = store_.db.exec("RELEASE office_write"); !status)
        return vc::refuse(function, status.reason());
    // Cleared after RELEASE has succeeded, so that the destructor undoes a write whose commit
    // failed.
    open_ = false;
    return vc::Status::ok();
}

write_scope::~write_scope()
{
    if (!open_)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the RELEASE takes
    // it off and, outside a batch, ends the transaction.
    static_cast<void>(store_.db.exec("ROLLBACK TO office_write; RELEASE office_write"));
    store_.reload_counter();
}

// --- opening ----------------------------------------------------------------------------

office_store::office_store(std::unique_ptr<office_store_state> state) : impl_(std::move(state)) {}
office_store::~office_store() = default;

namespace {

// A new office in an opened, empty database: schema and office row in one transaction.
vc::Status make_office(office_store_state& store, std::string_view office_name, const char* function)
{
    if (office_name.empty())
        return vc::refuse(function, "the office name is empty");
    store.db.set_busy_timeout(office_store::kDefaultBusyTimeout);
    // Run before BEGIN: SQLite cannot switch to WAL inside a transaction and ignores foreign_keys
    // there.
    if (vc::Status status = store.db.exec(schema::kConnectionPragmas); !status)
        return vc::refuse(function, status.reason());
    if (vc::Status status = store.db.exec("BEGIN IMMEDIATE"); !status)
        return vc::refuse(function, status.reason());
    // Both values live in the database header and take part in the transaction, so a rollback also
    // takes back the application id by which open recognises a store.
    const std::string pragmas = "PRAGMA application_id=" + std::to_string(schema::kApplicationId) +
                                "; PRAGMA user_version=" + std::to_string(schema::kVersion) + ";";
    std::uint64_t magic = 0;
    ClearBuffer random;
    store.crypto.make_pseudorandom_bytes(sizeof magic, true, random);
    std::memcpy(&magic, random.GetData(), sizeof magic);
    const office_settings defaults;
    // From here on a step runs only while status is good, so the first failure skips the rest and
    // keeps its reason for the refusal after the rollback.
    vc::Status status = store.db.exec(pragmas.c_str());
    if (status)
        status = store.db.exec(schema::kCreateTables);
    if (status)
        status = store.run(function, kInsertOffice, [&](sqlite::statement& s) {
            // The folded spelling is stored, so office_name() returns that and not necessarily the
            // name passed in.
            s.bind(1, fold_name(office_name));
            s.bind(2, to_column(magic));
            bind_settings(s, 3, defaults);
        });
    if (status)
        status = store.db.exec("COMMIT");
    if (!status) {
        static_cast<void>(store.db.exec("ROLLBACK"));
        return vc::refuse(function, status.reason());
    }
    // Reads the row back, so that the cache holds what was stored, folded name included.
    return store.load_office();
}

} // namespace

// Builds the office in the unfinished file, closes it, publishes it and then opens it by the same
// path as an existing store. The file must be complete and closed before publish, since open looks
// for the store under its final name.
vc::Status office_store::create(const std::filesystem::path& folder, std::string_view office_name,
                                std::unique_ptr<office_store>& out, const create_options& options)
{
    constexpr const char* kFunction = "office_store::create";
    out.reset();
    if (office_name.empty())
        return vc::refuse(kFunction, "the office name is empty");
    // Without a continue_after callback init runs through. A callback returning false for a step
    // ends create with a refusal that names the step.
    const auto stopped_after = [&](std::string_view step) {
        return options.continue_after && !options.continue_after(step);
    };
    const auto stopped = [&](std::string_view step) {
        return vc::refuse(kFunction, "init stopped after " + std::string(step));
    };
    office_store_folder place;
    bool unfinished = false;
    if (vc::Status status = place.prepare(folder, unfinished); !status)
        return status;
    // What an earlier init left behind is removed only on request; without start_again it is
    // reported and left alone.
    if (unfinished && !options.start_again)
        return vc::refuse(kFunction,
                          folder.string() +
                              " holds an unfinished office store that an init which did not finish "
                              "left behind (init --start-again removes it and starts again)");
    if (unfinished) {
        if (vc::Status status = place.remove_unfinished(); !status)
            return status;
    }
    if (stopped_after("the folder"))
        return stopped("the folder");

    const std::filesystem::path file = place.unfinished_file();
    {
        auto state = std::make_unique<office_store_state>();
        if (vc::Status status = state->db.open(file.string(), true); !status)
            return vc::refuse(kFunction, status.reason());
        if (vc::Status status = make_office(*state, office_name, kFunction); !status) {
            // Closes the connection before its files are deleted, so that SQLite is not left
            // working on removed files.
            state.reset();
            remove_store_files(file);
            return status;
        }
        // Unlike the failure above, a stop does not delete the unfinished file here; leaving the
        // block just closes it.
        if (stopped_after("the new store"))
            return stopped("the new store");
        // Closed here, which folds the write-ahead log into the file, so
        // that the file renamed holds the whole office.
    }
    if (stopped_after("closing the new store"))
        return stopped("closing the new store");
    if (vc::Status status = place.publish(); !status)
        return status;
    return open(folder, out);
}

// Checks the folder, the file, the application id, the version and the office row in that order.
// out is cleared first and set at the end, so a refusal leaves it null.
vc::Status office_store::open(const std::filesystem::path& folder, std::unique_ptr<office_store>& out)
{
    constexpr const char* kFunction = "office_store::open";
    out.reset();
    if (vc::Status status = check_store_folder(folder, kFunction); !status)
        return status;
    const std::filesystem::path file = folder / kStoreFileName;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return vc::refuse(kFunction, "no office store in " + folder.string() + " (create one with init)");
    auto state = std::make_unique<office_store_state>();
    if (vc::Status status = state->db.open(file.string(), false); !status)
        return vc::refuse(kFunction, status.reason());
    // Set before the first read, so that a lock held by another process is waited for and not
    // refused at once.
    state->db.set_busy_timeout(kDefaultBusyTimeout);
    const std::string foreign = file.string() + " is not an office store";
    std::int64_t application_id = 0;
    std::int64_t version = 0;
    if (vc::Status status = read_pragma(state->db, "PRAGMA application_id", application_id); !status)
        return vc::refuse(kFunction, foreign + " (" + status.reason() + ")");
    // A database made by another program without an application id reads 0 here and is refused.
    if (application_id != schema::kApplicationId)
        return vc::refuse(kFunction, foreign);
    if (vc::Status status = read_pragma(state->db, "PRAGMA user_version", version); !status)
        return vc::refuse(kFunction, foreign + " (" + status.reason() + ")");
    if (version != schema::kVersion)
        return vc::refuse(kFunction, file.string() + " has store version " + std::to_string(version) +
                                         ", this program reads version " + std::to_string(schema::kVersion));
    // Kept until the file is known to be an office store, because journal_mode=WAL is recorded in
    // the file and would alter a foreign database.
    if (vc::Status status = state->db.exec(schema::kConnectionPragmas); !status)
        return vc::refuse(kFunction, status.reason());
    if (vc::Status status = state->load_office(); !status)
        return vc::refuse(kFunction, foreign + " (" + status.reason() + ")");
    // Must be set before the store is handed out, because version_chunks() dereferences it.
    state->version_chunks = office_version_chunks::in_folder(folder / office_version_chunks::kFolderName);
    out.reset(new office_store(std::move(state)));
    return vc::Status::ok();
}

// Opens the store as open does, and also holds the folder's serving lock until end_serving is
// called or the store is destroyed.
vc::Status office_store::open_for_serving(const std::filesystem::path& folder,
                                          std::unique_ptr<office_store>& out)
{
    out.reset();
    if (vc::Status status = check_store_folder(folder, "office_store::open_for_serving"); !status)
        return status;
    // With no store there is nothing to serve: refused before the lock, so
    // that a refused serve leaves no lock file in a folder init is to use.
    std::error_code error;
    if (!std::filesystem::exists(folder / kStoreFileName, error))
        return open(folder, out);
    // Locked before the store is read, so that the office that gets the
    // lock is the only one to mark users offline or take timestamps.
    std::unique_ptr<office_serving_lock> serving;
    if (vc::Status status = office_serving_lock::take(folder, serving); !status)
        return status;
    // If open fails, `serving` goes out of scope and releases the lock for another office.
    if (vc::Status status = open(folder, out); !status)
        return status;
    out->serving_ = std::move(serving);
    return vc::Status::ok();
}

// Makes the same office as create, but with the database and version chunks in memory: no folder,
// no serving lock, no publishing. The data is gone once the connection closes.
vc::Status office_store::create_in_memory(std::string_view office_name, std::unique_ptr<office_store>& out)
{
    constexpr const char* kFunction = "office_store::create_in_memory";
    out.reset();
    auto state = std::make_unique<office_store_state>();
    if (vc::Status status = state->db.open(":memory:", true); !status)
        return vc::refuse(kFunction, status.reason());
    if (vc::Status status = make_office(*state, office_name, kFunction); !status)
        return status;
    state->version_chunks = office_version_chunks::in_memory();
    out.reset(new office_store(std::move(state)));
    return vc::Status::ok();
}

// Releases the serving lock while the store itself stays open. Without a lock to release it does
// nothing, so it may be called twice.
void office_store::end_serving()
{
    std::lock_guard held(lock_);
    serving_.reset();
}

void office_store::set_busy_timeout(std::chrono::milliseconds timeout)
{
    std::lock_guard held(lock_);
    impl_->db.set_busy_timeout(timeout);
}

// --- the office --------------------------------------------------------------------------

std::string office_store::office_name() const
{
    std::lock_guard held(lock_);
    return impl_->office_name;
}

std::uint64_t office_store::magic_number() const
{
    std::lock_guard held(lock_);
    return impl_->magic_number;
}

office_settings office_store::settings() const
{
    std::lock_guard held(lock_);
    return impl_->settings;
}

// Stores new settings after checking two of them: a transport level of 3 or a keep-alive of 0 is
// refused before the database is touched.
vc::Status office_store::set_settings(const office_settings& settings)
{
    constexpr const char* kFunction = "office_store::set_settings";
    if (settings.transport_security_level < 0 || settings.transport_security_level > 2)
        return vc::refuse(kFunction, "transport level " + std::to_string(settings.transport_security_level) +
                                         " is not 0, 1 or 2");
    if (settings.keep_alive_seconds < 1)
        return vc::refuse(kFunction, "keep-alive interval " + std::to_string(settings.keep_alive_seconds) +
                                         " is below 1 second");
    std::lock_guard held(lock_);
    write_scope write(*impl_);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    if (vc::Status status = impl_->run(kFunction, kUpdateSettings,
                                       [&](sqlite::statement& s) { bind_settings(s, 1, settings); });
        !status)
        return status;
    if (vc::Status status = write.commit(kFunction); !status)
        return status;
    // Updated after the commit, so that settings() keeps returning the previous values when the
    // write fails.
    impl_->settings = settings;
    return vc::Status::ok();
}

// If the store cannot be read, the last cached counter is returned, with no sign of the failure.
std::uint64_t office_store::newest_timestamp() const
{
    std::lock_guard held(lock_);
    // From the store: a provisioning command may have taken timestamps that
    // a client has already seen.
    impl_->reload_counter();
    return impl_->counter;
}

// Takes one timestamp in a write of its own, or as part of the batch when one is open. Use out
// only if the status is ok: it is filled before the commit that records it.
vc::Status office_store::next_timestamp(std::uint64_t& out)
{
    constexpr const char* kFunction = "office_store::next_timestamp";
    std::lock_guard held(lock_);
    write_scope write(*impl_);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    if (vc::Status status = impl_->take_timestamp(out); !status)
        return status;
    return write.commit(kFunction);
}

// The reference is valid only while the store lives.
office_version_chunks& office_store::version_chunks()
{
    return *impl_->version_chunks;
}

// --- batches -------------------------------------------------------------------------------

office_store::batch::batch(office_store& store) : store_(store), held_(store.lock_)
{
    // SQLite has no nested BEGIN, and the end of an inner batch would clear the in_batch flag the
    // outer one relies on.
    if (store_.impl_->in_batch)
        VC_FATAL("office_store::batch");
    // IMMEDIATE takes SQLite's write lock now, so another process's lock shows up here, after the
    // busy timeout, and not halfway through the batch. held_ keeps the store's own lock for the
    // batch's whole life.
    if (vc::Status status = store_.impl_->db.exec("BEGIN IMMEDIATE"); !status) {
        begun_ = vc::refuse("office_store::batch", status.reason());
        // What a client is told: its request may be sent again later.
        if (store_.impl_->db.last_was_busy())
            begun_ = vc::Status::refused(sqlite::kStoreBusy);
    }
    // A constructor cannot return a status: begun_ keeps the failure for commit to report, and
    // in_unstarted_batch makes write_scope::begin refuse writes until this batch is destroyed.
    open_ = static_cast<bool>(begun_);
    store_.impl_->in_batch = open_;
    store_.impl_->in_unstarted_batch = !open_;
}

office_store::batch::~batch()
{
    // Cleared before the early return, since a batch that never began must not go on blocking
    // later writes.
    store_.impl_->in_unstarted_batch = false;
    if (!open_)
        return;
    // Also undoes writes whose write_scope was already released inside this batch, hence the
    // counter reload that follows.
    static_cast<void>(store_.impl_->db.exec("ROLLBACK"));
    store_.impl_->in_batch = false;
    store_.impl_->reload_counter();
}

vc::Status office_store::batch::commit()
{
    constexpr const char* kFunction = "office_store::batch::commit";
    if (!open_)
        return vc::refuse(kFunction, "the batch did not start: " + begun_.reason());
    if (vc::Status status = store_.impl_->db.exec("COMMIT"); !status)
        return vc::refuse(kFunction, status.reason());
    // Reached only after COMMIT succeeded. On failure open_ stays true, so the destructor rolls
    // back and reloads the counter.
    open_ = false;
    store_.impl_->in_batch = false;
    return vc::Status::ok();
}

} // namespace vc::office
