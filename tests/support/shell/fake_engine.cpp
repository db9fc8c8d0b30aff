/*
 * Plays the client engine for tests in memory, answering calls from a script that the test fills
 * in. The session goes from closed to open and then to online or offline: scripted queries need a
 * ready session, requests an online one. An accepted request gets an id and an entry in requests_
 * and then waits until the test finishes it with AnswerRequest, which parks a record and posts the
 * record's id for the client to pop. The Answer, Accept, AskUser and AskPermission helpers log a
 * call before they judge it, so refused calls show in the log too. Parked records are handed over
 * once, and a successful open discards the leftovers.
 */
#include "support/shell/fake_engine.h"

#include "platform/vc_file.h"

#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "engine/storage/streams/vellumcrest_data_streams_search.h"
#include "support/secure_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vc::test {

namespace {

// What the script reports of a known object, into a snapshot or a summary
// (the fields have the same names).
template <typename Target> void FillStamps(const FakeEngineScript& script, std::int64_t id, Target& out)
{
    // A stamp or kind missing from the script leaves the field as it was, so the target's own
    // default shows through.
    if (const auto timestamp = script.object_timestamps.find(id); timestamp != script.object_timestamps.end())
        out.timestamp = timestamp->second;
    if (const auto kind = script.object_kinds.find(id); kind != script.object_kinds.end())
        out.object_type = kind->second;
}

// The flags are overwritten on each call, from whether the id is in the matching set. The two
// version ids change just when the script has one, so an object without a complete version keeps
// the value already in the target.
template <typename Target>
void FillVersionSummary(const FakeEngineScript& script, std::int64_t id, Target& out)
{
    out.is_synchronizing = script.synchronizing_objects.count(id) != 0;
    out.is_uploading = script.uploading_objects.count(id) != 0;
    out.is_unsynchronized = script.unsynchronized_objects.count(id) != 0;
    if (const auto last = script.last_complete_versions.find(id); last != script.last_complete_versions.end())
        out.last_complete_version_id = last->second;
    out.has_incomplete_version = script.incomplete_version_objects.count(id) != 0;
    if (const auto current = script.current_versions.find(id); current != script.current_versions.end())
        out.current_version_id = current->second;
}

// Merges two sources. An id that is in locally_locked_objects and also in remote_lock_users comes
// out locked, locked locally and locked remotely, with the remote user's name. With a local lock
// alone, the name and the remote flag are not written.
template <typename Target> void FillLock(const FakeEngineScript& script, std::int64_t id, Target& out)
{
    out.is_locked = out.is_locked_locally = script.locally_locked_objects.count(id) != 0;
    if (const auto remote = script.remote_lock_users.find(id); remote != script.remote_lock_users.end()) {
        out.is_locked = out.is_locked_remotely = true;
        out.lock_user_name = remote->second;
    }
}

} // namespace

// Compares whole log entries. end_session is logged with its reason, so Called("end_session") does
// not find a call that was logged as "end_session timeout"; the test has to give the full text.
bool FakeEngine::Called(const std::string& name) const
{
    return std::find(calls_.begin(), calls_.end(), name) != calls_.end();
}

// Sends the notification with the user_data from the last set_callbacks call, so the client has to
// register before the test posts something it expects to receive.
void FakeEngine::Post(std::int32_t code, std::int32_t a, std::int32_t b) const
{
    PostEngineNotification(code, callbacks_.user_data, a, b);
}

// Takes ownership of the record until pop_request_data moves it out. The ids come from a counter
// separate from the request ids, so request 1 may well be answered with data id 0.
std::int32_t FakeEngine::ParkRequestData(std::unique_ptr<vellumcrest_client_request_data> record)
{
    const std::int32_t id = next_request_data_id_++;
    parked_requests_[id] = std::move(record);
    return id;
}

// Has its own map and counter, so a request record and a notification record can be parked under
// the same number; the pop function chosen decides which one is meant.
std::int32_t FakeEngine::ParkNotificationData(std::unique_ptr<vellumcrest_client_notification_data> record)
{
    const std::int32_t id = next_notification_data_id_++;
    parked_notifications_[id] = std::move(record);
    return id;
}

// Finishes a request in the client's eyes: posts 0x11 for success or 0x12 for failure, with the
// request id and the data id. Data ids start at 0 when a session opens, so -1 can mean that no
// record came along. The request id is not checked against requests_.
void FakeEngine::AnswerRequest(std::int32_t request_id, bool success,
                               std::unique_ptr<vellumcrest_client_request_data> record)
{
    const std::int32_t data_id = record ? ParkRequestData(std::move(record)) : -1;
    Post(success ? 0x11 : 0x12, request_id, data_id);
}

// Parks even a null record, unlike AnswerRequest: the client then gets a real id, and popping it
// succeeds with a null pointer.
void FakeEngine::Notify(std::int32_t code, std::unique_ptr<vellumcrest_client_notification_data> record)
{
    Post(code, 0, ParkNotificationData(std::move(record)));
}

// The state is closed before the callback runs, so engine calls made from session_end already meet
// a session that is not ready. Parked records stay in their maps but can no longer be popped. The
// closing notification goes out after the callback.
void FakeEngine::EndOnlineSession(bool remote, bool tell_user)
{
    state_ = kClosed;
    if (callbacks_.session_end != nullptr)
        callbacks_.session_end(remote);
    Post(3, tell_user ? 1 : 0);
}

// Returns the id under which take_office_policy_notice will find the notice. These ids and notices
// are not reset by a new session, so a notice kept before open can still be taken after it.
std::int32_t FakeEngine::KeepOfficePolicyNotice(const std::string& signer, std::int32_t reasons)
{
    const std::int32_t id = next_policy_notice_id_++;
    policy_notices_[id] = vellumcrest_office_policy_notice{signer, reasons};
    return id;
}

// Drops records parked in the session before, since their ids are about to be used again. The call
// log and requests_ carry over, so in a test with two sessions the same request id can appear
// twice in requests_.
void FakeEngine::StartSessionCounters()
{
    next_request_id_ = 1;
    next_request_data_id_ = 0;
    next_notification_data_id_ = 0;
    parked_requests_.clear();
    parked_notifications_.clear();
}

// The common gate of calls that are not about one object: they succeed in a ready session unless
// the test listed the name in failing_calls. The log entry comes first, so a refused call is
// recorded as well.
bool FakeEngine::Answer(const std::string& name)
{
    calls_.push_back(name);
    return is_session_ready() && script.failing_calls.count(name) == 0;
}

// The gate for calls about one object. It looks at known_objects and not at failing_calls, so a
// test makes such a call fail by leaving the object unknown.
bool FakeEngine::Answer(const std::string& name, std::int64_t object_id)
{
    calls_.push_back(name);
    return is_session_ready() && script.known_objects.count(object_id) != 0;
}

// The gate of the requests. Offline sessions refuse them, as do refuse_requests for the whole
// engine and refused_requests for one name. A refusal leaves request_id unwritten and uses up no
// number: accepted, refused, accepted gives the ids 1 and 2 in a new session.
bool FakeEngine::Accept(const std::string& name, std::int32_t& request_id,
                        const std::vector<std::int64_t>& object_ids)
{
    calls_.push_back(name);
    if (!is_online() || script.refuse_requests || script.refused_requests.count(name) != 0)
        return false;
    request_id = next_request_id_++;
    requests_.push_back({name, request_id, object_ids});
    return true;
}

// Keeps two results apart: the return value says whether the question could be answered, and the
// reference carries the answer. A question missing from user_answers is answered false, while a
// refused call does not write to answer at all.
bool FakeEngine::AskUser(const std::string& name, bool& answer)
{
    calls_.push_back(name);
    if (!is_session_ready() || script.failing_calls.count(name) != 0)
        return false;
    const auto found = script.user_answers.find(name);
    answer = found != script.user_answers.end() && found->second;
    return true;
}

// A permission is granted by the pair of call name and object id, so allowing can_delete_object on
// object 7 says nothing about locking it. A known object without an entry yields true with allowed
// set to false; an unknown object fails the call.
bool FakeEngine::AskPermission(const std::string& name, std::int64_t object_id, bool& allowed)
{
    calls_.push_back(name);
    if (!is_session_ready() || script.known_objects.count(object_id) == 0)
        return false;
    allowed = script.permissions.count({name, object_id}) != 0;
    return true;
}

// --- session life ---

void FakeEngine::set_callbacks(const vellumcrest_client_callbacks& callbacks)
{
    calls_.push_back("set_callbacks");
    callbacks_ = callbacks;
}

// Reaches just the open state, in which the session is not ready yet; start_online or
// start_offline has to follow. Opening again before the session has closed is refused.
bool FakeEngine::open(std::int32_t proxy_type, const std::string&, std::int32_t proxy_port,
                      const std::string&, const std::string&, const std::string& server_host,
                      std::int32_t server_port, std::int32_t keep_alive_timeout, const std::string&, bool,
                      const std::string& user_name, const std::string& office_name,
                      const ObfuscatedString& passphrase)
{
    // Stored before the refusal is decided, so a test can look at the arguments of a refused open
    // too. Of the pass phrase it keeps whether there was one, not the text.
    calls_.push_back("open");
    opened_with_ = {proxy_type,         proxy_port, server_host, server_port,
                    keep_alive_timeout, user_name,  office_name, !passphrase.IsEmpty()};
    open_refused_ = state_ != kClosed || !script.open_succeeds;
    if (open_refused_)
        return false;
    state_ = kOpen;
    StartSessionCounters();
    return true;
}

// Answers for the last open alone: a later open that succeeds resets open_refused_, and this
// returns false without touching the outputs. The texts come from the script whatever the cause of
// the refusal was.
bool FakeEngine::get_open_refusal(bool& held_elsewhere, std::string& reason) const
{
    if (!open_refused_)
        return false;
    held_elsewhere = script.open_held_elsewhere;
    reason = script.open_refusal;
    return true;
}

// Notes the reason without changing the state. The test plays the actual end through
// EndOnlineSession, or the client calls stop_offline.
void FakeEngine::end_session(const std::string& reason)
{
    calls_.push_back("end_session " + reason);
    session_end_reason_ = reason;
}

std::string FakeEngine::get_session_end_reason() const
{
    return session_end_reason_;
}

bool FakeEngine::start_online()
{
    calls_.push_back("start_online");
    // Cleared before the state is looked at, so a start that is refused also wipes the reason of
    // the session before.
    session_end_reason_.clear();
    if (state_ != kOpen)
        return false;
    // A failed start closes the session and does not go back to open, so the client has to call
    // open again before another try. start_offline behaves the same way.
    state_ = script.start_online_succeeds ? kOnline : kClosed;
    return state_ == kOnline;
}

// Leaves the state online, so the client still meets a live session after this call until the test
// runs EndOnlineSession.
void FakeEngine::stop_online()
{
    calls_.push_back("stop_online");
}

bool FakeEngine::start_offline()
{
    calls_.push_back("start_offline");
    if (state_ != kOpen)
        return false;
    // The match is a scripted yes or no; the pass phrase given to open is not compared here.
    state_ = script.offline_passphrase_matches ? kOffline : kClosed;
    return state_ == kOffline;
}

void FakeEngine::stop_offline()
{
    calls_.push_back("stop_offline");
    if (state_ != kOffline)
        return;
    // The callback runs while the state is still offline, so queries made from it are answered.
    // EndOnlineSession does it the other way round and closes first.
    if (callbacks_.session_end != nullptr)
        callbacks_.session_end(false);
    state_ = kClosed;
}

std::int32_t FakeEngine::get_state() const
{
    return state_;
}

// The open state does not count as ready: between open and a start, the scripted queries are
// refused although a session exists.
bool FakeEngine::is_session_ready() const
{
    return state_ == kOffline || state_ == kOnline;
}

bool FakeEngine::is_online() const
{
    return state_ == kOnline;
}

bool FakeEngine::is_offline() const
{
    return state_ == kOffline;
}

void FakeEngine::unblock_notifications()
{
    calls_.push_back("unblock_notifications");
}

// --- queries with scripted answers ---

bool FakeEngine::get_usernames(std::vector<std::string>& names)
{
    if (!Answer("get_usernames"))
        return false;
    names = script.usernames;
    return true;
}

bool FakeEngine::get_online_usernames(std::vector<std::string>& names)
{
    if (!Answer("get_online_usernames"))
        return false;
    // Offline the call still succeeds, with an empty list, so a caller cannot tell offline from
    // nobody being online by the return value.
    names = is_online() ? script.online_usernames : std::vector<std::string>{};
    return true;
}

bool FakeEngine::get_current_user(std::unique_ptr<vellumcrest_user>& user)
{
    if (!Answer("get_current_user") || !script.current_user)
        return false;
    // Gives out a clone, so changes the caller makes to its user do not reach the script's record.
    user = script.current_user->clone();
    return true;
}

// A kind without an entry in the script is a success with an empty list, and whatever ids held
// before is replaced in both cases.
bool FakeEngine::get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids)
{
    if (!Answer("get_object_ids"))
        return false;
    const auto found = script.object_ids.find(kind);
    ids = found == script.object_ids.end() ? std::vector<std::int64_t>{} : found->second;
    return true;
}

bool FakeEngine::get_last_known_timestamps(std::uint64_t& object_timestamp,
                                           std::uint64_t& private_data_timestamp)
{
    if (!Answer("get_last_known_timestamps"))
        return false;
    object_timestamp = script.last_object_timestamp;
    private_data_timestamp = script.last_private_data_timestamp;
    return true;
}

bool FakeEngine::generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out)
{
    if (!Answer("generate_random"))
        return false;
    // Counts up instead of drawing random bytes, so tests can predict the result, and each call
    // starts again from the beginning. With non_zero the values run 1 to 255 and wrap: index 254
    // gives 255 and index 255 gives 1. Otherwise they run 0 to 255, and index 256 gives 0 again.
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(non_zero ? 1 + i % 255 : i % 256);
    return true;
}

bool FakeEngine::pop_request_data(std::int32_t id, std::unique_ptr<vellumcrest_client_request_data>& out)
{
    calls_.push_back("pop_request_data");
    // A closed session is a plain refusal, since a client may well pop late. In a ready session an
    // unknown id fails the test: the client popped the same record twice, or used the -1 that
    // stands for no record.
    if (!is_session_ready())
        return false;
    const auto found = parked_requests_.find(id);
    if (found == parked_requests_.end()) {
        ADD_FAILURE() << "pop_request_data: nothing parked under " << id;
        return false;
    }
    out = std::move(found->second);
    parked_requests_.erase(found);
    return true;
}

bool FakeEngine::pop_notification_data(std::int32_t id,
                                       std::unique_ptr<vellumcrest_client_notification_data>& out)
{
    // Follows the same rules as pop_request_data, on the notification map: logged first, refused
    // quietly without a ready session, and a test failure for an id that is not parked.
    calls_.push_back("pop_notification_data");
    if (!is_session_ready())
        return false;
    const auto found = parked_notifications_.find(id);
    if (found == parked_notifications_.end()) {
        ADD_FAILURE() << "pop_notification_data: nothing parked under " << id;
        return false;
    }
    out = std::move(found->second);
    parked_notifications_.erase(found);
    return true;
}

// Needs no ready session, so a notice can be taken before a start or after the end. An unknown or
// already taken id returns false without failing the test.
bool FakeEngine::take_office_policy_notice(std::int32_t id, vellumcrest_office_policy_notice& out)
{
    calls_.push_back("take_office_policy_notice");
    const auto found = policy_notices_.find(id);
    if (found == policy_notices_.end())
        return false;
    out = std::move(found->second);
    policy_notices_.erase(found);
    return true;
}

// --- questions ---

bool FakeEngine::user_has_null_key(bool& answer)
{
    return AskUser("user_has_null_key", answer);
}

bool FakeEngine::user_has_recovered_key(bool& answer)
{
    return AskUser("user_has_recovered_key", answer);
}

bool FakeEngine::is_user_account_recovery_threshold_exceeded(bool& answer)
{
    return AskUser("is_user_account_recovery_threshold_exceeded", answer);
}

// The number of days, months or the like is ignored: the scripted answer is the same for whatever
// limit the caller passes. The same goes for the arguments of the other user questions here.
bool FakeEngine::user_has_expired_key(std::int32_t, bool& answer)
{
    return AskUser("user_has_expired_key", answer);
}

bool FakeEngine::user_has_obsolete_passphrase(const ClearBuffer&, bool& answer)
{
    return AskUser("user_has_obsolete_passphrase", answer);
}

bool FakeEngine::user_has_expired_passphrase(std::int32_t, bool& answer)
{
    return AskUser("user_has_expired_passphrase", answer);
}

bool FakeEngine::user_requires_password_reset_enrollment(bool, bool& answer)
{
    return AskUser("user_requires_password_reset_enrollment", answer);
}

bool FakeEngine::user_requires_account_recovery_enrollment(bool, std::int32_t, std::int32_t, bool& answer)
{
    return AskUser("user_requires_account_recovery_enrollment", answer);
}

// The permission questions differ in their name alone, and that name is the first half of the key
// the test puts into script.permissions.
bool FakeEngine::can_lock_object(std::int64_t object_id, bool& allowed)
{
    return AskPermission("can_lock_object", object_id, allowed);
}

bool FakeEngine::can_override_object_lock(std::int64_t object_id, bool& allowed)
{
    return AskPermission("can_override_object_lock", object_id, allowed);
}

bool FakeEngine::can_modify_object_metadata(std::int64_t object_id, bool& allowed)
{
    return AskPermission("can_modify_object_metadata", object_id, allowed);
}

bool FakeEngine::can_modify_object_properties(std::int64_t object_id, bool& allowed)
{
    return AskPermission("can_modify_object_properties", object_id, allowed);
}

bool FakeEngine::can_modify_object_share_list(std::int64_t object_id, bool& allowed)
{
    return AskPermission("can_modify_object_share_list", object_id, allowed);
}

bool FakeEngine::can_delete_object(std::int64_t object_id, bool& allowed)
{
    return AskPermission("can_delete_object", object_id, allowed);
}

bool FakeEngine::has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed)
{
    return AskPermission("has_object_permissions_0x1c0", object_id, allowed);
}

bool FakeEngine::has_object_permission_0x200(std::int64_t object_id, bool& allowed)
{
    return AskPermission("has_object_permission_0x200", object_id, allowed);
}

// --- requests that write more than the id ---

bool FakeEngine::request_create_object_version(std::int64_t object_id, bool, std::uint32_t, std::uint32_t,
                                               vellumcrest_serialized_object*, vellumcrest_serialized_object*,
                                               std::uint32_t& version_id, std::int32_t& request_id)
{
    if (!Accept("request_create_object_version", request_id, {object_id}))
        return false;
    // The version id is simply the request id, which makes it unique within the session and
    // predictable: the third accepted request, if it creates a version, gives version 3. Versions
    // of one object are therefore not numbered one after another.
    version_id = static_cast<std::uint32_t>(request_id);
    return true;
}

bool FakeEngine::request_upload_object_version(std::int64_t object_id, bool, std::uint32_t, bool,
                                               std::unique_ptr<ConstructorInputStream> content,
                                               std::int32_t& request_id)
{
    if (!Accept("request_upload_object_version", request_id, {object_id}))
        return false;
    // Holds the stream without reading it, so a test can inspect it or read it later under the
    // request id. On a refusal the stream is destroyed when the function returns.
    uploads_[request_id] = std::move(content);
    return true;
}

// --- the rest: recorded, answered from the session state ---

// The values of the last connection's greeting, ready or not.
bool FakeEngine::get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                                 std::int32_t& latest_client_version, std::string& latest_client_comment,
                                 std::string& client_update_link, std::string& server_text)
{
    calls_.push_back("get_server_info");
    protocol_version = script.protocol_version;
    minimum_client_version = script.minimum_client_version;
    latest_client_version = script.latest_client_version;
    latest_client_comment = script.latest_client_comment;
    client_update_link = script.client_update_link;
    server_text = script.server_text;
    return true;
}

// Answers yes or no but fills in no record, so after a success the caller's pointer is still what
// it passed.
bool FakeEngine::get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>&)
{
    return Answer("get_current_user_private_data");
}

bool FakeEngine::get_local_office_data(std::int32_t& security_level,
                                       std::unique_ptr<vellumcrest_serialized_object>&,
                                       vellumcrest_digital_signature&)
{
    if (!Answer("get_local_office_data"))
        return false;
    // The level is optional in the script; without it the call succeeds and the caller's own value
    // stays. The policy and the signature are not written in either case.
    if (script.local_office_security_level)
        security_level = *script.local_office_security_level;
    return true;
}

// Built on get_local_office_data, so that is the name in the call log and the name to put into
// failing_calls; read_local_office_data itself is not recorded.
bool FakeEngine::read_local_office_data(std::int32_t& security_level,
                                        std::unique_ptr<vellumcrest_serialized_object>& policy,
                                        vellumcrest_digital_signature& signature, std::string& refusal)
{
    refusal.clear();
    if (get_local_office_data(security_level, policy, signature))
        return true;
    // A reason is given just when the session is ready and the data was refused by script. Without
    // a ready session the refusal text stays empty, which lets the caller tell the two cases
    // apart.
    if (is_session_ready())
        refusal = script.office_data_refusal;
    return false;
}

bool FakeEngine::get_local_user_info(const std::string& user_name, std::unique_ptr<vellumcrest_user>& user)
{
    if (!Answer("get_local_user_info"))
        return false;
    // Without a scripted function the call succeeds and leaves user as it was, so a caller that
    // passed a null pointer has to cope with null after a success.
    if (script.local_user)
        user = script.local_user(user_name);
    return true;
}

bool FakeEngine::get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                         std::string& word_text)
{
    // Without a scripted function there is no fingerprint to give, so the call fails, unlike the
    // lookups that succeed with an empty result.
    if (!Answer("get_key_set_fingerprint") || !script.key_set_fingerprint)
        return false;
    return script.key_set_fingerprint(key_set, hex_text, word_text);
}

bool FakeEngine::lookup_username(const std::string& user_name, std::string& full_name)
{
    if (!Answer("lookup_username"))
        return false;
    const auto found = script.full_names.find(user_name);
    // An unknown user name is a success with an empty full name; a false return means that the
    // session is not ready or that the call was scripted to fail.
    full_name = found == script.full_names.end() ? std::string() : found->second;
    return true;
}

// As in the other signature checks, the return value says that the check could be made, and
// verified says how it came out. A caller has to look at both.
bool FakeEngine::verify_office_data_signature(bool& verified)
{
    if (!Answer("verify_office_data_signature"))
        return false;
    verified = script.office_data_signature_verifies;
    return true;
}

bool FakeEngine::verify_share_group_signature(const std::string& group_name, bool& verified)
{
    if (!Answer("verify_share_group_signature"))
        return false;
    verified = script.verified_share_groups.count(group_name) != 0;
    return true;
}

bool FakeEngine::verify_share_group_record_signature(const vellumcrest_share_groups& groups,
                                                     std::int32_t index, bool& verified)
{
    if (!Answer("verify_share_group_record_signature"))
        return false;
    // Without a scripted function the record counts as not verified, though the call itself
    // succeeds.
    verified = script.share_group_record_verifies && script.share_group_record_verifies(groups, index);
    return true;
}

bool FakeEngine::verify_object_part_signature(std::int64_t object_id,
                                              const vellumcrest_object_signed_part& part,
                                              const vellumcrest_digital_signature&, bool& verified)
{
    if (!Answer("verify_object_part_signature"))
        return false;
    // Adds to the script's list before the verdict, so the test sees the parts in the order they
    // were checked, including those that did not verify. A call refused by Answer leaves no entry.
    script.checked_object_parts.emplace_back(object_id, part);
    verified = script.object_part_verifies && script.object_part_verifies(object_id, part);
    return true;
}

bool FakeEngine::sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                                   std::unique_ptr<vellumcrest_user_key_signature>& signature)
{
    if (!Answer("sign_user_key_set") || !script.sign_key_set)
        return false;
    signature = script.sign_key_set(user, kind);
    // A script function that returns null turns into a failed call, so a true result comes with a
    // signature.
    return signature != nullptr;
}

// The scripted function may change the users in place. Without one the call succeeds and the trust
// values stay as they were.
bool FakeEngine::calculate_trust(vellumcrest_user_info& users, bool verify)
{
    if (!Answer("calculate_trust"))
        return false;
    if (script.trust)
        script.trust(users, verify);
    return true;
}

bool FakeEngine::get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users)
{
    if (!Answer("get_local_users_info"))
        return false;
    // The function runs on each call, so the caller gets what it returns at that moment; a test
    // can change the users between two calls by changing what the function captures.
    if (script.local_users_info)
        users = script.local_users_info();
    return true;
}

bool FakeEngine::get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups)
{
    if (!Answer("get_local_share_groups"))
        return false;
    if (script.local_share_groups)
        groups = script.local_share_groups();
    return true;
}

// Answers from the session state and is not written to the call log, as with
// keep_verified_signatures below, so a test that compares the log exactly does not see these
// calls.
bool FakeEngine::check_object_signatures_ahead(const std::vector<std::int64_t>&)
{
    return is_session_ready();
}

bool FakeEngine::keep_verified_signatures()
{
    return is_session_ready();
}

// Logs here and leaves the work to ObjectInfoOf, which does not log. The summaries use the same
// helper, and their log entry would otherwise be followed by one get_object_info for each object.
bool FakeEngine::get_object_info(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info)
{
    calls_.push_back("get_object_info");
    return ObjectInfoOf(object_id, flags, info);
}

bool FakeEngine::get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                                 std::vector<vellumcrest_object_summary>& out)
{
    calls_.push_back("get_unverified_object_summaries");
    if (!is_session_ready())
        return false;
    // One entry for each id, in the order asked and with duplicates kept. Unknown ids do not fail
    // the call: for the ids 5 and 9 with just 5 known, the second entry keeps its defaults apart
    // from object_id.
    out.assign(object_ids.size(), vellumcrest_object_summary{});
    vellumcrest_object_info info;
    for (std::size_t i = 0; i < object_ids.size(); ++i) {
        const std::int64_t id = object_ids[i];
        vellumcrest_object_summary& summary = out[i];
        if (script.object_info) {
            // A test that scripts object_info has it used for the summaries too, so both calls
            // tell the same story about an object. When that function returns false, the summary
            // stays at its defaults.
            if (ObjectInfoOf(id, vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary,
                             info))
                summary = vellumcrest_object_summary::of(info);
        } else if (script.known_objects.count(id) != 0) {
            summary.stored = true;
            FillStamps(script, id, summary);
            FillVersionSummary(script, id, summary);
            FillLock(script, id, summary);
        }
        // Set last because the assignment from a snapshot replaces the whole summary, and because
        // unknown objects need their id as well.
        summary.object_id = id;
    }
    return true;
}

bool FakeEngine::ObjectInfoOf(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info)
{
    // A scripted function takes over completely: known_objects is not consulted, and the function
    // decides on success. The snapshot is cleared first and starts out claiming the parts that
    // were asked for, so a function that leaves a part out should take its flag away.
    if (script.object_info) {
        if (!is_session_ready())
            return false;
        info.clear();
        info.object_id = static_cast<std::uint64_t>(object_id);
        info.presence_flags = flags;
        return script.object_info(object_id, flags, info);
    }
    if (!is_session_ready() || script.known_objects.count(object_id) == 0)
        return false;
    // From here on the snapshot is built from the separate tables. It is not cleared, and presence
    // bits are added to those already there, so a caller that reuses a snapshot has to clear it to
    // see this object's parts alone.
    FillStamps(script, object_id, info);
    // The header needs two things: the caller asked for it and the script has one. Otherwise the
    // flag is not added, and that is how the caller learns that the part is missing, since the
    // call still succeeds. Metadata and the share list work the same way.
    if (const auto header = script.header_objects.find(object_id);
        (flags & vellumcrest_object_info::kHeaderObject) != 0 && header != script.header_objects.end()) {
        info.header_object = header->second();
        info.presence_flags |= vellumcrest_object_info::kHeaderObject;
    }
    if (const auto metadata = script.metadata_objects.find(object_id);
        (flags & vellumcrest_object_info::kMetadataObject) != 0 &&
        metadata != script.metadata_objects.end()) {
        info.metadata_object = metadata->second();
        info.presence_flags |= vellumcrest_object_info::kMetadataObject;
    }
    // Marked as present for each known object when asked for, even with nothing scripted: no entry
    // in the tables is itself an answer, namely a version that is complete and synchronized. The
    // lock part below follows the same idea.
    if ((flags & vellumcrest_object_info::kVersionSummary) != 0) {
        info.presence_flags |= vellumcrest_object_info::kVersionSummary;
        FillVersionSummary(script, object_id, info);
    }
    if (const auto list = script.share_lists.find(object_id);
        (flags & vellumcrest_object_info::kShareList) != 0 && list != script.share_lists.end()) {
        list->second.copy(info.share_list);
        info.presence_flags |= vellumcrest_object_info::kShareList;
    }
    if ((flags & vellumcrest_object_info::kLock) != 0) {
        info.presence_flags |= vellumcrest_object_info::kLock;
        FillLock(script, object_id, info);
    }
    return true;
}

bool FakeEngine::get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                         vellumcrest_object_share_list& out)
{
    if (!Answer("get_combined_share_list"))
        return false;
    // Starts from an empty list, so entries the caller left in out do not get into the union, and
    // no ids at all gives an empty list and a success.
    out.remove_all();
    for (const std::int64_t id : object_ids) {
        // One unknown object fails the whole call, and out then holds what the ids before it
        // contributed. A known object without a share list adds nothing and does not fail.
        if (script.known_objects.count(id) == 0)
            return false;
        if (const auto list = script.share_lists.find(id); list != script.share_lists.end())
            out.combine(list->second);
    }
    return true;
}

bool FakeEngine::get_united_share_list(const std::vector<std::int64_t>& object_ids,
                                       vellumcrest_object_share_list&)
{
    // Kept before the answer is decided, so the ids of a refused call can be checked as well. The
    // output list is not filled.
    united_share_list_ids = object_ids;
    return Answer("get_united_share_list");
}

bool FakeEngine::make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                                       const std::vector<std::string>& text_parts)
{
    // Remembers the text parts because fetch_matching_object_unique_id works from them and not
    // from the id it is handed. The parts are replaced on each call, also on one that is refused.
    unique_id_parts_ = text_parts;
    if (!Answer("make_object_unique_id"))
        return false;
    // Resets the id first, so a script without a unique_id function gives an empty id and not the
    // caller's old one.
    unique_id.assign(vellumcrest_object_unique_id());
    if (script.unique_id)
        script.unique_id(text_parts, unique_id);
    return true;
}

// The scripted matcher sees the parts of the latest make_object_unique_id call, so a flow has to
// make the id right before it looks for its match. Without a matcher, the value the caller passed
// in object_id is looked up in known_objects and is not changed.
bool FakeEngine::fetch_matching_object_unique_id(const vellumcrest_object_unique_id&, std::int64_t& object_id)
{
    if (script.matching_object) {
        calls_.push_back("fetch_matching_object_unique_id");
        return is_session_ready() && script.matching_object(unique_id_parts_, object_id);
    }
    return Answer("fetch_matching_object_unique_id", object_id);
}

bool FakeEngine::test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile)
{
    // Without a scripted function this just checks that the object is known and leaves worthwhile
    // as the caller set it.
    if (!script.test_delta)
        return Answer("test_delta", object_id);
    calls_.push_back("test_delta");
    // Passes the bare descriptor of a file that still belongs to the caller, so the script
    // function may read from it but must not close it.
    return is_session_ready() && script.test_delta(object_id, file.fd(), worthwhile);
}

bool FakeEngine::set_security_level()
{
    return Answer("set_security_level");
}

bool FakeEngine::check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal)
{
    if (!Answer("check_current_user_passphrase"))
        return false;
    // Compared with the pass phrase the session logged in with.
    equal = passphrase.Compare(script.current_passphrase.c_str()) == 0;
    return true;
}

bool FakeEngine::get_current_user_passphrase(ObfuscatedString& out)
{
    if (!Answer("get_current_user_passphrase"))
        return false;
    // An empty scripted pass phrase leaves out untouched, and the call still succeeds.
    if (!script.current_passphrase.empty())
        out.Set(script.current_passphrase.c_str());
    return true;
}

bool FakeEngine::set_user_passphrase(vellumcrest_user&, std::int32_t, const ClearBuffer&,
                                     const ObfuscatedString&)
{
    return Answer("set_user_passphrase");
}

bool FakeEngine::make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                                   std::int32_t key_expiry_months)
{
    if (!Answer("make_user_key_set"))
        return false;
    // The function gets the user by reference and can put keys into it; without one the user stays
    // as it was and the call reports success.
    if (script.make_key_set)
        script.make_key_set(user, security_level, key_expiry_months);
    return true;
}

bool FakeEngine::split_user_encryption_master_key_for_password_reset(
    vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers)
{
    if (!Answer("split_user_encryption_master_key_for_password_reset"))
        return false;
    // Turns the protected texts into plain strings that a test can compare. A text without content
    // can read as a null pointer, and building a std::string from null is undefined, so null
    // becomes an empty string. The list keeps its length and order.
    const auto texts = [](const std::vector<ObfuscatedString>& secure) {
        std::vector<std::string> clear;
        for (const ObfuscatedString& text : secure) {
            ClearString read;
            text.GetClearString(read);
            clear.emplace_back(read.GetText() != nullptr ? read.GetText() : "");
        }
        return clear;
    };
    // Recorded before the scripted function decides, so the test sees what was sent even when the
    // split is made to fail.
    script.split_questions = texts(questions);
    script.split_answers = texts(answers);
    return !script.split_for_password_reset || script.split_for_password_reset(user, questions, answers);
}

bool FakeEngine::get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                          std::vector<ObfuscatedString>& questions,
                                                          std::vector<ObfuscatedString>& answers)
{
    if (!Answer("get_password_reset_questions_and_answers"))
        return false;
    // Without a function the call succeeds and both lists stay as passed; with one, the function
    // fills them and its return value is the result.
    return !script.password_reset_questions_and_answers ||
           script.password_reset_questions_and_answers(user, questions, answers);
}

bool FakeEngine::redistribute_password_reset_data(vellumcrest_user&, bool& changed)
{
    if (!Answer("redistribute_password_reset_data"))
        return false;
    // The name of the call is the key, so this and remove_disclosed_account_recovery_splits can be
    // scripted apart. Without an entry nothing counts as changed, and a caller that saves the user
    // just after a change will not save.
    const auto found = script.changed_answers.find("redistribute_password_reset_data");
    changed = found != script.changed_answers.end() && found->second;
    return true;
}

bool FakeEngine::clear_password_reset_data(vellumcrest_user&)
{
    return Answer("clear_password_reset_data");
}

bool FakeEngine::disclose_account_recovery_split(vellumcrest_user&,
                                                 const std::vector<std::string>& coordinator_names,
                                                 std::int64_t)
{
    if (!Answer("disclose_account_recovery_split"))
        return false;
    // Adds one list of names for each accepted call, so a test can check both how often splits
    // were disclosed and to whom each time.
    script.disclosed_coordinators.push_back(coordinator_names);
    return true;
}

bool FakeEngine::remove_disclosed_account_recovery_splits(vellumcrest_user&, bool& changed)
{
    if (!Answer("remove_disclosed_account_recovery_splits"))
        return false;
    const auto found = script.changed_answers.find("remove_disclosed_account_recovery_splits");
    changed = found != script.changed_answers.end() && found->second;
    return true;
}

vc::Status FakeEngine::recover_user_encryption_master_key_by_account_recovery(
    vellumcrest_user&, const ObfuscatedString&, vellumcrest_account_recovery_outcome& outcome)
{
    // Written before the call is judged, so the outcome reaches the caller on a refusal too, where
    // it can explain why the recovery failed.
    outcome = script.recovery_outcome;
    if (!Answer("recover_user_encryption_master_key_by_account_recovery"))
        return vc::Status::refused(kScriptedRecoveryRefusal);
    return vc::Status::ok();
}

bool FakeEngine::store_local_persistent_state(std::int32_t, vellumcrest_serialized_object& state)
{
    if (!Answer("store_local_persistent_state"))
        return false;
    // There is no stream in this form of the call, so null is passed and the function's report
    // about a dropped stream ends in a local that is not read.
    bool dropped = false;
    return !script.store_local_state || script.store_local_state(state, nullptr, dropped);
}

// Runs in three steps: the scripted work, then the cancel check, then the store. Cancelling does
// not fail the call; it changes what is stored.
bool FakeEngine::set_local_persistent_state(std::int32_t, vellumcrest_serialized_object& state,
                                            bool stream_mode, std::unique_ptr<ConstructorInputStream> source,
                                            const std::atomic<bool>* cancel,
                                            vellumcrest_notification_callback progress, std::uintptr_t data,
                                            bool& stream_dropped, std::string& error_text)
{
    stream_dropped = false;
    if (!Answer("set_local_persistent_state"))
        return false;
    // Gets the cancel flag and the progress callback, so it can play a long copy and raise the
    // flag midway. If it returns false nothing is stored, and error_text is what it left there.
    if (script.local_state_work && !script.local_state_work(cancel, progress, data, error_text))
        return false;
    if (!script.store_local_state)
        return true;
    // A store skipped by the user keeps the state alone.
    if (cancel != nullptr && cancel->load()) {
        // The flag is read after the work step, so a cancel raised during that step counts. The
        // state is stored without its stream, and the result is still the one from the store
        // function.
        stream_dropped = true;
        return script.store_local_state(state, nullptr, stream_dropped);
    }
    // The source is passed on just in stream mode; otherwise the function gets null even if the
    // caller handed over a stream. It is a borrowed pointer: the stream is destroyed when this
    // call returns.
    return script.store_local_state(state, stream_mode ? source.get() : nullptr, stream_dropped);
}

bool FakeEngine::get_local_persistent_state(std::int32_t,
                                            std::unique_ptr<vellumcrest_serialized_object>& state,
                                            std::unique_ptr<OutputStream> destination,
                                            vellumcrest_notification_callback progress, std::uintptr_t data,
                                            std::string& error_text)
{
    if (!Answer("get_local_persistent_state"))
        return false;
    // Uses the same work function as the store, here with a null cancel flag, so a function shared
    // by both has to test the pointer before it reads it.
    if (script.local_state_work && !script.local_state_work(nullptr, progress, data, error_text))
        return false;
    // The destination is lent to the function and destroyed on return, so the function must have
    // written what it wants to write before it returns.
    return !script.load_local_state || script.load_local_state(state, destination.get());
}

// Just the name is kept for this request, not the user; the same holds for the requests below that
// pass no object ids. A test that needs the content has to catch it elsewhere.
bool FakeEngine::request_modify_current_user(const vellumcrest_user&, std::int32_t& request_id)
{
    return Accept("request_modify_current_user", request_id);
}

bool FakeEngine::request_change_user_status(const std::string&, std::int32_t& request_id)
{
    return Accept("request_change_user_status", request_id);
}

bool FakeEngine::request_modify_current_user_private_data(vellumcrest_serialized_object&,
                                                          std::int32_t& request_id)
{
    return Accept("request_modify_current_user_private_data", request_id);
}

bool FakeEngine::request_set_office_data(std::int32_t, vellumcrest_serialized_object&,
                                         std::int32_t& request_id)
{
    return Accept("request_set_office_data", request_id);
}

bool FakeEngine::request_modify_current_user_and_office_data(const vellumcrest_user&, std::int32_t,
                                                             vellumcrest_serialized_object&,
                                                             std::int32_t& request_id)
{
    return Accept("request_modify_current_user_and_office_data", request_id);
}

bool FakeEngine::request_set_user_key_signatures(const key_signatures&, std::int32_t& request_id)
{
    return Accept("request_set_user_key_signatures", request_id);
}

bool FakeEngine::enqueue_manage_users(const user_records&, std::vector<ObfuscatedString>*,
                                      std::int32_t& request_id)
{
    return Accept("enqueue_manage_users", request_id);
}

bool FakeEngine::request_set_share_groups(const vellumcrest_share_groups&, std::int32_t& request_id)
{
    return Accept("request_set_share_groups", request_id);
}

bool FakeEngine::request_get_user_key_recovery_material(const std::string&, std::int64_t,
                                                        std::int32_t& request_id)
{
    return Accept("request_get_user_key_recovery_material", request_id);
}

bool FakeEngine::request_recover_user_key(const vellumcrest_user&, std::int32_t& request_id)
{
    return Accept("request_recover_user_key", request_id);
}

bool FakeEngine::request_disclose_user_key_recovery_material(const vellumcrest_user&,
                                                             std::int32_t& request_id)
{
    return Accept("request_disclose_user_key_recovery_material", request_id);
}

bool FakeEngine::enqueue_set_object_private_data(const private_data_parameters&, std::int32_t& request_id)
{
    return Accept("enqueue_set_object_private_data", request_id);
}

bool FakeEngine::enqueue_create_objects(const create_parameters&, std::int32_t& request_id)
{
    return Accept("enqueue_create_objects", request_id);
}

bool FakeEngine::enqueue_modify_object_metadata(const metadata_parameters&, std::int32_t& request_id)
{
    return Accept("enqueue_modify_object_metadata", request_id);
}

bool FakeEngine::enqueue_modify_object_share_lists(const share_list_parameters&, std::int32_t& request_id)
{
    return Accept("enqueue_modify_object_share_lists", request_id);
}

// Hands the ids on as given, so requests_ shows the order and the duplicates the client sent. The
// ids are not checked against known_objects: a request for an unknown object is accepted here.
bool FakeEngine::request_lock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id)
{
    return Accept("request_lock_objects", request_id, object_ids);
}

bool FakeEngine::request_unlock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id)
{
    return Accept("request_unlock_objects", request_id, object_ids);
}

bool FakeEngine::request_delete_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id)
{
    return Accept("request_delete_objects", request_id, object_ids);
}

bool FakeEngine::request_unshare_objects(const std::vector<std::int64_t>& object_ids,
                                         std::int32_t& request_id)
{
    return Accept("request_unshare_objects", request_id, object_ids);
}

bool FakeEngine::request_modify_object_version_metadata(std::int64_t object_id, bool,
                                                        const std::vector<std::uint32_t>&,
                                                        const std::vector<vellumcrest_serialized_object*>&,
                                                        vellumcrest_serialized_object*,
                                                        std::int32_t& request_id)
{
    return Accept("request_modify_object_version_metadata", request_id, {object_id});
}

bool FakeEngine::request_rollback_object_version(std::int64_t object_id, bool, std::uint32_t,
                                                 vellumcrest_serialized_object*, std::int32_t& request_id)
{
    return Accept("request_rollback_object_version", request_id, {object_id});
}

// Goes through Answer and not Accept: an abort has no request id of its own, and it works offline
// for a known object. It does not remove the upload from uploads_.
bool FakeEngine::abort_request_upload_object_version(std::int64_t object_id)
{
    return Answer("abort_request_upload_object_version", object_id);
}

bool FakeEngine::request_download_object_versions(std::int64_t object_id, std::int32_t& request_id)
{
    return Accept("request_download_object_versions", request_id, {object_id});
}

bool FakeEngine::abort_request_download_object_versions(std::int64_t object_id)
{
    return Answer("abort_request_download_object_versions", object_id);
}

bool FakeEngine::desynchronize_object_versions(std::int64_t object_id)
{
    // Noted ahead of the answer, so ids of unknown objects are in the list too.
    desynchronized_ids.push_back(object_id);
    return Answer("desynchronize_object_versions", object_id);
}

// Does the whole rebuild before it returns, including the closing callback, so a caller must be
// ready for that callback while it is still inside this call.
bool FakeEngine::reconstruct_version(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                                     std::unique_ptr<OutputStreamArray> outputs,
                                     vellumcrest_notification_callback callback, std::uintptr_t data,
                                     const std::atomic<bool>* cancel, bool& download_needed)
{
    download_needed = false;
    calls_.push_back("reconstruct_version");
    bool result = false;
    if (is_session_ready() && script.reconstruct && outputs)
        result = script.reconstruct(object_id, version_id, as_full_version, *outputs, callback, data, cancel,
                                    download_needed);
    // A failure reaches each output as an abort, so a stream can tell a broken rebuild from a
    // complete one. This covers a session that is not ready and a script without a reconstruct
    // function as well.
    if (!result && outputs)
        for (const auto& output : *outputs)
            output->Abort();
    // The streams are destroyed before the callback, so whoever reacts to the end finds them
    // finished. The callback comes on success and on failure alike; the return value carries the
    // difference.
    outputs.reset();
    if (callback != nullptr)
        callback(0x20, data, -1, -1);
    return result;
}

bool FakeEngine::search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                         const std::vector<std::string>& terms, bool case_sensitive,
                                         const std::atomic<bool>* cancel)
{
    using outcome = vellumcrest_content_search_item::outcome;
    calls_.push_back("search_versions_content");
    if (!is_session_ready())
        return false;
    // First gives each item a result that stays valid if nothing more happens. make_unique clears
    // the array, so there is one false flag for each term.
    for (vellumcrest_content_search_item& item : items) {
        item.found = std::make_unique<bool[]>(terms.size());
        item.result = outcome::rebuild_alone;
    }
    // Without batch support the call still succeeds, with each item marked rebuild_alone, which
    // leaves it to the caller to search those versions one by one.
    if (!script.searches_content_in_batches)
        return true;
    bool stopped = false;
    for (vellumcrest_content_search_item& item : items) {
        // Runs before the cancel flag is read, so a test can cancel at an exact item. With three
        // items and a cancel in the hook of the second, the first is searched and the other two
        // are not_reached. The hook still runs for the third.
        if (script.before_content_search)
            script.before_content_search(item.object_id);
        // Once set, stopped stays set, so clearing the flag later does not bring the search back
        // to life and the results have no gaps.
        stopped = stopped || (cancel != nullptr && cancel->load());
        if (stopped) {
            item.result = outcome::not_reached;
            continue;
        }
        OutputStreamArray outputs;
        // One stream for each term, all fed by the same rebuild. Stream i points into terms[i] and
        // reports to found[i], so neither may be moved or resized while the streams exist; they
        // end with this pass of the loop.
        for (std::size_t i = 0; i < terms.size(); ++i)
            outputs.push_back(std::make_unique<SearchOutputStream>(
                static_cast<std::uint32_t>(terms[i].size()),
                reinterpret_cast<const std::uint8_t*>(terms[i].data()), case_sensitive, &item.found[i]));
        bool download_needed = false;
        const bool searched =
            script.reconstruct && script.reconstruct(item.object_id, item.version_id, false, outputs, nullptr,
                                                     0, cancel, download_needed);
        // Success wins, then the missing download, then not_searched for the remaining failures,
        // including a script without a reconstruct function.
        item.result = searched          ? outcome::searched
                      : download_needed ? outcome::download_needed
                                        : outcome::not_searched;
    }
    return true;
}

bool FakeEngine::request_open_chat(const std::vector<std::string>&, std::int64_t, std::int32_t& request_id)
{
    return Accept("request_open_chat", request_id);
}

bool FakeEngine::request_chat_message(std::int64_t, vellumcrest_serialized_object&, std::int32_t& request_id)
{
    return Accept("request_chat_message", request_id);
}

bool FakeEngine::request_leave_chat(std::int64_t, std::int32_t& request_id)
{
    return Accept("request_leave_chat", request_id);
}

bool FakeEngine::change_user_passphrase_policy_snapshot(vellumcrest_user&, const ClearBuffer&)
{
    return Answer("change_user_passphrase_policy_snapshot");
}

bool FakeEngine::make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out)
{
    if (!Answer("make_pseudorandom_permutation"))
        return false;
    // Kept for calls that pass the gate, so a test can check how many entries were to be shuffled
    // even when it scripts no order.
    script.permutation_counts.push_back(count);
    if (script.permutation) {
        out = script.permutation(count);
        return true;
    }
    // By default the order is left alone, which keeps tests predictable: a count of 4 gives 0, 1,
    // 2, 3. A negative count is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(out.begin(), out.end(), 0);
    return true;
}

bool FakeEngine::get_user_passphrase_history(const vellumcrest_user&,
                                             std::vector<ObfuscatedString>& passphrases,
                                             std::vector<std::uint64_t>& times)
{
    if (!Answer("get_user_passphrase_history"))
        return false;
    // Replaces what the caller's lists held. The pass phrases and the times come from two separate
    // script lists and their lengths are not compared, so the test has to keep them in step.
    passphrases.clear();
    for (const std::string& passphrase : script.passphrase_history)
        passphrases.emplace_back(passphrase.c_str());
    times = script.passphrase_history_times;
    return true;
}

namespace {

// Gives plain text in the order of the input, so recorded answers can be compared with ordinary
// strings by value.
std::vector<std::string> FakeClearTexts(const std::vector<ObfuscatedString>& secure)
{
    std::vector<std::string> clear;
    for (const ObfuscatedString& text : secure)
        clear.push_back(ClearTextOf(text));
    return clear;
}

} // namespace

bool FakeEngine::get_password_reset_questions(const vellumcrest_user&,
                                              std::vector<ObfuscatedString>& questions)
{
    if (!Answer("get_password_reset_questions"))
        return false;
    // Cleared first, so calling it twice with the same list does not double the questions.
    questions.clear();
    for (const std::string& question : script.coordinator_reset_questions)
        questions.emplace_back(question.c_str());
    return true;
}

bool FakeEngine::check_password_reset_questions_and_answers(const vellumcrest_user&,
                                                            const std::vector<ObfuscatedString>&,
                                                            const std::vector<ObfuscatedString>& answers,
                                                            bool& correct)
{
    if (!Answer("check_password_reset_questions_and_answers"))
        return false;
    // Compares the whole list: number, order and exact text must agree. With "a" and "b" scripted,
    // "b" and "a" is wrong, and so is "a" alone. The questions passed in play no part. A wrong
    // answer is still a successful call, with correct set to false.
    correct = FakeClearTexts(answers) == script.coordinator_reset_answers;
    return true;
}

bool FakeEngine::make_temporary_passphrase(ObfuscatedString& out)
{
    if (!Answer("make_temporary_passphrase"))
        return false;
    out.Set(script.temporary_passphrase.c_str());
    return true;
}

vc::Status FakeEngine::recover_user_encryption_master_key_by_password_reset(
    vellumcrest_user&, const std::vector<ObfuscatedString>&, const std::vector<ObfuscatedString>& answers,
    const ObfuscatedString& new_passphrase)
{
    // A refusal returns before anything is recorded, so recovered_with_answers and
    // recovered_with_passphrase keep their earlier values; a test can tell by them that no
    // recovery took place. The answers are not checked here.
    if (!Answer("recover_user_encryption_master_key_by_password_reset"))
        return vc::Status::refused(kScriptedRecoveryRefusal);
    script.recovered_with_answers = FakeClearTexts(answers);
    script.recovered_with_passphrase = FakeClearTexts({new_passphrase}).front();
    return vc::Status::ok();
}

bool FakeEngine::enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold,
                                            std::int32_t /*agent_count*/,
                                            const std::vector<std::string>& agent_names,
                                            std::int64_t key_timestamp)
{
    if (!Answer("enroll_in_account_recovery"))
        return false;
    // Recorded before the scripted function has its say, so an enrolment that the function rejects
    // leaves its agents, threshold and timestamp behind as well. The agent count is ignored; the
    // names show how many there were.
    script.enrolled_agents = agent_names;
    script.enrolled_threshold = threshold;
    script.enrolled_key_timestamp = key_timestamp;
    return !script.enroll_account_recovery || script.enroll_account_recovery(user, threshold, agent_names);
}

} // namespace vc::test
