// Requests on the user's own record and on other users' key sets: modify
// user (with or without new office data), change of status text, private
// data, key-set signatures (each verified before any is stored); and the
// helpers every user handler shares.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "server/session/office_own_key_signatures.h"
#include "server/session/office_printable.h"
#include "server/session/office_session.h"
#include "server/session/office_user_rules.h"
#include "server/store/office_store.h"
#include "server/store/public_user.h"

#include <algorithm>

namespace vc::office {

namespace {

// Handles a logged-in user's requests to change the own record, status text, private data or
// signatures on other users' key sets. Each handler first reloads the own record from the store,
// then checks the whole request, writes, answers the requester and, except for private data,
// notifies other sessions. A failed step goes through one shared refusal helper and ends the
// handler. User records, office data and key signatures are written inside a store batch, and
// answer and notices follow only after its commit, so nobody is told of a change that was not
// stored.
bool same_user_bytes(const ClearBuffer& a, const ClearBuffer& b)
{
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

} // namespace

// --- shared by the handlers ----------------------------------------------------------

vc::Status office_session::load_own_user(const char* function, std::unique_ptr<vellumcrest_user>& out)
{
    if (vc::Status status = store_.find_user(user_name_, out); !status)
        return vc::refuse(function, "own record unavailable: " + status.reason());
    if (out == nullptr || !out->is_enabled())
        return vc::refuse(function, user_name_ + " is no longer an enabled user");
    return vc::Status::ok();
}

// Sends the reason to the client and then returns ok, so the handler's caller sees a handled
// request and not a failure. It does not stop the handler by itself: callers must return its
// result at once, or they would go on with a refused request.
vc::Status office_session::refuse_request(const msg& request, const vc::Status& refusal)
{
    send_refusal(request, refusal.reason());
    return vc::Status::ok();
}

// The host does the distribution and is given this session as the origin. A session without a host
// drops the notice silently, so handlers can call this unconditionally. The upload handler passes
// a list with one member per call; a null pointer is handed on as it is.
void office_session::fan_out(msg& notice, const std::vector<std::string>* only_users)
{
    if (host_ != nullptr)
        host_->fan_out(*this, notice, only_users);
}

void office_session::fan_out_user(const vellumcrest_user& changed)
{
    // The notice carries the most any reader may see; deliver_user_change
    // cuts it down for each receiver. Never the pass-phrase data.
    msg_sn_modify_user notice;
    notice.user = recovery_material(changed);
    fan_out(notice);
}

// Runs on the session whose client is to receive the change. The incoming notice is shared and
// const, so a new one is built with the view this receiver may have; forwarding the original would
// hand over more than that. A notice without a user is ignored.
void office_session::deliver_user_change(const vellumcrest_user& receiver, const msg_sn_modify_user& notice)
{
    if (notice.user == nullptr)
        return;
    msg_sn_modify_user tailored;
    tailored.user = user_for_reader(receiver, *notice.user);
    send(tailored);
    drain_codec();
}

// --- modify user -----------------------------------------------------------------------

vc::Status office_session::handle_modify_user(msg_cr_modify_user& request)
{
    static constexpr const char* kFunction = "office_session::handle_modify_user";
    std::unique_ptr<vellumcrest_user> stored;
    if (vc::Status status = load_own_user(kFunction, stored); !status)
        return refuse_request(request, status);
    if (request.user == nullptr)
        return refuse_request(request, vc::refuse(kFunction, "no user record"));
    vellumcrest_user& sent = *request.user;
    if (vc::Status status = check_own_user_change(*stored, sent); !status)
        return refuse_request(request, status);
    // Signers are looked up in the store alone here, unlike the office data check below, whose
    // source is also given the record as sent.
    if (vc::Status status = take_own_key_signatures(*crypto_, store_user_source(store_), *stored, sent);
        !status)
        return refuse_request(request, status);

    if (request.office_data_included) {
        // The policy goes with the record: its signer is the user as sent,
        // whose new key set may be the one that signed it.
        if (vc::Status status = check_office_officer(sent); !status)
            return refuse_request(request, status);
        // The client sends the hash of the office data its edit was based on. If another officer
        // stored a new policy in between, the hashes differ and the request is refused instead of
        // overwriting that policy unseen.
        vellumcrest_office_data current;
        ClearBuffer current_hash;
        if (vc::Status status = store_.get_office_data(current, current_hash); !status)
            return refuse_request(request,
                                  vc::refuse(kFunction, "office data unavailable: " + status.reason()));
        if (!same_user_bytes(current_hash, request.office_data_hash))
            return refuse_request(request, vc::refuse(kFunction, "the office data has changed meanwhile"));
        store_user_source signers(store_, &sent);
        if (vc::Status status = request.office_data.verify_signature(*crypto_, signers, user_name_); !status)
            return refuse_request(request, vc::refuse(kFunction, "office data: " + status.reason()));
    }

    // Nothing the client holds in memory only goes into the store.
    ObfuscatedString parked;
    static_cast<void>(sent.get_protected_passphrase(parked));
    {
        // User record and office data share one batch, so that a new policy is not stored without
        // the key set that may have signed it. Each failure returns before the commit.
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        if (vc::Status status = store_.put_user(sent); !status)
            return refuse_request(request, status);
        if (request.office_data_included) {
            if (vc::Status status = store_.put_office_data(request.office_data); !status)
                return refuse_request(request, status);
        }
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }

    msg_sr_modify_user response;
    response.request_id = request.request_id;
    response.success = true;
    // Must be read after put_user, which gives the record its new timestamp; read earlier, it
    // would tell the client the old one.
    response.user_timestamp = static_cast<std::uint64_t>(sent.get_timestamp());
    send(response);

    fan_out_user(sent);
    if (request.office_data_included) {
        msg_sn_set_office_data policy;
        request.office_data.copy(policy.record);
        fan_out(policy);
    }
    return vc::Status::ok();
}

// --- status text ---------------------------------------------------------------------------

vc::Status office_session::handle_change_user_status(msg_cr_change_user_status& request)
{
    static constexpr const char* kFunction = "office_session::handle_change_user_status";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    std::vector<std::unique_ptr<vellumcrest_user_activity>> all;
    if (vc::Status status = store_.activities(all); !status)
        return refuse_request(request, vc::refuse(kFunction, "activities unavailable: " + status.reason()));
    // These values serve only a user with no activity record yet. If the loop finds a stored one,
    // it replaces them whole, which keeps fields such as last_login.
    vellumcrest_user_activity activity;
    activity.username = user_name_;
    activity.online = true;
    for (const auto& known : all)
        if (known != nullptr && known->username == user_name_)
            activity = *known;
    activity.status_text = request.status_text;
    // Later than the login even within its second: the clients tell a status
    // change from a fresh connection by the two times.
    activity.last_activity = std::max(audit_time_now(), activity.last_login + 1);
    if (vc::Status status = store_.put_activity(activity); !status)
        return refuse_request(request, status);

    msg_sr_change_user_status response;
    response.request_id = request.request_id;
    response.success = true;
    send(response);

    msg_sn_user_activity notice;
    notice.activity = activity.clone();
    fan_out(notice);
    return vc::Status::ok();
}

// --- private data ----------------------------------------------------------------------------

vc::Status office_session::handle_modify_private_data(msg_cr_modify_user_private_data& request)
{
    static constexpr const char* kFunction = "office_session::handle_modify_private_data";
    std::unique_ptr<vellumcrest_user> stored;
    if (vc::Status status = load_own_user(kFunction, stored); !status)
        return refuse_request(request, status);
    // The user name must match exactly, while the office name may differ in case or form and is
    // compared folded. The next step then replaces it with the stored spelling.
    if (request.user == nullptr || request.user->get_username() != stored->get_username() ||
        fold_name(request.user->get_officename()) != stored->get_officename())
        return refuse_request(request, vc::refuse(kFunction, "the record is not the user's own"));
    request.user->set_officename(stored->get_officename());
    // The number counts on from the stored record, not from what the client sent: a stored 4
    // becomes 5. It is set after the copy so that the copy cannot override it, and goes back to
    // the client as its sync counter.
    const std::uint32_t counter = stored->get_private_data_number() + 1;
    // The stored record takes over the private data and is the one written, so other fields the
    // client sent do not reach the store.
    stored->copy_private_data(*request.user);
    stored->set_private_data_number(counter);
    // The others never see private data: the timestamp stays, no notice.
    if (vc::Status status = store_.put_user_keeping_timestamp(*stored); !status)
        return refuse_request(request, status);

    msg_sr_modify_user_private_data response;
    response.request_id = request.request_id;
    response.success = true;
    response.user_sync_counter = counter;
    send(response);
    return vc::Status::ok();
}

// --- key-set signatures ------------------------------------------------------------------

vc::Status office_session::handle_set_key_signatures(msg_cr_set_user_key_signatures& request)
{
    static constexpr const char* kFunction = "office_session::handle_set_key_signatures";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (request.signatures.empty())
        return refuse_request(request, vc::refuse(kFunction, "no signatures"));
    if (!own->has_key_sets())
        return refuse_request(request, vc::refuse(kFunction, user_name_ + " has no key set to sign with"));

    // Every signature is checked before any is stored: all or nothing.
    std::vector<std::unique_ptr<vellumcrest_user>> signed_users;
    for (const auto& signature : request.signatures) {
        if (signature == nullptr)
            return refuse_request(request, vc::refuse(kFunction, "an empty signature"));
        // A session may hand in only signatures made by its own user; one made by somebody else is
        // refused even if it would verify.
        if (signature->signature.signer_user_name != user_name_)
            return refuse_request(request, vc::refuse(kFunction, "a signature not made by " + user_name_));
        const std::string target = fold_name(signature->username);
        if (target == user_name_)
            return refuse_request(request, vc::refuse(kFunction, "a signature on the own key set"));
        auto same = std::find_if(signed_users.begin(), signed_users.end(),
                                 [&](const auto& user) { return user->get_username() == target; });
        // The first signature for a user loads the record, later ones reuse it. The iterator is
        // set again after push_back, because growing the vector may invalidate it.
        if (same == signed_users.end()) {
            std::unique_ptr<vellumcrest_user> user;
            if (vc::Status status = store_.find_user(target, user); !status || user == nullptr)
                return refuse_request(request, vc::refuse(kFunction, "no user " + printable(target)));
            signed_users.push_back(std::move(user));
            same = signed_users.end() - 1;
        }
        // The index comes from the client and is used below to fetch the key set, so it must be
        // checked here first.
        if (!(*same)->is_valid_key_index(signature->key_index))
            return refuse_request(request,
                                  vc::refuse(kFunction, "no key set " + std::to_string(signature->key_index) +
                                                            " of " + printable(target)));
        if (vc::Status status = check_key_signature(*crypto_, *own, **same, *signature); !status)
            return refuse_request(request, status);
    }

    // A user the client held in an older form comes back whole (timestamp 0).
    std::vector<std::int64_t> known_before;
    for (const auto& user : signed_users)
        known_before.push_back(user->get_timestamp());
    // Adds copies, since the request keeps its signatures and the answer loop below reads them
    // again.
    for (const auto& signature : request.signatures) {
        const std::string target = fold_name(signature->username);
        for (auto& user : signed_users)
            if (user->get_username() == target)
                user->get_key_set(signature->key_index).add_signature(signature->clone_signature());
    }
    {
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        for (auto& user : signed_users)
            if (vc::Status status = store_.put_user(*user); !status)
                return refuse_request(request, status);
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }

    msg_sr_set_user_key_signatures response;
    response.request_id = request.request_id;
    response.success = true;
    // Gives one timestamp per signature in request order, so the client can match them by
    // position.
    for (const auto& signature : request.signatures) {
        const std::string target = fold_name(signature->username);
        for (std::size_t i = 0; i < signed_users.size(); ++i) {
            if (signed_users[i]->get_username() != target)
                continue;
            // With a last known timestamp of 100, a user stored at 120 before this request is
            // stale: the client gets 0 and the record as it may see it. One stored at 90 was
            // already known, so only the new timestamp is sent.
            const bool stale =
                static_cast<std::uint64_t>(known_before[i]) > request.last_known_user_timestamp;
            response.signature_timestamps.push_back(
                stale ? 0 : static_cast<std::uint64_t>(signed_users[i]->get_timestamp()));
            if (stale)
                response.users.push_back(user_for_reader(*own, *signed_users[i]));
        }
    }
    send(response);
    // Sent once per changed user, not per signature.
    for (const auto& user : signed_users)
        fan_out_user(*user);
    return vc::Status::ok();
}

} // namespace vc::office
