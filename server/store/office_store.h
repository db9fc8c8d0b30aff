#pragma once
// The office as the stand-in server keeps it: one SQLite database (a file
// office.db in a store folder only its owner may enter, or in memory for
// tests and fuzzing) holding the office row (name, magic number, timestamp
// counter, settings), the users (record plus indexed name, flags, section and
// login data), the office data and share groups with their hashes, the
// objects with who may read them, tombstones, per-user private data and
// user activities.
//
// Timestamps: every record write (users, office data, share groups, objects,
// tombstones, private data) takes the next value of one 64-bit counter, so
// timestamps rise strictly across all tables and "changed after T" queries
// see each change once. The value is written into the record as well.
//
// Durability: write-ahead log, synchronous=FULL, each write one transaction
// (or one batch), so a process killed during a write keeps exactly what was
// committed before.
//
// Refusals: a missing or foreign store, a name already taken, records that
// do not read back and SQLite failures are vc::Status refusals with their
// reason; nothing here ends the process for outside data. Names are folded
// to lower case (ASCII letters) before they are stored or looked up.
//
// Queries that take max_count return at most that many rows (0: all), oldest
// change first, so a caller pages on with the last timestamp it got.
//
// One store may be shared by threads: every call holds the store's lock, and
// a batch holds it for its whole life.
//
// Other processes: a statement waits up to the busy timeout for a lock
// another process holds (a provisioning command writing a user), then is
// refused with "store busy" and changes nothing. One office at a time serves
// a store (open_for_serving takes the store's serving lock); the
// provisioning commands may read and write beside it, so the timestamp
// counter is read from the store each time it is taken.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "server/store/office_records.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class vellumcrest_crypto_manager;
class vellumcrest_deleted_object;
class vellumcrest_object;
class vellumcrest_object_private_data;
class vellumcrest_object_unique_id;
class vellumcrest_office_data;
class vellumcrest_share_groups;
class vellumcrest_user;
class vellumcrest_user_activity;

namespace vc::office {

// The store's inside (office_store_impl.h).
class office_serving_lock;
class office_store_state;
class office_version_chunks;

// ASCII letters folded to lower case; other bytes kept. The client sends
// user and office names so, and the store keeps them so.
std::string fold_name(std::string_view name);

// Audit time: seconds since 1970.
std::int64_t audit_time_now();

class office_store
{
public:
    // The database file inside the store folder.
    static constexpr const char* kStoreFileName = "office.db";
    // How long a store opened or created here waits for a lock another
    // process holds: a provisioning command may wait for a serving office's
    // write. A serving office sets a short one of its own.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

    // How create treats what an earlier init left, and where a test stops it.
    struct create_options
    {
        // Removes an unfinished store that an init which did not finish
        // left behind, and starts again; without it such a store is refused.
        bool start_again = false;
        // Tests only: asked after each step (by its name); false stops the
        // init there and leaves what it made, as a killed init would.
        std::function<bool(std::string_view step)> continue_after;
    };

    // A new office in `folder` (office_store_folder.h says which folders
    // init takes): the store is built under a temporary name and renamed
    // into place once complete. Refused when the folder already holds a
    // store, and when it holds an unfinished one unless told to start
    // again. The office's magic number is random.
    static vc::Status create(const std::filesystem::path& folder, std::string_view office_name,
                             std::unique_ptr<office_store>& out, const create_options& options);
    static vc::Status create(const std::filesystem::path& folder, std::string_view office_name,
                             std::unique_ptr<office_store>& out)
    {
        return create(folder, office_name, out, create_options());
    }
    // The office in `folder`; refused for a missing folder or store file, a
    // folder others may enter, and a file that is not an office store.
    static vc::Status open(const std::filesystem::path& folder, std::unique_ptr<office_store>& out);
    // The same for the one office that serves the store: holds the store's
    // serving lock (office_serving_lock.h) until end_serving() or the end of
    // the store; refused, naming the holder, while another office serves it.
    static vc::Status open_for_serving(const std::filesystem::path& folder,
                                       std::unique_ptr<office_store>& out);
    // A new office that lives in memory until the store is destroyed.
    static vc::Status create_in_memory(std::string_view office_name, std::unique_ptr<office_store>& out);

    ~office_store();
    office_store(const office_store&) = delete;
    office_store& operator=(const office_store&) = delete;

    // Lets another office serve the store; this one may still read and write it.
    void end_serving();
    // How long a statement waits for another process's lock before it is
    // refused with "store busy".
    void set_busy_timeout(std::chrono::milliseconds timeout);

    // --- The office --------------------------------------------------------------
    std::string office_name() const;
    std::uint64_t magic_number() const;
    office_settings settings() const;
    // Refused for a transport level outside 0 to 2 or a keep-alive interval below 1.
    vc::Status set_settings(const office_settings& settings);
    // The newest timestamp given out (0 in a new office).
    std::uint64_t newest_timestamp() const;
    // Takes the next timestamp from the counter and commits it.
    vc::Status next_timestamp(std::uint64_t& out);

    // --- Users -------------------------------------------------------------------
    // A new user: the record's name and office name are folded, it gets the
    // next timestamp (written into the record) and its login data is taken
    // from its hashed pass phrase. Refused when the name is taken.
    vc::Status add_user(vellumcrest_user& user);
    // The same, replacing a stored user of that name.
    vc::Status put_user(vellumcrest_user& user);
    // Replaces a stored user and keeps its stored timestamp (written into the
    // record): a change the other users need not see, such as private data.
    // Refused when no user of that name is stored.
    vc::Status put_user_keeping_timestamp(vellumcrest_user& user);
    // The whole record (secrets included); null when no such user.
    vc::Status find_user(std::string_view user_name, std::unique_ptr<vellumcrest_user>& out);
    // Login data; found false when no such user.
    vc::Status find_user_login(std::string_view user_name, user_login& out, bool& found);
    // Every user by name.
    vc::Status list_users(std::vector<user_summary>& out);
    // Users whose timestamp is after `after`: the record of `requester` whole,
    // every other one in the form that reaches the requester (user_for_reader:
    // with the master keys when it may read them, public otherwise). A caller
    // that sends the own record at every synchronisation takes it from
    // find_user.
    vc::Status users_changed_after(std::uint64_t after, const vellumcrest_user& requester,
                                   std::size_t max_count,
                                   std::vector<std::unique_ptr<vellumcrest_user>>& out);

    // --- Office data and share groups ------------------------------------------
    // Stored with the hash the client computes over its copy.
    vc::Status put_office_data(vellumcrest_office_data& data);
    vc::Status put_share_groups(vellumcrest_share_groups& groups);
    // The stored record and its hash; without one, a default record and the
    // hash of that default, as a client without any computes it.
    vc::Status get_office_data(vellumcrest_office_data& out, ClearBuffer& hash);
    vc::Status get_share_groups(std::unique_ptr<vellumcrest_share_groups>& out, ClearBuffer& hash);

    // --- Objects -----------------------------------------------------------------
    // Stores the object whole. Id 0 gets a new id (written into the object);
    // the object gets the next timestamp. Who may read it, and whose entries
    // the change removed, is taken from its share list.
    vc::Status put_object(vellumcrest_object& object);
    // Objects changed after `after` that the user may read, or that the
    // change took away from the user.
    vc::Status object_changes_after(std::uint64_t after, std::string_view user_name, std::size_t max_count,
                                    std::vector<object_change>& out);
    // Null when no such object.
    vc::Status find_object(std::uint64_t object_id, std::unique_ptr<vellumcrest_object>& out);
    // The serialized object as stored; found false when none.
    vc::Status find_object_bytes(std::uint64_t object_id, ClearBuffer& out, bool& found);
    // Replaces the object by a tombstone (by the user, at the audit time)
    // visible to those who could read it; found false when no such object.
    // timestamp (when given) receives the tombstone's timestamp.
    vc::Status delete_object(std::uint64_t object_id, std::string_view user_name, std::int64_t time,
                             bool& found, std::uint64_t* timestamp = nullptr);
    // The timestamp of the object's tombstone; found false when it has none.
    vc::Status find_tombstone(std::uint64_t object_id, std::uint64_t& timestamp, bool& found);
    // The ids of the stored objects of the type whose unique id equals the
    // given one (none for a null or empty id).
    vc::Status objects_with_unique_id(std::uint32_t object_type,
                                      const vellumcrest_object_unique_id& unique_id,
                                      std::vector<std::uint64_t>& out);
    // Stores a tombstone as given (next timestamp), visible to the readers of
    // its share list; an object of that id is removed.
    vc::Status put_tombstone(vellumcrest_deleted_object& tombstone);
    // Tombstones after `after` visible to the user.
    vc::Status tombstones_after(std::uint64_t after, std::string_view user_name, std::size_t max_count,
                                std::vector<std::unique_ptr<vellumcrest_deleted_object>>& out);

    // --- Private data and activities -------------------------------------------
    // One record per owner and object, replaced by the next; next timestamp.
    vc::Status put_private_data(vellumcrest_object_private_data& data);
    // The user's own private data after `after`.
    vc::Status private_data_after(std::uint64_t after, std::string_view user_name, std::size_t max_count,
                                  std::vector<std::unique_ptr<vellumcrest_object_private_data>>& out);
    // One activity per user name, replaced by the next.
    vc::Status put_activity(const vellumcrest_user_activity& activity);
    vc::Status activities(std::vector<std::unique_ptr<vellumcrest_user_activity>>& out);

    // --- Version bytes -----------------------------------------------------------
    // The datastream bytes of the versions, beside the object records
    // (office_version_chunks.h): below the store folder, or in memory.
    office_version_chunks& version_chunks();

    // --- Batches -----------------------------------------------------------------
    // Every write made while a batch lives is one transaction: committed by
    // commit(), rolled back when the batch ends without it. Holds the store's
    // lock; for seeding many records fast. Batches do not nest.
    class batch
    {
    public:
        explicit batch(office_store& store);
        ~batch();
        batch(const batch&) = delete;
        batch& operator=(const batch&) = delete;
        vc::Status commit();
        // False when the transaction could not begin (the store stayed
        // locked): writes made now would not wait for commit(), so the
        // batch's writes are refused.
        bool started() const { return open_; }
        // Ok once the transaction began; otherwise why not ("store busy"
        // while another process held the store's lock), for a caller to
        // refuse its request before it writes anything.
        const vc::Status& begun() const { return begun_; }

    private:
        office_store& store_;
        std::unique_lock<std::recursive_mutex> held_;
        bool open_ = false;
        vc::Status begun_ = vc::Status::ok();
    };

private:
    explicit office_store(std::unique_ptr<office_store_state> state);

    mutable std::recursive_mutex lock_;
    // Before the database, so that it is let go only once the database is closed.
    std::unique_ptr<office_serving_lock> serving_;
    std::unique_ptr<office_store_state> impl_;
};

} // namespace vc::office
