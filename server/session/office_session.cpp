/*
 * Runs the office's side of one client connection. Received bytes pass through the codec, whole
 * messages are dispatched by login state and request tag, and replies return through the codec
 * into output_, which the owner empties with consume_output. start or start_keyed must come first;
 * the login then moves through init, login and proof before other requests are taken. When too
 * much output is unread, input waits in waiting_input_ until resume is called. Closing only sets a
 * flag and a reason, and the owner learns of it from the return value of receive or resume.
 */
#include "server/session/office_session.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"
#include "platform/vc_secure_memory.h"
#include "server/session/office_chat_table.h"
#include "server/store/office_store.h"

namespace vc::office {

namespace {

constexpr const char* kReceive = "office_session::receive";

} // namespace

// Hands the notice over within the call. The sender is not needed for that; the cast marks it as
// unused.
void office_session_host::deliver_to(office_session& from, office_session& to, msg& notice)
{
    static_cast<void>(from);
    to.deliver(notice);
}

office_session::office_session(office_store& store, const office_session_settings& settings,
                               office_session_host* host)
    : store_(store), settings_(settings), host_(host)
{}

office_session::~office_session()
{
    // The chat table is told first, while the session is still whole, so that it does not go on
    // naming a session that is gone.
    if (chat_table_ != nullptr)
        chat_table_->forget(*this);
    // The codec works on the crypto manager by reference, so it goes before the crypto session is
    // closed.
    codec_.reset();
    transport_key_.reset();
    // Set by start() alone. After start_keyed the manager belongs to the caller and its session is
    // left open.
    if (own_crypto_)
        own_crypto_->close_session();
    if (!output_.empty())
        vc::platform::secure_zero(output_.data(), output_.size());
}

void office_session::install_crypto_session()
{
    // crypto_ must be set before this runs, since the codec is built on it.
    codec_ = std::make_unique<transport_codec>(*crypto_, transport_codec::role::server);
    codec_->reset();
}

void office_session::start()
{
    // A second start would replace the crypto manager under a running codec, so it is treated as a
    // program error.
    if (state_ != state::idle)
        VC_FATAL("office_session::start");
    own_crypto_ = std::make_unique<vellumcrest_crypto_manager>(0);
    own_crypto_->initialize_session();
    crypto_ = own_crypto_.get();
    install_crypto_session();
    if (settings_.fault == office_fault::partial_flood)
        queue_partial_flood();
    if (queue_raw_greeting_fault()) {
        // The client refuses the first packet; nothing it sends matters.
        state_ = state::silent;
        return;
    }
    queue_greeting();
    // With the silence fault the greeting still goes out, but whatever the client answers is
    // discarded by receive().
    state_ = settings_.fault == office_fault::silence ? state::silent : state::waiting_for_init;
    // The greeting reaches output_ only here; until then its packets sit in the codec.
    drain_codec();
}

// Begins with the session key already agreed: the greeting and the init exchange are skipped, and
// the first request accepted is the login. The crypto manager is borrowed and must outlive the
// session.
void office_session::start_keyed(const office_session_keyed_start& keys)
{
    if (keys.crypto == nullptr || state_ != state::idle)
        VC_FATAL("office_session::start_keyed");
    crypto_ = keys.crypto;
    install_crypto_session();
    client_key_data_ = keys.client_key_data;
    server_key_data_ = keys.server_key_data;
    fixed_challenge_ = keys.server_challenge;
    // Must follow install_crypto_session, which builds and resets a new codec; a key set earlier
    // would be lost with the old one.
    if (vc::Status status = codec_->set_session_key(keys.session_key); !status)
        VC_FATAL("office_session::start_keyed");
    state_ = state::waiting_for_login;
}

// --- input -------------------------------------------------------------------

bool office_session::receive(const std::uint8_t* bytes, std::size_t size)
{
    // False tells the owner that the connection is over; bytes that arrive after closing are not
    // looked at.
    if (closing_)
        return false;
    if (state_ == state::idle)
        VC_FATAL(kReceive);
    if (state_ == state::silent)
        return true;
    // Bytes already wait because the output was over its limit. New ones go behind them to keep
    // the stream in order, and only resume() takes them up again.
    if (!waiting_input_.empty()) {
        waiting_input_.insert(waiting_input_.end(), bytes, bytes + size);
        return true;
    }
    process(bytes, size);
    return !closing_;
}

std::size_t office_session::input_size() const
{
    // Counts a message that the codec has in part as well as the bytes not yet given to it. Before
    // a start there is no codec, which counts as 0.
    const std::uint64_t partial = codec_ == nullptr ? 0 : codec_->pending_input_bytes();
    return static_cast<std::size_t>(partial) + waiting_input_.size();
}

// To be called once the client has read some output. It does nothing while the output is still
// over its limit, and returns whether the connection goes on.
bool office_session::resume()
{
    if (closing_ || waiting_input_.empty() || output_over_limit())
        return !closing_;
    std::vector<std::uint8_t> held;
    // Moved out first because process() may fill waiting_input_ again from these very bytes, and a
    // vector must not be assigned from a range of its own.
    held.swap(waiting_input_);
    process(held.data(), held.size());
    return !closing_;
}

void office_session::process(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t taken = 0;
    while (taken < size && !closing_) {
        // Asked before every step, not once a call, since one block of input can hold many
        // requests. If 60 of 100 bytes are taken when the limit is passed, the last 40 wait for
        // resume().
        if (output_over_limit()) {
            waiting_input_.assign(bytes + taken, bytes + size);
            break;
        }
        std::size_t consumed = 0;
        transport_codec::receive_result result;
        // A failure in the codec leaves no known place to read on from, so the connection closes.
        if (vc::Status status = codec_->receive(bytes + taken, size - taken, consumed, result); !status) {
            close(status.reason());
            break;
        }
        taken += consumed;
        // The limit holds only until the login is complete; later messages, such as version
        // chunks, may be larger.
        if (state_ != state::authenticated && codec_->pending_input_bytes() > settings_.login_input_limit) {
            // A packet is compressed: few bytes on the wire can make many
            // held, so the limit is on what is held.
            close("a partial message of more than " + std::to_string(settings_.login_input_limit) +
                  " bytes before logging in");
            break;
        }
        // A message may take several turns to arrive; until it is complete the loop just feeds the
        // codec.
        if (result.message_complete) {
            if (vc::Status status = handle_message(result.message); !status)
                close(status.reason());
            // Done even when the message has just closed the session, so that the refusal queued
            // by drop() still reaches output_. It also lets the next turn's limit test see the
            // reply.
            drain_codec();
        }
    }
    // Picks up packets the codec queued without a complete message, and those left after a break.
    drain_codec();
}

vc::Status office_session::handle_message(const ClearBuffer& bytes)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    const bool decoded = msg::recv(bytes.GetSize(), bytes.GetData(), object);
    // Noted before the message is acted on, so that the encryption flag is the one it arrived
    // under. A message that does not decode is noted with tag 0.
    if (received_log_ != nullptr)
        received_log_->push_back({decoded ? object->get_class_tag() : 0, codec_->is_encrypted()});
    if (!decoded)
        return refuse_unreadable(bytes);
    msg* message = dynamic_cast<msg*>(object.get());
    // A cast to null means an object that is no message at all. The second test turns away
    // messages that only the office sends.
    if (message == nullptr || !is_client_request(message->get_class_tag()))
        return vc::refuse(kReceive,
                          "not a client request (class tag " + std::to_string(object->get_class_tag()) + ")");
    return dispatch(*message);
}

vc::Status office_session::refuse_unreadable(const ClearBuffer& bytes)
{
    // A logged-in client's request whose head reads but whose body does not
    // (a record the office refuses to take, such as an unset key set) is
    // answered as refused; the framing holds, so the connection goes on.
    // Anything else unreadable ends the connection.
    std::uint32_t tag = 0;
    std::int32_t request_id = 0;
    if (state_ != state::authenticated ||
        !msg::peek_head(bytes.GetSize(), bytes.GetData(), tag, request_id) || !is_client_request(tag) ||
        tag == msg_cr_init::kClassTag || tag == msg_cr_login::kClassTag ||
        tag == msg_cr_authenticate::kClassTag)
        return vc::refuse(kReceive, "invalid message format");
    // An empty request of the same class, built to carry the tag and request id into send_refusal;
    // none of the unreadable body is taken over.
    std::unique_ptr<vellumcrest_serialized_object> object =
        vellumcrest_engine_serializer::object_builder(tag);
    auto* request = dynamic_cast<msg*>(object.get());
    if (request == nullptr)
        return vc::refuse(kReceive, "invalid message format");
    // Lets the client match the refusal to the request it sent.
    request->request_id = request_id;
    LogMessage(std::string(kReceive) + ": " + find_msg_entry(tag)->class_name + " from " + user_name_ +
               " does not read; refused");
    send_refusal(*request, "invalid message format");
    // Ok here means that the refusal was sent and the connection stays, not that the request was
    // carried out.
    return vc::Status::ok();
}

vc::Status office_session::dispatch(msg& message)
{
    static constexpr const char* kFunction = "office_session::dispatch";
    const std::uint32_t tag = message.get_class_tag();
    // State decides before the tag does: each login state accepts one request, and anything else
    // falls through to the drop at the end. The static casts hold because the tag compared is the
    // target class's own.
    switch (state_) {
    case state::waiting_for_init:
        if (tag == msg_cr_init::kClassTag)
            return handle_init(static_cast<msg_cr_init&>(message));
        break;
    case state::waiting_for_login:
        if (tag == msg_cr_login::kClassTag)
            return handle_login(static_cast<msg_cr_login&>(message));
        break;
    case state::waiting_for_proof:
        if (tag == msg_cr_authenticate::kClassTag)
            return handle_authenticate(static_cast<msg_cr_authenticate&>(message));
        break;
    case state::authenticated:
        switch (tag) {
        case msg_cr_sync_users::kClassTag:
            return handle_sync_users(static_cast<msg_cr_sync_users&>(message));
        case msg_cr_sync_objects::kClassTag:
            return handle_sync_objects(static_cast<msg_cr_sync_objects&>(message));
        case msg_cr_get_changed_objects::kClassTag:
            return handle_get_changed_objects(static_cast<msg_cr_get_changed_objects&>(message));
        case msg_cr_sync_object_private_data::kClassTag:
            return handle_sync_private_data(static_cast<msg_cr_sync_object_private_data&>(message));
        case msg_cr_modify_user::kClassTag:
            return handle_modify_user(static_cast<msg_cr_modify_user&>(message));
        case msg_cr_change_user_status::kClassTag:
            return handle_change_user_status(static_cast<msg_cr_change_user_status&>(message));
        case msg_cr_modify_user_private_data::kClassTag:
            return handle_modify_private_data(static_cast<msg_cr_modify_user_private_data&>(message));
        case msg_cr_set_user_key_signatures::kClassTag:
            return handle_set_key_signatures(static_cast<msg_cr_set_user_key_signatures&>(message));
        case msg_cr_get_user_key_recovery_material::kClassTag:
            return handle_get_recovery_material(static_cast<msg_cr_get_user_key_recovery_material&>(message));
        case msg_cr_disclose_user_key_recovery_material::kClassTag:
            return handle_disclose_recovery_material(
                static_cast<msg_cr_disclose_user_key_recovery_material&>(message));
        case msg_cr_recover_user_key::kClassTag:
            return handle_recover_user_key(static_cast<msg_cr_recover_user_key&>(message));
        case msg_cr_manage_users::kClassTag:
            return handle_manage_users(static_cast<msg_cr_manage_users&>(message));
        case msg_cr_set_office_data::kClassTag:
            return handle_set_office_data(static_cast<msg_cr_set_office_data&>(message));
        case msg_cr_set_share_groups::kClassTag:
            return handle_set_share_groups(static_cast<msg_cr_set_share_groups&>(message));
        case msg_cr_set_object_private_data::kClassTag:
            return handle_set_object_private_data(static_cast<msg_cr_set_object_private_data&>(message));
        case msg_cr_create_objects::kClassTag:
            return handle_create_objects(static_cast<msg_cr_create_objects&>(message));
        case msg_cr_modify_objects::kClassTag:
            return handle_modify_objects(static_cast<msg_cr_modify_objects&>(message));
        case msg_cr_delete_objects::kClassTag:
            return handle_delete_objects(static_cast<msg_cr_delete_objects&>(message));
        case msg_cr_upload_object_version_chunk::kClassTag:
            return handle_upload_version_chunk(static_cast<msg_cr_upload_object_version_chunk&>(message));
        case msg_cr_download_object_version_chunks::kClassTag:
            return handle_download_version_chunks(
                static_cast<msg_cr_download_object_version_chunks&>(message));
        case msg_cr_open_chat::kClassTag:
            return handle_open_chat(static_cast<msg_cr_open_chat&>(message));
        case msg_cr_chat_message::kClassTag:
            return handle_chat_message(static_cast<msg_cr_chat_message&>(message));
        case msg_cr_leave_chat::kClassTag:
            return handle_leave_chat(static_cast<msg_cr_leave_chat&>(message));
        case msg_cr_init::kClassTag:
        case msg_cr_login::kClassTag:
        case msg_cr_authenticate::kClassTag:
            // A repeated login request ends the connection, unlike an unsupported request, which
            // is just refused below.
            return drop(message, kFunction, "login request after authentication");
        default:
            send_refusal(message, "not supported");
            return vc::Status::ok();
        }
    case state::idle:
    case state::silent:
        break;
    }
    // Reached by a request sent in the wrong login state; it is answered and the failing status
    // then makes process() close the session.
    return drop(message, kFunction, std::string(find_msg_entry(tag)->class_name) + " out of the login order");
}

// --- output ------------------------------------------------------------------

void office_session::send_message(const std::uint8_t* bytes, std::uint32_t length)
{
    // Queues on the codec only; the packets reach output_ with the next drain_codec.
    codec_->send(bytes, length);
}

void office_session::send(msg& message)
{
    msg::send(message, *this);
}

void office_session::send_refusal(const msg& request, const std::string& reason)
{
    // A response has the tag that follows its request's: tag 60 is answered with 61. New message
    // pairs must keep to this.
    const std::uint32_t response_tag = request.get_class_tag() + 1;
    std::unique_ptr<vellumcrest_serialized_object> object =
        vellumcrest_engine_serializer::object_builder(response_tag);
    auto* response = dynamic_cast<msg_response*>(object.get());
    // No response class at that tag is a mistake in the message catalogue, not something a
    // client's data should decide, hence fatal.
    if (response == nullptr)
        VC_FATAL("office_session::send_refusal");
    response->request_id = request.request_id;
    response->success = false;
    response->error_text = reason;
    send(*response);
}

// Refuses and ends: the client gets the reason, and the failing status returned makes process()
// close. Use send_refusal alone where the connection should go on.
vc::Status office_session::drop(const msg& request, const char* function, const std::string& reason)
{
    send_refusal(request, reason);
    return vc::refuse(function, reason);
}

void office_session::close(const std::string& reason)
{
    // The first reason stands; later calls do not replace it.
    if (closing_)
        return;
    closing_ = true;
    close_reason_ = reason.empty() ? "connection closed" : reason;
}

void office_session::send_probe()
{
    // Without a codec there is nothing to send through, and a closing or silent session is to send
    // nothing more of its own.
    if (codec_ == nullptr || closing_ || state_ == state::silent)
        return;
    codec_->send_probe();
    drain_codec();
}

void office_session::end_for_newer_login()
{
    end_remotely("office_session: session of " + user_name_ + " ended by a newer login",
                 "ended by a newer login of " + user_name_);
}

void office_session::end_for_disabled_user()
{
    // Tested here as well as in end_remotely, so that a session already closing does not leave its
    // chats again.
    if (closing_)
        return;
    // Comes before end_remotely, while the session still counts as open.
    leave_all_chats();
    end_remotely("office_session: session of " + user_name_ + " ended: the user was disabled",
                 user_name_ + " was disabled");
}

void office_session::end_remotely(const std::string& log_line, const std::string& reason)
{
    if (closing_)
        return;
    msg_sn_remote_disconnect notice;
    notice.unused_flag = true;
    send(notice);
    // Drained at once, because this can be called from outside process() and nothing else need
    // follow that would move the notice into output_.
    drain_codec();
    LogMessage(log_line);
    close(reason);
}

void office_session::deliver(msg& notice)
{
    // Notices are dropped before the login is complete: until the proof is accepted the user's
    // name is only a claim.
    if (closing_ || state_ != state::authenticated)
        return;
    // A user disabled meanwhile reads nothing more of the office, whatever
    // still holds the session.
    std::unique_ptr<vellumcrest_user> receiver;
    if (!store_.find_user(user_name_, receiver) || receiver == nullptr || !receiver->is_enabled()) {
        LogMessage("office_session::deliver: notice " + std::to_string(notice.get_class_tag()) + " to " +
                   user_name_ + " dropped: not an enabled user");
        return;
    }
    // Notices cannot wait for the client to read, as requests do: a client
    // this far behind is let go (it learns the office anew when it logs in
    // again) rather than held in memory without bound, or told less.
    if (output_over_limit()) {
        LogMessage("office_session::deliver: " + user_name_ + " is over its output limit (" +
                   std::to_string(output_size()) + " bytes unread, limit " +
                   std::to_string(settings_.output_limit) + "): notice " +
                   std::to_string(notice.get_class_tag()) + " not queued and the connection closed");
        output_.clear();
        // The offset counts into output_ and must go back with it, or it would point past the
        // emptied buffer.
        output_offset_ = 0;
        close("over its output limit with notices unread");
        return;
    }
    // A user change depends on who receives it, so it goes with the record just read from the
    // store and is not sent on as it stands.
    if (notice.get_class_tag() == msg_sn_modify_user::kClassTag) {
        deliver_user_change(*receiver, static_cast<const msg_sn_modify_user&>(notice));
        return;
    }
    send(notice);
    drain_codec();
}

// Moves every packet the codec has ready into output_. Whatever queues a message outside process()
// must call this itself, or the bytes stay in the codec.
void office_session::drain_codec()
{
    if (codec_ == nullptr)
        return;
    ClearBuffer packet;
    while (codec_->take_packet(packet))
        add_packet(packet);
}

void office_session::consume_output(std::size_t n)
{
    // More than is unread means that the owner has lost count, and going on would skip bytes of
    // the stream.
    if (n > output_size())
        VC_FATAL("office_session::consume_output");
    output_offset_ += n;
    // Bytes are not removed one read at a time: of 100 bytes, taking 60 just moves the offset to
    // 60. Taking the last 40 makes it meet the size, and the buffer is then wiped and emptied in
    // one go.
    if (output_offset_ == output_.size()) {
        vc::platform::secure_zero(output_.data(), output_.size());
        output_.clear();
        output_offset_ = 0;
    }
}

} // namespace vc::office
