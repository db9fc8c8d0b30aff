// Merging a change from the server into a stored object. The change is
// outside data: the server and other users make it, so it is first merged
// into a copy of the object, and only a result that passes every check below
// is then merged into the object itself. The second pass repeats the same
// steps and takes the object key the copy received instead of opening the
// shared key again; signature-verified flags of the parts that the change
// leaves alone stay as they were.
#include "engine/foundation/containers/vellumcrest_sorted_search.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <algorithm>
#include <string>
#include <vector>

namespace permission = vc::share_permission;
using action = vellumcrest_audit_action;
using vc::object_trail::is_action;

namespace {

constexpr const char* kMergeChange = "vellumcrest_object::merge_change";

struct merge_pass
{
    merge_pass(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
               vellumcrest_user* current_user, const vellumcrest_object& change, bool keep_synchronized_size,
               const vellumcrest_object* received_key)
        : crypto(crypto), users(users), current_user(current_user), change(change),
          keep_synchronized_size(keep_synchronized_size), received_key(received_key)
    {}

    vellumcrest_crypto_manager& crypto;
    const vellumcrest_user_source& users;
    vellumcrest_user* current_user;
    const vellumcrest_object& change;
    bool keep_synchronized_size;
    // The server's merge: key records are kept as the change carries them
    // and no key is opened.
    bool take_key_records = false;
    // Null in the trial pass, which opens the shared key itself; the trial's
    // result in the second pass, whose received key is taken over.
    const vellumcrest_object* received_key;

    bool versions_removed = false;
    bool share_list_replaced = false; // a Create or Modify Share List was applied
    bool share_list_touched = false;  // that, or a Modify Unshare List
    std::vector<const vellumcrest_object_audit*> applied;
};

vc::Status receive_key(merge_pass& pass, vellumcrest_object& target)
{
    if (pass.take_key_records) {
        target.copy_object_keys(pass.change);
        return vc::Status::ok();
    }
    if (pass.received_key != nullptr) {
        target.local_object_key() = pass.received_key->local_object_key();
        target.set_local_key_index(pass.received_key->get_local_key_index());
        target.object_keys().clear();
        return vc::Status::ok();
    }
    if (pass.current_user == nullptr)
        return vc::refuse(kMergeChange, "no current user to receive the object key");
    if (vc::Status status = target.fetch_key(pass.crypto, *pass.current_user, pass.users, pass.change);
        !status)
        return vc::refuse(kMergeChange, status.reason());
    return vc::Status::ok();
}

void take_share_list(const vellumcrest_object& change, vellumcrest_object& target, bool with_signature)
{
    change.share_list().copy(target.share_list());
    if (with_signature) {
        target.share_list_signature() = change.share_list_signature();
        target.set_share_list_signature_verified(false);
    }
}

void take_header_parts(const vellumcrest_object& change, vellumcrest_object& target)
{
    target.unique_id().assign(change.unique_id());
    target.encrypted_header() = change.encrypted_header();
    target.encrypted_metadata() = change.encrypted_metadata();
    target.header_key() = change.header_key();
    target.header_signature() = change.header_signature();
    target.set_header_signature_verified(false);
}

bool id_below(std::uint32_t left, std::uint32_t right)
{
    return static_cast<std::int32_t>(left) < static_cast<std::int32_t>(right);
}

// Applies one audit of the change to the target, before the audit is
// recorded in the target's trail.
vc::Status apply_audit(merge_pass& pass, const vellumcrest_object_audit& audit, vellumcrest_object& target)
{
    const vellumcrest_object& change = pass.change;
    const auto version_id = static_cast<std::uint32_t>(audit.get_version_id());
    switch (static_cast<action>(audit.get_action_code())) {
    case action::create:
        if (!target.audits().empty())
            return vc::refuse(kMergeChange, "invalid audit: Create into an object that has a trail");
        take_share_list(change, target, true);
        take_header_parts(change, target);
        pass.share_list_replaced = pass.share_list_touched = true;
        return receive_key(pass, target);
    case action::lock:
        if (target.audits().empty())
            return vc::refuse(kMergeChange, "invalid audit: Lock into an object without a trail");
        target.set_lock_token(change.get_lock_token());
        return vc::Status::ok();
    case action::unlock:
    case action::released_lock:
    case action::override_lock:
        target.set_lock_token(0);
        return vc::Status::ok();
    case action::modify_metadata:
        take_header_parts(change, target);
        return vc::Status::ok();
    case action::modify_share_list:
        take_share_list(change, target, true);
        target.header_key() = change.header_key();
        for (const auto& version : target.versions())
            if (const vellumcrest_object_version* rekeyed =
                    change.fetch_version(version->get_version_id(), nullptr, true))
                rekeyed->copy_keys(*version);
        pass.share_list_replaced = pass.share_list_touched = true;
        return receive_key(pass, target);
    case action::modify_unshare_list:
        take_share_list(change, target, false);
        pass.share_list_touched = true;
        return vc::Status::ok();
    case action::create_version:
    case action::upload_version:
    case action::modify_version_metadata:
        break;
    case action::rollback_version: {
        auto& versions = target.versions();
        const auto before = versions.size();
        // Newest first, so that no delta outlives its parent even briefly.
        while (!versions.empty() && !id_below(versions.back()->get_version_id(), version_id))
            versions.pop_back();
        pass.versions_removed = pass.versions_removed || versions.size() != before;
        return vc::Status::ok();
    }
    default:
        return vc::refuse(kMergeChange, "unknown audit action " + std::to_string(audit.get_action_code()));
    }

    // The version actions. A version the change created and rolled back
    // itself travels as its audits alone.
    if (change.is_version_rolled_back(version_id))
        return vc::Status::ok();
    const vellumcrest_object_version* source = change.fetch_version(version_id, nullptr, true);
    if (source == nullptr)
        return vc::refuse(kMergeChange,
                          "missing version: the change lacks version " + std::to_string(version_id));
    vellumcrest_object_version* existing = target.fetch_version(version_id, nullptr, true);
    if (is_action(audit, action::create_version)) {
        if (existing != nullptr)
            return vc::refuse(kMergeChange, "duplicate version id " + std::to_string(version_id));
        if (!target.versions().empty() && !id_below(target.versions().back()->get_version_id(), version_id))
            return vc::refuse(kMergeChange, "version ids out of order");
        if (source->get_datastream_size() < 0)
            return vc::refuse(kMergeChange,
                              "invalid datastream size of version " + std::to_string(version_id));
        auto copy = std::make_unique<vellumcrest_object_version>();
        source->copy(*copy);
        // Without the keep flag the local datastream file holds none of the
        // new version's bytes, whatever the change says.
        if (!pass.keep_synchronized_size)
            copy->set_synchronized_datastream_size(0);
        target.versions().push_back(std::move(copy));
        return vc::Status::ok();
    }
    if (existing == nullptr)
        return vc::refuse(kMergeChange, "missing version " + std::to_string(version_id));
    if (is_action(audit, action::upload_version))
        source->copy_upload_state(*existing, pass.keep_synchronized_size);
    else
        source->copy_metadata(*existing);
    return vc::Status::ok();
}

vc::Status apply_change(merge_pass& pass, vellumcrest_object& target)
{
    const vellumcrest_object& change = pass.change;
    target.set_object_type(change.get_object_type());
    target.set_object_id(change.get_object_id());
    target.set_timestamp(change.get_timestamp());
    // The counters never go down: an older change merged late must not hand
    // out a sequence number or a version id a second time.
    target.set_next_audit_sequence(
        std::max(target.get_next_audit_sequence(), change.get_next_audit_sequence()));
    target.set_next_version_id(std::max(target.get_next_version_id(), change.get_next_version_id()));
    bool missing_create = target.audits().empty();

    const auto& audits = change.audits();
    for (std::size_t i = 0; i < audits.size(); ++i) {
        const vellumcrest_object_audit& audit = *audits[i];
        // Rising numbers make the audits already known a prefix of the
        // change, so that what is applied never depends on a skipped audit.
        if (i > 0 && audit.get_sequence_number() <= audits[i - 1]->get_sequence_number())
            return vc::refuse(kMergeChange, "audit sequence numbers out of order");
        // Audits the target already reached were merged before.
        if (!target.audits().empty() &&
            target.audits().back()->get_sequence_number() >= audit.get_sequence_number())
            continue;
        if (vc::Status status = apply_audit(pass, audit, target); !status)
            return status;
        pass.applied.push_back(&audit);
        if (is_action(audit, action::create))
            missing_create = false;
        auto copy = std::make_unique<vellumcrest_object_audit>(audit);
        if (vc::object_trail::renews_newest_audit(target, audit, i == 0))
            target.audits().back() = std::move(copy);
        else
            target.audits().push_back(std::move(copy));
    }
    if (missing_create)
        return vc::refuse(kMergeChange,
                          "missing audit: a change for an object without a trail lacks its Create");
    return vc::Status::ok();
}

// The removed bit of a share-list entry lies outside the list's signature,
// so the trail decides it: an entry is removed exactly when its user left
// (Modify Unshare List) after the newest Create or Modify Share List. The
// server can neither revive a member who left nor drop one who did not.
vc::Status check_removed_entries(const vellumcrest_object& object)
{
    const auto& audits = object.audits();
    auto newest_list = std::find_if(audits.rbegin(), audits.rend(), [](const auto& audit) {
        return is_action(*audit, action::create) || is_action(*audit, action::modify_share_list);
    });
    std::vector<std::string> left;
    for (auto audit = audits.rbegin(); audit != newest_list; ++audit)
        if (is_action(**audit, action::modify_unshare_list))
            left.push_back((*audit)->get_username());
    const vellumcrest_object_share_list& list = object.share_list();
    const auto on_list = [&](const std::string& name) {
        for (int i = 0; i < list.get_entry_count(); ++i)
            if (list.get_entry(i).get_name() == name)
                return true;
        return false;
    };
    for (const std::string& name : left) {
        if (!on_list(name))
            return vc::refuse(kMergeChange, "\"" + name + "\" left a share list that does not hold them");
    }
    for (int i = 0; i < list.get_entry_count(); ++i) {
        const auto& entry = list.get_entry(i);
        const bool has_left = std::find(left.begin(), left.end(), entry.get_name()) != left.end();
        if (has_left && permission::is_share(entry.get_permissions()))
            return vc::refuse(kMergeChange,
                              "\"" + entry.get_name() + "\" left the share list but is a member again");
        if (!has_left && !permission::is_share(entry.get_permissions()))
            return vc::refuse(kMergeChange, "\"" + entry.get_name() + "\" is marked removed without leaving");
    }
    return vc::Status::ok();
}

// An unshare re-signs nothing: the share list keeps its counter, its names
// and every word, except that each member who left by an applied Modify
// Unshare List gains the removed bit on their own entry and keeps its rights.
// Anything else would rewrite the list without its signature and without the
// right to modify it. (After a Create or Modify Share List the new list is
// signed instead, so this check is for changes that bring neither.)
vc::Status check_unshared_entries(const vellumcrest_object_share_list& before,
                                  const vellumcrest_object_share_list& after,
                                  const std::vector<std::string>& leavers) // sorted
{
    if (after.get_share_list_timestamp() != before.get_share_list_timestamp())
        return vc::refuse(kMergeChange, "an unshare changes the share list timestamp");
    // Both lists are well formed, so sorted by name: one walk pairs them.
    int old_index = 0;
    int new_index = 0;
    while (old_index < before.get_entry_count() || new_index < after.get_entry_count()) {
        const bool old_left = old_index < before.get_entry_count();
        const bool new_left = new_index < after.get_entry_count();
        const int order = !old_left   ? 1
                          : !new_left ? -1
                                      : vellumcrest_compare_names(before.get_entry(old_index).get_name(),
                                                                  after.get_entry(new_index).get_name());
        if (order > 0)
            return vc::refuse(kMergeChange, "an unshare adds \"" + after.get_entry(new_index).get_name() +
                                                "\" to the share list");
        if (order < 0)
            return vc::refuse(kMergeChange, "an unshare drops \"" + before.get_entry(old_index).get_name() +
                                                "\" from the share list");
        const auto& entry = before.get_entry(old_index++);
        const std::int32_t old_word = entry.get_permissions();
        const std::int32_t new_word = after.get_entry(new_index++).get_permissions();
        const std::string& name = entry.get_name();
        if (!std::binary_search(leavers.begin(), leavers.end(), name)) {
            if (new_word != old_word)
                return vc::refuse(kMergeChange,
                                  "an unshare changes the entry of \"" + name + "\", who did not leave");
            continue;
        }
        if (!permission::is_share(old_word))
            return vc::refuse(kMergeChange, "an unshare by \"" + name + "\", who is not a member");
        if (new_word != (old_word | permission::kRemoved))
            return vc::refuse(kMergeChange, "an unshare changes the rights of \"" + name + "\"");
    }
    return vc::Status::ok();
}

// The authors of the applied Modify Unshare List audits, sorted, each once.
std::vector<std::string> leavers(const std::vector<const vellumcrest_object_audit*>& applied)
{
    std::vector<std::string> names;
    for (const vellumcrest_object_audit* audit : applied)
        if (is_action(*audit, action::modify_unshare_list))
            names.push_back(audit->get_username());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The counters lie above everything the trail and the versions used, so that
// the next action numbers its audit and its version after them.
vc::Status check_counters(const vellumcrest_object& object)
{
    const auto& audits = object.audits();
    if (!audits.empty() && object.get_next_audit_sequence() <= audits.back()->get_sequence_number())
        return vc::refuse(kMergeChange, "next audit sequence not above the newest audit");
    const auto& versions = object.versions();
    if (!versions.empty() && static_cast<std::int32_t>(object.get_next_version_id()) <=
                                 static_cast<std::int32_t>(versions.back()->get_version_id()))
        return vc::refuse(kMergeChange, "next version id not above the newest version");
    return vc::Status::ok();
}

// Every version an applied audit names is in the result, or rolled back:
// what the version queries and the signature checks rely on.
vc::Status check_versions_of_audits(const vellumcrest_object& object,
                                    const std::vector<const vellumcrest_object_audit*>& applied)
{
    for (const vellumcrest_object_audit* audit : applied) {
        if (!is_action(*audit, action::create_version) && !is_action(*audit, action::upload_version) &&
            !is_action(*audit, action::modify_version_metadata))
            continue;
        const auto version_id = static_cast<std::uint32_t>(audit->get_version_id());
        if (object.fetch_version(version_id, nullptr, true) == nullptr &&
            !object.is_version_rolled_back(version_id))
            return vc::refuse(kMergeChange, "missing version " + std::to_string(version_id) + " of an audit");
    }
    return vc::Status::ok();
}

// Every reader of a new list received the key from its author, which needs
// a user with key sets; a list naming a reader without them is forged.
vc::Status check_readers_have_keys(const vellumcrest_object& object, const vellumcrest_user_source& users)
{
    const vellumcrest_object_share_list& list = object.share_list();
    for (int i = 0; i < list.get_entry_count(); ++i) {
        const auto& entry = list.get_entry(i);
        if (!permission::grants(entry.get_permissions(), permission::kRead))
            continue;
        const std::unique_ptr<vellumcrest_user> user = users.fetch_user(entry.get_name());
        if (!user)
            return vc::refuse(kMergeChange, "reader \"" + entry.get_name() + "\" is not a known user");
        if (!user->has_key_sets())
            return vc::refuse(kMergeChange, "reader \"" + entry.get_name() + "\" has no keys");
    }
    return vc::Status::ok();
}

} // namespace

vc::Status vellumcrest_object::merge_change(vellumcrest_crypto_manager& crypto,
                                            const vellumcrest_user_source& users,
                                            vellumcrest_user* current_user, const vellumcrest_object& change,
                                            bool keep_synchronized_size, bool& versions_removed)
{
    return merge_checked(crypto, users, current_user, change, keep_synchronized_size, false,
                         versions_removed);
}

vc::Status vellumcrest_object::merge_served_change(vellumcrest_crypto_manager& crypto,
                                                   const vellumcrest_user_source& users,
                                                   const vellumcrest_object& change, bool& versions_removed)
{
    return merge_checked(crypto, users, nullptr, change, true, true, versions_removed);
}

vc::Status vellumcrest_object::merge_checked(vellumcrest_crypto_manager& crypto,
                                             const vellumcrest_user_source& users,
                                             vellumcrest_user* current_user, const vellumcrest_object& change,
                                             bool keep_synchronized_size, bool take_key_records,
                                             bool& versions_removed)
{
    versions_removed = false;
    const std::unique_ptr<vellumcrest_object> trial = clone();
    merge_pass trial_pass(crypto, users, current_user, change, keep_synchronized_size, nullptr);
    trial_pass.take_key_records = take_key_records;
    if (vc::Status status = apply_change(trial_pass, *trial); !status)
        return status;
    if (vc::Status status = trial->check_well_formed(); !status)
        return vc::refuse(kMergeChange, "the merged object is not well formed: " + status.reason());
    if (vc::Status status = check_counters(*trial); !status)
        return status;
    if (vc::Status status = check_versions_of_audits(*trial, trial_pass.applied); !status)
        return status;
    if (trial_pass.share_list_touched) {
        if (vc::Status status = check_removed_entries(*trial); !status)
            return status;
    }
    if (trial_pass.share_list_touched && !trial_pass.share_list_replaced) {
        if (vc::Status status =
                check_unshared_entries(share_list(), trial->share_list(), leavers(trial_pass.applied));
            !status)
            return status;
    }
    if (trial_pass.share_list_replaced) {
        if (vc::Status status = check_readers_have_keys(*trial, users); !status)
            return status;
    }

    merge_pass final_pass(crypto, users, current_user, change, keep_synchronized_size, trial.get());
    final_pass.take_key_records = take_key_records;
    if (!apply_change(final_pass, *this))
        VC_FATAL(kMergeChange);
    versions_removed = final_pass.versions_removed;
    return vc::Status::ok();
}
