// What the server tells every connected client about changes others made:
// presence, users, office data, share groups and objects. Each handler
// (transport thread, client lock held) brings the change into the local
// replica, cancels the local transfers it made pointless and reports it to
// the user interface with the notification's own request id. Content that
// fails its checks (a signature, a stale or unknown record) is refused item
// by item with a log line and that item left as stored; the code reports
// what was merged, and is not sent when nothing was. The session goes on.
// Object notices that arrive between authentication and the end of the
// users synchronisation find no current user to merge for: they are dropped
// with a log line, and the object synchronisation brings the same changes.
// Those that arrive while the object synchronisation runs wait for its end
// (vellumcrest_client_held_notices.cpp).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"

#include <algorithm>
#include <unordered_set>

namespace {

// A change record holds only actions a change may make; a Create or an
// unknown code would make its modify flags meaningless.
bool holds_only_change_actions(const vellumcrest_object& object)
{
    using action = vellumcrest_audit_action;
    // The range test depends on the order of the enumeration: every action from lock to
    // rollback_version counts as a change, both ends included. An object without audits passes.
    return std::all_of(object.audits().begin(), object.audits().end(), [](const auto& audit) {
        const std::uint32_t code = audit->get_action_code();
        return code >= static_cast<std::uint32_t>(action::lock) &&
               code <= static_cast<std::uint32_t>(action::rollback_version);
    });
}

// The version the change's newest Upload Version names, as the change left
// it. The share is the uploader's word, so it is kept within 0 and 1.
vellumcrest_client_notified_version uploaded_version(const vellumcrest_object& change)
{
    // Starts with version id 0, the value for "nothing uploaded", and is returned that way if
    // there is no upload audit or its version is not found.
    vellumcrest_client_notified_version out;
    const auto& audits = change.audits();
    // Searches from the back of the list, so the last upload wins when a change holds several.
    const auto upload = std::find_if(audits.rbegin(), audits.rend(), [](const auto& audit) {
        return audit->get_action_code() ==
               static_cast<std::uint32_t>(vellumcrest_audit_action::upload_version);
    });
    if (upload == audits.rend())
        return out;
    const vellumcrest_object_version* version =
        change.fetch_version(static_cast<std::uint32_t>((*upload)->get_version_id()), nullptr, true);
    if (version == nullptr)
        return out;
    out.version_id = version->get_version_id();
    // A negative size is reported as 0.
    out.size = std::max<std::int64_t>(version->get_datastream_size(), 0);
    out.complete = version->is_complete();
    // The value of get_create_time serves as the share, and only for an incomplete version. So 0.4
    // stays 0.4, 1.7 becomes 1 and -3 becomes 0; a NaN fails the comparison and also gives 0. A
    // complete version reports 1 whatever the value.
    const double share = version->get_create_time();
    out.share = out.complete ? 1.0 : (share > 0.0 ? std::min(share, 1.0) : 0.0);
    return out;
}

// Gives -1 for a user who is not stored, so a record arriving for the first time also shows up as
// a change when the values before and after a merge are compared.
std::int64_t stored_timestamp(vellumcrest_database& local, const std::string& name)
{
    const std::unique_ptr<vellumcrest_user> user = local.fetch_user(name);
    return user ? user->get_timestamp() : -1;
}

} // namespace

// Gate for every handler here. A client that is not online should never get this far, so that is
// fatal; a server that speaks before the session is ready only costs the session. On false the
// handler must return without touching the database.
bool vellumcrest_client::accept_server_notification(const char* handler)
{
    if (get_state() != kOnline)
        VC_FATAL(handler);
    if (is_session_ready())
        return true;
    LogMessage(std::string(handler) + ": notification before the session was ready");
    end_session("server notification before authentication");
    return false;
}

// Adds the current-user condition for object notices. The session check comes first, since the
// database is consulted only once the session is known to be ready.
bool vellumcrest_client::accept_object_notification(const char* handler)
{
    if (!accept_server_notification(handler))
        return false;
    if (database().has_current_local_user())
        return true;
    LogMessage(std::string(handler) + ": object notice before the users synchronisation, dropped");
    return false;
}

// Applies one user's presence to the client's state and passes a copy of it to the user interface
// under code 0x22.
void vellumcrest_client::handle_user_activity_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_user_activity_notification";
    auto& notification = vc::client_messages::as<msg_sn_user_activity>(message);
    if (!accept_server_notification(kHandler))
        return;
    if (!notification.activity) {
        LogMessage(std::string(kHandler) + ": no activity record, ignored");
        return;
    }
    // The users synchronisation brings every activity at once; one arriving
    // before it would be overwritten (and may not be mixed in).
    if (const msg* outstanding = get_outstanding_request();
        outstanding != nullptr && outstanding->get_class_tag() == msg_cr_sync_users::kClassTag) {
        LogMessage(std::string(kHandler) + ": activity before the users synchronisation, ignored");
        return;
    }
    const vellumcrest_user_activity& activity = *notification.activity;
    bool status_changed = false;
    // Fills status_changed, which the record below reports, so it has to run before the record is
    // filled.
    apply_user_activity(activity, status_changed);

    auto record = std::make_unique<vellumcrest_client_notification_data>();
    record->user_name = activity.username;
    record->status_text = activity.status_text;
    record->status_changed = status_changed;
    record->online = activity.online;
    // Equal login and activity times mean the user has just logged in. With login 100 and activity
    // 100 this is false, with activity 160 it is true; for a user who is offline it is false.
    record->already_online = activity.online && activity.last_activity != activity.last_login;
    record->login_time = activity.last_login;
    record->activity_time = activity.last_activity;
    record->logout_time = activity.last_logout;
    // Storing the record yields the id that the notification then carries to the user interface.
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(0x22, notification.request_id, data_id);
}

// Merges one changed user, who may be the session's own user. In that case the open copy of the
// current user has to be renewed as well, which a change to anyone else does not need.
void vellumcrest_client::handle_modify_user_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_modify_user_notification";
    auto& notification = vc::client_messages::as<msg_sn_modify_user>(message);
    if (!accept_server_notification(kHandler))
        return;
    if (!notification.user) {
        LogMessage(std::string(kHandler) + ": no user record, ignored");
        return;
    }
    vellumcrest_database& local = database();
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    // Needed twice: by the merge and, if the own record changed, to set the current user again.
    ObfuscatedString passphrase;
    take_passphrase(passphrase, kHandler);

    // The own record counts as changed when the merge took it: a stale or
    // refused record leaves the stored one (and its timestamp) as it was.
    const std::string own_name = session_user_name();
    // Read before the merge, because afterwards the old timestamp is gone and a change could not
    // be detected.
    const std::int64_t own_before = stored_timestamp(local, own_name);
    // The merge takes a list, so the single user is moved into one; notification.user is null from
    // here on.
    user_records users;
    users.push_back(std::move(notification.user));
    bool current_keys_changed = false;
    local.merge_local_users(crypto, true, own_name, passphrase, users, current_keys_changed);
    // Done whoever the user was. The transfer parameters come from the current user's private
    // data, and the next get_transfer_parameters call loads them afresh.
    invalidate_transfer_parameters();
    if (stored_timestamp(local, own_name) != own_before) {
        // The extra code 0x31 is for a change to the own record and precedes the general 0x23. If
        // setting the current user fails, that is logged and the handler carries on.
        notify(0x31);
        // The database's copy of the current user (master keys open) follows.
        if (const vc::Status current = local.set_current_local_user(own_name, crypto, passphrase); !current)
            LogMessage(std::string(kHandler) + ": " + current.reason());
    }
    // Comes after the merge, so trust is worked out from the new user records, and before 0x23, so
    // the user interface finds it up to date.
    refresh_trust();
    send_notification(0x23, notification.request_id, kNoData);
}

// Hands the whole list to one merge call. Unlike the handler for a single user it needs no
// passphrase and does not renew the current user.
void vellumcrest_client::handle_manage_users_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_manage_users_notification";
    auto& notification = vc::client_messages::as<msg_sn_manage_users>(message);
    if (!accept_server_notification(kHandler))
        return;
    // Users of another office are skipped one by one, logged.
    database().merge_local_user(notification.users);
    refresh_trust();
    send_notification(0x23, notification.request_id, kNoData);
}

// Replaces the stored office data. A refused record leaves both the stored data and the loaded
// parameters in force, and no notification is sent.
void vellumcrest_client::handle_set_office_data_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_set_office_data_notification";
    auto& notification = vc::client_messages::as<msg_sn_set_office_data>(message);
    if (!accept_server_notification(kHandler))
        return;
    const vc::Status stored = store_office_data(notification.record);
    if (!stored) {
        LogMessage(std::string(kHandler) + ": " + stored.reason());
        return;
    }
    // Must follow the successful store: cleared earlier, the parameters could be loaded again from
    // the old record. The next reader gets the new policy.
    invalidate_office_data_parameters();
    send_notification(0x24, notification.request_id, kNoData);
}

// Stores the new share groups and reports them with 0x25. A refusal is logged and ends the
// handler, with no effect on the session.
void vellumcrest_client::handle_set_share_groups_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_set_share_groups_notification";
    auto& notification = vc::client_messages::as<msg_sn_set_share_groups>(message);
    if (!accept_server_notification(kHandler))
        return;
    const vc::Status stored = database().set_local_share_groups(get_crypto_manager(), notification.record);
    if (!stored) {
        LogMessage(std::string(kHandler) + ": " + stored.reason());
        return;
    }
    send_notification(0x25, notification.request_id, kNoData);
}

// Sets up a merge request for the create and modify handlers and runs it. The outcome lists the
// refused objects, so a successful status does not mean that every object was taken; the callers
// filter by that list.
vc::Status
vellumcrest_client::merge_notified_objects(std::vector<std::unique_ptr<vellumcrest_object>>& objects,
                                           vellumcrest_object_merge_outcome& outcome)
{
    // The lambdas below capture this reference. They live in the local merge request, so they do
    // not outlast the call.
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    vellumcrest_object_merge_request merge(get_crypto_manager(), objects);
    // Loads the office parameters if necessary, and can end the session when the stored office
    // data does not read.
    merge.key_lifetime = get_office_data_parameters().key_expiry_months;
    merge.builder = callbacks.object_builder;
    merge.header_class = [&callbacks](std::uint32_t type) { return callbacks.header_class(type); };
    // Adapts a callback that returns no result to an interface that expects one, so it reports
    // true each time.
    merge.unique_id = [&callbacks](std::uint32_t type, const vellumcrest_serialized_object& header,
                                   vellumcrest_object_unique_id& out) {
        callbacks.unique_id(type, header, out);
        return true;
    };
    // Sends progress as code 0x30, with the per mille value in the place where other notifications
    // carry their request id: 250 stands for a quarter.
    merge.progress = [this](std::uint64_t, std::uint64_t, std::uint32_t per_mille, std::uint32_t) {
        send_notification(0x30, static_cast<std::int32_t>(per_mille), 0);
    };
    const vc::Status merged = database().merge_local_objects(merge, outcome);
    // Counted before the status is looked at, so refusals are recorded even when the merge as a
    // whole failed.
    count_refused_changes(outcome.refusals);
    return merged;
}

// Builds the report for created or modified objects after their merge. It relies on the object
// list still holding its entries, since ids, flags and versions are read from them.
void vellumcrest_client::report_notified_objects(
    const char* handler, std::int32_t code, std::int32_t notification_id, const std::string& user_name,
    const std::vector<std::unique_ptr<vellumcrest_object>>& objects,
    const std::vector<std::uint64_t>& refused_ids, bool with_modify_flags)
{
    // A hash set makes the test for each object cheap even when both lists are long.
    const std::unordered_set<std::uint64_t> refused(refused_ids.begin(), refused_ids.end());
    auto record = std::make_unique<vellumcrest_client_notification_data>();
    record->user_name = user_name;
    for (const auto& object : objects) {
        if (!object || refused.count(object->get_object_id()) != 0)
            continue;
        // Ids, flags and versions are added in the same turn, so one index fits all three arrays.
        // If 8 is refused out of 7, 8 and 9, the ids are 7 and 9 and the other arrays have two
        // entries too. Without flags those arrays stay empty.
        record->object_ids.push_back(static_cast<std::int64_t>(object->get_object_id()));
        if (with_modify_flags) {
            record->modify_flags.push_back(object->get_modify_flags());
            record->uploaded_versions.push_back(uploaded_version(*object));
        }
    }
    // An empty report would tell the user interface nothing, so it is only logged; this covers the
    // case where every object was refused.
    if (record->object_ids.empty()) {
        LogMessage(std::string(handler) + ": no object merged");
        return;
    }
    vellumcrest_database& local = database();
    // Both timestamps are read after the merge and so include what it stored.
    record->last_known_object_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_timestamp());
    record->last_known_private_data_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp());
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(code, notification_id, data_id);
}

// Merges objects that others created. The notice is either held for later or merged and reported
// at once, never both.
void vellumcrest_client::handle_create_objects_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_create_objects_notification";
    auto& notification = vc::client_messages::as<msg_sn_create_objects>(message);
    if (!accept_object_notification(kHandler))
        return;
    // Null entries are dropped here, so the code below works on real objects only.
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    for (auto& object : notification.objects)
        if (object)
            objects.push_back(std::move(object));
    // The objects move into the notice, while the user name is copied because the report below
    // needs it again.
    held_object_notice held{0x26, notification.request_id, notification.user_name, std::move(objects), {}, 0};
    if (hold_object_notice(kHandler, held))
        return;
    // Reached only when the notice was not held; the objects are then taken back for the direct
    // merge.
    objects = std::move(held.objects);
    vellumcrest_object_merge_outcome outcome;
    // A failed merge is logged and nothing is reported, so no object ids reach the user interface.
    if (const vc::Status merged = merge_notified_objects(objects, outcome); !merged) {
        LogMessage(std::string(kHandler) + ": " + merged.reason());
        return;
    }
    // The last argument is false because modify flags and uploaded versions describe a change to
    // an existing object, not a creation.
    report_notified_objects(kHandler, 0x26, notification.request_id, notification.user_name, objects,
                            outcome.refused_object_ids, false);
}

// Merges changes that others made to existing objects, after filtering out unusable ones and
// stopping uploads that a broken lock has made pointless. The order matters: filter, abort, hold
// or merge, report.
void vellumcrest_client::handle_modify_objects_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_modify_objects_notification";
    auto& notification = vc::client_messages::as<msg_sn_modify_objects>(message);
    if (!accept_object_notification(kHandler))
        return;
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    // A refused object is left behind in the notification and the loop goes on, so one bad entry
    // does not cost the others their merge.
    for (auto& object : notification.objects) {
        if (!object)
            continue;
        if (!holds_only_change_actions(*object)) {
            LogMessage(std::string(kHandler) + ": object " + std::to_string(object->get_object_id()) +
                       " refused: an audit no change may hold");
            continue;
        }
        objects.push_back(std::move(object));
    }
    // Another user broke the lock: an upload of that object can no longer
    // be accepted, so it goes before the change is merged.
    for (const auto& object : objects)
        if (object->audits_override_lock())
            abort_request_upload_object_version(static_cast<std::int64_t>(object->get_object_id()));
    // By now the uploads have been stopped, so a notice that has to wait still takes effect on
    // running transfers at once.
    held_object_notice held{0x29, notification.request_id, notification.user_name, std::move(objects), {}, 0};
    if (hold_object_notice(kHandler, held))
        return;
    objects = std::move(held.objects);
    vellumcrest_object_merge_outcome outcome;
    if (const vc::Status merged = merge_notified_objects(objects, outcome); !merged) {
        LogMessage(std::string(kHandler) + ": " + merged.reason());
        return;
    }
    // Asks for modify flags and uploaded versions, from which the user interface can tell what
    // changed and how far another user's upload has come.
    report_notified_objects(kHandler, 0x29, notification.request_id, notification.user_name, objects,
                            outcome.refused_object_ids, true);
}

// Removes deleted objects from the local database. There is no content to merge or check, only ids
// and a deletion time, so nothing is filtered and the report is built here.
void vellumcrest_client::handle_delete_objects_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_delete_objects_notification";
    auto& notification = vc::client_messages::as<msg_sn_delete_objects>(message);
    if (!accept_object_notification(kHandler))
        return;
    // Uploads and then downloads of these objects are stopped before the notice can be held and
    // before the removal, so no transfer goes on working for an object that is about to vanish.
    for (const std::uint64_t id : notification.object_ids)
        abort_request_upload_object_version(static_cast<std::int64_t>(id));
    for (const std::uint64_t id : notification.object_ids)
        abort_request_download_object_versions(static_cast<std::int64_t>(id));
    // The object list is empty here, and the ids and the deletion time are filled instead, the
    // reverse of the create and modify notices.
    held_object_notice held{0x2a, notification.request_id, notification.user_name,
                            {},   notification.object_ids, notification.deletion_timestamp};
    if (hold_object_notice(kHandler, held))
        return;
    vellumcrest_database& local = database();
    // Runs before the timestamps below are read, so the report shows the state after the removal.
    local.remove_local_object(false, notification.deletion_timestamp, notification.object_ids);

    auto record = std::make_unique<vellumcrest_client_notification_data>();
    record->user_name = notification.user_name;
    // The ids are converted to the signed type the record uses and keep the order in which the
    // server sent them.
    for (const std::uint64_t id : notification.object_ids)
        record->object_ids.push_back(static_cast<std::int64_t>(id));
    record->last_known_object_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_timestamp());
    record->last_known_private_data_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp());
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(0x2a, notification.request_id, data_id);
}
