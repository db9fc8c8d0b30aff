// Users, office data and share groups, activities.
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "server/store/office_schema.h"
#include "server/store/office_store.h"
#include "server/store/office_store_impl.h"
#include "server/store/public_user.h"

namespace vc::office {

namespace {

// One query answers two questions in store_user: a returned row means the name is taken, and its
// column is the timestamp that keep_timestamp has to write back.
constexpr const char* kUserExists = "SELECT timestamp FROM users WHERE name = ?";
// The name is the conflict key, so a second write for the same name overwrites the other nine
// columns of its row. The columns beside record repeat parts of the user, which lets the login and
// list queries answer without parsing a record; they stay in step only because they are written
// together here. The order of the columns is the order of the bind indexes 1 to 10 in store_user.
constexpr const char* kUpsertUser =
    "INSERT INTO users(name, enabled, officer, section, subsection, timestamp, passphrase_salt, "
    "passphrase_rounds, "
    "login_digest, record) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(name) DO UPDATE SET "
    "enabled = excluded.enabled, officer = excluded.officer, section = excluded.section, "
    "subsection = excluded.subsection, timestamp = excluded.timestamp, passphrase_salt = "
    "excluded.passphrase_salt, "
    "passphrase_rounds = excluded.passphrase_rounds, login_digest = excluded.login_digest, record = "
    "excluded.record";
constexpr const char* kSelectUserRecord = "SELECT record FROM users WHERE name = ?";
constexpr const char* kSelectUserLogin =
    "SELECT enabled, passphrase_salt, passphrase_rounds, login_digest FROM users WHERE name = ?";
constexpr const char* kListUsers =
    "SELECT name, enabled, officer, section, subsection, timestamp FROM users ORDER BY name";
// Lowest timestamps come first, so a limit cuts off the latest changes and not some in the middle.
// With rows at 6, 7 and 9, after = 5 and a limit of 2 give 6 and 7; asking again after 7 gives 9.
constexpr const char* kUsersChangedAfter =
    "SELECT name, record FROM users WHERE timestamp > ? ORDER BY timestamp LIMIT ?";
// The kind is the conflict key, so each kind has at most one row and a new record takes the place
// of the former one.
constexpr const char* kUpsertOfficeRecord =
    "INSERT INTO office_records(kind, timestamp, hash, record) VALUES(?, ?, ?, ?) ON CONFLICT(kind) DO "
    "UPDATE SET "
    "timestamp = excluded.timestamp, hash = excluded.hash, record = excluded.record";
constexpr const char* kSelectOfficeRecord = "SELECT hash, record FROM office_records WHERE kind = ?";
constexpr const char* kUpsertActivity =
    "INSERT INTO activities(user_name, record) VALUES(?, ?) ON CONFLICT(user_name) DO UPDATE SET "
    "record = excluded.record";
constexpr const char* kSelectActivities = "SELECT record FROM activities ORDER BY user_name";

void bind_user_buffer(sqlite::statement& statement, int index, const ClearBuffer& buffer)
{
    statement.bind_blob(index, buffer.GetData(), buffer.GetSize());
}

// ClearBuffer takes the length first and the bytes second, the reverse of bind_blob and
// read_record.
ClearBuffer column_buffer(const sqlite::statement& statement, int index)
{
    return ClearBuffer(statement.column_bytes(index), statement.column_blob(index));
}

} // namespace

namespace {

enum class user_write {
    add,            // a new name, next timestamp
    replace,        // next timestamp
    keep_timestamp, // an existing user, its stored timestamp kept
};

// Stores the user (name and office name folded).
vc::Status store_user(office_store_state& store, vellumcrest_user& user, user_write mode,
                      const char* function)
{
    // The folded name is the key of the row. The lookups below fold their argument too, so
    // spellings that fold alike reach the same user.
    const std::string name = fold_name(user.get_username());
    if (name.empty())
        return vc::refuse(function, "the user name is empty");
    // Begun before the lookup, so that the check of the name, the taking of a timestamp and the
    // upsert belong to one write. The refusals and failures below return without reaching commit.
    write_scope write(store);
    if (vc::Status status = write.begin(function); !status)
        return status;
    std::uint64_t timestamp = 0;
    // A replace needs no lookup: the upsert inserts a missing name as readily as it overwrites a
    // present one.
    if (mode != user_write::replace) {
        bool taken = false;
        if (vc::Status status = store.query(
                function, kUserExists, [&](sqlite::statement& s) { s.bind(1, name); },
                [&](const sqlite::statement& s) {
                    taken = true;
                    // Only keep_timestamp goes on to use this value; an add that gets here finds
                    // the name taken and is refused.
                    timestamp = from_column(s.column_int64(0));
                    return vc::Status::ok();
                });
            !status)
            return status;
        if (taken && mode == user_write::add)
            return vc::refuse(function, "the user name " + name + " is already taken");
        if (!taken && mode == user_write::keep_timestamp)
            return vc::refuse(function, "no user " + name);
    }
    // With a stored timestamp of 41, keep_timestamp skips this and writes 41 again, while the
    // other two modes fill the still zero timestamp from the store.
    if (mode != user_write::keep_timestamp) {
        if (vc::Status status = store.take_timestamp(timestamp); !status)
            return status;
    }
    // The folded names and the timestamp go into the caller's object before record_bytes turns it
    // into bytes. Set any later, they would be missing from the record while the name and
    // timestamp columns already showed them. This is also why the user is passed as non-const.
    user.set_username(name);
    user.set_officename(fold_name(user.get_officename()));
    user.set_timestamp(static_cast<std::int64_t>(timestamp));
    ClearBuffer record;
    record_bytes(user, record);
    const vellumcrest_hashed_passphrase& hashed = user.hashed_passphrase();
    if (vc::Status status =
            store.run(function, kUpsertUser,
                      [&](sqlite::statement& s) {
                          s.bind(1, name);
                          s.bind(2, std::int64_t{user.is_enabled()});
                          s.bind(3, std::int64_t{user.is_security_officer()});
                          s.bind(4, user.get_section());
                          s.bind(5, user.get_subsection());
                          // Timestamps are unsigned in the code and pass through to_column on the
                          // way in and from_column on the way out; a new query on this column
                          // needs the same pair.
                          s.bind(6, to_column(timestamp));
                          bind_user_buffer(s, 7, hashed.get_salt());
                          // Without a set passphrase the column gets 0, whatever round count the
                          // object carries.
                          s.bind(8, std::int64_t{hashed.is_set() ? hashed.get_round_count() : 0});
                          bind_user_buffer(s, 9, hashed.get_digest());
                          bind_user_buffer(s, 10, record);
                      });
        !status)
        return status;
    return write.commit(function);
}

// The column is a parameter because the record is column 0 in the query by name and column 1 in
// the query for changed users.
vc::Status read_user(const char* function, const sqlite::statement& s, int column,
                     std::unique_ptr<vellumcrest_user>& out)
{
    return read_record(function, s.column_blob(column), s.column_bytes(column), out);
}

} // namespace

// store_user does not lock, so each of the three entry points that lead to it takes lock_ first
// and holds it until the write has ended.
vc::Status office_store::add_user(vellumcrest_user& user)
{
    std::lock_guard held(lock_);
    return store_user(*impl_, user, user_write::add, "office_store::add_user");
}

// Creates the user when the name is new and overwrites it otherwise. Either way the row gets a new
// timestamp, which is what users_changed_after selects by.
vc::Status office_store::put_user(vellumcrest_user& user)
{
    std::lock_guard held(lock_);
    return store_user(*impl_, user, user_write::replace, "office_store::put_user");
}

// For changes that need not be passed on: a user stored at 12 stays at 12, so a reader who asks
// for changes after 12 is not given it again. A name without a row is refused, since there is no
// timestamp to keep.
vc::Status office_store::put_user_keeping_timestamp(vellumcrest_user& user)
{
    std::lock_guard held(lock_);
    return store_user(*impl_, user, user_write::keep_timestamp, "office_store::put_user_keeping_timestamp");
}

// An unknown name is not a failure: the row callback does not run and out stays null, so callers
// have to test both the status and the pointer.
vc::Status office_store::find_user(std::string_view user_name, std::unique_ptr<vellumcrest_user>& out)
{
    constexpr const char* kFunction = "office_store::find_user";
    std::lock_guard held(lock_);
    out.reset();
    return impl_->query(
        kFunction, kSelectUserRecord, [&](sqlite::statement& s) { s.bind(1, fold_name(user_name)); },
        [&](const sqlite::statement& s) { return read_user(kFunction, s, 0, out); });
}

vc::Status office_store::find_user_login(std::string_view user_name, user_login& out, bool& found)
{
    std::lock_guard held(lock_);
    found = false;
    out = user_login{};
    // Set after the reset of out, which would clear it. The query binds this field, and it holds
    // the folded name even when no user is found.
    out.user_name = fold_name(user_name);
    return impl_->query(
        "office_store::find_user_login", kSelectUserLogin,
        [&](sqlite::statement& s) { s.bind(1, out.user_name); },
        [&](const sqlite::statement& s) {
            // Set only from a row, so it tells an unknown name from a user whose salt and digest
            // are empty.
            found = true;
            out.enabled = s.column_int64(0) != 0;
            out.passphrase_salt = column_buffer(s, 1);
            out.passphrase_round_count = static_cast<std::int32_t>(s.column_int64(2));
            out.login_digest = column_buffer(s, 3);
            return vc::Status::ok();
        });
}

vc::Status office_store::list_users(std::vector<user_summary>& out)
{
    std::lock_guard held(lock_);
    out.clear();
    // Reads the plain columns only; no user record is parsed for the list.
    return impl_->query(
        "office_store::list_users", kListUsers, [](sqlite::statement&) {},
        [&](const sqlite::statement& s) {
            user_summary row;
            row.user_name = s.column_text(0);
            row.enabled = s.column_int64(1) != 0;
            row.security_officer = s.column_int64(2) != 0;
            row.section = s.column_text(3);
            row.subsection = s.column_text(4);
            row.timestamp = from_column(s.column_int64(5));
            out.push_back(std::move(row));
            return vc::Status::ok();
        });
}

vc::Status office_store::users_changed_after(std::uint64_t after, const vellumcrest_user& requester,
                                             std::size_t max_count,
                                             std::vector<std::unique_ptr<vellumcrest_user>>& out)
{
    constexpr const char* kFunction = "office_store::users_changed_after";
    std::lock_guard held(lock_);
    out.clear();
    // Folded because it is compared with the name column, which holds folded names.
    const std::string own = fold_name(requester.get_username());
    return impl_->query(
        kFunction, kUsersChangedAfter,
        [&](sqlite::statement& s) {
            s.bind(1, to_column(after));
            s.bind(2, row_limit(max_count));
        },
        [&](const sqlite::statement& s) {
            std::unique_ptr<vellumcrest_user> user;
            if (vc::Status status = read_user(kFunction, s, 1, user); !status)
                return status;
            // Requesters get their own record as stored. Any other user goes through
            // user_for_reader, which is given the requester, so the full record of somebody else
            // must not be pushed here directly.
            out.push_back(s.column_text(0) == own ? std::move(user) : user_for_reader(requester, *user));
            return vc::Status::ok();
        });
}

// --- office data and share groups --------------------------------------------------------

namespace {

vc::Status store_office_record(office_store_state& store, std::int64_t kind,
                               vellumcrest_serialized_object& record, const ClearBuffer& hash,
                               const char* function)
{
    // Both kinds of office record are written here, with a timestamp from the same take_timestamp
    // that serves the users. The caller holds lock_ and has already computed the hash.
    write_scope write(store);
    if (vc::Status status = write.begin(function); !status)
        return status;
    std::uint64_t timestamp = 0;
    if (vc::Status status = store.take_timestamp(timestamp); !status)
        return status;
    ClearBuffer bytes;
    record_bytes(record, bytes);
    if (vc::Status status = store.run(function, kUpsertOfficeRecord,
                                      [&](sqlite::statement& s) {
                                          s.bind(1, kind);
                                          s.bind(2, to_column(timestamp));
                                          bind_user_buffer(s, 3, hash);
                                          bind_user_buffer(s, 4, bytes);
                                      });
        !status)
        return status;
    return write.commit(function);
}

// The stored record of the kind and its hash; null when none is stored.
template <typename T>
vc::Status fetch_office_record(office_store_state& store, std::int64_t kind, std::unique_ptr<T>& out,
                               ClearBuffer& hash, const char* function)
{
    // Only out is cleared. When no row matches, hash stays as the caller passed it, so both
    // getters compute one themselves in that case.
    out.reset();
    return store.query(
        function, kSelectOfficeRecord, [&](sqlite::statement& s) { s.bind(1, kind); },
        [&](const sqlite::statement& s) {
            // The hash is the one stored beside the record, not one worked out again from the
            // bytes read.
            hash = column_buffer(s, 0);
            return read_record(function, s.column_blob(1), s.column_bytes(1), out);
        });
}

} // namespace

vc::Status office_store::put_office_data(vellumcrest_office_data& data)
{
    std::lock_guard held(lock_);
    ClearBuffer hash;
    // Computed from the same object that is serialized next, under one hold of the lock, and
    // stored in the same row, so get_office_data can return hash and record as a pair.
    data.calculate_hash(impl_->crypto, hash);
    return store_office_record(*impl_, schema::kOfficeDataKind, data, hash, "office_store::put_office_data");
}

vc::Status office_store::put_share_groups(vellumcrest_share_groups& groups)
{
    std::lock_guard held(lock_);
    ClearBuffer hash;
    groups.calculate_digest(impl_->crypto, hash);
    return store_office_record(*impl_, schema::kShareGroupsKind, groups, hash,
                               "office_store::put_share_groups");
}

vc::Status office_store::get_office_data(vellumcrest_office_data& out, ClearBuffer& hash)
{
    std::lock_guard held(lock_);
    // The record is read into an object of its own, so a failed read returns before out is
    // touched.
    std::unique_ptr<vellumcrest_office_data> stored;
    if (vc::Status status = fetch_office_record(*impl_, schema::kOfficeDataKind, stored, hash,
                                                "office_store::get_office_data");
        !status)
        return status;
    if (stored) {
        stored->copy(out);
    } else {
        // With nothing stored the caller still gets a usable answer: the reset object and the hash
        // that belongs to it, under the same status as a stored record.
        out.reset();
        out.calculate_hash(impl_->crypto, hash);
    }
    return vc::Status::ok();
}

vc::Status office_store::get_share_groups(std::unique_ptr<vellumcrest_share_groups>& out, ClearBuffer& hash)
{
    std::lock_guard held(lock_);
    if (vc::Status status = fetch_office_record(*impl_, schema::kShareGroupsKind, out, hash,
                                                "office_store::get_share_groups");
        !status)
        return status;
    if (!out) {
        // Success always leaves out non-null: when no groups are stored it becomes a default
        // object with its own digest, which put_share_groups would also compute for such an
        // object.
        out = std::make_unique<vellumcrest_share_groups>();
        out->calculate_digest(impl_->crypto, hash);
    }
    return vc::Status::ok();
}

// --- activities ------------------------------------------------------------------------------

vc::Status office_store::put_activity(const vellumcrest_user_activity& activity)
{
    constexpr const char* kFunction = "office_store::put_activity";
    std::lock_guard held(lock_);
    // The activity is const, so the folded name goes into a clone. Record and key then carry the
    // same name, and the caller's object stays as it was, unlike the user in store_user.
    std::unique_ptr<vellumcrest_user_activity> copy = activity.clone();
    copy->username = fold_name(copy->username);
    // Checked before a write is begun, so an empty name costs no transaction.
    if (copy->username.empty())
        return vc::refuse(kFunction, "the user name is empty");
    ClearBuffer bytes;
    record_bytes(*copy, bytes);
    write_scope write(*impl_);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    // Each user has one activity row, so this drops the activity stored before. No timestamp is
    // taken, and users_changed_after does not report the change.
    if (vc::Status status = impl_->run(kFunction, kUpsertActivity,
                                       [&](sqlite::statement& s) {
                                           s.bind(1, copy->username);
                                           bind_user_buffer(s, 2, bytes);
                                       });
        !status)
        return status;
    return write.commit(kFunction);
}

vc::Status office_store::activities(std::vector<std::unique_ptr<vellumcrest_user_activity>>& out)
{
    constexpr const char* kFunction = "office_store::activities";
    std::lock_guard held(lock_);
    out.clear();
    return impl_->query(
        kFunction, kSelectActivities, [](sqlite::statement&) {},
        [&](const sqlite::statement& s) {
            std::unique_ptr<vellumcrest_user_activity> activity;
            // Each row is parsed into a fresh object and pushed only when that succeeds, so out
            // never holds a null entry. The order is that of the folded user names.
            if (vc::Status status = read_record(kFunction, s.column_blob(0), s.column_bytes(0), activity);
                !status)
                return status;
            out.push_back(std::move(activity));
            return vc::Status::ok();
        });
}

} // namespace vc::office
