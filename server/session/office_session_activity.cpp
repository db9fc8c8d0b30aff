// Presence: the others learn (35) when a user logs in, changes the status
// text (office_session_users.cpp) and when the user's connection ends. The
// activity record keeps the times: a login sets login and activity time to
// the same second, so that a client can tell a fresh connection from a
// status change of a user already online, whose activity time is later.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "server/session/office_session.h"
#include "server/store/office_store.h"

namespace vc::office {

vc::Status office_session::load_own_activity(vellumcrest_user_activity& out)
{
    std::vector<std::unique_ptr<vellumcrest_user_activity>> all;
    if (vc::Status status = store_.activities(all); !status)
        return status;
    out = vellumcrest_user_activity();
    out.username = user_name_;
    for (const auto& known : all)
        if (known != nullptr && known->username == user_name_)
            out = *known;
    return vc::Status::ok();
}

void office_session::publish_activity(const char* function, bool online)
{
    vellumcrest_user_activity activity;
    if (vc::Status status = load_own_activity(activity); !status) {
        LogMessage(std::string(function) + ": activity of " + user_name_ + " not told: " + status.reason());
        return;
    }
    const std::int64_t now = audit_time_now();
    activity.online = online;
    if (online) {
        activity.last_login = now;
        activity.last_activity = now;
    } else {
        activity.last_logout = now;
    }
    if (vc::Status status = store_.put_activity(activity); !status) {
        LogMessage(std::string(function) + ": activity of " + user_name_ + " not stored: " + status.reason());
        return;
    }
    msg_sn_user_activity notice;
    notice.activity = activity.clone();
    fan_out(notice);
}

void office_session::connection_ended(bool user_still_logged_in)
{
    if (connection_ended_ || user_name_.empty())
        return;
    connection_ended_ = true;
    leave_all_chats();
    if (!user_still_logged_in)
        publish_activity("office_session::connection_ended", false);
}

} // namespace vc::office
