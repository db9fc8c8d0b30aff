// Synchronisation after login: users with the office data, share groups and
// activities; the ids of changed objects, then the objects by position (an
// object that is no longer the user's to read by then comes as deleted); the
// user's own private data. Every answer is cut into batches under the
// session's limits, and every request whose timestamp lies ahead of the
// office's newest is told that the client's database is out of step.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_buffer.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "server/session/office_object_rules.h"
#include "server/session/office_session.h"
#include "server/store/office_store.h"

#include <algorithm>

namespace vc::office {

namespace {

// Finds the size by serialising the object into a buffer that is then thrown away. That costs a
// full serialisation for each record measured.
std::uint64_t serialized_size(vellumcrest_serialized_object& object)
{
    vellumcrest_serialization_buffer buffer;
    vellumcrest_serializer serializer(&buffer);
    serializer.serialize(&object);
    return buffer.used_length();
}

// A stored object read back; null when the bytes do not read as one.
std::unique_ptr<vellumcrest_object> read_object(const ClearBuffer& bytes)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    // Bytes that cannot be parsed make the serializer throw; the exception ends here, so callers
    // have just the null result to test.
    try {
        vellumcrest_serialization_buffer buffer;
        buffer.append(bytes.GetData(), bytes.GetSize());
        vellumcrest_serializer serializer(&buffer, &vellumcrest_engine_serializer::object_builder);
        serializer.deserialize();
        serializer.dynamic_debufferize(object);
    } catch (const vellumcrest_serialization_exception&) {
        return nullptr;
    }
    auto* read = dynamic_cast<vellumcrest_object*>(object.get());
    if (read == nullptr)
        return nullptr;
    // Ownership is let go only after the cast has succeeded. On the null return above, the first
    // pointer still owns the object and frees it.
    object.release();
    return std::unique_ptr<vellumcrest_object>(read);
}

// The size test keeps std::equal from reading past the end of a shorter b.
bool same_hash(const ClearBuffer& a, const ClearBuffer& b)
{
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

// Takes records from the front while they fit the batch: at least one, at
// most the record limit, and no more bytes than the byte limit allows.
class batch_budget
{
public:
    batch_budget(std::uint64_t byte_limit, std::uint32_t record_limit)
        : bytes_left_(byte_limit), records_left_(record_limit)
    {}
    // Charges bytes for something that goes into the batch in any case. It stops at zero because
    // the unsigned count would otherwise wrap to a huge allowance, and it leaves taken_ alone, so
    // one record can still follow.
    void reserve(std::uint64_t bytes) { bytes_left_ = bytes_left_ > bytes ? bytes_left_ - bytes : 0; }
    bool take(std::uint64_t bytes)
    {
        // With 1000 bytes left, records of 400 and 500 are taken, and one of 300 is refused
        // because 100 remain. A first record of 5000 bytes is taken all the same, since refusing
        // it would stop the synchronisation for good. A record limit of zero refuses even the
        // first.
        if (records_left_ == 0 || (taken_ > 0 && bytes > bytes_left_))
            return false;
        reserve(bytes);
        --records_left_;
        ++taken_;
        return true;
    }

private:
    std::uint64_t bytes_left_;
    std::uint32_t records_left_;
    std::uint32_t taken_ = 0;
};

} // namespace

vc::Status office_session::handle_sync_users(msg_cr_sync_users& request)
{
    static constexpr const char* kFunction = "office_session::handle_sync_users";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    // Counted per session and only once the user's own record has loaded, so a request refused
    // above does not use up the first one.
    const bool first = sync_users_requests_++ == 0;
    msg_sr_sync_users response;
    response.request_id = request.request_id;
    response.success = true;
    if (request.last_known_user_timestamp > store_.newest_timestamp() ||
        (first && settings_.fault == office_fault::out_of_step)) {
        // Marked complete although nothing is included, as no further batch follows from this
        // state.
        response.complete = true;
        response.database_out_of_step = true;
        send(response);
        return vc::Status::ok();
    }

    // Office data and share groups are reserved, not taken: they go whole when their hash differs
    // and leave less room for users, yet at least one changed user still fits.
    batch_budget budget(settings_.batch_byte_limit, settings_.batch_record_limit);
    ClearBuffer hash;
    if (vc::Status status = store_.get_office_data(response.office_data, hash); !status) {
        send_refusal(request, "office data unavailable: " + status.reason());
        return vc::Status::ok();
    }
    if (!same_hash(hash, request.office_data_hash)) {
        response.office_data_included = true;
        budget.reserve(serialized_size(response.office_data));
    }
    std::unique_ptr<vellumcrest_share_groups> groups;
    if (vc::Status status = store_.get_share_groups(groups, hash); !status) {
        send_refusal(request, "share groups unavailable: " + status.reason());
        return vc::Status::ok();
    }
    // The hash buffer now holds the share groups' hash, the office data's having been compared
    // already. A null pointer means there are no groups to send.
    if (groups != nullptr && !same_hash(hash, request.share_groups_hash)) {
        groups->copy(response.share_groups);
        response.share_groups_included = true;
        budget.reserve(serialized_size(response.share_groups));
    }

    const std::size_t limit = settings_.batch_record_limit;
    msg_user_list changed;
    // One more than the limit is asked for, to learn whether anything remains. With a limit of
    // 5000 and 5001 users found, the budget takes at most 5000, so the answer cannot be marked
    // complete.
    if (vc::Status status =
            store_.users_changed_after(request.last_known_user_timestamp, *own, limit + 1, changed);
        !status) {
        send_refusal(request, "users unavailable: " + status.reason());
        return vc::Status::ok();
    }
    // The user's own record goes whole with the first batch of a connection,
    // changed or not.
    const bool own_changed = std::any_of(changed.begin(), changed.end(), [this](const auto& user) {
        return user != nullptr && user->get_username() == user_name_;
    });
    // Skipped when the own record is among the changed users, so that it is not sent twice. The
    // move empties own, so nothing below may use it.
    if (first && !own_changed) {
        budget.reserve(serialized_size(*own));
        response.users.push_back(std::move(own));
    }
    std::size_t taken = 0;
    for (std::unique_ptr<vellumcrest_user>& user : changed) {
        if (!budget.take(serialized_size(*user)))
            break;
        response.users.push_back(std::move(user));
        ++taken;
    }
    // The own record added above is not counted in taken; the comparison concerns the changed
    // users alone.
    response.complete = taken == changed.size();
    // Activities go with the last batch only. Failing to read them is logged and does not spoil
    // the user records already gathered.
    if (response.complete) {
        if (vc::Status status = store_.activities(response.user_activities); !status)
            LogMessage(std::string(kFunction) + ": activities left out: " + status.reason());
    }
    if (first && settings_.fault == office_fault::malformed_message) {
        send_cut_short(response);
        return vc::Status::ok();
    }
    send(response);
    return vc::Status::ok();
}

// First half of a two-step exchange: the changes are listed here and remembered in
// listed_changes_, and handle_get_changed_objects then serves them by position. The kept list has
// to match the ids sent, in the same order.
vc::Status office_session::handle_sync_objects(msg_cr_sync_objects& request)
{
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user("office_session::handle_sync_objects", own); !status)
        return refuse_request(request, status);
    msg_sr_sync_objects response;
    response.request_id = request.request_id;
    response.success = true;
    // Dropped before anything can return early, so a failed or out-of-step request leaves no older
    // listing to be served.
    listed_changes_.clear();
    listing_pending_ = false;
    if (request.last_known_timestamp > store_.newest_timestamp()) {
        response.complete = true;
        response.database_out_of_step = true;
        send(response);
        return vc::Status::ok();
    }

    const std::size_t limit = settings_.batch_record_limit;
    std::vector<object_change> changes;
    std::vector<std::unique_ptr<vellumcrest_deleted_object>> tombstones;
    if (vc::Status status =
            store_.object_changes_after(request.last_known_timestamp, user_name_, limit + 1, changes);
        !status) {
        send_refusal(request, "object changes unavailable: " + status.reason());
        return vc::Status::ok();
    }
    if (vc::Status status =
            store_.tombstones_after(request.last_known_timestamp, user_name_, limit + 1, tombstones);
        !status) {
        send_refusal(request, "tombstones unavailable: " + status.reason());
        return vc::Status::ok();
    }
    // Changes to objects the user can no longer read stay in the list with readable false, so that
    // the next step reports them as deleted, as it does the tombstones.
    for (const object_change& change : changes)
        listed_changes_.push_back({change.object_id, change.timestamp, change.readable});
    for (const auto& tombstone : tombstones)
        if (tombstone != nullptr)
            listed_changes_.push_back({tombstone->get_object_id(), tombstone->get_timestamp(), false});
    // Sorting by timestamp merges the two sources and lets a batch be cut anywhere while what was
    // served stays the oldest part. The stable sort keeps object changes ahead of tombstones with
    // the same timestamp.
    std::stable_sort(
        listed_changes_.begin(), listed_changes_.end(),
        [](const listed_change& a, const listed_change& b) { return a.timestamp < b.timestamp; });
    // Each source gave at most one more than the limit, so the first `limit`
    // of both together are the oldest changes of all.
    listing_reaches_end_ = listed_changes_.size() <= limit;
    // With a limit of 5000, 3000 changes and 2500 tombstones make 5500: the newest 500 are cut,
    // and the flag stays false so that the next step does not call itself complete.
    if (!listing_reaches_end_)
        listed_changes_.resize(limit);

    for (const listed_change& change : listed_changes_)
        response.changed_object_ids.push_back(change.object_id);
    // An empty listing ends the exchange here. Otherwise the client still has to fetch the
    // objects, and listing_pending_ permits exactly one such request.
    response.complete = listed_changes_.empty();
    listing_pending_ = !response.complete;
    send(response);
    return vc::Status::ok();
}

vc::Status office_session::handle_get_changed_objects(msg_cr_get_changed_objects& request)
{
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user("office_session::handle_get_changed_objects", own); !status) {
        listing_pending_ = false;
        listed_changes_.clear();
        return refuse_request(request, status);
    }
    if (!listing_pending_) {
        send_refusal(request, "no changed objects listed");
        return vc::Status::ok();
    }
    // The listing is used up before the count is checked, so after a mismatch the client has to
    // ask for a new one.
    listing_pending_ = false;
    // The objects are known by position alone, so a differing count means that the two sides do
    // not speak of the same list.
    if (request.audit_timestamps.size() != listed_changes_.size()) {
        send_refusal(request, "count mismatch: " + std::to_string(request.audit_timestamps.size()) + " for " +
                                  std::to_string(listed_changes_.size()) + " objects");
        return vc::Status::ok();
    }

    msg_sr_get_changed_objects response;
    response.request_id = request.request_id;
    response.success = true;
    batch_budget budget(settings_.batch_byte_limit, settings_.batch_record_limit);
    std::size_t served = 0;
    ClearBuffer stored;
    for (const listed_change& change : listed_changes_) {
        // The stored size stands for the size on the wire: no second
        // serialisation just to measure.
        std::unique_ptr<vellumcrest_object> object;
        bool found = false;
        if (change.readable || settings_.fault == office_fault::taken_away_sent_whole) {
            if (vc::Status status = store_.find_object_bytes(change.object_id, stored, found); !status) {
                send_refusal(request, "object unavailable: " + status.reason());
                return vc::Status::ok();
            }
            // An object that does not read refuses the whole request. Passing it on as null would
            // report it as deleted, and the client would drop an object that still exists.
            if (found && (object = read_object(stored)) == nullptr) {
                send_refusal(request, "stored object " + std::to_string(change.object_id) + " does not read");
                return vc::Status::ok();
            }
            // The listing is older than the fetch: a change since may have
            // taken the object away from the user.
            if (object != nullptr && settings_.fault != office_fault::taken_away_sent_whole &&
                !is_reader(*object, user_name_))
                object.reset();
        }
        // Reached for unreadable changes, tombstones, objects no longer found and those just taken
        // away. Only the id is sent, so only its size is charged.
        if (object == nullptr) {
            if (!budget.take(sizeof change.object_id))
                break;
            response.deleted_object_ids.push_back(change.object_id);
        } else {
            // Local keys belong to one client's database, never to the wire.
            object->local_object_key().Empty();
            object->set_local_key_index(-1);
            // When the batch is full, the object just read is discarded and, like the rest of the
            // list, has to be listed again.
            if (!budget.take(stored.GetSize()))
                break;
            response.objects.push_back(std::move(object));
        }
        // Covers only what was served, because both breaks leave the loop before this line. If
        // changes stamped 10, 12 and 15 are cut after the second, the answer says 12, and a
        // listing asked for after 12 brings 15 again.
        response.last_known_object_timestamp =
            std::max(response.last_known_object_timestamp, change.timestamp);
        ++served;
    }
    // Both are needed: everything listed was served, and the listing itself was not cut at the
    // record limit.
    response.complete = served == listed_changes_.size() && listing_reaches_end_;
    listed_changes_.clear();
    send(response);
    return vc::Status::ok();
}

// Done in one step, without a remembered listing: each request carries the timestamp to go on
// from, so the session keeps no state between batches.
vc::Status office_session::handle_sync_private_data(msg_cr_sync_object_private_data& request)
{
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user("office_session::handle_sync_private_data", own); !status)
        return refuse_request(request, status);
    msg_sr_sync_object_private_data response;
    response.request_id = request.request_id;
    response.success = true;
    if (request.last_known_timestamp > store_.newest_timestamp()) {
        response.complete = true;
        response.database_out_of_step = true;
        send(response);
        return vc::Status::ok();
    }
    const std::size_t limit = settings_.batch_record_limit;
    msg_private_data_list records;
    // Again one more than the limit, so that a full batch with records left over is not taken for
    // the last one.
    if (vc::Status status =
            store_.private_data_after(request.last_known_timestamp, user_name_, limit + 1, records);
        !status) {
        send_refusal(request, "private data unavailable: " + status.reason());
        return vc::Status::ok();
    }
    batch_budget budget(settings_.batch_byte_limit, settings_.batch_record_limit);
    std::size_t taken = 0;
    for (auto& record : records) {
        if (record == nullptr || !budget.take(serialized_size(*record)))
            break;
        response.private_data.push_back(std::move(record));
        ++taken;
    }
    response.complete = taken == records.size();
    send(response);
    // A fault switched on by the settings: a second answer with the same request id follows the
    // final one, for a request that has already been answered.
    if (response.complete && settings_.fault == office_fault::unsolicited_response) {
        msg_sr_sync_object_private_data extra;
        extra.request_id = request.request_id;
        extra.success = true;
        extra.complete = true;
        send(extra);
    }
    return vc::Status::ok();
}

} // namespace vc::office
