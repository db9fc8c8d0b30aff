// Key-recovery exchanges between a user, its recovery agents and its
// coordinator: the material fetched (never the login digest), an agent's
// disclosure and a coordinator's recovery, each stored into the target's
// record and told to the other users.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "server/session/office_session.h"
#include "server/session/office_user_rules.h"
#include "server/store/office_store.h"
#include "server/store/public_user.h"

namespace vc::office {

namespace {

// The stored record the request names, or a refusal.
vc::Status find_target(office_store& store, const char* function, const std::string& name,
                       std::unique_ptr<vellumcrest_user>& out)
{
    // An unknown name comes back as an ok status with a null record. Turning that into a refusal
    // here lets the callers dereference the target without a test of their own.
    if (vc::Status status = store.find_user(name, out); !status)
        return vc::refuse(function, "user unavailable: " + status.reason());
    if (out == nullptr)
        return vc::refuse(function, "no user " + fold_name(name));
    return vc::Status::ok();
}

} // namespace

// Only reads. The caller's own stored record and the target's are both loaded, because
// check_recovery_reader decides from the pair whether this user may see the target's material.
vc::Status office_session::handle_get_recovery_material(msg_cr_get_user_key_recovery_material& request)
{
    static constexpr const char* kFunction = "office_session::handle_get_recovery_material";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    std::unique_ptr<vellumcrest_user> target;
    if (vc::Status status = find_target(store_, kFunction, request.user_name, target); !status)
        return refuse_request(request, status);
    if (vc::Status status = check_recovery_reader(*own, *target); !status)
        return refuse_request(request, status);

    msg_sr_get_user_key_recovery_material response;
    response.request_id = request.request_id;
    response.success = true;
    // The answer carries what recovery_material makes of the target, not the stored record itself,
    // which holds more than a recovery needs.
    response.user = recovery_material(*target);
    send(response);
    return vc::Status::ok();
}

// The course shared by the disclosure and the recovery; they differ in the response type and the
// rule. The rule gets the caller's record, the stored target and the sent record, and builds the
// record to store. A rule that returns ok must have set its last argument, which is dereferenced
// at once.
template <typename Response, typename Request, typename Rule>
vc::Status office_session::store_other_user_change(const char* function, Request& request, Rule rule)
{
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(function, own); !status)
        return refuse_request(request, status);
    // Tested before the target is looked up, since the name comes from the sent record.
    if (request.user == nullptr)
        return refuse_request(request, vc::refuse(function, "no user record"));
    std::unique_ptr<vellumcrest_user> target;
    if (vc::Status status = find_target(store_, function, request.user->get_username(), target); !status)
        return refuse_request(request, status);
    std::unique_ptr<vellumcrest_user> changed;
    if (vc::Status status = rule(*own, *target, *request.user, changed); !status)
        return refuse_request(request, status);
    // What the rule built is stored, not what the client sent, so the rule decides which sent
    // fields take effect.
    if (vc::Status status = store_.put_user(*changed); !status)
        return refuse_request(request, status);

    Response response;
    response.request_id = request.request_id;
    response.success = true;
    // Read after put_user, so the client learns the timestamp of the record as stored.
    response.user_timestamp = static_cast<std::uint64_t>(changed->get_timestamp());
    send(response);
    fan_out_user(*changed);
    return vc::Status::ok();
}

vc::Status
office_session::handle_disclose_recovery_material(msg_cr_disclose_user_key_recovery_material& request)
{
    // The lambda only adds this user source, which disclosed_user needs and the rule's signature
    // lacks. Capturing it by reference is fine because the rule runs before
    // store_other_user_change returns.
    const store_user_source users(store_);
    return store_other_user_change<msg_sr_disclose_user_key_recovery_material>(
        "office_session::handle_disclose_recovery_material", request,
        [&users](const vellumcrest_user& agent, const vellumcrest_user& stored, const vellumcrest_user& sent,
                 std::unique_ptr<vellumcrest_user>& out) {
            return disclosed_user(users, agent, stored, sent, out);
        });
}

// A recovery's new hashed pass phrase becomes the target's login digest.
vc::Status office_session::handle_recover_user_key(msg_cr_recover_user_key& request)
{
    // recovered_user already takes the four arguments of a rule and needs no user source, so it is
    // passed as it is.
    return store_other_user_change<msg_sr_recover_user_key>("office_session::handle_recover_user_key",
                                                            request, recovered_user);
}

} // namespace vc::office
