// Requests on shared objects: private data (55), creation (57), changes
// (60) and deletion (63). Every request is all or nothing: each object is
// checked (and a change merged) in memory first, then everything is stored
// in one batch. The connected readers of an object learn of it: 59 for a new
// object, 62 for a change (the readers before it; a reader it lets in gets
// the whole object by 59), 65 for a deletion.
// A change of 60 never uploads: Upload Version audits come with their bytes
// (66), and no creation or change gives a version bytes it was not sent
// (check_version_bytes_kept).
//
// The answers carry the server's timestamps and audit time; their last-known
// object timestamp is the newest timestamp of the request's objects (the
// client raises its own to it, as it does for the objects it merges). An
// object of a change that was deleted meanwhile is left out and named in the
// deleted ids (its timestamp 0).
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "server/session/office_member_notices.h"
#include "server/session/office_object_rules.h"
#include "server/session/office_session.h"
#include "server/session/office_user_rules.h"
#include "server/session/office_version_rules.h"
#include "server/store/office_store.h"
#include "server/store/office_version_chunks.h"

#include <algorithm>
#include <map>

namespace vc::office {

namespace {

using object_list = std::vector<std::unique_ptr<vellumcrest_object>>;

// One entry of private data as the requester sends it: the requester's own.
vc::Status take_private_data(vellumcrest_object_private_data& data, const std::string& requester,
                             const char* function)
{
    // An entry may leave the user name empty. A name that is given is folded before the
    // comparison, because the requester's name was folded at login.
    if (!data.get_username().empty() && fold_name(data.get_username()) != requester)
        return vc::refuse(function, "private data of another user");
    // Stores the folded name, so one user's entries do not end up under several spellings.
    data.set_username(requester);
    return vc::Status::ok();
}

} // namespace

// The handlers walk objects, flags and private data with one index. Equal lengths are what keeps
// request.skip_unique_id_check[i] and request.private_data[i] within bounds, so this has to run
// before their loops.
vc::Status office_session::check_batch_shape(const char* function, std::size_t objects,
                                             std::size_t skip_flags, std::size_t private_data)
{
    if (objects == 0)
        return vc::refuse(function, "no objects");
    if (skip_flags != objects || private_data != objects)
        return vc::refuse(function, std::to_string(objects) + " objects with " + std::to_string(skip_flags) +
                                        " unique-id flags and " + std::to_string(private_data) +
                                        " private-data entries");
    return vc::Status::ok();
}

// Looks for other objects of the same type with the same unique id. The object itself may be among
// the holders and does not count. The search covers the store only, so objects of a request that
// are not stored yet have to be compared by the caller.
vc::Status office_session::check_unique_id_unused(const char* function, const vellumcrest_object& object)
{
    std::vector<std::uint64_t> holders;
    if (vc::Status status =
            store_.objects_with_unique_id(object.get_object_type(), object.unique_id(), holders);
        !status)
        return status;
    // The sender learns only that the id is taken: which document holds it
    // is another member's business.
    for (std::uint64_t id : holders)
        if (id != object.get_object_id())
            return vc::refuse(function, "duplicate id");
    return vc::Status::ok();
}

// --- private data --------------------------------------------------------------------------

vc::Status office_session::handle_set_object_private_data(msg_cr_set_object_private_data& request)
{
    // Works in two passes: the first checks the entries without writing, the second stores them in
    // one batch. A bad entry at the end of the list is therefore found before the first one is
    // written.
    static constexpr const char* kFunction = "office_session::handle_set_object_private_data";
    // The loaded user is not used further; what counts is that the load succeeds.
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (request.private_data.empty())
        return refuse_request(request, vc::refuse(kFunction, "no private data"));
    for (const auto& data : request.private_data) {
        if (data == nullptr)
            return refuse_request(request, vc::refuse(kFunction, "an empty private-data entry"));
        if (vc::Status status = take_private_data(*data, user_name_, kFunction); !status)
            return refuse_request(request, status);
        std::unique_ptr<vellumcrest_object> object;
        if (vc::Status status = store_.find_object(data->get_object_id(), object); !status)
            return refuse_request(request, status);
        // A missing object and one the requester cannot read get the same refusal, so the answer
        // does not reveal that a foreign object exists.
        if (object == nullptr || !is_reader(*object, user_name_))
            return refuse_request(request,
                                  vc::refuse(kFunction, "no object " + std::to_string(data->get_object_id()) +
                                                            " readable by " + user_name_));
    }
    msg_sr_set_object_private_data response;
    {
        // The block ends the batch before the answer is sent. A return from inside it skips the
        // commit, so an error at the third entry does not leave the first two stored.
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        for (const auto& data : request.private_data) {
            if (vc::Status status = store_.put_private_data(*data); !status)
                return refuse_request(request, status);
            // Read after the entry was stored, and added in the order of the request, so the
            // client can match timestamps to entries by index.
            response.private_data_timestamps.push_back(data->get_timestamp());
        }
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }
    response.request_id = request.request_id;
    response.success = true;
    send(response);
    return vc::Status::ok();
}

// --- creation ----------------------------------------------------------------------------------

vc::Status office_session::handle_create_objects(msg_cr_create_objects& request)
{
    // Checks and builds the new objects in memory, then stores them with their private data in one
    // batch, answers, and finally tells the readers. Nothing is written before the last object has
    // passed its checks.
    static constexpr const char* kFunction = "office_session::handle_create_objects";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    const std::size_t count = request.objects.size();
    if (vc::Status status = check_batch_shape(kFunction, count, request.skip_unique_id_check.size(),
                                              request.private_data.size());
        !status)
        return refuse_request(request, status);

    store_user_source users(store_);
    // Grows in step with the request: while object i is checked, it holds objects 0 to i - 1.
    object_list created;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string position = "object " + std::to_string(i) + ": ";
        if (request.objects[i] == nullptr)
            return refuse_request(request, vc::refuse(kFunction, position + "empty"));
        const vellumcrest_object& sent = *request.objects[i];
        if (vc::Status status = check_new_object(sent, user_name_, users); !status)
            return refuse_request(request, status);
        // The object is not taken over as sent. It starts out empty and the sent one is merged
        // into it, through the same function that handle_modify_objects uses for changes.
        auto object = std::make_unique<vellumcrest_object>();
        bool versions_removed = false;
        if (vc::Status status = object->merge_served_change(*crypto_, users, sent, versions_removed); !status)
            return refuse_request(request, vc::refuse(kFunction, position + status.reason()));
        // A new object has no earlier versions, so the list to compare with is empty.
        if (vc::Status status = check_version_bytes_kept({}, *object); !status)
            return refuse_request(request, status);
        if (!request.skip_unique_id_check[i]) {
            if (vc::Status status = check_unique_id_unused(kFunction, *object); !status)
                return refuse_request(request, status);
            // The store does not know the objects of this request yet, so they are compared with
            // each other here. If objects 0 and 2 have the same type and unique id, the request is
            // refused at i = 2. Null ids do not clash, and a skip flag on either object leaves the
            // pair out.
            for (std::size_t j = 0; j < i; ++j)
                if (!request.skip_unique_id_check[j] && !object->unique_id().is_null() &&
                    created[j]->get_object_type() == object->get_object_type() &&
                    created[j]->unique_id().is_equal(object->unique_id()))
                    return refuse_request(request,
                                          vc::refuse(kFunction, "duplicate id: objects " + std::to_string(j) +
                                                                    " and " + std::to_string(i)));
        }
        // Only the owner can be settled now. The object id follows in the batch, because the
        // object gets its id when it is stored.
        if (request.private_data[i] != nullptr) {
            if (vc::Status status = take_private_data(*request.private_data[i], user_name_, kFunction);
                !status)
                return refuse_request(request, status);
        }
        // A new object starts without a lock, whatever the sender put into it.
        object->set_lock_token(0);
        created.push_back(std::move(object));
    }

    msg_sr_create_objects response;
    // Taken once, so the objects of one request and the answer share the same audit time.
    response.audit_time.value = audit_time_now();
    {
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        for (std::size_t i = 0; i < count; ++i) {
            vellumcrest_object& object = *created[i];
            // Has to come before put_object, so that the stored object carries the server's time.
            object.set_audit_timestamps(response.audit_time.value);
            if (vc::Status status = store_.put_object(object); !status)
                return refuse_request(request, status);
            // Id and timestamp are read after put_object, which assigns them.
            response.object_ids.push_back(object.get_object_id());
            response.object_timestamps.push_back(object.get_timestamp());
            // Overwritten in each round, so the value of the last object stored remains.
            response.last_known_object_timestamp = object.get_timestamp();
            std::uint64_t data_timestamp = 0;
            if (vellumcrest_object_private_data* data = request.private_data[i].get()) {
                // Replaces whatever object id the client sent with the entry.
                data->set_object_id(object.get_object_id());
                if (vc::Status status = store_.put_private_data(*data); !status)
                    return refuse_request(request, status);
                data_timestamp = data->get_timestamp();
            }
            // An object without private data gets a 0, which keeps this list as long as the list
            // of objects.
            response.private_data_timestamps.push_back(data_timestamp);
        }
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }
    response.request_id = request.request_id;
    response.success = true;
    send(response);

    // Collects one notice per reader, built after the commit so that nobody hears of an object
    // that was not stored. If ann reads the first object and ann and bob read the second, ann gets
    // one notice with two objects and bob one with a single object.
    std::map<std::string, msg_sn_create_objects> notices;
    for (const auto& object : created)
        for (const std::string& reader : object_readers(*object))
            notices[reader].objects.push_back(copy_for_members(*object));
    for (auto& [reader, notice] : notices) {
        notice.user_name = user_name_;
        // Limits the fan-out to the reader for whom this notice was collected; other readers may
        // not have access to the objects in it.
        const std::vector<std::string> only{reader};
        fan_out(notice, &only);
    }
    return vc::Status::ok();
}

// --- changes -----------------------------------------------------------------------------------

vc::Status office_session::handle_modify_objects(msg_cr_modify_objects& request)
{
    // Merges the changes into copies of the stored objects, checks each result, stores the results
    // in one batch, answers, and then sends the notices. Until the batch begins only memory has
    // changed, so a refusal can simply return.
    static constexpr const char* kFunction = "office_session::handle_modify_objects";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    const std::size_t count = request.objects.size();
    if (vc::Status status = check_batch_shape(kFunction, count, request.skip_unique_id_check.size(),
                                              request.private_data.size());
        !status)
        return refuse_request(request, status);

    // The objects as the changes leave them, each once however often the
    // request names it, with the readers before the first change.
    struct changed_object
    {
        std::unique_ptr<vellumcrest_object> object;
        // Taken before the first change, because the notices need to know who had access at that
        // time.
        std::vector<std::string> members;
        bool versions_removed = false; // a roll-back: their bytes go after the commit
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<changed_object> changed;
    std::vector<std::uint64_t> deleted;
    // An entry that stays kNone belongs to an object that was deleted meanwhile. Changes to the
    // ids 7, 9, 7 give two entries in changed and the targets 0, 1, 0. Indexes are used because
    // iterators would not survive the growth of changed.
    std::vector<std::size_t> target_of(count, kNone); // index into changed
    // Taken before the loop because the changes are stamped while they are merged; the answer
    // repeats the same value.
    const std::int64_t audit_time = audit_time_now();
    store_user_source users(store_);
    for (std::size_t i = 0; i < count; ++i) {
        if (request.objects[i] == nullptr)
            return refuse_request(request, vc::refuse(kFunction, "object " + std::to_string(i) + ": empty"));
        vellumcrest_object& change = *request.objects[i];
        const std::uint64_t id = change.get_object_id();
        // A deleted object named twice is listed once in the answer.
        if (std::find(deleted.begin(), deleted.end(), id) != deleted.end())
            continue;
        // A further change to the same object is merged into the result of the earlier one;
        // loading the object again would lose that result.
        auto known = std::find_if(changed.begin(), changed.end(),
                                  [&](const changed_object& c) { return c.object->get_object_id() == id; });
        if (known == changed.end()) {
            std::unique_ptr<vellumcrest_object> stored;
            if (vc::Status status = store_.find_object(id, stored); !status)
                return refuse_request(request, status);
            // A tombstone tells a deleted object from an id that is unknown. The first is left out
            // of the request, the second refuses it as a whole.
            if (stored == nullptr) {
                std::uint64_t tombstone_timestamp = 0;
                bool gone = false;
                if (vc::Status status = store_.find_tombstone(id, tombstone_timestamp, gone); !status)
                    return refuse_request(request, status);
                if (!gone)
                    return refuse_request(request, vc::refuse(kFunction, "no object " + std::to_string(id)));
                deleted.push_back(id);
                continue;
            }
            // The readers must be taken before the object is moved into changed and before the
            // merge alters its share list.
            std::vector<std::string> members = object_readers(*stored);
            changed.push_back({std::move(stored), std::move(members)});
            // The push_back may have moved the elements, so the iterator is taken anew.
            known = changed.end() - 1;
        }
        vellumcrest_object& object = *known->object;
        target_of[i] = static_cast<std::size_t>(known - changed.begin());
        // These two checks see the object as it stands before this change, with earlier changes of
        // the same request already merged.
        if (vc::Status status = check_object_change(object, change, user_name_); !status)
            return refuse_request(request, status);
        if (vc::Status status = check_change_without_upload(object, change); !status)
            return refuse_request(request, status);
        // Stamped before the merge, so the server's time reaches both the stored object and the
        // copies that go out in the notices.
        change.set_audit_timestamps(audit_time);
        // The merge alters the object in place, so versions and share list are copied first for
        // the comparisons that follow it.
        const std::vector<version_byte_state> versions_before = version_byte_states(object);
        const vellumcrest_object_share_list list_before = object.share_list();
        bool versions_removed = false;
        if (vc::Status status = object.merge_served_change(*crypto_, users, change, versions_removed);
            !status)
            return refuse_request(
                request, vc::refuse(kFunction, "object " + std::to_string(id) + ": " + status.reason()));
        if (vc::Status status = check_version_bytes_kept(versions_before, object); !status)
            return refuse_request(request, status);
        // A later change that removes no versions must not clear the mark left by an earlier one.
        known->versions_removed = known->versions_removed || versions_removed;
        // From here on the merged result is checked, since the share list depends on the stored
        // object and the change together.
        if (vc::Status status = object.share_list().check_well_formed(); !status)
            return refuse_request(request, vc::refuse(kFunction, "object " + std::to_string(id) +
                                                                     ": share list: " + status.reason()));
        if (object_readers(object).empty())
            return refuse_request(request, vc::refuse(kFunction, "object " + std::to_string(id) +
                                                                     ": a share list without readers"));
        if (vc::Status status = check_changed_share_list(list_before, change, object, users); !status)
            return refuse_request(request, status);
        // A change that leaves the unique id alone is not searched for duplicates.
        if (change_sets_unique_id(change) && !request.skip_unique_id_check[i]) {
            if (vc::Status status = check_unique_id_unused(kFunction, object); !status)
                return refuse_request(request, status);
        }
        if (vellumcrest_object_private_data* data = request.private_data[i].get()) {
            if (vc::Status status = take_private_data(*data, user_name_, kFunction); !status)
                return refuse_request(request, status);
            // The id comes from the change, so private data cannot be attached to a different
            // object than the one changed.
            data->set_object_id(id);
        }
    }

    msg_sr_modify_objects response;
    response.audit_time.value = audit_time;
    {
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        // Each object is stored once with the sum of its changes. The timestamps used in the next
        // loop exist only after this one.
        for (changed_object& entry : changed) {
            entry.object->set_lock_token(0);
            if (vc::Status status = store_.put_object(*entry.object); !status)
                return refuse_request(request, status);
            response.last_known_object_timestamp = entry.object->get_timestamp();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const bool live = target_of[i] != kNone;
            // Follows the request, not changed: for the ids 7, 9, 7 with 9 deleted, the answer
            // holds the timestamp of 7, then 0, then the timestamp of 7 again.
            response.object_timestamps.push_back(live ? changed[target_of[i]].object->get_timestamp() : 0);
            std::uint64_t data_timestamp = 0;
            // Private data for a deleted object is not stored, and its timestamp stays 0.
            if (vellumcrest_object_private_data* data = request.private_data[i].get(); data && live) {
                if (vc::Status status = store_.put_private_data(*data); !status)
                    return refuse_request(request, status);
                data_timestamp = data->get_timestamp();
            }
            response.private_data_timestamps.push_back(data_timestamp);
        }
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }
    response.deleted_object_ids = deleted;
    response.request_id = request.request_id;
    response.success = true;
    send(response);
    // Waits for the commit, because a batch that fails leaves the old versions in the store, and
    // they still need their bytes.
    for (const changed_object& entry : changed)
        if (entry.versions_removed)
            forget_removed_version_bytes(store_.version_chunks(), *entry.object);

    // Each member before the change hears of it, as the changes were sent,
    // stamped with the server's timestamp (one the change leaves without
    // access learns of it that way). A reader the change lets in holds
    // nothing to apply a change to: he receives the whole object as the
    // request left it, as a new object, once.
    member_notices notices(user_name_);
    // Goes object by object and, within one object, in the order of the request, so a member
    // receives several changes to it in the order in which they were merged.
    for (std::size_t target = 0; target < changed.size(); ++target) {
        const changed_object& entry = changed[target];
        for (std::size_t i = 0; i < count; ++i) {
            if (target_of[i] != target)
                continue;
            // The client's timestamp is replaced by the one the store gave to the final object;
            // several changes to one object therefore carry the same one.
            request.objects[i]->set_timestamp(entry.object->get_timestamp());
            for (const std::string& member : entry.members)
                notices.add_change(member, copy_for_members(*request.objects[i]));
        }
        // If ann and bob were readers before and the change replaces bob with carl, ann and bob
        // are sent the change and carl is sent the whole object.
        for (const std::string& reader : object_readers(*entry.object))
            if (std::find(entry.members.begin(), entry.members.end(), reader) == entry.members.end())
                notices.add_whole(reader, copy_for_members(*entry.object));
    }
    notices.send([this](msg& notice, const std::vector<std::string>& only) { fan_out(notice, &only); });
    return vc::Status::ok();
}

// --- deletion ----------------------------------------------------------------------------------

vc::Status office_session::handle_delete_objects(msg_cr_delete_objects& request)
{
    // First checks the right to delete and notes the readers, then deletes in one batch, answers,
    // removes version bytes and sends the notices. An object that may not be deleted refuses the
    // whole request.
    static constexpr const char* kFunction = "office_session::handle_delete_objects";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (request.object_ids.empty())
        return refuse_request(request, vc::refuse(kFunction, "no objects"));

    // Readers of each object to delete; an object deleted meanwhile is left
    // alone (its tombstone's timestamp still counts for the answer).
    std::vector<std::pair<std::uint64_t, std::vector<std::string>>> doomed;
    std::uint64_t newest = 0;
    for (std::uint64_t id : request.object_ids) {
        // An id named twice is deleted and announced once.
        if (std::any_of(doomed.begin(), doomed.end(), [&](const auto& d) { return d.first == id; }))
            continue;
        std::unique_ptr<vellumcrest_object> stored;
        if (vc::Status status = store_.find_object(id, stored); !status)
            return refuse_request(request, status);
        if (stored == nullptr) {
            std::uint64_t tombstone_timestamp = 0;
            bool gone = false;
            if (vc::Status status = store_.find_tombstone(id, tombstone_timestamp, gone); !status)
                return refuse_request(request, status);
            if (!gone)
                return refuse_request(request, vc::refuse(kFunction, "no object " + std::to_string(id)));
            // If the objects are all gone already, doomed stays empty and the request still
            // succeeds, with the newest tombstone timestamp as its answer.
            newest = std::max(newest, tombstone_timestamp);
            continue;
        }
        if (vc::Status status = check_object_delete(*stored, user_name_); !status)
            return refuse_request(request, status);
        // The readers are noted now because the object with its share list is no longer there when
        // the notices are built.
        doomed.emplace_back(id, object_readers(*stored));
    }
    {
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        // One time for the whole batch, so objects deleted together carry the same deletion time.
        const std::int64_t time = audit_time_now();
        for (const auto& [id, readers] : doomed) {
            bool found = false;
            std::uint64_t timestamp = 0;
            if (vc::Status status = store_.delete_object(id, user_name_, time, found, &timestamp); !status)
                return refuse_request(request, status);
            // Takes the maximum, since a tombstone found in the first loop also counts.
            newest = std::max(newest, timestamp);
        }
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }
    msg_sr_delete_objects response;
    response.request_id = request.request_id;
    response.success = true;
    response.deletion_timestamp = newest;
    send(response);
    // Runs after the commit, because removed bytes would not come back if the batch failed. A
    // failure here does not change the answer, which is already queued.
    for (const auto& [id, readers] : doomed)
        static_cast<void>(store_.version_chunks().remove_object(id)); // a failure is logged

    // Groups the ids by reader, so somebody who could read several of the deleted objects gets one
    // notice, and it names no object he could not read.
    std::map<std::string, msg_sn_delete_objects> notices;
    for (const auto& [id, readers] : doomed)
        for (const std::string& reader : readers)
            notices[reader].object_ids.push_back(id);
    for (auto& [reader, notice] : notices) {
        notice.user_name = user_name_;
        // The same timestamp as in the answer to the requester, even for a reader who had access
        // to just one of the older deletions.
        notice.deletion_timestamp = newest;
        const std::vector<std::string> only{reader};
        fan_out(notice, &only);
    }
    return vc::Status::ok();
}

} // namespace vc::office
