#pragma once
// office_session: the protocol state of one client connection, free of
// sockets and threads. The owner feeds it the bytes the client sent and writes
// the bytes it produces; a packet codec in the server role does the packet
// layer, with a crypto manager and session of the connection's own.
//
// Order on the wire (every step refused out of order):
//   start       greeting msg_sn_init (27), unencrypted, with the settings and
//               the public value of a fresh transport key of the level
//   87 -> 88    the client's session key opened with the transport key and
//               installed both ways; msg_sr_init is the first encrypted packet
//   28 -> 29    salt, round count and a fresh challenge; an unknown or
//               disabled user gets a made-up salt (the same for the same name)
//               and fails at the proof, like a wrong pass phrase
//   30 -> 31    the client's proof checked against the stored digest, then
//               the server's own proof over the client's challenge; the host
//               ends an older session of the same user
//   then        synchronisation: 33 -> 34, 49 -> 50, 51 -> 52, 53 -> 54;
//               users: 36 -> 37, 81 -> 82, 39 -> 40, 41 -> 42, 91 -> 92,
//               93 -> 94, 95 -> 96, 43 -> 44; office records: 84 -> 85,
//               46 -> 47; objects: 55 -> 56, 57 -> 58, 60 -> 61, 63 -> 64;
//               version bytes: 66 -> 67, 68 -> 69;
//               chats (with a host that keeps a chat table): 72 -> 73,
//               75 -> 76, 78 -> 79; any other request gets a refusal
//               ("not supported")
//
// A change other users must learn of goes to the other logged-in sessions
// through the host (fan_out): 38 a changed user, 35 an activity (a login,
// a status change, the end of the user's connection), 45 managed
// users, 86 office data, 48 share groups, 59 a new object to its readers, 62
// a changed object to its readers before and after (an uploaded chunk's
// change too), 65 deleted objects. A
// request the rules refuse is answered with success false and the reason,
// logged, and changes nothing; the session goes on. Chat notices go to the
// sessions in the chat alone (deliver_to): 74 an opened chat, 77 a line,
// 80 a participant who left; the lines stay encrypted and are never read.
// A user whom managing users disables loses every session at once (32, and
// out of its chats), and no notice reaches a session whose user's stored
// record is not enabled.
//
// What the client sends never ends the process. A packet the codec refuses,
// an undecodable message, a message that is not a request, a request out of
// the login order, too many failed proofs or partial messages beyond the
// login input limit before the login close the connection: the
// session logs why (close_reason) and the owner closes the socket once the
// pending output (a refusal's answer, if any) is written.
//
// Not thread-safe: the owner serialises every call.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "server/session/office_session_settings.h"
#include "server/store/office_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class msg_sn_init;
class msg_cr_init;
class msg_cr_login;
class msg_cr_authenticate;
class msg_cr_sync_users;
class msg_cr_get_changed_objects;
template <std::uint32_t Tag> class msg_cr_changes_since;
class msg_cr_modify_user;
class msg_cr_change_user_status;
class msg_cr_set_user_key_signatures;
class msg_cr_get_user_key_recovery_material;
class msg_cr_manage_users;
class msg_cr_set_office_data;
class msg_cr_set_share_groups;
class msg_cr_set_object_private_data;
class msg_cr_delete_objects;
class msg_cr_upload_object_version_chunk;
class msg_cr_download_object_version_chunks;
template <std::uint32_t Tag> class msg_cr_object_batch;
class vellumcrest_object;
template <std::uint32_t Tag> class msg_owned_user;
class vellumcrest_user;
class vellumcrest_user_activity;
template <std::uint32_t Tag> class msg_chat_session;
class msg_cr_chat_message;
class msg_cr_leave_chat;

namespace vc::office {

class office_store;
class office_session;
class office_chat_table;
class office_login_throttle;

// What a session asks of the server around it.
class office_session_host
{
public:
    virtual ~office_session_host() = default;
    // The session has just proven that it is `user_name`. The host ends every
    // older session of that user (end_for_newer_login) and says whether there
    // was one.
    virtual bool on_user_authenticated(office_session& session, const std::string& user_name) = 0;
    // Hands the notice to every other logged-in session (office_session::
    // deliver); with `only_users`, to the sessions of those (lower-cased)
    // users alone.
    virtual void fan_out(office_session& from, msg& notice, const std::vector<std::string>* only_users)
    {
        static_cast<void>(from);
        static_cast<void>(notice);
        static_cast<void>(only_users);
    }

    // --- logins ---
    // The office's table of failed logins, shared by every session; null:
    // failed logins are not slowed down.
    virtual office_login_throttle* login_throttle() { return nullptr; }
    // The peer's address without its port, as the table of failed logins
    // counts it.
    virtual std::string peer_address() const { return {}; }

    // --- chats ---
    // The office's chats, shared by every session; null: chat requests are
    // answered "not supported".
    virtual office_chat_table* chats() { return nullptr; }
    // The logged-in session of the (lower-cased) user that is not closing;
    // null when there is none.
    virtual office_session* session_of(const std::string& user_name)
    {
        static_cast<void>(user_name);
        return nullptr;
    }
    // Hands the notice to one other session (a member of a chat).
    virtual void deliver_to(office_session& from, office_session& to, msg& notice);

    // The (lower-cased) user was disabled: the host ends each of the user's
    // sessions other than `from` at once (office_session::
    // end_for_disabled_user).
    virtual void end_sessions_of(office_session& from, const std::string& user_name)
    {
        static_cast<void>(from);
        static_cast<void>(user_name);
    }
};

// One message a client sent, as the session received it.
struct received_message
{
    std::uint32_t tag = 0;
    bool encrypted = false; // its packets were protected by the session key
};

// Tests and fuzzing: the handshake counted as done with a known session key
// (in the given crypto manager, whose session stays open while the session
// lives) and fixed key data and server challenge, so that recorded client
// messages replay.
struct office_session_keyed_start
{
    vellumcrest_crypto_manager* crypto = nullptr;
    transport_codec::session_key session_key;
    ClearBuffer client_key_data;
    ClearBuffer server_key_data;
    ClearBuffer server_challenge;
};

class office_session final : private msg_sink
{
public:
    // host may be null (no other sessions to end).
    office_session(office_store& store, const office_session_settings& settings, office_session_host* host);
    ~office_session() override;
    office_session(const office_session&) = delete;
    office_session& operator=(const office_session&) = delete;

    // Opens the connection's crypto session and queues the greeting.
    void start();
    // Starts after a handshake that did not happen: the next message is the
    // login request.
    void start_keyed(const office_session_keyed_start& keys);

    // Every later message received is noted in `log` (null stops it).
    void record_received(std::vector<received_message>* log) { received_log_ = log; }

    // Takes any amount of client bytes. False once the connection is to end.
    // Requests beyond the output limit wait in the session until the output
    // has drained (resume).
    bool receive(const std::uint8_t* bytes, std::size_t size);
    // Client bytes held back while the output was over its limit.
    bool has_waiting_input() const { return !waiting_input_.empty(); }
    bool output_over_limit() const { return output_size() >= settings_.output_limit; }
    // Client bytes the session holds: partial messages and held-back input.
    std::size_t input_size() const;
    // Goes on with the held-back bytes once the output is under the limit.
    bool resume();
    // Queues a keep-alive probe.
    void send_probe();
    // A newer login of the same user: msg_sn_remote_disconnect goes out and
    // the connection ends after it.
    void end_for_newer_login();
    // The user was disabled: the session leaves its chats at once (80 to
    // those still in them), msg_sn_remote_disconnect goes out and the
    // connection ends after it.
    void end_for_disabled_user();
    // A notice of another session's change, queued when logged in, not
    // closing and the user's stored record is enabled (otherwise dropped).
    // A session whose output is already over the limit closes instead,
    // its unsent output dropped.
    void deliver(msg& notice);
    // The connection is gone (closed, dropped or ended by a newer login):
    // the session leaves its chats (80 to those still in them) and, unless
    // the user is still logged in on another connection, the others learn
    // that the user went offline (35). Once only; nothing for a session
    // that never logged in.
    void connection_ended(bool user_still_logged_in);

    // --- bytes for the socket ------------------------------------------------
    const std::uint8_t* output_data() const { return output_.data() + output_offset_; }
    std::size_t output_size() const { return output_.size() - output_offset_; }
    void consume_output(std::size_t n);

    // True once the connection is to end; the owner writes what output is
    // left and then closes.
    bool closing() const { return closing_; }
    const std::string& close_reason() const { return close_reason_; }
    bool authenticated() const { return state_ == state::authenticated; }
    // True once start (or start_keyed) has run: the greeting is made.
    bool started() const { return state_ != state::idle; }
    // True once the client's session key is installed (or the start was
    // keyed): the handshake is over, whether or not the login is.
    bool handshake_done() const
    {
        return state_ == state::waiting_for_login || state_ == state::waiting_for_proof ||
               state_ == state::authenticated;
    }
    // True between the client's login request and the answer to its proof.
    bool logging_in() const { return state_ == state::waiting_for_proof; }
    // The lower-cased name of the user once authenticated.
    const std::string& user_name() const { return user_name_; }

private:
    enum class state {
        idle,
        waiting_for_init,
        waiting_for_login,
        waiting_for_proof,
        authenticated,
        silent,
    };

    // msg_sink
    void send_message(const std::uint8_t* bytes, std::uint32_t length) override;

    // Core (office_session.cpp).
    void process(const std::uint8_t* bytes, std::size_t size);
    void install_crypto_session();
    vc::Status handle_message(const ClearBuffer& bytes);
    vc::Status refuse_unreadable(const ClearBuffer& bytes);
    vc::Status dispatch(msg& message);
    void send(msg& message);
    // Refusal for a request of a later issue or with bad content.
    void send_refusal(const msg& request, const std::string& reason);
    vc::Status drop(const msg& request, const char* function, const std::string& reason);
    void close(const std::string& reason);
    // msg_sn_remote_disconnect, the log line and the close of a session the
    // office ends.
    void end_remotely(const std::string& log_line, const std::string& reason);
    void drain_codec();

    // Login chain (office_session_login.cpp).
    void queue_greeting();
    // A fresh transport key of the level, and the greeting that carries it.
    void fill_greeting(msg_sn_init& init);
    vc::Status handle_init(msg_cr_init& request);
    vc::Status handle_login(msg_cr_login& request);
    vc::Status handle_authenticate(msg_cr_authenticate& request);
    void make_up_login(const std::string& office_name, const std::string& user_name);

    // Synchronisation (office_session_sync.cpp).
    vc::Status handle_sync_users(msg_cr_sync_users& request);
    vc::Status handle_sync_objects(msg_cr_changes_since<49>& request);
    vc::Status handle_get_changed_objects(msg_cr_get_changed_objects& request);
    vc::Status handle_sync_private_data(msg_cr_changes_since<53>& request);

    // Changes of users (office_session_users.cpp).
    vc::Status handle_modify_user(msg_cr_modify_user& request);
    vc::Status handle_change_user_status(msg_cr_change_user_status& request);
    vc::Status handle_modify_private_data(msg_owned_user<39>& request);
    vc::Status handle_set_key_signatures(msg_cr_set_user_key_signatures& request);
    // Recovery material (office_session_recovery.cpp).
    vc::Status handle_get_recovery_material(msg_cr_get_user_key_recovery_material& request);
    vc::Status handle_disclose_recovery_material(msg_owned_user<93>& request);
    vc::Status handle_recover_user_key(msg_owned_user<95>& request);
    // Another user's record changed by the rule (an agent's disclosure, a
    // coordinator's recovery), stored, answered and told to the others.
    template <typename Response, typename Request, typename Rule>
    vc::Status store_other_user_change(const char* function, Request& request, Rule rule);
    // Managing users, office data and share groups (office_session_office.cpp).
    vc::Status handle_manage_users(msg_cr_manage_users& request);
    vc::Status handle_set_office_data(msg_cr_set_office_data& request);
    vc::Status handle_set_share_groups(msg_cr_set_share_groups& request);
    // Requests on shared objects (office_session_objects.cpp).
    vc::Status handle_set_object_private_data(msg_cr_set_object_private_data& request);
    vc::Status handle_create_objects(msg_cr_object_batch<57>& request);
    vc::Status handle_modify_objects(msg_cr_object_batch<60>& request);
    vc::Status handle_delete_objects(msg_cr_delete_objects& request);
    // The bytes of versions (office_session_versions.cpp).
    vc::Status handle_upload_version_chunk(msg_cr_upload_object_version_chunk& request);
    vc::Status handle_download_version_chunks(msg_cr_download_object_version_chunks& request);
    // One unique-id flag and one private-data entry per object, at least one object.
    static vc::Status check_batch_shape(const char* function, std::size_t objects, std::size_t skip_flags,
                                        std::size_t private_data);
    // No other stored object of the type holds the object's unique id.
    vc::Status check_unique_id_unused(const char* function, const vellumcrest_object& object);
    // Shared by the handlers (office_session_users.cpp): the session's user
    // as stored, or a refusal when it is gone or disabled; a request refused
    // with a logged reason (the session goes on); a notice for the others.
    vc::Status load_own_user(const char* function, std::unique_ptr<vellumcrest_user>& out);
    vc::Status refuse_request(const msg& request, const vc::Status& refusal);
    void fan_out(msg& notice, const std::vector<std::string>* only_users = nullptr);
    // Another user's changed record for the others (38): every receiving
    // session sends it in the form its own user may read (user_for_reader),
    // so the master keys reach only the target's enabled officers and its
    // agents.
    void fan_out_user(const vellumcrest_user& changed);
    void deliver_user_change(const vellumcrest_user& receiver, const msg_owned_user<38>& notice);
    // The users a manage-users request disabled lose their sessions.
    void end_sessions_of_disabled(const std::vector<std::unique_ptr<vellumcrest_user>>& managed);

    // Presence (office_session_activity.cpp): the user's stored activity
    // (a new one when none), changed, stored and told to the others.
    void publish_activity(const char* function, bool online);
    vc::Status load_own_activity(vellumcrest_user_activity& out);

    // Chats (office_session_chat.cpp).
    vc::Status handle_open_chat(msg_chat_session<72>& request);
    vc::Status handle_chat_message(msg_cr_chat_message& request);
    vc::Status handle_leave_chat(msg_cr_leave_chat& request);
    // The checks of a new chat: well formed, opened by this user, every
    // participant an enabled user.
    vc::Status check_new_chat(const char* function, const msg_chat_session<72>& request);
    // Takes this session out of the chat and tells the sessions still in it.
    void leave_chat(std::uint64_t chat_id);
    void leave_all_chats();

    // Faults (office_session_faults.cpp).
    bool queue_raw_greeting_fault();
    void queue_partial_flood();
    void add_packet(ClearBuffer& packet);
    // The message with its last bytes missing (its envelope no longer checks).
    void send_cut_short(msg& message);

    office_store& store_;
    const office_session_settings settings_;
    office_session_host* const host_;

    std::unique_ptr<vellumcrest_crypto_manager> own_crypto_;
    vellumcrest_crypto_manager* crypto_ = nullptr;
    std::unique_ptr<transport_codec> codec_;
    state state_ = state::idle;

    using asymmetric_reference =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>;
    asymmetric_reference transport_key_;
    ClearBuffer server_key_data_;
    ClearBuffer client_key_data_;
    ClearBuffer fixed_challenge_;

    // The login in progress.
    std::string login_user_;
    bool login_known_ = false;
    ClearBuffer login_salt_;
    std::int32_t login_round_count_ = 0;
    ClearBuffer login_digest_;
    ClearBuffer server_challenge_;
    std::uint32_t failed_proofs_ = 0;
    std::string user_name_;

    // Synchronisation: users requests seen, the ids listed by the last
    // msg_sr_sync_objects (answered by position in 51) and whether that list
    // reached the newest change.
    std::uint32_t sync_users_requests_ = 0;
    struct listed_change
    {
        std::uint64_t object_id = 0;
        std::uint64_t timestamp = 0;
        bool readable = false; // false: deleted or taken away from the user
    };
    std::vector<listed_change> listed_changes_;
    bool listing_pending_ = false;
    bool listing_reaches_end_ = false;

    // The table this session joined a chat in (left silently when the
    // session goes away); the end of the connection already handled.
    office_chat_table* chat_table_ = nullptr;
    bool connection_ended_ = false;

    std::vector<received_message>* received_log_ = nullptr;
    std::vector<std::uint8_t> waiting_input_;

    // Output.
    std::vector<std::uint8_t> output_;
    std::size_t output_offset_ = 0;
    std::uint64_t packets_sent_ = 0;
    ClearBuffer held_packet_; // reorder fault
    bool closing_ = false;
    std::string close_reason_;
};

} // namespace vc::office
