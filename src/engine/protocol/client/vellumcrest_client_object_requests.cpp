// The short requests on objects and versions: built and sent at once on the
// caller's thread, under the client lock held throughout, so no response and
// no transfer chunk slips between the checks, the aborts and the send. The
// database hands out change records (copies); nothing local changes until
// the server's answer is merged.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"

// Has the database build the private-data record that goes with the object. Null data gives a null
// record, not an error. send_version_change appends that null all the same, so the request keeps
// one private-data entry per object and the response handler can skip it by index.
std::unique_ptr<vellumcrest_object_private_data>
vellumcrest_client::make_private_data(std::int64_t object_id, vellumcrest_serialized_object* data)
{
    std::unique_ptr<vellumcrest_object_private_data> record;
    if (data != nullptr)
        database().make_object_private_data(record, get_crypto_manager(),
                                            static_cast<std::uint64_t>(object_id), data);
    return record;
}

// Shared path of lock, unlock and unshare: build makes one change record per id, and they leave
// together in one request or not at all. Both build and before_send run before this returns, which
// is why the callers' lambdas may capture their arguments by reference.
bool vellumcrest_client::send_object_changes(const char* request_name,
                                             const std::vector<std::int64_t>& object_ids,
                                             std::int32_t& request_id, const change_builder& build,
                                             const std::function<void()>& before_send)
{
    CriticalSectionLock guard(&client_lock());
    // The response handlers read their records back from the one outstanding request, so a second
    // request is turned away while one is pending. This is an ordinary refusal and leaves
    // request_id untouched.
    if (get_state() != kOnline || has_outstanding_request())
        return false;
    if (object_ids.empty())
        VC_FATAL(request_name);
    auto request = std::make_unique<msg_cr_modify_objects>();
    request->request_id = get_next_request_id();
    // Written before the builds, so the caller's variable has changed even if a build below fails.
    // It names a sent request only when the result is true.
    request_id = request->request_id;
    for (const std::int64_t object_id : object_ids) {
        std::unique_ptr<vellumcrest_object> change;
        const vc::Status built = build(static_cast<std::uint64_t>(object_id), change);
        // A good status without a record also stops here, because the response handler
        // dereferences each object in the list. One failure drops the whole request: with ids 4, 5
        // and 6 and a failure at 5, the change for 4 is destroyed with the request and 6 is never
        // built.
        if (!built || !change) {
            // The id stays consumed; nothing was applied locally.
            return false;
        }
        // The three lists grow together, one entry per object, even where there is no private
        // data. fits_objects compares their sizes when the answer arrives, so without the null
        // entry a correct answer would end the session.
        request->objects.push_back(std::move(change));
        request->skip_unique_id_check.push_back(false);
        request->private_data.push_back(nullptr);
    }
    // Under the same lock as the send: no chunk of these objects follows.
    if (before_send)
        before_send();
    send_request(std::move(request));
    return true;
}

bool vellumcrest_client::request_lock_objects(const std::vector<std::int64_t>& object_ids,
                                              std::int32_t& request_id)
{
    return send_object_changes("vellumcrest_client::request_lock_objects", object_ids, request_id,
                               [this](std::uint64_t object_id, std::unique_ptr<vellumcrest_object>& change) {
                                   return database().lock_object_change(get_crypto_manager(), object_id,
                                                                        change);
                               });
}

bool vellumcrest_client::request_unlock_objects(const std::vector<std::int64_t>& object_ids,
                                                std::int32_t& request_id)
{
    return send_object_changes(
        "vellumcrest_client::request_unlock_objects", object_ids, request_id,
        [this](std::uint64_t object_id, std::unique_ptr<vellumcrest_object>& change) {
            return database().unlock_object_change(get_crypto_manager(), object_id, change);
        },
        [this, &object_ids] {
            // Runs only once every change has been built, so a failed build leaves the uploads
            // going. Downloads of the objects are not touched by an unlock.
            for (const std::int64_t object_id : object_ids)
                abort_request_upload_object_version(object_id);
        });
}

bool vellumcrest_client::request_unshare_objects(const std::vector<std::int64_t>& object_ids,
                                                 std::int32_t& request_id)
{
    return send_object_changes(
        "vellumcrest_client::request_unshare_objects", object_ids, request_id,
        [this](std::uint64_t object_id, std::unique_ptr<vellumcrest_object>& change) {
            return database().unshare_object_change(get_crypto_manager(), object_id, change);
        },
        [this, &object_ids] {
            // Unsharing stops both directions: first the uploads of all the objects, then their
            // downloads. As with unlocking, this waits until every change record exists.
            for (const std::int64_t object_id : object_ids)
                abort_request_upload_object_version(object_id);
            for (const std::int64_t object_id : object_ids)
                abort_request_download_object_versions(object_id);
        });
}

// Does not use send_object_changes, since a deletion carries only ids and needs no change record
// from the database. The local copies stay until handle_delete_objects_response removes them.
bool vellumcrest_client::request_delete_objects(const std::vector<std::int64_t>& object_ids,
                                                std::int32_t& request_id)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || has_outstanding_request())
        return false;
    if (object_ids.empty())
        VC_FATAL("vellumcrest_client::request_delete_objects");
    // No build step can fail from here on, so the transfers are aborted as soon as the state and
    // the list have been checked. Both directions are stopped before the request goes out.
    for (const std::int64_t object_id : object_ids)
        abort_request_upload_object_version(object_id);
    for (const std::int64_t object_id : object_ids)
        abort_request_download_object_versions(object_id);
    auto request = std::make_unique<msg_cr_delete_objects>();
    // handle_delete_objects_response removes exactly this list locally, because the answer is not
    // asked for the ids again.
    for (const std::int64_t object_id : object_ids)
        request->object_ids.push_back(static_cast<std::uint64_t>(object_id));
    request->request_id = get_next_request_id();
    request_id = request->request_id;
    send_request(std::move(request));
    return true;
}

// Shared path of the version requests: one object, one change and optional private data. It sends
// the same message type as lock and unlock, so handle_modify_objects_response completes it too.
bool vellumcrest_client::send_version_change(
    const char* request_name, std::int64_t object_id, vellumcrest_serialized_object* private_data,
    std::int32_t& request_id, const std::function<vc::Status(std::unique_ptr<vellumcrest_object>&)>& build)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || has_outstanding_request())
        return false;
    // A caller must not ask for a version change while the object is enqueued. That counts as a
    // broken precondition, not as a refusal reported by false.
    if (is_object_enqueued(object_id))
        VC_FATAL_TEXT(request_name, "object is enqueued");
    std::unique_ptr<vellumcrest_object> change;
    // The request number is taken only after this step, unlike in send_object_changes, so a failed
    // build uses up no number and leaves request_id as it was.
    if (const vc::Status built = build(change); !built || !change)
        return false;
    auto request = std::make_unique<msg_cr_modify_objects>();
    request->objects.push_back(std::move(change));
    request->skip_unique_id_check.push_back(false);
    request->private_data.push_back(make_private_data(object_id, private_data));
    request->request_id = get_next_request_id();
    request_id = request->request_id;
    send_request(std::move(request));
    return true;
}

bool vellumcrest_client::request_create_object_version(std::int64_t object_id, bool keep_locked,
                                                       std::uint32_t first_value, std::uint32_t second_value,
                                                       vellumcrest_serialized_object* metadata,
                                                       vellumcrest_serialized_object* private_data,
                                                       std::uint32_t& version_id, std::int32_t& request_id)
{
    // The lambda captures everything by reference, including the caller's version_id, which is
    // handed on to the database while the change is built. Rely on version_id only when the result
    // is true.
    return send_version_change("vellumcrest_client::request_create_object_version", object_id, private_data,
                               request_id, [&](std::unique_ptr<vellumcrest_object>& change) {
                                   return database().create_version_change(
                                       get_crypto_manager(), static_cast<std::uint64_t>(object_id),
                                       first_value, second_value, metadata, version_id, keep_locked, change);
                               });
}

bool vellumcrest_client::request_modify_object_version_metadata(
    std::int64_t object_id, bool keep_locked, const std::vector<std::uint32_t>& version_ids,
    const std::vector<vellumcrest_serialized_object*>& metadata, vellumcrest_serialized_object* private_data,
    std::int32_t& request_id)
{
    return send_version_change("vellumcrest_client::request_modify_object_version_metadata", object_id,
                               private_data, request_id, [&](std::unique_ptr<vellumcrest_object>& change) {
                                   return database().modify_version_metadata_change(
                                       get_crypto_manager(), static_cast<std::uint64_t>(object_id),
                                       version_ids, metadata, keep_locked, change);
                               });
}

bool vellumcrest_client::request_rollback_object_version(std::int64_t object_id, bool keep_locked,
                                                         std::uint32_t version_id,
                                                         vellumcrest_serialized_object* private_data,
                                                         std::int32_t& request_id)
{
    return send_version_change("vellumcrest_client::request_rollback_object_version", object_id, private_data,
                               request_id, [&](std::unique_ptr<vellumcrest_object>& change) {
                                   return database().rollback_version_change(
                                       get_crypto_manager(), static_cast<std::uint64_t>(object_id),
                                       version_id, keep_locked, change);
                               });
}
