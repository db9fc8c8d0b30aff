// The facade's read side: users, office data, object snapshots, share lists,
// object ids and permissions, all read from the local database of a ready
// session. Nothing here sends or changes anything but the records handed out.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/client/vellumcrest_client.h"

#include <algorithm>
#include <thread>

namespace {

// The database keeps ids as unsigned values; the user interface sees them
// signed, so the bits pass through unchanged both ways.
std::uint64_t stored_id(std::int64_t object_id)
{
    // For example -1 is stored as 18446744073709551615, and the cast back in get_object_ids gives
    // -1 again.
    return static_cast<std::uint64_t>(object_id);
}

// Order and duplicates are kept: entry n of the result belongs to entry n of the input.
std::vector<std::uint64_t> stored_ids(const std::vector<std::int64_t>& object_ids)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(object_ids.size());
    for (const std::int64_t id : object_ids)
        ids.push_back(stored_id(id));
    return ids;
}

} // namespace

// Unlike the queries below, this one needs no ready session and always returns true. The values
// are copied under one lock, so a change made under the same lock cannot leave the caller with a
// mix of old and new ones.
bool vellumcrest_client::get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                                         std::int32_t& latest_client_version,
                                         std::string& latest_client_comment, std::string& client_update_link,
                                         std::string& server_text)
{
    CriticalSectionLock guard(&client_lock());
    protocol_version = protocol_version_;
    minimum_client_version = minimum_client_version_;
    latest_client_version = latest_client_version_;
    latest_client_comment = latest_client_comment_;
    client_update_link = client_update_link_;
    server_text = server_text_;
    return true;
}

bool vellumcrest_client::get_current_user(std::unique_ptr<vellumcrest_user>& user)
{
    return when_ready([&] {
        user = database().clone_current_local_user();
        // The officer state is noted on the copy at the moment it is made, so it tells what held
        // then and does not follow later changes.
        user->officer_at_fetch = user->is_security_officer();
    });
}

// The lock and the ready check are written out here because an unknown user must also answer
// false, and the lambdas given to when_ready in this file return nothing.
bool vellumcrest_client::get_local_user_info(const std::string& user_name,
                                             std::unique_ptr<vellumcrest_user>& user)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    bool exists = false;
    bool enabled = false;
    // Only exists decides below. A disabled user is still looked up and returned.
    database().is_user_enabled(user_name, exists, enabled);
    if (!exists) {
        LogMessage("vellumcrest_client::get_local_user_info: no user named " + user_name);
        return false;
    }
    user = database().get_local_user_info(user_name);
    // The activity is filled in after the fetch, as get_local_users_info does for each user of its
    // snapshot. A change to one belongs in the other.
    copy_user_activity(*user);
    return true;
}

bool vellumcrest_client::get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users)
{
    return when_ready([&] {
        // The snapshot is built in a local and handed over last, so users keeps its old value
        // until the new list has its activity filled in.
        auto snapshot = std::make_unique<vellumcrest_user_info>();
        database().get_local_user_info(*snapshot, true);
        for (const auto& user : snapshot->get_users())
            copy_user_activity(*user);
        users = std::move(snapshot);
    });
}

// The lambda cannot report an unknown name, so the return value does not tell one. What full_name
// holds then is up to the database.
bool vellumcrest_client::lookup_username(const std::string& user_name, std::string& full_name)
{
    return when_ready([&] { full_name = database().fetch_user_full_name(user_name); });
}

bool vellumcrest_client::get_usernames(std::vector<std::string>& names)
{
    return when_ready([&] {
        // Emptied first, so names from an earlier call cannot remain in the list.
        names.clear();
        database().fetch_usernames(names);
    });
}

bool vellumcrest_client::get_online_usernames(std::vector<std::string>& names)
{
    return when_ready([&] { names = online_usernames(); });
}

// False has two causes that the caller cannot tell apart: the session is not ready and users was
// not touched, or the calculation was refused after users had been passed to it.
bool vellumcrest_client::calculate_trust(vellumcrest_user_info& users, bool verify)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // The period is in months, and -1 means keys never expire. When the stored office data could
    // not be read it is 0, so every key counts as expired in the calculation.
    const std::int32_t key_lifetime = get_office_data_parameters().key_expiry_months;
    // A refused calculation still leaves every user with a path (Untrusted).
    return static_cast<bool>(
        database().calculate_trust(get_crypto_manager(), user_name_, users, key_lifetime, verify));
}

bool vellumcrest_client::get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // The database fills a local copy, so a failed read leaves the caller's groups as they were.
    std::unique_ptr<vellumcrest_share_groups> copy;
    if (!database().get_local_share_groups(get_crypto_manager(), copy))
        return false;
    groups = std::move(copy);
    return true;
}

// A signature that does not verify is told through verified, not through the return value, so a
// caller must look at both. The same holds for the three verify methods that follow.
bool vellumcrest_client::verify_office_data_signature(bool& verified)
{
    return when_ready([&] {
        verified = static_cast<bool>(database().verify_local_office_data_signature(get_crypto_manager()));
    });
}

bool vellumcrest_client::verify_share_group_signature(const std::string& group_name, bool& verified)
{
    return when_ready([&] {
        verified = static_cast<bool>(
            database().verify_local_share_group_signature(get_crypto_manager(), group_name));
    });
}

// Checks the record at index in the groups the caller passes, where verify_share_group_signature
// goes by name. The index is handed on without a range check here.
bool vellumcrest_client::verify_share_group_record_signature(const vellumcrest_share_groups& groups,
                                                             std::int32_t index, bool& verified)
{
    return when_ready([&] {
        verified = static_cast<bool>(
            database().verify_share_group_record_signature(get_crypto_manager(), groups, index));
    });
}

// The part and the signature both come from the caller and are passed on unchanged. Only the
// object id is converted to its stored form.
bool vellumcrest_client::verify_object_part_signature(std::int64_t object_id,
                                                      const vellumcrest_object_signed_part& part,
                                                      const vellumcrest_digital_signature& shown,
                                                      bool& verified)
{
    return when_ready([&] {
        verified = static_cast<bool>(
            database().verify_object_part_signature(get_crypto_manager(), stored_id(object_id), part, shown));
    });
}

// The result replaces signature whatever it is. A null result would not turn the return value
// false, so the pointer needs its own check.
bool vellumcrest_client::sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                                           std::unique_ptr<vellumcrest_user_key_signature>& signature)
{
    return when_ready([&] { signature = database().sign_user_key_set(get_crypto_manager(), user, kind); });
}

bool vellumcrest_client::make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                                               const std::vector<std::string>& text_parts)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // The level serves directly as the curve index in calculate, which is why it is checked first.
    // It is -1 when the office has none or its stored data could not be read. On false unique_id
    // is left as it was.
    const std::int32_t security_level = get_office_data_parameters().office_security_level;
    // Before the office has a security level there is no curve to hash with.
    if (!vellumcrest_crypto_manager::is_curve_index(security_level)) {
        LogMessage("vellumcrest_client::make_object_unique_id: the office has no security level yet");
        return false;
    }
    unique_id.calculate(security_level, get_crypto_manager(), text_parts);
    return true;
}

bool vellumcrest_client::fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id,
                                                         std::int64_t& object_id)
{
    return when_ready([&] {
        // Starts at 0, so object_id comes out as 0 when the database finds no match and leaves the
        // value alone. The return value does not tell whether there was a match.
        std::uint64_t matching = 0;
        database().object_unique_id_exists(unique_id, matching);
        object_id = static_cast<std::int64_t>(matching);
    });
}

// The flags choose which parts are read, and two of them also lead to extra steps here after the
// database has answered. The key lifetime and the class callbacks are fetched under the same lock
// as the object.
bool vellumcrest_client::get_object_info(std::int64_t object_id, std::uint32_t flags,
                                         vellumcrest_object_info& info)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    const std::int32_t key_lifetime = get_office_data_parameters().key_expiry_months;
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    const vc::Status status = database().fetch_object_info(
        get_crypto_manager(), key_lifetime, stored_id(object_id), false, flags, info,
        callbacks.object_builder, callbacks.header_class, callbacks.metadata_class,
        callbacks.version_metadata_class, callbacks.private_data_class);
    // The reason in the status is not passed on. The database was given info itself and not a
    // copy, so its contents are not to be relied on after false.
    if (!status)
        return false;
    // The two queue states are asked from the client and not taken from the database answer.
    // Without the version summary flag both fields keep the values they came with.
    if ((flags & vellumcrest_object_info::kVersionSummary) != 0) {
        info.is_synchronizing = is_enqueued_for_download(object_id);
        info.is_uploading = is_enqueued_for_upload(object_id);
    }
    if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
        // Stored private data that does not open came from the server: the
        // object is answered without it (the flag stays clear). A default
        // in its place would let the user interface write over the stored
        // copy.
        if (!info.has(vellumcrest_object_info::kPrivateData)) {
            LogMessage("vellumcrest_client::get_object_info: object " + std::to_string(object_id) +
                       " answered without its private data");
            return true;
        }
        // The flag is set at this point, so a null object is not the unopened case above, and the
        // default for the object's type can stand in for it.
        if (!info.private_data_object)
            info.private_data_object = callbacks.default_private_data(info.object_type);
    }
    return true;
}

// Runs the signature checks for a batch on up to as many threads as there are cores. The outcome
// for an object is not reported: true says only that the session was ready and the call was made.
bool vellumcrest_client::check_object_signatures_ahead(const std::vector<std::int64_t>& object_ids)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    std::vector<std::uint64_t> ids;
    ids.reserve(object_ids.size());
    for (const std::int64_t id : object_ids)
        ids.push_back(stored_id(id));
    // Read once: the count comes from the system's files, and a search asks
    // for every batch of documents it reaches.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The client lock stays held: the session, and with it the crypto
    // session the threads verify in, cannot end under them.
    database().check_object_signatures_ahead(get_crypto_manager(),
                                             get_office_data_parameters().key_expiry_months, ids, cores);
    return true;
}

bool vellumcrest_client::keep_verified_signatures()
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    database().keep_verified_signatures(get_crypto_manager());
    return true;
}

// Holds the lock, the ready check and the id conversion for the permission questions whose
// database check takes only an id. The return value says whether the question could be answered,
// and allowed holds the answer. Nothing resets allowed when the session is not ready, so it counts
// only after true.
bool vellumcrest_client::ask_permission(std::int64_t object_id, bool& allowed,
                                        bool (vellumcrest_database::*check)(std::uint64_t, bool&))
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    return (database().*check)(stored_id(object_id), allowed);
}

bool vellumcrest_client::can_lock_object(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_lock);
}

// Written out because this check also needs the user's name, which does not fit the member pointer
// that ask_permission takes.
bool vellumcrest_client::can_override_object_lock(std::int64_t object_id, bool& allowed)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    return database().current_user_can_override_lock(user_name_, stored_id(object_id), allowed);
}

bool vellumcrest_client::can_modify_object_metadata(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_modify_metadata);
}

bool vellumcrest_client::can_modify_object_properties(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_edit_properties);
}

// Goes by the database check for creating a version. The number in the name is not used as a mask
// here.
bool vellumcrest_client::has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_create_version);
}

// Goes by the database check for rolling back a version. Here too the number in the name plays no
// part.
bool vellumcrest_client::has_object_permission_0x200(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_rollback_version);
}

bool vellumcrest_client::can_delete_object(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_delete);
}

bool vellumcrest_client::can_modify_object_share_list(std::int64_t object_id, bool& allowed)
{
    return ask_permission(object_id, allowed, &vellumcrest_database::current_user_can_modify_share_list);
}

bool vellumcrest_client::get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                                 vellumcrest_object_share_list& out)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // The same period as in calculate_trust: -1 for keys that never expire, 0 when the office data
    // could not be read.
    const std::int32_t key_lifetime = get_office_data_parameters().key_expiry_months;
    return static_cast<bool>(
        database().get_combined_share_list(get_crypto_manager(), key_lifetime, stored_ids(object_ids), out));
}

// Differs from get_combined_share_list only in the database call, so a change to the session
// check, the key lifetime or the id conversion belongs in both.
bool vellumcrest_client::get_united_share_list(const std::vector<std::int64_t>& object_ids,
                                               vellumcrest_object_share_list& out)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    const std::int32_t key_lifetime = get_office_data_parameters().key_expiry_months;
    return static_cast<bool>(
        database().get_united_share_list(get_crypto_manager(), key_lifetime, stored_ids(object_ids), out));
}

// Compares and does not subtract, because the difference of two distant ids can overflow. For -5
// and 3 the answer is -1, for equal ids 0. get_object_ids sorts by this order, so changing it
// changes the order of the lists handed out.
int vellumcrest_client::compare_object_ids(std::int64_t first, std::int64_t second)
{
    return first < second ? -1 : (first > second ? 1 : 0);
}

// Ids are handed out in signed order. If the database gives 1, 5 and 18446744073709551615, the
// casts make them 1, 5 and -1, and the sort returns -1, 1, 5.
bool vellumcrest_client::get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    std::vector<std::uint64_t> stored;
    database().fetch_object_ids(kind, stored);
    // Emptied only after the ready check and the fetch, so a false answer leaves the caller's list
    // unchanged.
    ids.clear();
    ids.reserve(stored.size());
    for (const std::uint64_t id : stored)
        ids.push_back(static_cast<std::int64_t>(id));
    // The database orders them unsigned: ids with the top bit set come last there.
    std::sort(ids.begin(), ids.end(),
              [](std::int64_t a, std::int64_t b) { return compare_object_ids(a, b) < 0; });
    return true;
}

// Both timestamps are read in one when_ready call, so the pair is not put together from two
// separate calls with a session change in between.
bool vellumcrest_client::get_last_known_timestamps(std::uint64_t& object_timestamp,
                                                   std::uint64_t& private_data_timestamp)
{
    return when_ready([&] {
        object_timestamp = database().fetch_last_known_object_timestamp();
        private_data_timestamp = database().fetch_last_known_object_private_data_timestamp();
    });
}

// This and the account questions below are about the client's own user_name_, so no name is passed
// in. The finding is in answer, and the return value does not carry it.
bool vellumcrest_client::user_has_null_key(bool& answer)
{
    return when_ready([&] { answer = database().user_has_null_key(user_name_); });
}

bool vellumcrest_client::user_has_recovered_key(bool& answer)
{
    return when_ready([&] { answer = database().user_has_recovered_key(user_name_); });
}

bool vellumcrest_client::is_user_account_recovery_threshold_exceeded(bool& answer)
{
    return when_ready([&] { answer = database().is_user_account_recovery_threshold_exceeded(user_name_); });
}

// The lifetime comes from the caller and is not read from the office parameters as in
// calculate_trust, so the two can differ if the caller passes another period.
bool vellumcrest_client::user_has_expired_key(std::int32_t key_lifetime_months, bool& answer)
{
    return when_ready([&] { answer = database().user_has_expired_key(user_name_, key_lifetime_months); });
}

// The policy is handed on as raw bytes together with the crypto manager. Nothing here looks into
// it or checks that it is not empty.
bool vellumcrest_client::user_has_obsolete_passphrase(const ClearBuffer& policy, bool& answer)
{
    return when_ready(
        [&] { answer = database().user_has_obsolete_passphrase(user_name_, get_crypto_manager(), policy); });
}

// The limit is in days, while user_has_expired_key counts months. Both are plain 32-bit integers,
// so the compiler does not notice a mix-up.
bool vellumcrest_client::user_has_expired_passphrase(std::int32_t maximum_age_days, bool& answer)
{
    return when_ready([&] { answer = database().user_has_expired_passphrase(user_name_, maximum_age_days); });
}

// The required setting is the caller's and only goes into the question. What counts is answer,
// which the database gives for this user.
bool vellumcrest_client::user_requires_password_reset_enrollment(bool required, bool& answer)
{
    return when_ready(
        [&] { answer = database().user_requires_password_reset_enrollment(user_name_, required); });
}

// The threshold and agent_count have the same type and stand side by side, so swapping them would
// compile. Neither is checked against the other here.
bool vellumcrest_client::user_requires_account_recovery_enrollment(bool required, std::int32_t threshold,
                                                                   std::int32_t agent_count, bool& answer)
{
    return when_ready([&] {
        answer = database().user_requires_account_recovery_enrollment(user_name_, required, threshold,
                                                                      agent_count);
    });
}
