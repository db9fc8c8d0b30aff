// The handshake and the login round of one connection.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "server/session/office_login_throttle.h"
#include "server/session/office_printable.h"
#include "server/session/office_session.h"
#include "server/store/office_store.h"

#include <algorithm>
#include <chrono>

namespace vc::office {

namespace {

// One text for an unknown name, a disabled user, another office and a wrong proof, so the answer
// does not tell these cases apart.
constexpr const char* kLoginFailed = "login failed";

// The refusal of a proof that waits its turn after failed logins.
std::string wait_text(std::chrono::milliseconds wait)
{
    // Rounds up, so that the person is not told to come back too early: 1 ms and 1000 ms both give
    // 1 second, 1001 ms gives 2.
    const long long seconds = (wait.count() + 999) / 1000;
    return "failed logins make this login wait: try again in " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds");
}

// A challenge must have the exact length and at least one byte that is not zero. The length is
// checked first, so an empty buffer is refused before its bytes are looked at.
bool is_usable_challenge(const ClearBuffer& challenge)
{
    if (challenge.GetSize() != vellumcrest_crypto_manager::kChallengeLength)
        return false;
    const std::uint8_t* bytes = challenge.GetData();
    return std::any_of(bytes, bytes + challenge.GetSize(), [](std::uint8_t b) { return b != 0; });
}

} // namespace

void office_session::queue_greeting()
{
    msg_sn_init init;
    fill_greeting(init);
    send(init);
}

// Fills in the greeting and makes the key pair material for this connection. The key must be made
// before server_key_data_ is copied into the message, and transport_key_ has to survive until
// handle_init opens the client's session key with it.
void office_session::fill_greeting(msg_sn_init& init)
{
    const office_settings& greeting = settings_.greeting;
    crypto_->make_transport_key(greeting.transport_security_level, server_key_data_, transport_key_);
    init.protocol_version = greeting.protocol_version;
    init.minimum_client_version = greeting.minimum_client_version;
    init.latest_client_version = greeting.latest_client_version;
    init.latest_client_comment = greeting.latest_client_comment;
    init.update_link = greeting.update_link;
    init.third_server_text = greeting.third_server_text;
    init.keep_alive_interval = greeting.keep_alive_seconds;
    init.transport_security_level = greeting.transport_security_level;
    init.server_key_data = server_key_data_;
}

// Opens the session key with the transport key from the greeting and installs it in the codec. A
// failure returns before the state changes, so no login can follow it.
vc::Status office_session::handle_init(msg_cr_init& request)
{
    static constexpr const char* kFunction = "office_session::handle_init";
    transport_codec::session_key key;
    if (vc::Status status =
            crypto_->receive_shared_symmetric_key(request.session_key, transport_key_, server_key_data_, key);
        !status)
        return vc::refuse(kFunction, "session key does not open: " + status.reason());
    if (vc::Status status = codec_->set_session_key(key); !status)
        return vc::refuse(kFunction, "session key not installed: " + status.reason());
    // The transport key has done its work once the session key is installed, so it is not kept any
    // longer.
    transport_key_.reset();
    // Kept for the login round: both the check of the client's proof and the server's own proof
    // take it in.
    client_key_data_ = request.client_key_data;
    state_ = state::waiting_for_login;

    msg_sr_init response;
    response.request_id = request.request_id;
    response.success = true;
    send(response);
    // The second copy gives add_packet a further packet to send ahead of the one it holds back.
    if (settings_.fault == office_fault::reorder)
        send(response);
    return vc::Status::ok();
}

// Derives a salt and a round count from a hash over a label, the store's magic number and both
// names. The caller passes folded names, so spellings that fold alike get the same answer.
void office_session::make_up_login(const std::string& office_name, const std::string& user_name)
{
    // The same made-up salt and round count for the same name every time, so
    // that asking twice does not tell a made-up login from a stored one.
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data> hash;
    crypto_->initialize_hash(2, hash);
    static constexpr char kLabel[] = "made-up login salt";
    crypto_->hash_chunk(hash, kLabel, sizeof kLabel);
    const std::uint64_t magic = store_.magic_number();
    crypto_->hash_chunk(hash, &magic, sizeof magic);
    // The terminating zero goes into the hash as a separator; without it, office "ab" with user
    // "c" would hash like office "a" with user "bc". The user name comes last and needs none.
    crypto_->hash_chunk(hash, office_name.data(), static_cast<std::uint32_t>(office_name.size() + 1));
    crypto_->hash_chunk(hash, user_name.data(), static_cast<std::uint32_t>(user_name.size()));
    ClearBuffer digest;
    crypto_->finalize_hash(hash, digest);

    // Makes handle_authenticate refuse the proof without checking it against the emptied digest.
    login_known_ = false;
    login_digest_.Empty();
    login_salt_.Set(vellumcrest_crypto_manager::kPassphraseSaltLength, digest.GetData());
    // A count a little above the minimum: one a client hashes as fast as a
    // real user's, whatever ceiling it keeps.
    const std::uint32_t spread = ((static_cast<std::uint32_t>(digest[32]) << 8) | digest[33]) & 0x0FFF;
    login_round_count_ =
        vellumcrest_crypto_manager::kPassphraseMinimumRounds + static_cast<std::int32_t>(spread);
}

// Answers the first half of a login with salt, round count and challenge. An unknown name, a
// disabled user and a wrong office name are not refused here: they get a made-up answer of the
// same form, and the refusal comes from handle_authenticate.
vc::Status office_session::handle_login(msg_cr_login& request)
{
    static constexpr const char* kFunction = "office_session::handle_login";
    const std::string office_name = fold_name(request.office_name);
    login_user_ = fold_name(request.user_name);

    user_login login;
    bool found = false;
    if (vc::Status status = store_.find_user_login(login_user_, login, found); !status)
        return drop(request, kFunction, "user lookup failed: " + status.reason());
    if (found && login.enabled && office_name == store_.office_name()) {
        login_known_ = true;
        login_salt_ = login.passphrase_salt;
        login_round_count_ = login.passphrase_round_count;
        login_digest_ = login.login_digest;
    } else {
        make_up_login(office_name, login_user_);
    }
    // A fixed challenge, when one is set, takes the place of a fresh one.
    if (fixed_challenge_.GetSize() != 0)
        server_challenge_ = fixed_challenge_;
    else
        crypto_->make_challenge(server_challenge_);

    msg_sr_login response;
    response.request_id = request.request_id;
    response.success = true;
    response.passphrase_salt = login_salt_;
    response.passphrase_round_count = login_round_count_;
    response.server_challenge = server_challenge_;
    switch (settings_.fault) {
    case office_fault::weak_salt:
        // Only the response is changed; login_salt_ keeps its value.
        response.passphrase_salt.SetSize(vellumcrest_crypto_manager::kPassphraseSaltLength);
        std::fill(response.passphrase_salt.GetData(),
                  response.passphrase_salt.GetData() + response.passphrase_salt.GetSize(), 0);
        break;
    case office_fault::weak_rounds:
        response.passphrase_round_count = vellumcrest_crypto_manager::kPassphraseMinimumRounds - 1;
        break;
    case office_fault::wrong_request_id:
        response.request_id = request.request_id + 1;
        break;
    case office_fault::wrong_tag: {
        // An authenticate answer goes out in place of the login answer, and the session still
        // moves on to wait for the proof.
        msg_sr_authenticate wrong;
        wrong.request_id = request.request_id;
        wrong.success = true;
        send(wrong);
        state_ = state::waiting_for_proof;
        return vc::Status::ok();
    }
    default:
        break;
    }
    send(response);
    state_ = state::waiting_for_proof;
    return vc::Status::ok();
}

// Checks the client's proof, and on success answers with the server's own proof. A refused proof
// sends the session back to waiting_for_login, so the client has to ask for a new challenge before
// it tries again.
vc::Status office_session::handle_authenticate(msg_cr_authenticate& request)
{
    static constexpr const char* kFunction = "office_session::handle_authenticate";
    const std::int32_t level = settings_.greeting.transport_security_level;
    // This happens before the throttle is asked, so an unusable challenge does not count as a
    // failed proof.
    if (!is_usable_challenge(request.client_challenge))
        return drop(request, kFunction, "invalid client challenge from " + printable(login_user_));

    // A proof for a name or from an address that failed lately waits its
    // turn: it is refused unchecked, so that a guesser learns nothing from
    // it and reconnecting does not speed guessing up.
    office_login_throttle* const throttle = host_ != nullptr ? host_->login_throttle() : nullptr;
    const std::string peer = host_ != nullptr ? host_->peer_address() : std::string();
    const std::chrono::milliseconds wait =
        throttle != nullptr ? throttle->wait_before(login_user_, peer) : std::chrono::milliseconds(0);
    // The order of the conditions matters: the proof is looked at only when no wait is left and
    // the login is a stored one.
    const bool proven = wait.count() == 0 && login_known_ &&
                        crypto_->check_response(level, client_key_data_, server_key_data_, login_digest_,
                                                server_challenge_, request.challenge_response);
    // A challenge serves for one proof, whether that proof was right or wrong.
    server_challenge_.Empty();
    if (!proven) {
        login_digest_.Empty();
        // Proofs refused unchecked count too, so a client that ignores the wait also reaches the
        // limit.
        ++failed_proofs_;
        const std::string who = printable(login_user_) + (peer.empty() ? "" : " from " + peer);
        if (wait.count() != 0) {
            LogMessage(std::string(kFunction) + ": login of " + who + " refused unchecked: " +
                       std::to_string(wait.count()) + " ms left to wait after failed logins");
        } else if (throttle != nullptr) {
            // Only a checked or made-up login is reported as failed; a proof refused during the
            // wait is not reported to the throttle again.
            const std::chrono::milliseconds next = throttle->failed(login_user_, peer);
            LogMessage(std::string(kFunction) + ": login of " + who + " refused; the next proof waits " +
                       std::to_string(next.count()) + " ms");
        } else {
            LogMessage(std::string(kFunction) + ": login of " + who + " refused");
        }
        msg_sr_authenticate refusal;
        refusal.request_id = request.request_id;
        // Refused unchecked, the proof may well be right: the person is told
        // to wait, which says nothing about the pass phrase.
        refusal.error_text = wait.count() != 0 ? wait_text(wait) : std::string(kLoginFailed);
        send(refusal);
        state_ = state::waiting_for_login;
        // The refusal is already queued here. With a limit of 3, the third failed proof still gets
        // its answer, and then the handler returns an error.
        if (failed_proofs_ >= settings_.failed_proof_limit)
            return vc::refuse(kFunction, "too many failed proofs");
        return vc::Status::ok();
    }

    msg_sr_authenticate response;
    // The server proves that it knows the digest too, so this must run before the digest is
    // emptied below.
    if (vc::Status status =
            crypto_->make_login_response(level, client_key_data_, server_key_data_, login_digest_,
                                         request.client_challenge, response.server_response);
        !status)
        return drop(request, kFunction, "no answer to the client challenge: " + status.reason());
    login_digest_.Empty();
    if (throttle != nullptr)
        throttle->succeeded(login_user_);
    user_name_ = login_user_;
    state_ = state::authenticated;
    LogMessage(std::string(kFunction) + ": " + user_name_ + " logged in");

    response.request_id = request.request_id;
    response.success = true;
    // The name and the state are set before the host is told, so it sees this session as
    // authenticated.
    response.other_session_dropped = host_ != nullptr && host_->on_user_authenticated(*this, user_name_);
    response.database_magic_number = store_.magic_number();
    if (settings_.fault == office_fault::wrong_proof)
        response.server_response[0] ^= 0x01;
    // The complement differs from the real number in each bit, so it can never equal it.
    if (settings_.fault == office_fault::other_magic_number)
        response.database_magic_number = ~response.database_magic_number;
    send(response);
    publish_activity(kFunction, true);
    return vc::Status::ok();
}

} // namespace vc::office
