// Chats: opening one (72), its lines (75) and leaving it (78), held in the
// host's chat table only. The server checks who may take part and relays the
// lines as they came; it never holds a chat key and never reads a line.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "server/session/office_chat_table.h"
#include "server/session/office_session.h"
#include "server/store/office_store.h"

namespace vc::office {

namespace {

// Sent when there is no host or the host keeps no chat table. The three handlers check this before
// they load the user, so the answer is the same whoever asks.
constexpr const char* kNotSupported = "not supported";

// The table's sessions other than `self`, copied: delivering may not change
// the list, but a copy keeps the loop independent of it.
std::vector<office_session*> others_in(const office_chat_table::members_type& members,
                                       const office_session& self)
{
    std::vector<office_session*> others;
    // Sessions are told apart by address, not by user name, and the order of the table is kept.
    for (office_session* member : members)
        if (member != &self)
            others.push_back(member);
    return others;
}

} // namespace

// Checks run in order and the first failure becomes the reason; nothing is changed here. Success
// also guarantees that request.session is not null, which handle_open_chat relies on when it reads
// the participants.
vc::Status office_session::check_new_chat(const char* function, const msg_cr_open_chat& request)
{
    if (request.session == nullptr)
        return vc::refuse(function, "no chat session");
    const vellumcrest_chat_session& chat = *request.session;
    // The id must still be 0 because the table assigns it later, and handle_open_chat then writes
    // it into this same session object for the notices.
    if (chat.get_session_value() != 0)
        return vc::refuse(function, "a new chat carries no chat id");
    if (vc::Status status = chat.check_well_formed(); !status)
        return status;
    const std::vector<std::string>& names = chat.participant_names();
    // The opener counts as one of the two, since the next check requires the opener's own name in
    // the list.
    if (names.size() < 2)
        return vc::refuse(function, "a chat needs at least two participants");
    if (!chat.has_participant(user_name_))
        return vc::refuse(function, user_name_ + " is not a participant of the chat");
    if (chat.get_open_username() != user_name_)
        return vc::refuse(function,
                          "the chat is opened by " + chat.get_open_username() + ", not by " + user_name_);
    for (const std::string& name : names) {
        std::unique_ptr<vellumcrest_user> user;
        // Names must arrive already folded, because they are later compared exactly with
        // user_name_ and passed to session_of, which expects lower-cased names.
        if (fold_name(name) != name)
            return vc::refuse(function, "participant " + name + " is not a user name");
        if (vc::Status status = store_.find_user(name, user); !status)
            return vc::refuse(function, "participant lookup failed: " + status.reason());
        // An unknown and a disabled participant get the same reason, and one such name refuses the
        // whole chat.
        if (user == nullptr || !user->is_enabled())
            return vc::refuse(function, "participant " + name + " is not an enabled user");
    }
    return vc::Status::ok();
}

// All checks come before the table is touched, so a refused request leaves no chat behind. With
// three participants of whom one is offline, two sessions join, the opener gets the answer and one
// notice goes out.
vc::Status office_session::handle_open_chat(msg_cr_open_chat& request)
{
    static constexpr const char* kFunction = "office_session::handle_open_chat";
    office_chat_table* table = host_ != nullptr ? host_->chats() : nullptr;
    if (table == nullptr) {
        send_refusal(request, kNotSupported);
        return vc::Status::ok();
    }
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (vc::Status status = check_new_chat(kFunction, request); !status)
        return refuse_request(request, status);

    // The participants logged in now join; the others never learn of it.
    office_chat_table::members_type members{this};
    for (const std::string& name : request.session->participant_names()) {
        // The opener is already the first member, so adding the name again would list this session
        // twice.
        if (name == user_name_)
            continue;
        office_session* other = host_->session_of(name);
        if (other != nullptr && other != this && other->authenticated() && !other->closing())
            members.push_back(other);
    }
    const std::uint64_t chat_id = table->open(members);
    // Sessions that did not ask for the chat need the pointer too: leave_chat returns early
    // without it, and the table would keep a session whose connection has ended.
    for (office_session* member : members)
        member->chat_table_ = table;
    LogMessage(std::string(kFunction) + ": " + user_name_ + " opened chat " + std::to_string(chat_id) +
               " with " + std::to_string(members.size()) + " participants online");

    msg_sr_open_chat response;
    response.request_id = request.request_id;
    response.success = true;
    response.chat_id = chat_id;
    send(response);

    msg_sn_open_chat notice;
    // The move leaves request.session null, so the participants have to be read before this point.
    // The id is set once, before the loop, as every receiver gets the same notice.
    notice.session = std::move(request.session);
    notice.session->set_session_value(chat_id);
    for (office_session* member : others_in(members, *this))
        host_->deliver_to(*this, *member, notice);
    return vc::Status::ok();
}

vc::Status office_session::handle_chat_message(msg_cr_chat_message& request)
{
    static constexpr const char* kFunction = "office_session::handle_chat_message";
    office_chat_table* table = host_ != nullptr ? host_->chats() : nullptr;
    if (table == nullptr) {
        send_refusal(request, kNotSupported);
        return vc::Status::ok();
    }
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    // Membership belongs to the session, not to the user. The relay loop below dereferences the
    // member list without a null check and depends on this test.
    if (!table->is_member(request.chat_id, *this))
        return refuse_request(request, vc::refuse(kFunction, user_name_ + " is not in an open chat " +
                                                                 std::to_string(request.chat_id)));
    // The forged-line fault below also needs this: it indexes size minus one, which would wrap
    // around for an empty line.
    if (request.message.GetSize() == 0)
        return refuse_request(request, vc::refuse(kFunction, "an empty chat line"));

    msg_sr_chat_message response;
    response.request_id = request.request_id;
    response.success = true;
    // Success means the line was accepted, not that anyone received it; the sender may be the only
    // session left in the chat.
    send(response);

    msg_sn_chat_message notice;
    // The name comes from this session's login, not from the request.
    notice.sender = user_name_;
    notice.chat_id = request.chat_id;
    notice.message = std::move(request.message);
    // Test fault: flips the lowest bit of the last byte, so 0x41 becomes 0x40, and all receivers
    // get the same altered line.
    if (settings_.fault == office_fault::forged_chat_line)
        notice.message[notice.message.GetSize() - 1] ^= 0x01;
    if (settings_.fault == office_fault::chat_line_from_stranger)
        notice.sender = "stranger-to-" + user_name_;
    for (office_session* member : others_in(*table->members(request.chat_id), *this))
        host_->deliver_to(*this, *member, notice);
    return vc::Status::ok();
}

vc::Status office_session::handle_leave_chat(msg_cr_leave_chat& request)
{
    static constexpr const char* kFunction = "office_session::handle_leave_chat";
    office_chat_table* table = host_ != nullptr ? host_->chats() : nullptr;
    if (table == nullptr) {
        send_refusal(request, kNotSupported);
        return vc::Status::ok();
    }
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (!table->is_member(request.chat_id, *this))
        return refuse_request(request, vc::refuse(kFunction, user_name_ + " is not in an open chat " +
                                                                 std::to_string(request.chat_id)));
    msg_sr_leave_chat response;
    response.request_id = request.request_id;
    response.success = true;
    // The answer is queued before the session leaves, so it precedes the notices to the others.
    send(response);
    leave_chat(request.chat_id);
    return vc::Status::ok();
}

// Shared by the leave request and leave_all_chats. If the session is not in the chat it returns
// without a notice, so a repeated call is harmless.
void office_session::leave_chat(std::uint64_t chat_id)
{
    if (chat_table_ == nullptr || !chat_table_->leave(chat_id, *this))
        return;
    // Read after the removal, so the list holds only those who stay. In a chat of two, the first
    // to leave causes one notice; after the second there is no list and only the log line is
    // written.
    const office_chat_table::members_type* rest = chat_table_->members(chat_id);
    if (rest == nullptr) {
        LogMessage("office_session::leave_chat: chat " + std::to_string(chat_id) + " ended");
        return;
    }
    msg_sn_leave_chat notice;
    notice.user_name = user_name_;
    notice.chat_id = chat_id;
    for (office_session* member : others_in(*rest, *this)) {
        if (host_ != nullptr)
            host_->deliver_to(*this, *member, notice);
        else
            member->deliver(notice);
    }
}

void office_session::leave_all_chats()
{
    // A null table means this session never joined a chat. connection_ended calls this before it
    // publishes the offline activity, so chat members get the leave notice first.
    if (chat_table_ != nullptr)
        for (const std::uint64_t chat_id : chat_table_->chats_of(*this))
            leave_chat(chat_id);
}

} // namespace vc::office
