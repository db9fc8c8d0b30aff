// Objects, who may read them, tombstones and private data.
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "server/store/office_store.h"
#include "server/store/office_store_impl.h"

#include <algorithm>

namespace vc::office {

namespace {

// Each statement is a named constant because office_store_state::prepared keeps its prepared
// statements by the text's pointer, not its content. Passing a string built at run time would miss
// that cache, so new statements belong here too.
constexpr const char* kTombstoneExists = "SELECT 1 FROM tombstones WHERE object_id = ?";
// Makes a row only to learn the id SQLite gives it. The record stays empty because the object must
// carry its id before it is serialized; put_object fills the same row through kUpsertObject in the
// same write scope, so the empty record is never committed on its own.
constexpr const char* kInsertNewObject =
    "INSERT INTO objects(timestamp, audit_sequence, record) VALUES(?, ?, x'')";
// Serves three cases: filling the row kInsertNewObject just made, replacing an object already
// stored, and storing an object that arrives with an id this table does not hold yet.
constexpr const char* kUpsertObject =
    "INSERT INTO objects(id, timestamp, audit_sequence, record, object_type, unique_id) VALUES(?, ?, ?, ?, "
    "?, ?) "
    "ON CONFLICT(id) DO UPDATE SET timestamp = excluded.timestamp, audit_sequence = excluded.audit_sequence, "
    "record = excluded.record, object_type = excluded.object_type, unique_id = excluded.unique_id";
constexpr const char* kObjectsWithUniqueId = "SELECT id FROM objects WHERE object_type = ? AND unique_id = ?";
constexpr const char* kSelectTombstone = "SELECT timestamp FROM tombstones WHERE object_id = ?";
constexpr const char* kDeleteObjectAccess = "DELETE FROM object_access WHERE object_id = ?";
// Where two rows collide on the table's key, the later one replaces the earlier.
constexpr const char* kInsertObjectAccess =
    "INSERT OR REPLACE INTO object_access(user_name, object_id, readable) VALUES(?, ?, ?)";
// Rows with readable = 0 are returned too, which is how a user learns that access was taken away.
// The join drops access rows whose object is gone. The strict comparison and the ordering let a
// caller page by passing the last timestamp it got: with changes at 5, 8 and 9, after = 5 and a
// limit of 1 give 8, then after = 8 gives 9.
constexpr const char* kObjectChangesAfter =
    "SELECT o.id, o.timestamp, o.audit_sequence, a.readable FROM object_access a JOIN objects o ON o.id = "
    "a.object_id "
    "WHERE a.user_name = ? AND o.timestamp > ? ORDER BY o.timestamp LIMIT ?";
constexpr const char* kSelectObject = "SELECT record FROM objects WHERE id = ?";
constexpr const char* kDeleteObject = "DELETE FROM objects WHERE id = ?";
constexpr const char* kDeleteObjectPrivateData = "DELETE FROM private_data WHERE object_id = ?";
// An object id has at most one tombstone. Storing it again moves its timestamp forward, so readers
// who already fetched the old one get it again from kTombstonesAfter.
constexpr const char* kUpsertTombstone = "INSERT INTO tombstones(object_id, timestamp, record) VALUES(?, ?, "
                                         "?) ON CONFLICT(object_id) DO UPDATE SET "
                                         "timestamp = excluded.timestamp, record = excluded.record";
constexpr const char* kDeleteTombstoneAccess = "DELETE FROM tombstone_access WHERE object_id = ?";
constexpr const char* kInsertTombstoneAccess =
    "INSERT OR REPLACE INTO tombstone_access(user_name, object_id) VALUES(?, ?)";
constexpr const char* kTombstonesAfter =
    "SELECT t.record FROM tombstone_access a JOIN tombstones t ON t.object_id = a.object_id "
    "WHERE a.user_name = ? AND t.timestamp > ? ORDER BY t.timestamp LIMIT ?";
// One record for each pair of user and object: a second write replaces the first and takes the
// newer timestamp.
constexpr const char* kUpsertPrivateData =
    "INSERT INTO private_data(user_name, object_id, timestamp, record) VALUES(?, ?, ?, ?) "
    "ON CONFLICT(user_name, object_id) DO UPDATE SET timestamp = excluded.timestamp, record = "
    "excluded.record";
constexpr const char* kPrivateDataAfter =
    "SELECT record FROM private_data WHERE user_name = ? AND timestamp > ? ORDER BY timestamp LIMIT ?";

void bind_buffer(sqlite::statement& statement, int index, const ClearBuffer& buffer)
{
    statement.bind_blob(index, buffer.GetData(), buffer.GetSize());
}

// The highest sequence number among the object's audits, whatever their order. Null entries are
// skipped and an object without audits gives 0: for 3, 7, null and 5 the result is 7.
std::uint32_t newest_audit_sequence(const vellumcrest_object& object)
{
    std::uint32_t newest = 0;
    for (const auto& audit : object.audits())
        if (audit)
            newest = std::max(newest, audit->get_sequence_number());
    return newest;
}

vc::Status tombstone_exists(office_store_state& store, std::uint64_t object_id, bool& exists,
                            const char* function)
{
    // The row callback runs only when a tombstone is found, so the answer has to start as false. A
    // refused query also leaves it false, so the status must be checked before the answer is used.
    exists = false;
    return store.query(
        function, kTombstoneExists, [&](sqlite::statement& s) { s.bind(1, to_column(object_id)); },
        [&](const sqlite::statement&) {
            exists = true;
            return vc::Status::ok();
        });
}

// Who may read the object (read bit, still a share) and whose entries the
// change removed; entries without the read bit see nothing.
vc::Status write_object_access(office_store_state& store, std::uint64_t object_id,
                               const vellumcrest_object_share_list& share_list, const char* function)
{
    // The rows are rebuilt from the share list on each put instead of being compared with the old
    // ones, so a user no longer named in the list keeps no row from an earlier put.
    if (vc::Status status = store.run(function, kDeleteObjectAccess,
                                      [&](sqlite::statement& s) { s.bind(1, to_column(object_id)); });
        !status)
        return status;
    for (int i = 0; i < share_list.get_entry_count(); ++i) {
        const auto& entry = share_list.get_entry(i);
        const std::int32_t word = entry.get_permissions();
        const bool readable = vc::share_permission::grants(word, vc::share_permission::kRead);
        // Three outcomes: an entry that grants reading is written with readable = 1; a live share
        // without the read bit is skipped, so that user hears nothing of the object; an entry that
        // is no longer a share is written with readable = 0, so that its user hears of the loss.
        if (!readable && vc::share_permission::is_share(word))
            continue;
        if (vc::Status status = store.run(function, kInsertObjectAccess,
                                          [&](sqlite::statement& s) {
                                              // Names are folded here and again in the queries
                                              // that look them up. Both sides must use fold_name,
                                              // or a user would not match their own rows.
                                              s.bind(1, fold_name(entry.get_name()));
                                              s.bind(2, to_column(object_id));
                                              s.bind(3, std::int64_t{readable});
                                          });
            !status)
            return status;
    }
    return vc::Status::ok();
}

vc::Status fetch_object(office_store_state& store, std::uint64_t object_id,
                        std::unique_ptr<vellumcrest_object>& out, const char* function)
{
    // An object that is not there is no error: the status is ok and `out` stays null. Callers must
    // check the status first and then the pointer, because a stored record that does not read also
    // leaves `out` null but is refused.
    out.reset();
    return store.query(
        function, kSelectObject, [&](sqlite::statement& s) { s.bind(1, to_column(object_id)); },
        [&](const sqlite::statement& s) {
            return read_record(function, s.column_blob(0), s.column_bytes(0), out);
        });
}

// The tombstone stored (next timestamp), readable by the readers of its
// share list, and the object of its id gone.
vc::Status store_tombstone(office_store_state& store, vellumcrest_deleted_object& tombstone,
                           const char* function)
{
    // Runs several dependent statements without a savepoint of its own, so the caller must have
    // begun a write_scope. Without one, a failure halfway could leave the object deleted with no
    // tombstone to tell its readers.
    const std::uint64_t object_id = tombstone.get_object_id();
    // Id 0 marks an object not stored yet (see put_object), so no tombstone can stand for it. The
    // check comes before a timestamp is taken.
    if (object_id == 0)
        return vc::refuse(function, "a tombstone without an object id");
    std::uint64_t timestamp = 0;
    if (vc::Status status = store.take_timestamp(timestamp); !status)
        return status;
    // The timestamp and the folded name must be set before record_bytes runs, so that the
    // serialized record agrees with the timestamp column written beside it.
    tombstone.set_timestamp(timestamp);
    tombstone.set_username(fold_name(tombstone.get_username()));
    ClearBuffer bytes;
    record_bytes(tombstone, bytes);
    // Shared by the three deletes below, each of which has the object id as its single parameter.
    const auto bind_id = [&](sqlite::statement& s) { s.bind(1, to_column(object_id)); };
    // Deleting no row is fine here: a tombstone may be stored for an object this store never held,
    // and from then on put_object refuses that id.
    if (vc::Status status = store.run(function, kDeleteObject, bind_id); !status)
        return status;
    // Removes the private data of every user for this object, not just that of the user who
    // deleted it.
    if (vc::Status status = store.run(function, kDeleteObjectPrivateData, bind_id); !status)
        return status;
    if (vc::Status status = store.run(function, kUpsertTombstone,
                                      [&](sqlite::statement& s) {
                                          s.bind(1, to_column(object_id));
                                          s.bind(2, to_column(timestamp));
                                          bind_buffer(s, 3, bytes);
                                      });
        !status)
        return status;
    // Cleared first because a repeated tombstone may carry a different share list; its earlier
    // readers must not linger.
    if (vc::Status status = store.run(function, kDeleteTombstoneAccess, bind_id); !status)
        return status;
    const vellumcrest_object_share_list& share_list = tombstone.get_share_list();
    for (int i = 0; i < share_list.get_entry_count(); ++i) {
        const auto& entry = share_list.get_entry(i);
        // Unlike write_object_access, entries without read access leave no row at all. If one user
        // may read and another only has some other right, only the first is told of the deletion.
        if (!vc::share_permission::grants(entry.get_permissions(), vc::share_permission::kRead))
            continue;
        if (vc::Status status = store.run(function, kInsertTombstoneAccess,
                                          [&](sqlite::statement& s) {
                                              s.bind(1, fold_name(entry.get_name()));
                                              s.bind(2, to_column(object_id));
                                          });
            !status)
            return status;
    }
    return vc::Status::ok();
}

} // namespace

// Stores a new or changed object and writes the id and timestamp it was given back into `object`.
// The row, its access rows and the advanced timestamp counter all belong to one write scope, so a
// refusal at any step undoes them together.
vc::Status office_store::put_object(vellumcrest_object& object)
{
    constexpr const char* kFunction = "office_store::put_object";
    // Declared before the write scope, so it is destroyed after it: a rollback in the scope's
    // destructor still runs under the lock that guards the shared connection and its cached state.
    std::lock_guard held(lock_);
    office_store_state& store = *impl_;
    write_scope write(store);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    std::uint64_t timestamp = 0;
    // Must follow begin, because the counter is advanced in the office row as part of the current
    // transaction. A refusal further down then gives the timestamp back as well.
    if (vc::Status status = store.take_timestamp(timestamp); !status)
        return status;
    const std::uint32_t audit_sequence = newest_audit_sequence(object);
    // Id 0 means the object has never been stored, and the database picks its id.
    if (object.get_object_id() == 0) {
        if (vc::Status status = store.run(kFunction, kInsertNewObject,
                                          [&](sqlite::statement& s) {
                                              s.bind(1, to_column(timestamp));
                                              s.bind(2, std::int64_t{audit_sequence});
                                          });
            !status)
            return status;
        // Read straight after the insert: another insert on this connection would change the
        // answer.
        object.set_object_id(from_column(store.db.last_insert_rowid()));
    } else {
        bool deleted = false;
        // A deleted id stays deleted. Without this check, a client holding an old copy could bring
        // the object back while its tombstone still tells readers it is gone.
        if (vc::Status status = tombstone_exists(store, object.get_object_id(), deleted, kFunction); !status)
            return status;
        if (deleted)
            return vc::refuse(kFunction, "object " + std::to_string(object.get_object_id()) + " was deleted");
    }
    // The id and the timestamp have to be in place before the object is serialized, or the stored
    // record would disagree with its own columns.
    object.set_timestamp(timestamp);
    ClearBuffer bytes;
    record_bytes(object, bytes);
    if (vc::Status status =
            store.run(kFunction, kUpsertObject,
                      [&](sqlite::statement& s) {
                          s.bind(1, to_column(object.get_object_id()));
                          s.bind(2, to_column(timestamp));
                          s.bind(3, std::int64_t{audit_sequence});
                          bind_buffer(s, 4, bytes);
                          s.bind(5, std::int64_t{object.get_object_type()});
                          // An absent or empty unique id is stored as NULL, which equals nothing
                          // in SQL. Objects without one therefore never match each other in
                          // kObjectsWithUniqueId.
                          if (object.unique_id().is_null() || object.unique_id().get_value().GetSize() == 0)
                              s.bind_null(6);
                          else
                              bind_buffer(s, 6, object.unique_id().get_value());
                      });
        !status)
        return status;
    // Access is rewritten on each put, even when only the content changed, since the share list
    // travels with the object.
    if (vc::Status status =
            write_object_access(store, object.get_object_id(), object.share_list(), kFunction);
        !status)
        return status;
    // The only path that keeps the work; each earlier return leaves the scope uncommitted and its
    // destructor rolls back.
    return write.commit(kFunction);
}

// Lists what changed for one user, oldest first, without reading any record; the objects
// themselves are fetched by id afterwards. Entries with `readable` false report lost access.
vc::Status office_store::object_changes_after(std::uint64_t after, std::string_view user_name,
                                              std::size_t max_count, std::vector<object_change>& out)
{
    std::lock_guard held(lock_);
    out.clear();
    return impl_->query(
        "office_store::object_changes_after", kObjectChangesAfter,
        [&](sqlite::statement& s) {
            s.bind(1, fold_name(user_name));
            s.bind(2, to_column(after));
            // A max_count of 0 becomes -1, and SQLite takes a negative LIMIT as no limit.
            s.bind(3, row_limit(max_count));
        },
        [&](const sqlite::statement& s) {
            object_change change;
            change.object_id = from_column(s.column_int64(0));
            change.timestamp = from_column(s.column_int64(1));
            // Undoes the widening in put_object, where the value was a 32-bit number to begin
            // with, so nothing is cut off.
            change.audit_sequence = static_cast<std::uint32_t>(s.column_int64(2));
            change.readable = s.column_int64(3) != 0;
            out.push_back(change);
            return vc::Status::ok();
        });
}

// Looks up by id alone and does not consult object_access. A missing object gives an ok status and
// a null `out`.
vc::Status office_store::find_object(std::uint64_t object_id, std::unique_ptr<vellumcrest_object>& out)
{
    std::lock_guard held(lock_);
    return fetch_object(*impl_, object_id, out, "office_store::find_object");
}

// Hands out the record exactly as stored, without building an object from it. `found` tells a
// missing object from an empty record.
vc::Status office_store::find_object_bytes(std::uint64_t object_id, ClearBuffer& out, bool& found)
{
    std::lock_guard held(lock_);
    found = false;
    out.Empty();
    return impl_->query(
        "office_store::find_object_bytes", kSelectObject,
        [&](sqlite::statement& s) { s.bind(1, to_column(object_id)); },
        [&](const sqlite::statement& s) {
            found = true;
            out.Set(s.column_bytes(0), s.column_blob(0));
            return vc::Status::ok();
        });
}

// Replaces an object with a tombstone that inherits its share list. The object is read in full
// first because the list of readers exists only inside its record once the row is about to go.
vc::Status office_store::delete_object(std::uint64_t object_id, std::string_view user_name, std::int64_t time,
                                       bool& found, std::uint64_t* timestamp)
{
    constexpr const char* kFunction = "office_store::delete_object";
    std::lock_guard held(lock_);
    found = false;
    write_scope write(*impl_);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    std::unique_ptr<vellumcrest_object> object;
    if (vc::Status status = fetch_object(*impl_, object_id, object, kFunction); !status)
        return status;
    // Deleting what is not there succeeds with `found` false. The scope has written nothing, so
    // committing just closes it.
    if (!object)
        return write.commit(kFunction);
    found = true;
    vellumcrest_deleted_object tombstone;
    tombstone.set_object_id(object_id);
    tombstone.set_username(std::string(user_name));
    tombstone.set_time(time);
    // Copied before store_tombstone removes the object, so that those who could read it are the
    // ones told of its deletion.
    tombstone.get_share_list() = object->share_list();
    if (vc::Status status = store_tombstone(*impl_, tombstone, kFunction); !status)
        return status;
    // store_tombstone set this value on the tombstone. It is handed out before the commit, so the
    // caller may rely on it only when the returned status is ok.
    if (timestamp != nullptr)
        *timestamp = tombstone.get_timestamp();
    return write.commit(kFunction);
}

// Stores a tombstone the caller has filled in, with its own share list; the object need not exist.
// The tombstone's timestamp is replaced by the next one of this store and its user name by the
// folded form.
vc::Status office_store::put_tombstone(vellumcrest_deleted_object& tombstone)
{
    constexpr const char* kFunction = "office_store::put_tombstone";
    std::lock_guard held(lock_);
    write_scope write(*impl_);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    if (vc::Status status = store_tombstone(*impl_, tombstone, kFunction); !status)
        return status;
    return write.commit(kFunction);
}

vc::Status office_store::tombstones_after(std::uint64_t after, std::string_view user_name,
                                          std::size_t max_count,
                                          std::vector<std::unique_ptr<vellumcrest_deleted_object>>& out)
{
    constexpr const char* kFunction = "office_store::tombstones_after";
    std::lock_guard held(lock_);
    out.clear();
    return impl_->query(
        kFunction, kTombstonesAfter,
        [&](sqlite::statement& s) {
            s.bind(1, fold_name(user_name));
            s.bind(2, to_column(after));
            s.bind(3, row_limit(max_count));
        },
        [&](const sqlite::statement& s) {
            std::unique_ptr<vellumcrest_deleted_object> tombstone;
            // One record that does not read ends the query with a refusal. `out` then holds just
            // the tombstones read before it, so it is a partial list unless the status is ok.
            if (vc::Status status = read_record(kFunction, s.column_blob(0), s.column_bytes(0), tombstone);
                !status)
                return status;
            out.push_back(std::move(tombstone));
            return vc::Status::ok();
        });
}

vc::Status office_store::put_private_data(vellumcrest_object_private_data& data)
{
    constexpr const char* kFunction = "office_store::put_private_data";
    std::lock_guard held(lock_);
    const std::string owner = fold_name(data.get_username());
    // Checked on the folded name, which is the one used as key, and before the write scope begins,
    // so a refusal here costs no timestamp.
    if (owner.empty())
        return vc::refuse(kFunction, "private data without an owner");
    write_scope write(*impl_);
    if (vc::Status status = write.begin(kFunction); !status)
        return status;
    std::uint64_t timestamp = 0;
    if (vc::Status status = impl_->take_timestamp(timestamp); !status)
        return status;
    // The folded owner goes into the record as well as the column, and both fields are set before
    // serializing so that the two agree.
    data.set_username(owner);
    data.set_timestamp(timestamp);
    ClearBuffer bytes;
    record_bytes(data, bytes);
    if (vc::Status status = impl_->run(kFunction, kUpsertPrivateData,
                                       [&](sqlite::statement& s) {
                                           s.bind(1, owner);
                                           s.bind(2, to_column(data.get_object_id()));
                                           s.bind(3, to_column(timestamp));
                                           bind_buffer(s, 4, bytes);
                                       });
        !status)
        return status;
    return write.commit(kFunction);
}

// Returns only records owned by the given user, oldest first, and pages by timestamp like
// object_changes_after. A record that does not read stops it with a refusal, leaving the earlier
// ones in `out`.
vc::Status
office_store::private_data_after(std::uint64_t after, std::string_view user_name, std::size_t max_count,
                                 std::vector<std::unique_ptr<vellumcrest_object_private_data>>& out)
{
    constexpr const char* kFunction = "office_store::private_data_after";
    std::lock_guard held(lock_);
    out.clear();
    return impl_->query(
        kFunction, kPrivateDataAfter,
        [&](sqlite::statement& s) {
            s.bind(1, fold_name(user_name));
            s.bind(2, to_column(after));
            s.bind(3, row_limit(max_count));
        },
        [&](const sqlite::statement& s) {
            std::unique_ptr<vellumcrest_object_private_data> data;
            if (vc::Status status = read_record(kFunction, s.column_blob(0), s.column_bytes(0), data);
                !status)
                return status;
            out.push_back(std::move(data));
            return vc::Status::ok();
        });
}

vc::Status office_store::objects_with_unique_id(std::uint32_t object_type,
                                                const vellumcrest_object_unique_id& unique_id,
                                                std::vector<std::uint64_t>& out)
{
    std::lock_guard held(lock_);
    out.clear();
    // Matches the way put_object stores an absent unique id: as NULL, which no lookup could find.
    // The answer is an empty list, not an error.
    if (unique_id.is_null() || unique_id.get_value().GetSize() == 0)
        return vc::Status::ok();
    // Type and unique id must both match, so the same id bytes under another object type do not
    // count. More than one object may match, and the ids come in no promised order.
    return impl_->query(
        "office_store::objects_with_unique_id", kObjectsWithUniqueId,
        [&](sqlite::statement& s) {
            s.bind(1, std::int64_t{object_type});
            bind_buffer(s, 2, unique_id.get_value());
        },
        [&](const sqlite::statement& s) {
            out.push_back(from_column(s.column_int64(0)));
            return vc::Status::ok();
        });
}

// Reports when an object was deleted. For an id without a tombstone the status is still ok, with
// `found` false and `timestamp` 0.
vc::Status office_store::find_tombstone(std::uint64_t object_id, std::uint64_t& timestamp, bool& found)
{
    std::lock_guard held(lock_);
    found = false;
    timestamp = 0;
    return impl_->query(
        "office_store::find_tombstone", kSelectTombstone,
        [&](sqlite::statement& s) { s.bind(1, to_column(object_id)); },
        [&](const sqlite::statement& s) {
            found = true;
            timestamp = from_column(s.column_int64(0));
            return vc::Status::ok();
        });
}

} // namespace vc::office
