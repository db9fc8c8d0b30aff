// What only security officers do: managing users (all or nothing, with the
// log object of the operation; a user it disables loses every session at
// once), the office data and the share groups (from an office-level
// officer, against the hash of what is stored).
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "server/session/office_group_rules.h"
#include "server/session/office_manage_rules.h"
#include "server/session/office_object_rules.h"
#include "server/session/office_printable.h"
#include "server/session/office_session.h"
#include "server/session/office_user_rules.h"
#include "server/session/office_version_rules.h"
#include "server/store/office_store.h"
#include "server/store/public_user.h"

#include <algorithm>

namespace vc::office {

namespace {

// Last argument of the verify_signature call in handle_set_share_groups, named here so that the
// call shows that each group's own signature is checked too.
constexpr bool kVerifyUncoveredGroups = true;

// The sizes are compared first because std::equal reads as many bytes from b as a has; without
// that test a shorter b would be read past its end. Two empty buffers count as equal.
bool same_bytes(const ClearBuffer& a, const ClearBuffer& b)
{
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

// Why one listed user may not be managed by `officer`; empty when it may. A
// record with a hashed pass phrase is a new user, one without a change of an
// existing user. Its names and, for a new user, the whole record are held to
// the rules of office_manage_rules.h.
std::string manage_refusal(office_store& store, const vellumcrest_user& officer, const vellumcrest_user& sent,
                           std::unique_ptr<vellumcrest_user>& stored)
{
    // Folded and made printable before any check, because the later reasons start with it and end
    // up in the text sent back to the officer.
    const std::string name = printable(fold_name(sent.get_username()));
    if (sent.get_username().empty())
        return "a user without a name";
    // The officer's stored office name is compared as it stands, so it has to be in folded form
    // already; only the sent one is folded here.
    if (fold_name(sent.get_officename()) != officer.get_officename())
        return name + " (another office)";
    // A failed look-up differs from an unknown name: the latter gives an ok status and leaves
    // stored null. The caller keeps the pointer, and its write loop later adds the user when it is
    // null and updates it otherwise.
    if (vc::Status status = store.find_user(fold_name(sent.get_username()), stored); !status)
        return name + " (unavailable)";
    // The two checks below tie this flag to the store: past them, created is true exactly when
    // stored is null. That is why handle_manage_users can choose between adding and updating by
    // the pointer alone.
    const bool created = sent.hashed_passphrase().is_set();
    if (created && stored != nullptr)
        return name + " (the name is taken)";
    if (!created && stored == nullptr)
        return name + " (no such user)";
    // The sent record is merely what the client claims, so the officer's right is tested on the
    // stored record as well. Otherwise a user outside the officer's reach could be managed by
    // sending a record that looks as if it were within it.
    if (!officer.is_security_officer_for(sent) ||
        (stored != nullptr && !officer.is_security_officer_for(*stored)))
        return name + " (not an officer for the user)";
    if (std::string refusal = manage_names_refusal(sent, stored.get()); !refusal.empty())
        return refusal;
    return created ? new_user_refusal(sent) : std::string();
}

} // namespace

// Works in three stages: the log object is built and every user judged without writing, then all
// is written in one batch, then the answer and notices go out. A failure of the request as a whole
// leaves through refuse_request; users that may not be managed are listed in a response of the
// request's own type.
vc::Status office_session::handle_manage_users(msg_cr_manage_users& request)
{
    static constexpr const char* kFunction = "office_session::handle_manage_users";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    // Both are needed further down: the log object is dereferenced at once, and a log without any
    // managed user would record nothing.
    if (request.users.empty() || request.log_object == nullptr)
        return refuse_request(request, vc::refuse(kFunction, "no users or no log object"));
    // The log is a new shared object like any other: checked and built from
    // the sent change as a creation is.
    auto built_log = std::make_unique<vellumcrest_object>();
    {
        store_user_source signers(store_);
        if (vc::Status status = check_new_object(*request.log_object, user_name_, signers); !status)
            return refuse_request(request, vc::refuse(kFunction, "log object: " + status.reason()));
        bool versions_removed = false;
        if (vc::Status status =
                built_log->merge_served_change(*crypto_, signers, *request.log_object, versions_removed);
            !status)
            return refuse_request(request, vc::refuse(kFunction, "log object: " + status.reason()));
        if (vc::Status status = check_version_bytes_kept({}, *built_log); !status)
            return refuse_request(request, vc::refuse(kFunction, "log object: " + status.reason()));
        // A new object starts unlocked, whatever token the merged change may have carried.
        built_log->set_lock_token(0);
    }

    // Runs parallel to request.users: manage_refusal fills slot i for user i. Once all checks have
    // passed, a null slot means a new user.
    std::vector<std::unique_ptr<vellumcrest_user>> stored(request.users.size());
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < request.users.size(); ++i) {
        // The null test comes first because manage_refusal takes a reference. The loop goes on
        // after a refusal, so that the officer learns of every refused user in one answer.
        const std::string reason = request.users[i] == nullptr
                                       ? "an empty record"
                                       : manage_refusal(store_, *own, *request.users[i], stored[i]);
        if (!reason.empty())
            failed.push_back(reason);
    }
    // manage_refusal compares a record with the store and not with its neighbours, so two new
    // users of one name would both pass it. The loop runs only while nothing has failed, which
    // also ensures that no pointer is null here. If entries 0 and 2 fold to the same name, the
    // match is found at i = 2, j = 0 and the outer loop then ends, so a repeated name is reported
    // once.
    for (std::size_t i = 0; i < request.users.size() && failed.empty(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (fold_name(request.users[i]->get_username()) == fold_name(request.users[j]->get_username()))
                failed.push_back(printable(fold_name(request.users[i]->get_username())) + " (listed twice)");
    // This rule weighs the whole list against the users already known, so it waits until each
    // record has passed by itself and no name occurs twice.
    if (failed.empty()) {
        std::vector<user_summary> known;
        if (vc::Status status = store_.list_users(known); !status)
            return refuse_request(request, vc::refuse(kFunction, "users unavailable: " + status.reason()));
        // Borrowed pointers: request.users keeps ownership and must stay untouched while the list
        // is in use.
        std::vector<const vellumcrest_user*> listed;
        for (const auto& user : request.users)
            listed.push_back(user.get());
        if (std::string refusal = officers_kept_refusal(*own, known, listed); !refusal.empty())
            failed.push_back(refusal);
    }
    if (!failed.empty()) {
        std::string text = "users not managed:";
        for (const std::string& reason : failed)
            text += " " + reason + ";";
        // Drops the semicolon after the last reason. Two refusals read, for example, "users not
        // managed: a user without a name; bob (no such user)".
        text.pop_back();
        // The returned status is dropped on purpose: the client gets the reasons through the
        // response below, and the handler returns ok because the request has been answered.
        static_cast<void>(vc::refuse(kFunction, text));
        msg_sr_manage_users response;
        response.request_id = request.request_id;
        response.details = true;
        response.error_text = text;
        send(response);
        return vc::Status::ok();
    }

    msg_sr_manage_users response;
    response.request_id = request.request_id;
    // Taken once, before the batch, and used for both the answer and the log object, so that the
    // client and the stored log carry the same time.
    response.audit_time.value = audit_time_now();
    // Collects the public form of each written user; it outlives the batch because ending sessions
    // and the notice need it after the commit.
    std::vector<std::unique_ptr<vellumcrest_user>> managed;
    vellumcrest_object& log = *built_log;
    {
        // Each return between here and commit leaves the batch uncommitted, which makes the
        // request all or nothing: if the third of five users cannot be stored, the first two are
        // not kept either. For the same reason the success answer and the notices wait until the
        // block is left.
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        for (std::size_t i = 0; i < request.users.size(); ++i) {
            vellumcrest_user& sent = *request.users[i];
            if (stored[i] == nullptr) {
                const std::unique_ptr<vellumcrest_user> created = new_user_record(sent);
                if (vc::Status status = store_.add_user(*created); !status)
                    return refuse_request(request, status);
                managed.push_back(public_user(*created));
            } else {
                // The checks matched folded names, so the sent spelling may differ from the stored
                // one. Setting the stored names on the sent record first keeps copy_manage_data
                // from respelling an existing user.
                sent.set_username(stored[i]->get_username());
                sent.set_officename(stored[i]->get_officename());
                stored[i]->copy_manage_data(sent);
                if (vc::Status status = store_.put_user(*stored[i]); !status)
                    return refuse_request(request, status);
                // Copied after the write, so that the timestamp read below is the one the record
                // has once stored.
                managed.push_back(public_user(*stored[i]));
            }
            // Pushed in the order of request.users, so the client can match each timestamp to its
            // user by position.
            response.user_timestamps.push_back(static_cast<std::uint64_t>(managed.back()->get_timestamp()));
        }
        // The log goes into the same batch as the users: neither the changes without their log nor
        // a log of changes that failed can be left behind.
        log.set_audit_timestamps(response.audit_time.value);
        if (vc::Status status = store_.put_object(log); !status)
            return refuse_request(request, status);
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }
    response.success = true;
    response.log_object_id = log.get_object_id();
    response.log_object_timestamp = log.get_timestamp();
    send(response);
    // Comes after the answer, so that an officer who disables its own account is still sent the
    // result, and before the notice, which moves the records out of managed.
    end_sessions_of_disabled(managed);

    msg_sn_manage_users notice;
    notice.users = std::move(managed);
    fan_out(notice);
    msg_sn_create_objects created;
    created.user_name = user_name_;
    created.objects.push_back(copy_for_members(log));
    // The user notice goes out without a list of recipients, but the log object is announced only
    // to those who may read it.
    const std::vector<std::string> readers = object_readers(log);
    fan_out(created, &readers);
    return vc::Status::ok();
}

// Looks at the state each record has after the change, not at whether it changed: a user that was
// already disabled is handled the same way. It must run after the commit, since a session cannot
// be given back if the batch fails.
void office_session::end_sessions_of_disabled(const std::vector<std::unique_ptr<vellumcrest_user>>& managed)
{
    for (const auto& user : managed) {
        if (user->is_enabled())
            continue;
        const std::string name = fold_name(user->get_username());
        // This session ends itself directly; sessions of other names are reached through the host,
        // which may be absent, and then nothing is done for them.
        if (name == user_name_)
            end_for_disabled_user();
        else if (host_ != nullptr)
            host_->end_sessions_of(*this, name);
    }
}

// The hash sent with the request guards against lost updates. If two officers edit the same data,
// the first write changes the stored hash; the second request still carries the old one and is
// refused instead of overwriting the first.
vc::Status office_session::handle_set_office_data(msg_cr_set_office_data& request)
{
    static constexpr const char* kFunction = "office_session::handle_set_office_data";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (vc::Status status = check_office_officer(*own); !status)
        return refuse_request(request, status);
    vellumcrest_office_data current;
    ClearBuffer current_hash;
    if (vc::Status status = store_.get_office_data(current, current_hash); !status)
        return refuse_request(request, vc::refuse(kFunction, "office data unavailable: " + status.reason()));
    if (!same_bytes(current_hash, request.office_data_hash))
        return refuse_request(request, vc::refuse(kFunction, "the office data has changed meanwhile"));
    store_user_source signers(store_);
    // The signature is checked against this session's user, and before the write, because the
    // record is stored and passed on to the other clients as it was sent.
    if (vc::Status status = request.office_data.verify_signature(*crypto_, signers, user_name_); !status)
        return refuse_request(request, vc::refuse(kFunction, "office data: " + status.reason()));
    if (vc::Status status = store_.put_office_data(request.office_data); !status)
        return refuse_request(request, status);

    msg_sr_set_office_data response;
    response.request_id = request.request_id;
    response.success = true;
    send(response);
    // Announced only after the store has taken the data, so no client hears of a record that was
    // not kept. The notice carries its own copy.
    msg_sn_set_office_data notice;
    request.office_data.copy(notice.record);
    fan_out(notice);
    return vc::Status::ok();
}

// Follows the same course as handle_set_office_data, with two more checks: the set must be valid,
// and its content must pass check_share_groups_content before the signatures are verified.
vc::Status office_session::handle_set_share_groups(msg_cr_set_share_groups& request)
{
    static constexpr const char* kFunction = "office_session::handle_set_share_groups";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (vc::Status status = check_office_officer(*own); !status)
        return refuse_request(request, status);
    std::unique_ptr<vellumcrest_share_groups> current;
    ClearBuffer current_hash;
    // Only the hash matters here; the stored groups come along because the store hands out both in
    // one call.
    if (vc::Status status = store_.get_share_groups(current, current_hash); !status)
        return refuse_request(request, vc::refuse(kFunction, "share groups unavailable: " + status.reason()));
    if (!same_bytes(current_hash, request.share_groups_hash))
        return refuse_request(request, vc::refuse(kFunction, "the share groups have changed meanwhile"));
    if (!request.share_groups.is_valid())
        return refuse_request(request, vc::refuse(kFunction, "no share groups"));
    store_user_source signers(store_);
    if (vc::Status status = check_share_groups_content(request.share_groups, signers); !status)
        return refuse_request(request, status);
    // Every member's program checks each group's own signature as well and
    // refuses the whole set when one fails: so does the office.
    if (vc::Status status =
            request.share_groups.verify_signature(*crypto_, signers, user_name_, kVerifyUncoveredGroups);
        !status)
        return refuse_request(request, vc::refuse(kFunction, "share groups: " + status.reason()));
    if (vc::Status status = store_.put_share_groups(request.share_groups); !status)
        return refuse_request(request, status);

    msg_sr_set_share_groups response;
    response.request_id = request.request_id;
    response.success = true;
    send(response);
    // As with the office data, the members get a copy of exactly the set that was verified and
    // stored.
    msg_sn_set_share_groups notice;
    request.share_groups.copy(notice.record);
    fan_out(notice);
    return vc::Status::ok();
}

} // namespace vc::office
