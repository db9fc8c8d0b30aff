/*
 * Adapts the protocol client to the calls the shell makes: a method hands its arguments to client_
 * and gives back the client's answer, except that get_session_end_reason chooses between two of
 * the client's texts. No lock, check or cached value is added here, so call order and threading
 * rules are those of the client. Results come back as the returned bool, status or value, and
 * through reference parameters that the client writes. Streams arrive as unique_ptr by value and
 * are moved on, so the caller has given them up whatever the answer is.
 */
#include "ui/shell/engine/client_engine.h"

#include "engine/protocol/client/vellumcrest_client.h"

#include <utility>

namespace vc::shell {

// The client gets the caller's own table with no wrapper around it, so a callback does not pass
// through this class on its way.
void ClientEngine::set_callbacks(const vellumcrest_client_callbacks& callbacks)
{
    client_.set_callbacks(callbacks);
}

bool ClientEngine::open(std::int32_t proxy_type, const std::string& proxy_host, std::int32_t proxy_port,
                        const std::string& proxy_user_name, const std::string& proxy_password,
                        const std::string& server_host, std::int32_t server_port,
                        std::int32_t keep_alive_timeout, const std::string& data_directory,
                        bool reset_local_database, const std::string& user_name,
                        const std::string& office_name, const ObfuscatedString& passphrase)
{
    return client_.open(proxy_type, proxy_host, proxy_port, proxy_user_name, proxy_password, server_host,
                        server_port, keep_alive_timeout, data_directory, reset_local_database, user_name,
                        office_name, passphrase);
}

// The returned bool and held_elsewhere are two different answers: the first is the result of the
// query, the second one of the details it fills in together with the reason.
bool ClientEngine::get_open_refusal(bool& held_elsewhere, std::string& reason) const
{
    return client_.get_open_refusal(held_elsewhere, reason);
}

void ClientEngine::end_session(const std::string& reason)
{
    client_.end_session(reason);
}

std::string ClientEngine::get_session_end_reason() const
{
    // The engine's own reason, else the connection's.
    const std::string reason = client_.get_session_end_reason();
    // The connection's text is asked for just when the first one is empty, so with both present
    // the engine's wins. With both empty the result is empty too, and a caller that shows it needs
    // a text of its own for that case.
    return reason.empty() ? client_.get_close_reason() : reason;
}

// Returned by value, so a text the caller keeps does not change with later client calls.
std::string ClientEngine::get_login_refusal() const
{
    return client_.get_login_refusal();
}

// A false comes straight from the client. Nothing is retried or undone at this level, so the
// caller decides what follows.
bool ClientEngine::start_online()
{
    return client_.start_online();
}

void ClientEngine::stop_online()
{
    client_.stop_online();
}

bool ClientEngine::start_offline()
{
    return client_.start_offline();
}

void ClientEngine::stop_offline()
{
    client_.stop_offline();
}

// The state queries from here to is_offline are const and ask the client anew at each call; an
// answer describes that moment and may be outdated by the next one.
bool ClientEngine::is_storing_at_session_end() const
{
    return client_.is_storing_at_session_end();
}

// The state is a bare 32-bit integer. It is neither named nor range-checked here, so callers
// compare it with the client's own numbering.
std::int32_t ClientEngine::get_state() const
{
    return client_.get_state();
}

bool ClientEngine::is_session_ready() const
{
    return client_.is_session_ready();
}

bool ClientEngine::is_online() const
{
    return client_.is_online();
}

// Asked of the client separately and not derived from is_online, so "not online" must not be read
// as "offline".
bool ClientEngine::is_offline() const
{
    return client_.is_offline();
}

void ClientEngine::unblock_notifications()
{
    client_.unblock_notifications();
}

// The version dialogs make this call through EnginePort and keep the outputs only after a true.
// The three versions are references of one type, in the order protocol, minimum, latest; changing
// that order here would put the numbers into the wrong rows without a compiler error.
bool ClientEngine::get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                                   std::int32_t& latest_client_version, std::string& latest_client_comment,
                                   std::string& client_update_link, std::string& server_text)
{
    return client_.get_server_info(protocol_version, minimum_client_version, latest_client_version,
                                   latest_client_comment, client_update_link, server_text);
}

// The caller passes its own unique_ptr for the client to fill, so a user received this way belongs
// to the caller and is freed with that pointer.
bool ClientEngine::get_current_user(std::unique_ptr<vellumcrest_user>& user)
{
    return client_.get_current_user(user);
}

// The way back is request_modify_current_user_private_data, which takes an object of the same
// type, also under the name options.
bool ClientEngine::get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>& options)
{
    return client_.get_current_user_private_data(options);
}

// The form without a refusal text, for callers to whom a bare false is enough;
// read_local_office_data gives the reason as well.
bool ClientEngine::get_local_office_data(std::int32_t& security_level,
                                         std::unique_ptr<vellumcrest_serialized_object>& policy,
                                         vellumcrest_digital_signature& signature)
{
    return client_.get_local_office_data(security_level, policy, signature);
}

// The name differs here but not at the client: the fourth argument is what selects the overload
// with a refusal text. Dropping it would still compile and call the three-argument form instead.
bool ClientEngine::read_local_office_data(std::int32_t& security_level,
                                          std::unique_ptr<vellumcrest_serialized_object>& policy,
                                          vellumcrest_digital_signature& signature, std::string& refusal)
{
    return client_.get_local_office_data(security_level, policy, signature, refusal);
}

// Object timestamp first, private data second. Both are unsigned 64-bit references, so the
// compiler does not notice an exchange.
bool ClientEngine::get_last_known_timestamps(std::uint64_t& object_timestamp,
                                             std::uint64_t& private_data_timestamp)
{
    return client_.get_last_known_timestamps(object_timestamp, private_data_timestamp);
}

bool ClientEngine::get_local_user_info(const std::string& user_name, std::unique_ptr<vellumcrest_user>& user)
{
    return client_.get_local_user_info(user_name, user);
}

// The result has the type calculate_trust works on, so after a true and a null check it can be
// passed on to it directly.
bool ClientEngine::get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users)
{
    return client_.get_local_users_info(users);
}

// request_set_share_groups and verify_share_group_record_signature take this type by const
// reference, so the caller can use one object for both and still owns it afterwards.
bool ClientEngine::get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups)
{
    return client_.get_local_share_groups(groups);
}

// The vector is not cleared at this level. Pass an empty one here and to get_online_usernames when
// earlier names must not mix in.
bool ClientEngine::get_usernames(std::vector<std::string>& names)
{
    return client_.get_usernames(names);
}

bool ClientEngine::get_online_usernames(std::vector<std::string>& names)
{
    return client_.get_online_usernames(names);
}

// kind is passed on unchecked. The ids have the 64-bit type that the object calls below take.
bool ClientEngine::get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids)
{
    return client_.get_object_ids(kind, ids);
}

// flags goes to the client unexamined. info is the caller's own object and exists after a failure
// too, so the returned bool decides whether it may be read.
bool ClientEngine::get_object_info(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info)
{
    return client_.get_object_info(object_id, flags, info);
}

// The sizes of object_ids and out are not compared here, so a caller that wants to pair them by
// index has to check that first.
bool ClientEngine::get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                                   std::vector<vellumcrest_object_summary>& out)
{
    return client_.get_unverified_object_summaries(object_ids, out);
}

// One bool answers for the whole list; a false does not tell which id it concerns.
bool ClientEngine::check_object_signatures_ahead(const std::vector<std::int64_t>& object_ids)
{
    return client_.check_object_signatures_ahead(object_ids);
}

bool ClientEngine::keep_verified_signatures()
{
    return client_.keep_verified_signatures();
}

bool ClientEngine::get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                           vellumcrest_object_share_list& out)
{
    return client_.get_combined_share_list(object_ids, out);
}

// Takes the same parameters as get_combined_share_list, so calling the wrong one compiles. They
// are two distinct operations of the client and must not be merged here.
bool ClientEngine::get_united_share_list(const std::vector<std::int64_t>& object_ids,
                                         vellumcrest_object_share_list& out)
{
    return client_.get_united_share_list(object_ids, out);
}

// The output comes first and the input second. An id made here can then be given to
// fetch_matching_object_unique_id, where it is the input and object_id receives the answer.
bool ClientEngine::make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                                         const std::vector<std::string>& text_parts)
{
    return client_.make_object_unique_id(unique_id, text_parts);
}

bool ClientEngine::fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id,
                                                   std::int64_t& object_id)
{
    return client_.fetch_matching_object_unique_id(unique_id, object_id);
}

// out is a bare pointer without a size, so nothing here can check it: it has to point to at least
// count writable bytes, for example a 16-byte buffer for a count of 16.
bool ClientEngine::generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out)
{
    return client_.generate_random(count, non_zero, out);
}

// worthwhile is the verdict and the returned bool the outcome of the test, so a failed test must
// not be taken for "not worthwhile". The file is borrowed by const reference and stays the
// caller's.
bool ClientEngine::test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile)
{
    return client_.test_delta(object_id, file, worthwhile);
}

// This and the permission questions after it give two answers, the returned bool and allowed.
// Nothing here sets allowed, so a caller should start it at false and read it after a true return.
bool ClientEngine::can_lock_object(std::int64_t object_id, bool& allowed)
{
    return client_.can_lock_object(object_id, allowed);
}

// Asked apart from can_lock_object: a yes to one is not taken as a yes to the other.
bool ClientEngine::can_override_object_lock(std::int64_t object_id, bool& allowed)
{
    return client_.can_override_object_lock(object_id, allowed);
}

bool ClientEngine::can_modify_object_metadata(std::int64_t object_id, bool& allowed)
{
    return client_.can_modify_object_metadata(object_id, allowed);
}

bool ClientEngine::can_modify_object_properties(std::int64_t object_id, bool& allowed)
{
    return client_.can_modify_object_properties(object_id, allowed);
}

// Metadata, properties and share list each have a question of their own, so code about to change
// one of them has to ask for that one.
bool ClientEngine::can_modify_object_share_list(std::int64_t object_id, bool& allowed)
{
    return client_.can_modify_object_share_list(object_id, allowed);
}

// The answer is not tied to a later request_delete_objects, which takes no such permission along;
// that request can still fail after a yes.
bool ClientEngine::can_delete_object(std::int64_t object_id, bool& allowed)
{
    return client_.can_delete_object(object_id, allowed);
}

// The mask is fixed by the method's name and not passed as an argument, so asking for another
// combination needs another method. The same goes for the 0x200 question below.
bool ClientEngine::has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed)
{
    return client_.has_object_permissions_0x1c0(object_id, allowed);
}

bool ClientEngine::has_object_permission_0x200(std::int64_t object_id, bool& allowed)
{
    return client_.has_object_permission_0x200(object_id, allowed);
}

// answer holds the verdict and the return value tells whether the question could be answered, so a
// false return must not be read as a "no". The user questions that follow keep this form.
bool ClientEngine::user_has_null_key(bool& answer)
{
    return client_.user_has_null_key(answer);
}

bool ClientEngine::user_has_recovered_key(bool& answer)
{
    return client_.user_has_recovered_key(answer);
}

// No threshold is passed, unlike in user_requires_account_recovery_enrollment, so the caller has
// no say in the number compared.
bool ClientEngine::is_user_account_recovery_threshold_exceeded(bool& answer)
{
    return client_.is_user_account_recovery_threshold_exceeded(answer);
}

// Counted in months, while user_has_expired_passphrase counts in days: 12 means a year here and
// twelve days there. Both are plain 32-bit integers, so a mix-up compiles.
bool ClientEngine::user_has_expired_key(std::int32_t key_lifetime_months, bool& answer)
{
    return client_.user_has_expired_key(key_lifetime_months, answer);
}

// The policy is expected as a ClearBuffer, whereas get_local_office_data fills a
// vellumcrest_serialized_object; bringing it into this form is the caller's part.
bool ClientEngine::user_has_obsolete_passphrase(const ClearBuffer& policy, bool& answer)
{
    return client_.user_has_obsolete_passphrase(policy, answer);
}

bool ClientEngine::user_has_expired_passphrase(std::int32_t maximum_age_days, bool& answer)
{
    return client_.user_has_expired_passphrase(maximum_age_days, answer);
}

// The first bool goes in by value and says whether enrolment is demanded; the second comes out by
// reference with the answer.
bool ClientEngine::user_requires_password_reset_enrollment(bool required, bool& answer)
{
    return client_.user_requires_password_reset_enrollment(required, answer);
}

// threshold stands before agent_count, as in enroll_in_account_recovery. Three of five is passed
// as 3, 5; the reverse would compile and reach the client as five of three.
bool ClientEngine::user_requires_account_recovery_enrollment(bool required, std::int32_t threshold,
                                                             std::int32_t agent_count, bool& answer)
{
    return client_.user_requires_account_recovery_enrollment(required, threshold, agent_count, answer);
}

// Takes no level, unlike make_user_key_set and request_set_office_data, so the caller cannot
// choose the value through this call.
bool ClientEngine::set_security_level()
{
    return client_.set_security_level();
}

// The comparison happens in the client, so a caller that merely checks an entry does not need to
// hold the current passphrase, as it would after get_current_user_passphrase.
bool ClientEngine::check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal)
{
    return client_.check_current_user_passphrase(passphrase, equal);
}

bool ClientEngine::get_current_user_passphrase(ObfuscatedString& out)
{
    return client_.get_current_user_passphrase(out);
}

// user is a non-const reference, so the client works on the caller's object. This call gives no
// request id; sending a user is the part of calls such as request_modify_current_user, which take
// it as const.
bool ClientEngine::set_user_passphrase(vellumcrest_user& user, std::int32_t maximum_age_days,
                                       const ClearBuffer& policy, const ObfuscatedString& new_passphrase)
{
    return client_.set_user_passphrase(user, maximum_age_days, policy, new_passphrase);
}

// The key expiry is in months, the same unit as in user_has_expired_key.
bool ClientEngine::make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                                     std::int32_t key_expiry_months)
{
    return client_.make_user_key_set(user, security_level, key_expiry_months);
}

// A question and its answer are held together by nothing but their index in two separate vectors.
// Three questions with two answers would pass this level without objection, so the caller has to
// keep the sizes equal.
bool ClientEngine::split_user_encryption_master_key_for_password_reset(
    vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers)
{
    return client_.split_user_encryption_master_key_for_password_reset(user, questions, answers);
}

// changed lets the caller tell a call that worked but altered nothing from one that failed.
bool ClientEngine::redistribute_password_reset_data(vellumcrest_user& user, bool& changed)
{
    return client_.redistribute_password_reset_data(user, changed);
}

// Has no changed flag, unlike redistribute_password_reset_data, so a true does not reveal whether
// there was anything to clear.
bool ClientEngine::clear_password_reset_data(vellumcrest_user& user)
{
    return client_.clear_password_reset_data(user);
}

// target is the object the client may alter, while the coordinators come as names; the one
// timestamp applies to the whole list of them.
bool ClientEngine::disclose_account_recovery_split(vellumcrest_user& target,
                                                   const std::vector<std::string>& coordinator_names,
                                                   std::int64_t coordinator_key_timestamp)
{
    return client_.disclose_account_recovery_split(target, coordinator_names, coordinator_key_timestamp);
}

bool ClientEngine::remove_disclosed_account_recovery_splits(vellumcrest_user& user, bool& changed)
{
    return client_.remove_disclosed_account_recovery_splits(user, changed);
}

// Returns a Status where the neighbouring calls return a bool. Both recovery calls do, and
// narrowing it here would take the kind of failure away from the caller; outcome carries further
// details.
vc::Status ClientEngine::recover_user_encryption_master_key_by_account_recovery(
    vellumcrest_user& target, const ObfuscatedString& new_passphrase,
    vellumcrest_account_recovery_outcome& outcome)
{
    return client_.recover_user_encryption_master_key_by_account_recovery(target, new_passphrase, outcome);
}

// The plain form, with the state object alone. For a stream, progress reports or a cancel flag
// there is set_local_persistent_state.
bool ClientEngine::store_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state)
{
    return client_.store_local_persistent_state(kind, state);
}

// cancel points to a flag the caller owns, which therefore has to live at least as long as the
// call. data accompanies the progress callback unread; a worker dialog can pass its
// engine_notification_target() there, so that reports find their way to it.
bool ClientEngine::set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state,
                                              bool stream_mode,
                                              std::unique_ptr<ConstructorInputStream> source,
                                              const std::atomic<bool>* cancel,
                                              vellumcrest_notification_callback progress, std::uintptr_t data,
                                              bool& stream_dropped, std::string& error_text)
{
    // A unique_ptr cannot be copied, so the named parameter has to be moved on; source must not be
    // used after this.
    return client_.set_local_persistent_state(kind, state, stream_mode, std::move(source), cancel, progress,
                                              data, stream_dropped, error_text);
}

// Has no cancel parameter, unlike set_local_persistent_state, so a worker's stop flag cannot be
// handed in here. destination is given up to the client, while state comes back owned by the
// caller.
bool ClientEngine::get_local_persistent_state(std::int32_t kind,
                                              std::unique_ptr<vellumcrest_serialized_object>& state,
                                              std::unique_ptr<OutputStream> destination,
                                              vellumcrest_notification_callback progress, std::uintptr_t data,
                                              std::string& error_text)
{
    return client_.get_local_persistent_state(kind, state, std::move(destination), progress, data,
                                              error_text);
}

// request_id has the type pop_request_data takes, so the caller keeps it to fetch this request's
// data later. It should be read after a true return, since nothing here presets it.
bool ClientEngine::request_modify_current_user(const vellumcrest_user& user, std::int32_t& request_id)
{
    return client_.request_modify_current_user(user, request_id);
}

bool ClientEngine::request_change_user_status(const std::string& status_text, std::int32_t& request_id)
{
    return client_.request_change_user_status(status_text, request_id);
}

// options is not const, so the client may alter the caller's object, whereas
// request_modify_current_user promises to leave its user as it is.
bool ClientEngine::request_modify_current_user_private_data(vellumcrest_serialized_object& options,
                                                            std::int32_t& request_id)
{
    return client_.request_modify_current_user_private_data(options, request_id);
}

bool ClientEngine::request_set_office_data(std::int32_t security_level, vellumcrest_serialized_object& policy,
                                           std::int32_t& request_id)
{
    return client_.request_set_office_data(security_level, policy, request_id);
}

// One request and one id cover both the user and the office data. Splitting this into the two
// separate requests would give two ids, and one part could then succeed without the other.
bool ClientEngine::request_modify_current_user_and_office_data(const vellumcrest_user& user,
                                                               std::int32_t security_level,
                                                               vellumcrest_serialized_object& policy,
                                                               std::int32_t& request_id)
{
    return client_.request_modify_current_user_and_office_data(user, security_level, policy, request_id);
}

bool ClientEngine::request_set_user_key_signatures(const key_signatures& signatures, std::int32_t& request_id)
{
    return client_.request_set_user_key_signatures(signatures, request_id);
}

// passphrases is a pointer to a non-const vector: by its type it may be null, and the client may
// change its contents. It is passed on unread.
bool ClientEngine::enqueue_manage_users(const user_records& users, std::vector<ObfuscatedString>* passphrases,
                                        std::int32_t& request_id)
{
    return client_.enqueue_manage_users(users, passphrases, request_id);
}

bool ClientEngine::request_set_share_groups(const vellumcrest_share_groups& groups, std::int32_t& request_id)
{
    return client_.request_set_share_groups(groups, request_id);
}

bool ClientEngine::request_get_user_key_recovery_material(const std::string& user_name,
                                                          std::int64_t user_timestamp,
                                                          std::int32_t& request_id)
{
    return client_.request_get_user_key_recovery_material(user_name, user_timestamp, request_id);
}

// Takes the user as const and gives a request id, while the recover_user_encryption_master_key
// calls work on the caller's object and give a status.
bool ClientEngine::request_recover_user_key(const vellumcrest_user& user, std::int32_t& request_id)
{
    return client_.request_recover_user_key(user, request_id);
}

bool ClientEngine::request_disclose_user_key_recovery_material(const vellumcrest_user& user,
                                                               std::int32_t& request_id)
{
    return client_.request_disclose_user_key_recovery_material(user, request_id);
}

// The arguments travel in one struct here and in the other enqueue calls for objects, so a new
// field there needs no change to this method.
bool ClientEngine::enqueue_set_object_private_data(const private_data_parameters& parameters,
                                                   std::int32_t& request_id)
{
    return client_.enqueue_set_object_private_data(parameters, request_id);
}

bool ClientEngine::enqueue_create_objects(const create_parameters& parameters, std::int32_t& request_id)
{
    return client_.enqueue_create_objects(parameters, request_id);
}

bool ClientEngine::enqueue_modify_object_metadata(const metadata_parameters& parameters,
                                                  std::int32_t& request_id)
{
    return client_.enqueue_modify_object_metadata(parameters, request_id);
}

bool ClientEngine::enqueue_modify_object_share_lists(const share_list_parameters& parameters,
                                                     std::int32_t& request_id)
{
    return client_.enqueue_modify_object_share_lists(parameters, request_id);
}

// One request id stands for the whole list: locking objects 7, 8 and 9 gives one id, not three,
// and the caller has to remember which objects it meant.
bool ClientEngine::request_lock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id)
{
    return client_.request_lock_objects(object_ids, request_id);
}

bool ClientEngine::request_unlock_objects(const std::vector<std::int64_t>& object_ids,
                                          std::int32_t& request_id)
{
    return client_.request_unlock_objects(object_ids, request_id);
}

bool ClientEngine::request_delete_objects(const std::vector<std::int64_t>& object_ids,
                                          std::int32_t& request_id)
{
    return client_.request_delete_objects(object_ids, request_id);
}

// Its parameters are identical to those of request_delete_objects, so nothing but the method name
// separates the two; take care when copying one of these calls.
bool ClientEngine::request_unshare_objects(const std::vector<std::int64_t>& object_ids,
                                           std::int32_t& request_id)
{
    return client_.request_unshare_objects(object_ids, request_id);
}

// version_id is an output here, whereas the rollback and upload calls take it by value; the number
// received can be passed to request_upload_object_version. metadata and private_data are bare
// pointers passed on unread, so a null reaches the client as null.
bool ClientEngine::request_create_object_version(std::int64_t object_id, bool keep_locked,
                                                 std::uint32_t first_value, std::uint32_t second_value,
                                                 vellumcrest_serialized_object* metadata,
                                                 vellumcrest_serialized_object* private_data,
                                                 std::uint32_t& version_id, std::int32_t& request_id)
{
    return client_.request_create_object_version(object_id, keep_locked, first_value, second_value, metadata,
                                                 private_data, version_id, request_id);
}

// A version and its metadata belong together by index in two vectors whose sizes are not compared
// here. private_data is a single pointer beside them, not one per version.
bool ClientEngine::request_modify_object_version_metadata(
    std::int64_t object_id, bool keep_locked, const std::vector<std::uint32_t>& version_ids,
    const std::vector<vellumcrest_serialized_object*>& metadata, vellumcrest_serialized_object* private_data,
    std::int32_t& request_id)
{
    return client_.request_modify_object_version_metadata(object_id, keep_locked, version_ids, metadata,
                                                          private_data, request_id);
}

bool ClientEngine::request_rollback_object_version(std::int64_t object_id, bool keep_locked,
                                                   std::uint32_t version_id,
                                                   vellumcrest_serialized_object* private_data,
                                                   std::int32_t& request_id)
{
    return client_.request_rollback_object_version(object_id, keep_locked, version_id, private_data,
                                                   request_id);
}

// The content stream is used up by the call, so another attempt after a false needs a new one.
// keep_locked and no_delta stand on either side of version_id and must not be exchanged.
bool ClientEngine::request_upload_object_version(std::int64_t object_id, bool keep_locked,
                                                 std::uint32_t version_id, bool no_delta,
                                                 std::unique_ptr<ConstructorInputStream> content,
                                                 std::int32_t& request_id)
{
    return client_.request_upload_object_version(object_id, keep_locked, version_id, no_delta,
                                                 std::move(content), request_id);
}

// The client calls this operation cancel_upload_object_version, while its download counterpart
// keeps the abort_request name. Both go by the object's id, so the caller does not need the
// request id it got at the start.
bool ClientEngine::abort_request_upload_object_version(std::int64_t object_id)
{
    return client_.cancel_upload_object_version(object_id);
}

bool ClientEngine::request_download_object_versions(std::int64_t object_id, std::int32_t& request_id)
{
    return client_.request_download_object_versions(object_id, request_id);
}

bool ClientEngine::abort_request_download_object_versions(std::int64_t object_id)
{
    return client_.abort_request_download_object_versions(object_id);
}

bool ClientEngine::desynchronize_object_versions(std::int64_t object_id)
{
    return client_.desynchronize_object_versions(object_id);
}

// The outputs are handed over and cannot be used again for a second version. cancel points to a
// const flag that the client can read but not set; the cancel_flag() of a worker dialog fits,
// provided it outlives the call. download_needed is an answer of its own beside the returned bool.
bool ClientEngine::reconstruct_version(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                                       std::unique_ptr<OutputStreamArray> outputs,
                                       vellumcrest_notification_callback callback, std::uintptr_t data,
                                       const std::atomic<bool>* cancel, bool& download_needed)
{
    return client_.reconstruct_version(object_id, version_id, as_full_version, std::move(outputs), callback,
                                       data, cancel, download_needed);
}

// There is no separate result parameter, so findings per item can come back only through items,
// which is why it is not const. Work on a copy if the original list is still needed.
bool ClientEngine::search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                           const std::vector<std::string>& terms, bool case_sensitive,
                                           const std::atomic<bool>* cancel)
{
    return client_.search_versions_content(items, terms, case_sensitive, cancel);
}

// One key timestamp is passed for all participants together.
bool ClientEngine::request_open_chat(const std::vector<std::string>& participants, std::int64_t key_timestamp,
                                     std::int32_t& request_id)
{
    return client_.request_open_chat(participants, key_timestamp, request_id);
}

// chat_id names the chat and is 64 bits wide; request_id names this single request and has 32, so
// the two are not interchangeable.
bool ClientEngine::request_chat_message(std::int64_t chat_id, vellumcrest_serialized_object& line,
                                        std::int32_t& request_id)
{
    return client_.request_chat_message(chat_id, line, request_id);
}

bool ClientEngine::request_leave_chat(std::int64_t chat_id, std::int32_t& request_id)
{
    return client_.request_leave_chat(chat_id, request_id);
}

// The data becomes the caller's through the unique_ptr. pop_notification_data takes an id of the
// same type, so a request id given to the wrong one of the two compiles.
bool ClientEngine::pop_request_data(std::int32_t id, std::unique_ptr<vellumcrest_client_request_data>& out)
{
    return client_.pop_request_data(id, out);
}

bool ClientEngine::pop_notification_data(std::int32_t id,
                                         std::unique_ptr<vellumcrest_client_notification_data>& out)
{
    return client_.pop_notification_data(id, out);
}

// Fills the caller's own struct and not a pointer, so there is no null to test; the returned bool
// alone tells whether out may be read.
bool ClientEngine::take_office_policy_notice(std::int32_t id, vellumcrest_office_policy_notice& out)
{
    return client_.take_office_policy_notice(id, out);
}

bool ClientEngine::change_user_passphrase_policy_snapshot(vellumcrest_user& user, const ClearBuffer& policy)
{
    return client_.change_user_passphrase_policy_snapshot(user, policy);
}

// Both texts come from one call on one key set, so a caller that shows them side by side does not
// risk mixing two keys.
bool ClientEngine::get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                           std::string& word_text)
{
    return client_.get_key_set_fingerprint(key_set, hex_text, word_text);
}

bool ClientEngine::lookup_username(const std::string& user_name, std::string& full_name)
{
    return client_.lookup_username(user_name, full_name);
}

// The check counts as passed when both the return and verified are true: the first is the call's
// own outcome, the second the verdict on the signature. The same reading applies to the other
// verify calls below.
bool ClientEngine::verify_office_data_signature(bool& verified)
{
    return client_.verify_office_data_signature(verified);
}

bool ClientEngine::verify_share_group_signature(const std::string& group_name, bool& verified)
{
    return client_.verify_share_group_signature(group_name, verified);
}

// Checks a record inside the groups object the caller holds, where verify_share_group_signature
// goes by name alone. index is not range-checked here.
bool ClientEngine::verify_share_group_record_signature(const vellumcrest_share_groups& groups,
                                                       std::int32_t index, bool& verified)
{
    return client_.verify_share_group_record_signature(groups, index, verified);
}

bool ClientEngine::verify_object_part_signature(std::int64_t object_id,
                                                const vellumcrest_object_signed_part& part,
                                                const vellumcrest_digital_signature& shown, bool& verified)
{
    return client_.verify_object_part_signature(object_id, part, shown, verified);
}

// The new signature is delivered as an object of its own, owned by the caller, even though user is
// open to change as well.
bool ClientEngine::sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                                     std::unique_ptr<vellumcrest_user_key_signature>& signature)
{
    return client_.sign_user_key_set(user, kind, signature);
}

// Works in place: users is the input and also the one place where results can be written. verify
// is a plain input.
bool ClientEngine::calculate_trust(vellumcrest_user_info& users, bool verify)
{
    return client_.calculate_trust(users, verify);
}

// Brings the answers into the caller's memory as well. Where the questions are enough,
// get_password_reset_questions avoids that.
bool ClientEngine::get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                            std::vector<ObfuscatedString>& questions,
                                                            std::vector<ObfuscatedString>& answers)
{
    return client_.get_password_reset_questions_and_answers(user, questions, answers);
}

// count is signed and not checked, so a negative one reaches the client as it is.
bool ClientEngine::make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out)
{
    return client_.make_pseudorandom_permutation(count, out);
}

// A passphrase and its time belong together by their index in the two vectors.
bool ClientEngine::get_user_passphrase_history(const vellumcrest_user& user,
                                               std::vector<ObfuscatedString>& passphrases,
                                               std::vector<std::uint64_t>& times)
{
    return client_.get_user_passphrase_history(user, passphrases, times);
}

bool ClientEngine::get_password_reset_questions(const vellumcrest_user& target,
                                                std::vector<ObfuscatedString>& questions)
{
    return client_.get_password_reset_questions(target, questions);
}

// correct is one verdict over the whole set, so a caller cannot tell the user which answer was
// wrong.
bool ClientEngine::check_password_reset_questions_and_answers(const vellumcrest_user& target,
                                                              const std::vector<ObfuscatedString>& questions,
                                                              const std::vector<ObfuscatedString>& answers,
                                                              bool& correct)
{
    return client_.check_password_reset_questions_and_answers(target, questions, answers, correct);
}

bool ClientEngine::make_temporary_passphrase(ObfuscatedString& out)
{
    return client_.make_temporary_passphrase(out);
}

// Takes the questions and answers again: nothing at this level ties it to an earlier
// check_password_reset_questions_and_answers, so the caller has to pass the same ones to both.
// Unlike the account recovery, it has no outcome parameter and the status is all it reports.
vc::Status ClientEngine::recover_user_encryption_master_key_by_password_reset(
    vellumcrest_user& target, const std::vector<ObfuscatedString>& questions,
    const std::vector<ObfuscatedString>& answers, const ObfuscatedString& new_passphrase)
{
    return client_.recover_user_encryption_master_key_by_password_reset(target, questions, answers,
                                                                        new_passphrase);
}

// agent_count is passed beside agent_names and not compared with its size; a count of 3 with two
// names would reach the client unchanged.
bool ClientEngine::enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold,
                                              std::int32_t agent_count,
                                              const std::vector<std::string>& agent_names,
                                              std::int64_t key_timestamp)
{
    return client_.enroll_in_account_recovery(user, threshold, agent_count, agent_names, key_timestamp);
}

} // namespace vc::shell
