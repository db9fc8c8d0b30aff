// The answers to the object requests, in the common response frame
// (transport thread, client lock held): a refusal by the server is logged and
// reported 0x12; on success the request's own records are stamped with the
// server's ids, timestamps and audit time, merged, and reported 0x11 with a
// request-data record. Lists in a response that do not fit the request's
// objects or private data are a protocol violation: nothing is merged and the
// session ends with the reason. Server data a merge refuses is logged and
// reported 0x12.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"

namespace {

using request_data = std::unique_ptr<vellumcrest_client_request_data>;

// Returns the pending request as the type the handler expects. The cast yields null both when
// nothing is outstanding and when the request is of another type, and the check covers both before
// the reference is formed. The request stays owned by the core.
template <class Request>
Request& outstanding_object_request_as(vellumcrest_client_core& core, const char* handler)
{
    auto* request = dynamic_cast<Request*>(core.get_outstanding_request());
    VC_CHECK(request != nullptr, handler);
    return *request;
}

// Object lists stamped per object; private-data timestamps indexed like the
// objects (null entries keep their index).
template <class Request>
bool fits_objects(const Request& request, std::size_t object_timestamps, std::size_t private_data_timestamps)
{
    // The request's own private-data list is compared as well, because the handlers index the
    // response's timestamps with its positions. For three objects where only the second has
    // private data, that list is null, record, null: the response must bring three private-data
    // timestamps, and the record takes the one at index 1.
    return object_timestamps == request.objects.size() && private_data_timestamps == request.objects.size() &&
           request.private_data.size() == request.objects.size();
}

// How the office words its refusal of a unique id that another object holds.
constexpr const char* kOfficeDuplicateIdReason = "duplicate id";

} // namespace

// Reads the newest object and private-data timestamps from the database at the moment of the call.
// The handlers therefore call it after their merge or removal; called earlier, the record would
// report the state before the change.
std::unique_ptr<vellumcrest_client_request_data> vellumcrest_client::make_object_request_data()
{
    auto record = std::make_unique<vellumcrest_client_request_data>();
    vellumcrest_database& local = database();
    record->last_known_object_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_timestamp());
    record->last_known_private_data_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp());
    return record;
}

// Common merge step of the create and modify answers. The caller must have stamped the records
// first, since they are merged as they stand. Any result other than ok makes the handler return
// before it builds its request-data record.
vc::Status vellumcrest_client::merge_object_response(
    std::vector<std::unique_ptr<vellumcrest_object>>& objects,
    std::vector<std::unique_ptr<vellumcrest_object_private_data>>& private_data,
    const std::vector<std::uint64_t>& deleted_ids, std::uint64_t last_known_object_timestamp)
{
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    vellumcrest_object_merge_request merge(get_crypto_manager(), objects);
    merge.key_lifetime = get_office_data_parameters().key_expiry_months;
    merge.server_timestamp = last_known_object_timestamp;
    // The merge request holds plain pointers to the caller's lists and, below, to the stop event.
    // This works because the merge finishes inside this function, while the outstanding request
    // and the response still exist.
    merge.private_data = &private_data;
    merge.deleted_ids = &deleted_ids;
    // Changes and deletions of one answer share a single server timestamp, the last known object
    // timestamp it carries.
    merge.deleted_timestamp = last_known_object_timestamp;
    merge.builder = callbacks.object_builder;
    merge.header_class = [&callbacks](std::uint32_t type) { return callbacks.header_class(type); };
    merge.unique_id = [&callbacks](std::uint32_t type, const vellumcrest_serialized_object& header,
                                   vellumcrest_object_unique_id& out) {
        // The callback's result is not examined: the merge is told true each time, and whatever
        // the callback left in out is what it gets.
        callbacks.unique_id(type, header, out);
        return true;
    };
    // Lets the merge be interrupted when the client goes offline; it then comes back as cancelled
    // and is turned into a refusal below.
    merge.cancel = &online_stop_event();
    // Only the per-mille figure is passed on, so a merge that is halfway sends notification 0x30
    // with 500.
    merge.progress = [this](std::uint64_t, std::uint64_t, std::uint32_t per_mille, std::uint32_t) {
        send_notification(0x30, static_cast<std::int32_t>(per_mille), 0);
    };
    vellumcrest_object_merge_outcome outcome;
    if (const vc::Status merged = database().merge_local_objects(merge, outcome); !merged)
        return merged;
    // Counted before the tests below, so refusals are recorded even if the merge was cancelled or
    // the function returns a refusal.
    count_refused_changes(outcome.refusals);
    if (outcome.cancelled)
        return vc::Status::refused("the merge was cancelled");
    // A merge can return a good status and still have refused single records, so the outcome lists
    // must be looked at too. One refused object is enough to fail the whole answer; the text gives
    // the number, not the ids.
    if (!outcome.refused_object_ids.empty())
        return vc::Status::refused(std::to_string(outcome.refused_object_ids.size()) + " object(s) refused");
    if (!outcome.refused_private_data_ids.empty())
        return vc::Status::refused(std::to_string(outcome.refused_private_data_ids.size()) +
                                   " private-data record(s) refused");
    return vc::Status::ok();
}

void vellumcrest_client::handle_set_object_private_data_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_set_object_private_data_response";
    auto& response = vc::client_messages::as<msg_sr_set_object_private_data>(message);
    auto& request = outstanding_object_request_as<msg_cr_set_object_private_data>(*this, kHandler);
    // Checked only on success, because a refusal by the server has no use for timestamps. It must
    // come before the lambda, which reads one timestamp per entry without a bounds check of its
    // own.
    if (response.success && response.private_data_timestamps.size() != request.private_data.size()) {
        end_session("invalid timestamp count");
        return;
    }
    handle_checked_response(
        kHandler, "vellumcrest_client::handle_set_object_private_data_response: ", response, request,
        [&](request_data& record) {
            for (std::size_t i = 0; i < request.private_data.size(); ++i)
                if (request.private_data[i])
                    request.private_data[i]->set_timestamp(response.private_data_timestamps[i]);
            std::vector<std::uint64_t> refused;
            // Private data alone is merged directly, without merge_object_response, as there are
            // no objects or deletions to go with it. Refused records come back in the list, and a
            // single one fails the answer.
            database().merge_local_object_private_data(request.private_data, refused);
            if (!refused.empty())
                return vc::Status::refused(std::to_string(refused.size()) +
                                           " private-data record(s) refused");
            record = make_object_request_data();
            return vc::Status::ok();
        });
}

// Completes a creation: objects leave the client without a server id and receive it here. Ids,
// timestamps and private data are all matched by position in the request.
void vellumcrest_client::handle_create_objects_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_create_objects_response";
    auto& response = vc::client_messages::as<msg_sr_create_objects>(message);
    auto& request = outstanding_object_request_as<msg_cr_create_objects>(*this, kHandler);
    // Creation is the one answer that also brings object ids, so their count is checked besides
    // the lists fits_objects covers. With two objects sent, two ids, two object timestamps and two
    // private-data timestamps are needed.
    if (response.success && (response.object_ids.size() != request.objects.size() ||
                             !fits_objects(request, response.object_timestamps.size(),
                                           response.private_data_timestamps.size()))) {
        end_session("invalid timestamp count");
        return;
    }
    // A unique id the office already holds may be held by an object this user
    // cannot see, so no local check finds it. The user interface learns only
    // that the id is taken ("duplicate id", as when the local check finds it);
    // the office's words, which may name the holder, stay in the log.
    const bool duplicate_id =
        !response.success && response.error_text.find(kOfficeDuplicateIdReason) != std::string::npos;
    handle_checked_response(
        kHandler, "vellumcrest_client::handle_create_response: ", response, request,
        [&](request_data& record) {
            for (std::size_t i = 0; i < request.objects.size(); ++i) {
                vellumcrest_object& object = *request.objects[i];
                // The id must be set before the merge, which stores the object as it is here.
                object.set_object_id(response.object_ids[i]);
                object.set_timestamp(response.object_timestamps[i]);
                object.set_audit_timestamps(response.audit_time.value);
            }
            // The private-data record was made before the server had assigned an id, so it takes
            // the id of the object at the same index. Null entries are passed over but still
            // count: with private data only for the second object, j is 1 and object_ids[1] is
            // used.
            for (std::size_t j = 0; j < request.private_data.size(); ++j) {
                if (!request.private_data[j])
                    continue;
                request.private_data[j]->set_object_id(response.object_ids[j]);
                request.private_data[j]->set_timestamp(response.private_data_timestamps[j]);
            }
            if (const vc::Status merged =
                    merge_object_response(request.objects, request.private_data, response.deleted_object_ids,
                                          response.last_known_object_timestamp);
                !merged)
                return merged;
            record = make_object_request_data();
            // The new ids are reported in the order of the request's objects, so the receiver can
            // match them to what it asked for. Ids deleted along with the change go separately
            // into further_ids.
            for (const std::uint64_t id : response.object_ids)
                record->object_ids.push_back(static_cast<std::int64_t>(id));
            for (const std::uint64_t id : response.deleted_object_ids)
                record->further_ids.push_back(static_cast<std::int64_t>(id));
            return vc::Status::ok();
        },
        duplicate_id ? "duplicate id" : nullptr);
}

// Completes lock, unlock, unshare and the version requests, which all travel as the same message.
// The objects already have their ids, so only timestamps and the audit time are stamped before the
// merge.
void vellumcrest_client::handle_modify_objects_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_modify_objects_response";
    auto& response = vc::client_messages::as<msg_sr_modify_objects>(message);
    auto& request = outstanding_object_request_as<msg_cr_modify_objects>(*this, kHandler);
    if (response.success &&
        !fits_objects(request, response.object_timestamps.size(), response.private_data_timestamps.size())) {
        end_session("invalid timestamp count");
        return;
    }
    handle_checked_response(
        kHandler, "vellumcrest_client::handle_modify_response: ", response, request,
        [&](request_data& record) {
            for (std::size_t i = 0; i < request.objects.size(); ++i) {
                vellumcrest_object& object = *request.objects[i];
                object.set_timestamp(response.object_timestamps[i]);
                object.set_audit_timestamps(response.audit_time.value);
            }
            // The index runs over null entries as well, which keeps each record on the timestamp
            // of its own object.
            for (std::size_t j = 0; j < request.private_data.size(); ++j)
                if (request.private_data[j])
                    request.private_data[j]->set_timestamp(response.private_data_timestamps[j]);
            if (const vc::Status merged =
                    merge_object_response(request.objects, request.private_data, response.deleted_object_ids,
                                          response.last_known_object_timestamp);
                !merged)
                return merged;
            record = make_object_request_data();
            for (const std::uint64_t id : response.deleted_object_ids)
                record->further_ids.push_back(static_cast<std::int64_t>(id));
            return vc::Status::ok();
        });
    // Uploads held back behind this change go on, whatever its answer.
    if (uploads_held_) {
        // The flag is cleared before the wake-up, so that the pump does not find the uploads still
        // marked as held when it runs.
        uploads_held_ = false;
        wake_upload_pump();
    }
}

// Needs no count check, since one deletion timestamp serves for all the objects. The ids to remove
// are taken from the request itself, and there is nothing to merge.
void vellumcrest_client::handle_delete_objects_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_delete_objects_response";
    auto& response = vc::client_messages::as<msg_sr_delete_objects>(message);
    auto& request = outstanding_object_request_as<msg_cr_delete_objects>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_delete_response: ", response, request,
                            [&](request_data& record) {
                                database().remove_local_object(false, response.deletion_timestamp,
                                                               request.object_ids);
                                // Made after the removal so its timestamps include it. No object
                                // ids are added to the record.
                                record = make_object_request_data();
                                return vc::Status::ok();
                            });
}
