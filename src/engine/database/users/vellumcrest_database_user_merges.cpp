// Users, managed user data, key signatures and the current user's private
// data as the server sends them: each batch in one transaction, each item
// checked on its own. An item that may not be stored is logged and passed
// over (refusing the batch, or stopping, would only repeat at the next
// synchronisation); the stored copy stays, and the last-known user timestamp
// rises only with items taken.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr const char* kMergeUsers = "vellumcrest_database::merge_local_users";
constexpr const char* kMergeManaged = "vellumcrest_database::merge_local_user";
constexpr const char* kMergeSignatures = "vellumcrest_database::merge_local_user_key_signatures";

// Server timestamps are positive; anything else is never newer.
bool is_later(std::int64_t timestamp, std::uint64_t than)
{
    // The sign is tested before the cast, since -1 as an unsigned 64-bit number would be
    // 18446744073709551615 and pass for the newest of all.
    return timestamp > 0 && static_cast<std::uint64_t>(timestamp) > than;
}

// Raises the running maximum and never lowers it: with 100 so far, 120 gives 120, while 90, 0 or
// -5 change nothing.
void track(std::int64_t timestamp, std::uint64_t& largest)
{
    if (timestamp > 0)
        largest = std::max(largest, static_cast<std::uint64_t>(timestamp));
}

void skip(const char* function, const std::string& detail)
{
    (void)vc::refuse(function, detail);
}

// The current user's record as the server sends it, made usable in this
// session under the session pass phrase: its master keys opened and its
// secrets re-keyed with a fresh salt (see reapply_passphrase).
vc::Status open_current_user(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                             const ObfuscatedString& passphrase)
{
    if (!user.passphrase_key().is_valid())
        return vc::refuse(kMergeUsers, "current user without a pass-phrase key");
    if (!user.hashed_passphrase().is_set())
        return vc::refuse(kMergeUsers, "current user without a hashed pass phrase");
    if (vc::Status status = user.unlock_master_keys(crypto, passphrase); !status)
        return status;
    // Works on the received record in place, so the write_user call in merge_local_users stores
    // the re-keyed secrets.
    return user.reapply_passphrase(crypto, passphrase);
}

} // namespace

void vellumcrest_database::merge_local_users(vellumcrest_crypto_manager& crypto, bool notification,
                                             const std::string& session_user_name,
                                             const ObfuscatedString& session_passphrase, user_list& received,
                                             bool& current_keys_changed)
{
    CriticalSectionLock held(&critical_section_);
    begin_transaction();
    current_keys_changed = false;
    // Read once and kept fixed for the whole batch, so the order of items does not matter. With
    // 100 stored, items stamped 120 and then 110 are both newer and both taken, and 120 is written
    // at the end.
    const std::uint64_t last_known = fetch_last_known_user_timestamp();
    std::uint64_t largest = last_known;
    // Before a current user is set, the session's user name serves to recognise the owner's record
    // in the batch.
    const std::string current_name =
        current_local_user_ ? current_local_user_->get_username() : session_user_name;

    for (const auto& entry : received) {
        if (!entry)
            continue;
        vellumcrest_user& user = *entry;
        const std::string name = user.get_username();
        user.management_state = vellumcrest_user::kUnchanged;
        const bool is_current = name == current_name;
        // Outside notification mode the current user passes even when it is not newer. It is then
        // merged again, but its timestamp cannot raise the largest one.
        if (!is_later(user.get_timestamp(), last_known)) {
            // In notification mode the server may tell of a change already
            // taken; otherwise only the current user comes unchanged.
            if (notification)
                continue;
            if (!is_current) {
                skip(kMergeUsers, "user not newer than the last known timestamp: " + name);
                continue;
            }
        }
        // Must come before the lookup by name. It also stops a nameless record from being taken
        // for the current user when the current name is itself empty.
        if (name.empty()) {
            skip(kMergeUsers, "user without a name");
            continue;
        }
        bool keys_changed = false;
        // The comparison has to happen before write_user replaces the stored copy. With no stored
        // copy, a current user that brings key sets counts as changed.
        if (const auto stored = fetch_user(name)) {
            if (user.has_invalid_key_timestamps(*stored, false)) {
                skip(kMergeUsers, "invalid key timestamp: " + name);
                continue;
            }
            keys_changed = is_current && user.key_sets_differ(*stored);
        } else {
            keys_changed = is_current && user.has_key_sets();
        }
        if (is_current) {
            // A failure leaves the loop pass before the write, the key flag and the timestamp, so
            // none of them reflects a record this session cannot open.
            if (vc::Status status = open_current_user(crypto, user, session_passphrase); !status) {
                skip(kMergeUsers, "current user not taken: " + status.reason());
                continue;
            }
        }
        write_user(user);
        // Set only after the write, and kept once set, so a later user in the batch cannot clear
        // it.
        current_keys_changed = current_keys_changed || keys_changed;
        track(user.get_timestamp(), largest);
    }
    // Written inside the same transaction as the users it covers.
    if (largest > last_known)
        write_last_known_user_timestamp(largest);
    commit_transaction();
}

// Unlike merge_local_users, this does not compare an item's timestamp with the last known one: an
// older item is applied too, but cannot lower the largest timestamp.
void vellumcrest_database::merge_local_user(user_list& received)
{
    CriticalSectionLock held(&critical_section_);
    begin_transaction();
    const std::uint64_t last_known = fetch_last_known_user_timestamp();
    std::uint64_t largest = last_known;
    for (const auto& entry : received) {
        if (!entry)
            continue;
        vellumcrest_user& user = *entry;
        const std::string name = user.get_username();
        user.management_state = vellumcrest_user::kUnchanged;
        if (name.empty()) {
            skip(kMergeManaged, "user without a name");
            continue;
        }
        // The current local user takes the data itself, so that the session
        // sees it at once; other stored users keep their keys and secrets.
        std::unique_ptr<vellumcrest_user> stored;
        // Borrows either the session's user or the record held by stored, which therefore has to
        // live until the end of the loop pass. Null means the user is new here.
        vellumcrest_user* target = nullptr;
        if (current_local_user_ && current_local_user_->get_username() == name) {
            target = current_local_user_.get();
        } else if ((stored = fetch_user(name))) {
            target = stored.get();
        }
        if (target) {
            // Checked before anything is copied, so a mismatch leaves the session's user untouched
            // as well as the stored one.
            if (target->get_officename() != user.get_officename()) {
                skip(kMergeManaged, "user of another office: " + name);
                continue;
            }
            target->copy_manage_data(user);
            target->set_timestamp(user.get_timestamp());
            write_user(*target);
        } else {
            // A user not stored yet has no keys or secrets to preserve, so the received record is
            // written as it is.
            write_user(user);
        }
        track(user.get_timestamp(), largest);
    }
    if (largest > last_known)
        write_last_known_user_timestamp(largest);
    commit_transaction();
}

// Signatures and timestamps are matched by position, while users is read in step with the zero
// timestamps. If all four signatures of a batch get as far as their timestamp and these are 50, 0,
// 60, 0, the second takes users[0] and the fourth users[1].
void vellumcrest_database::merge_local_user_key_signatures(const key_signature_list& signatures,
                                                           const std::vector<std::uint64_t>& timestamps,
                                                           user_list& users)
{
    CriticalSectionLock held(&critical_section_);
    begin_transaction();
    const std::uint64_t last_known = fetch_last_known_user_timestamp();
    std::uint64_t largest = last_known;
    const std::string current_name = current_user_name();
    std::size_t next_user = 0;

    for (std::size_t i = 0; i < signatures.size(); ++i) {
        if (!signatures[i])
            continue;
        const vellumcrest_user_key_signature& signature = *signatures[i];
        if (i >= timestamps.size()) {
            skip(kMergeSignatures, "key signature without a timestamp: " + signature.username);
            continue;
        }
        // Signed by the current user, who never signs its own key here.
        if (signature.username == current_name) {
            skip(kMergeSignatures, "invalid user: key signature on the current user");
            continue;
        }
        const std::uint64_t timestamp = timestamps[i];
        if (timestamp == 0) {
            // The whole signed user comes instead, as the next user of the array.
            if (next_user >= users.size() || !users[next_user]) {
                // A null entry is used up as well, so the next zero timestamp reads the entry
                // after it.
                ++next_user;
                skip(kMergeSignatures, "missing user for a key signature: " + signature.username);
                continue;
            }
            // Advances before the checks below, so a rejected user is not offered again to a later
            // signature.
            vellumcrest_user& user = *users[next_user++];
            if (user.get_username().empty() || user.get_username() == current_name) {
                skip(kMergeSignatures, "invalid user: " + user.get_username());
                continue;
            }
            // The timestamps are only compared when a stored copy exists; a user unknown here is
            // written without that check.
            if (const auto stored = fetch_user(user.get_username());
                stored && user.has_invalid_key_timestamps(*stored, false)) {
                skip(kMergeSignatures, "invalid key timestamp: " + user.get_username());
                continue;
            }
            write_user(user);
            track(user.get_timestamp(), largest);
            continue;
        }
        // User records hold signed timestamps. A value of 2^63 or more would turn negative in the
        // cast below, and is_later never treats a negative value as newer.
        if (timestamp > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            skip(kMergeSignatures, "timestamp out of range: " + signature.username);
            continue;
        }
        const auto stored = fetch_user(signature.username);
        if (!stored) {
            skip(kMergeSignatures, "invalid user: " + signature.username);
            continue;
        }
        // The index comes with the received signature, so it is checked before it selects a key
        // set.
        if (!stored->is_valid_key_index(signature.key_index)) {
            skip(kMergeSignatures, "invalid key index: " + signature.username);
            continue;
        }
        // Adds a clone, since the batch is read-only here and keeps its own signature. The stored
        // record is changed in memory first and then written back whole with its new timestamp.
        stored->get_key_set(signature.key_index).add_signature(signature.clone_signature());
        stored->set_timestamp(static_cast<std::int64_t>(timestamp));
        write_user(*stored);
        // Needs no sign test as in track: the value is unsigned, and zero was handled above.
        largest = std::max(largest, timestamp);
    }
    if (largest > last_known)
        write_last_known_user_timestamp(largest);
    // Items are passed over with continue and the loop does not return, so the transaction is
    // closed here even when nothing was taken.
    commit_transaction();
}

vc::Status vellumcrest_database::merge_current_user_private_data(const vellumcrest_user& received)
{
    CriticalSectionLock held(&critical_section_);
    vellumcrest_user& current = fetch_current_local_user();
    // Compared before the transaction begins, so a refusal leaves none open and changes neither
    // the session's user nor the stored one.
    if (received.get_username() != current.get_username() ||
        received.get_officename() != current.get_officename())
        return vc::refuse("vellumcrest_database::merge_current_user_private_data",
                          "private data of another user");
    begin_transaction();
    // Updates the session's user in place and then writes that same object, so memory and store
    // carry the same private data. The last-known user timestamp is not touched.
    current.copy_private_data(received);
    write_user(current);
    commit_transaction();
    return vc::Status::ok();
}
