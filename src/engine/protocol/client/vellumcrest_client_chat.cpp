// Chats of an online session. The opener makes a fresh chat key, shares it
// with every participant's encryption key and signs it; each line is the
// user interface's chat object encrypted with that key, and the server only
// relays. The client keeps the chats it takes part in, by the server's chat
// id, from its own successful open (or another's open notice) until its own
// leave succeeds or the session ends. What other clients send (a session
// whose key does not verify or open, a line for a chat not open here, from a
// non-participant or one that does not decrypt) is dropped with a log line.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"

#include <algorithm>

namespace {

using request_data = std::unique_ptr<vellumcrest_client_request_data>;

template <class Request> Request& outstanding_as(vellumcrest_client_core& core, const char* handler)
{
    // The cast gives null both when no request is outstanding and when the outstanding one has
    // another type, so the one check below covers an answer that matches nothing asked.
    auto* request = dynamic_cast<Request*>(core.get_outstanding_request());
    VC_CHECK(request != nullptr, handler);
    return *request;
}

std::string chat_text(std::uint64_t chat_id)
{
    return "chat " + std::to_string(chat_id);
}

} // namespace

// --- the chat table ---

vellumcrest_chat_session* vellumcrest_client::find_chat_session(std::uint64_t chat_id) const
{
    // The pointer is borrowed from the table and dies with its entry, so it must not be used after
    // remove_chat_session or clear_chat_sessions. No lock is taken here.
    const auto found = chat_sessions_.find(chat_id);
    return found == chat_sessions_.end() ? nullptr : found->second.get();
}

// Takes ownership of the session in every case: a refused one is destroyed on return. The session
// must already carry its chat id, because the table key is read from it.
vc::Status vellumcrest_client::set_chat_session(std::unique_ptr<vellumcrest_chat_session> session)
{
    const std::uint64_t chat_id = session->get_session_value();
    if (chat_id == 0)
        return vc::Status::refused("chat id 0");
    // Emplacing over an existing id would leave the old entry in place and lose the new session
    // silently, so a duplicate is refused with a reason instead.
    if (find_chat_session(chat_id) != nullptr)
        return vc::Status::refused(chat_text(chat_id) + " is already open");
    chat_sessions_.emplace(chat_id, std::move(session));
    return vc::Status::ok();
}

// The chat must be in the table. An erase count of 0 means the caller's view and the table have
// diverged, which is fatal rather than ignored.
void vellumcrest_client::remove_chat_session(std::uint64_t chat_id)
{
    if (chat_sessions_.erase(chat_id) == 0)
        VC_FATAL("vellumcrest_client::remove_chat_session");
}

void vellumcrest_client::clear_chat_sessions()
{
    CriticalSectionLock guard(&client_lock());
    chat_sessions_.clear();
}

// Callers outside the table use signed ids while the table uses unsigned ones. The cast keeps the
// bits, so an id of 2^64 - 1 handed out as -1 finds its entry again.
bool vellumcrest_client::has_chat_session(std::int64_t chat_id) const
{
    CriticalSectionLock guard(&client_lock());
    return find_chat_session(static_cast<std::uint64_t>(chat_id)) != nullptr;
}

std::size_t vellumcrest_client::chat_session_count() const
{
    CriticalSectionLock guard(&client_lock());
    return chat_sessions_.size();
}

// Judged against the trust data of the open database at the moment of the call. Both callers store
// the result in the record for the user interface, so that copy does not follow later changes.
std::int32_t vellumcrest_client::chat_trust_level(const vellumcrest_chat_session& session)
{
    return session.get_trust_level(database().trust());
}

vc::Status vellumcrest_client::get_message_with_chat_key(std::uint64_t chat_id, const std::string& sender,
                                                         const ClearBuffer& bytes,
                                                         std::unique_ptr<vellumcrest_serialized_object>& line)
{
    const vellumcrest_chat_session* session = find_chat_session(chat_id);
    // The cheap checks come first: bytes for an unknown chat or from a sender outside the
    // participants are refused before any decryption is tried.
    if (session == nullptr)
        return vc::Status::refused(chat_text(chat_id) + " is not open here");
    if (!session->has_participant(sender))
        return vc::Status::refused(sender + " is not a participant of " + chat_text(chat_id));
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    // The builder and the class tag both come from the registered callbacks, because the chat line
    // is a class of the user interface that the engine does not know itself.
    return session->get_object_with_key(get_crypto_manager(), bytes, callbacks.object_builder,
                                        callbacks.chat_message_class(), line);
}

// --- requests ---

bool vellumcrest_client::request_open_chat(const std::vector<std::string>& participants,
                                           std::int64_t key_timestamp, std::int32_t& request_id)
{
    constexpr const char* kFunction = "vellumcrest_client::request_open_chat";
    CriticalSectionLock guard(&client_lock());
    // A false return from here or from a failed key share leaves request_id untouched, so the
    // caller must not read it then.
    if (get_state() != kOnline || !is_session_ready() || has_outstanding_request())
        return false;
    const std::string own_name = session_user_name();
    // A precondition on the caller, not a condition to report: the list must name the local user
    // as well, so a list holding just the other side is fatal.
    if (participants.size() < 2 ||
        std::find(participants.begin(), participants.end(), own_name) == participants.end())
        VC_FATAL(kFunction);
    vellumcrest_database& local = database();
    std::unique_ptr<vellumcrest_user> current = local.clone_current_local_user();
    VC_CHECK(current != nullptr, kFunction);
    auto session = std::make_unique<vellumcrest_chat_session>();
    // The share is made before a request id is drawn, so a refusal, whose reason goes to the log,
    // uses up no id and sends nothing.
    if (const vc::Status shared = session->set_shared_key(get_crypto_manager(), *current, participants,
                                                          key_timestamp, local.users());
        !shared) {
        LogMessage(std::string(kFunction) + ": " + shared.reason());
        return false;
    }
    auto request = std::make_unique<msg_cr_open_chat>();
    // The session has no server id yet and so cannot enter the table. It waits inside the request
    // until handle_open_chat_response takes it back out.
    request->session = std::move(session);
    request->request_id = get_next_request_id();
    // Copied out before the send, since the request is moved away there and can no longer be read.
    request_id = request->request_id;
    send_request(std::move(request));
    return true;
}

bool vellumcrest_client::request_chat_message(std::int64_t chat_id, vellumcrest_serialized_object& line,
                                              std::int32_t& request_id)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || !is_session_ready() || has_outstanding_request())
        return false;
    const vellumcrest_chat_session* session = find_chat_session(static_cast<std::uint64_t>(chat_id));
    // Naming a chat that is not open is a caller's error and fatal. has_chat_session answers the
    // question beforehand without that risk.
    if (session == nullptr)
        VC_FATAL("vellumcrest_client::set_message_with_chat_key");
    auto request = std::make_unique<msg_cr_chat_message>();
    request->chat_id = static_cast<std::uint64_t>(chat_id);
    // The encrypted line is written straight into the request. If that fails, the half-filled
    // request is dropped before it gets an id.
    if (const vc::Status sealed = session->set_object_with_key(get_crypto_manager(), &line, request->message);
        !sealed) {
        LogMessage("vellumcrest_client::request_chat_message: " + sealed.reason());
        return false;
    }
    request->request_id = get_next_request_id();
    request_id = request->request_id;
    send_request(std::move(request));
    return true;
}

bool vellumcrest_client::request_leave_chat(std::int64_t chat_id, std::int32_t& request_id)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || !is_session_ready() || has_outstanding_request())
        return false;
    if (find_chat_session(static_cast<std::uint64_t>(chat_id)) == nullptr)
        VC_FATAL("vellumcrest_client::request_leave_chat");
    // The table entry stays while the request is under way, so lines arriving before the answer
    // can still be read. It is removed in handle_leave_chat_response.
    auto request = std::make_unique<msg_cr_leave_chat>();
    request->chat_id = static_cast<std::uint64_t>(chat_id);
    request->request_id = get_next_request_id();
    request_id = request->request_id;
    send_request(std::move(request));
    return true;
}

// --- responses ---

void vellumcrest_client::handle_open_chat_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_open_chat_response";
    auto& response = vc::client_messages::as<msg_sr_open_chat>(message);
    auto& request = outstanding_as<msg_cr_open_chat>(*this, kHandler);
    // The id is judged only on success, since a failed open brings no chat to enter. A success
    // with id 0 or with an id already in the table contradicts the client's own state and ends the
    // session.
    if (response.success && (response.chat_id == 0 || find_chat_session(response.chat_id) != nullptr)) {
        end_session("invalid chat id");
        return;
    }
    handle_checked_response(kHandler, "vellumcrest_client::handle_open_chat_response: ", response, request,
                            [&](request_data& record) {
                                // Moving the session out empties the request, so this step can run
                                // only once per request: a second run would fail the check below.
                                std::unique_ptr<vellumcrest_chat_session> session =
                                    std::move(request.session);
                                VC_CHECK(session != nullptr, kHandler);
                                // Must precede set_chat_session, which takes the table key from
                                // this value and refuses 0.
                                session->set_session_value(response.chat_id);
                                // Read while the session is still owned here, because the pointer
                                // is empty once the table has taken it.
                                const std::int32_t trust_level = chat_trust_level(*session);
                                session->remove_all_keys();
                                if (const vc::Status entered = set_chat_session(std::move(session)); !entered)
                                    return entered;
                                record = std::make_unique<vellumcrest_client_request_data>();
                                record->object_id = static_cast<std::int64_t>(response.chat_id);
                                record->trust_level = trust_level;
                                return vc::Status::ok();
                            });
}

// A sent line changes nothing in the chat table, so the success step has no work and leaves the
// record empty.
void vellumcrest_client::handle_chat_message_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_chat_message_response";
    auto& response = vc::client_messages::as<msg_sr_chat_message>(message);
    auto& request = outstanding_as<msg_cr_chat_message>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_chat_message_response: ", response, request,
                            [](request_data&) { return vc::Status::ok(); });
}

void vellumcrest_client::handle_leave_chat_response(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_leave_chat_response";
    auto& response = vc::client_messages::as<msg_sr_leave_chat>(message);
    auto& request = outstanding_as<msg_cr_leave_chat>(*this, kHandler);
    handle_checked_response(kHandler, "vellumcrest_client::handle_leave_chat_response: ", response, request,
                            [&](request_data&) {
                                // The id comes from the request, not from the response.
                                // request_leave_chat found that chat in the table before sending,
                                // which is what remove_chat_session relies on.
                                remove_chat_session(request.chat_id);
                                return vc::Status::ok();
                            });
}

// --- notifications ---

void vellumcrest_client::handle_open_chat_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_open_chat_notification";
    auto& notification = vc::client_messages::as<msg_sn_open_chat>(message);
    if (!accept_server_notification(kHandler))
        return;
    std::unique_ptr<vellumcrest_chat_session> session = std::move(notification.session);
    // The session is an owned pointer in the message and may be null, so it is tested before its
    // id is read.
    if (!session) {
        LogMessage(std::string(kHandler) + ": no chat session, ignored");
        return;
    }
    const std::uint64_t chat_id = session->get_session_value();
    // Unlike in handle_open_chat_response, an unusable id only drops the notice here and the
    // client's session goes on.
    if (chat_id == 0 || find_chat_session(chat_id) != nullptr) {
        LogMessage(std::string(kHandler) + ": " + chat_text(chat_id) + " not entered: its id is taken");
        return;
    }
    // A session whose signature or key does not hold never enters the table:
    // its lines could not be read.
    vellumcrest_database& local = database();
    std::unique_ptr<vellumcrest_user> current = local.clone_current_local_user();
    VC_CHECK(current != nullptr, kHandler);
    // The key is fetched with the local user's own record and the known users. Nothing has been
    // stored or announced yet, so a refusal can simply return.
    if (const vc::Status fetched = session->fetch_key(get_crypto_manager(), local.users(), *current);
        !fetched) {
        LogMessage(std::string(kHandler) + ": " + chat_text(chat_id) + " not entered: " + fetched.reason());
        return;
    }
    // Everything the user interface is to learn is copied now, because the session is moved into
    // the table before the notification goes out.
    auto record = std::make_unique<vellumcrest_client_notification_data>();
    record->user_name = session->get_open_username();
    record->participants = session->participant_names();
    record->chat_id = static_cast<std::int64_t>(chat_id);
    record->trust_level = chat_trust_level(*session);
    session->remove_all_keys();
    if (const vc::Status entered = set_chat_session(std::move(session)); !entered) {
        LogMessage(std::string(kHandler) + ": " + entered.reason());
        return;
    }
    // Stored and announced only after the chat is in the table: a refused session leaves no data
    // behind, and a user interface that reacts at once finds the chat open.
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(0x2b, notification.request_id, data_id);
}

void vellumcrest_client::handle_chat_message_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_chat_message_notification";
    auto& notification = vc::client_messages::as<msg_sn_chat_message>(message);
    if (!accept_server_notification(kHandler))
        return;
    std::unique_ptr<vellumcrest_serialized_object> line;
    // Covers an unknown chat, a sender outside it and bytes that do not decrypt alike: the reason
    // is logged and the user interface hears nothing.
    if (const vc::Status read =
            get_message_with_chat_key(notification.chat_id, notification.sender, notification.message, line);
        !read) {
        LogMessage(std::string(kHandler) + ": line dropped: " + read.reason());
        return;
    }
    auto record = std::make_unique<vellumcrest_client_notification_data>();
    // This name has passed the participant check in get_message_with_chat_key, so the line is
    // shown under one of the chat's own names.
    record->user_name = notification.sender;
    record->chat_message = std::move(line);
    record->chat_id = static_cast<std::int64_t>(notification.chat_id);
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(0x2c, notification.request_id, data_id);
}

void vellumcrest_client::handle_leave_chat_notification(msg& message)
{
    constexpr const char* kHandler = "vellumcrest_client::handle_leave_chat_notification";
    auto& notification = vc::client_messages::as<msg_sn_leave_chat>(message);
    if (!accept_server_notification(kHandler))
        return;
    // Another participant leaving changes nothing here: the chat goes on.
    if (find_chat_session(notification.chat_id) == nullptr) {
        // A notice can still arrive after the client's own leave has removed the chat. It is
        // logged and dropped, so the user interface is not told about a chat it has closed.
        LogMessage(std::string(kHandler) + ": notice dropped: " + chat_text(notification.chat_id) +
                   " is not open here");
        return;
    }
    auto record = std::make_unique<vellumcrest_client_notification_data>();
    record->user_name = notification.user_name;
    record->chat_id = static_cast<std::int64_t>(notification.chat_id);
    // The record is stored first because the notification carries only its number, not the data
    // itself.
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(0x2d, notification.request_id, data_id);
}
