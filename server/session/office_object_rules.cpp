/*
 * Judges whether a requester may create, change or delete a shared object, by setting what was
 * sent against the stored object and its share list. check_object_change looks at a change before
 * it is merged and replays its audits in order against the stored rights and lock.
 * check_changed_share_list needs the merged object, so it can run only once the merge is done.
 * Nothing is kept between calls and no argument is altered; a refusal is a failing vc::Status with
 * the function's name and a reason. copy_for_members and object_readers serve the passing on of an
 * object to other members.
 */
#include "server/session/office_object_rules.h"

#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user_source.h"
#include "server/session/office_printable.h"
#include "server/store/office_store.h"

#include <algorithm>

namespace vc::office {

namespace {

using action = vellumcrest_audit_action;
namespace permission = vc::share_permission;

// The place each refusal is reported under; the share-list and upload checks of a change use
// kChange too.
constexpr const char* kNewObject = "office_object_rules::check_new_object";
constexpr const char* kChange = "office_object_rules::check_object_change";
constexpr const char* kDelete = "office_object_rules::check_object_delete";

std::string object_name(const vellumcrest_object& object)
{
    return "object " + std::to_string(object.get_object_id());
}

// The requester's permission word on the list; a negative word (no share)
// when not on it.
std::int32_t permissions_of(const vellumcrest_object& object, const std::string& requester)
{
    const auto& list = object.share_list();
    // The first entry whose folded name matches decides. The requester is not folded here, so a
    // name passed in with capitals would count as not listed.
    for (int i = 0; i < list.get_entry_count(); ++i)
        if (fold_name(list.get_entry(i).get_name()) == requester)
            return list.get_entry(i).get_permissions();
    return permission::kRemoved;
}

// The user holding the lock (lower-cased), empty when unlocked.
std::string lock_holder(const vellumcrest_object& object)
{
    // Only the name is used; time and token are here because get_lock_state fills in all three.
    std::string name;
    std::int64_t time = 0;
    std::uint64_t token = 0;
    if (!object.get_lock_state(name, time, token))
        return {};
    return fold_name(name);
}

// The bits an audit of the change needs; 0 for an action open to any
// member (leaving the list, which marks only the leaver's own entry removed:
// the merge refuses an unshare that changes more) or to the lock holder
// (unlocking).
std::int32_t needed_bits(action code)
{
    // There is no default: a code not listed also ends at 0, which the caller reads as open to any
    // member. That is why check_object_change bounds the raw code before it asks.
    switch (code) {
    case action::lock:
        return permission::kLock;
    case action::override_lock:
        return permission::kOverrideLock;
    case action::modify_metadata:
        return permission::kModifyMetadata;
    case action::modify_share_list:
        return permission::kModifyShareList;
    case action::create_version:
    case action::upload_version:
        return permission::kCreateVersion;
    case action::modify_version_metadata:
        return permission::kEditProperties;
    case action::rollback_version:
        return permission::kRollbackVersion;
    case action::create:
    case action::unlock:
    case action::released_lock:
    case action::modify_unshare_list:
        break;
    }
    return 0;
}

// Whether the audit counts only while the requester holds the lock. Lock and override_lock have
// tests of their own in check_object_change, and modify_unshare_list is left out so that a member
// can leave while someone else holds the lock.
bool needs_own_lock(action code)
{
    switch (code) {
    case action::unlock:
    case action::released_lock:
    case action::modify_metadata:
    case action::modify_share_list:
    case action::create_version:
    case action::upload_version:
    case action::modify_version_metadata:
    case action::rollback_version:
        return true;
    default:
        return false;
    }
}

// Notes and tasks live in the metadata: a member who may edit properties
// changes them with a Modify Metadata that keeps the object's unique id.
// Renaming or moving the object gives it a new unique id and still needs
// the modify-metadata bit.
bool edits_properties_in_place(action code, std::int32_t word, const vellumcrest_object& stored,
                               const vellumcrest_object& change)
{
    return code == action::modify_metadata && permission::grants(word, permission::kEditProperties) &&
           change.unique_id().is_equal(stored.unique_id());
}

// Whether a share of the list holds every right.
bool has_full_member(const vellumcrest_object_share_list& list)
{
    // The rights must sit together in one entry: two members who hold half of the bits each do not
    // make a full member.
    for (int i = 0; i < list.get_entry_count(); ++i)
        if (permission::grants(list.get_entry(i).get_permissions(), permission::kMask))
            return true;
    return false;
}

bool has_action(const vellumcrest_object& change, action code)
{
    const auto& audits = change.audits();
    return std::any_of(audits.begin(), audits.end(), [code](const auto& audit) {
        return audit->get_action_code() == static_cast<std::uint32_t>(code);
    });
}

// A list as the program makes one: its create and share-list actions
// refuse a list without a member holding every right, and its editors
// offer only the office's users, spelt as the office stores them (folded):
// every member's program looks its own entry up by that exact name, so an
// entry in another spelling names nobody there. `where` leads the refusal.
vc::Status check_made_share_list(const vellumcrest_object_share_list& list,
                                 const vellumcrest_user_source& users, const char* function,
                                 const std::string& where)
{
    for (int i = 0; i < list.get_entry_count(); ++i) {
        const std::string& name = list.get_entry(i).get_name();
        // Spelling comes first: an entry "Anna" is refused even where the office has a user
        // "anna". The entry's permission word is not looked at, so an entry without rights must
        // name a user as well.
        if (fold_name(name) != name || users.fetch_user(name) == nullptr)
            return vc::refuse(function, where + "share list names " + printable(name) +
                                            ", who is not a user of the office");
    }
    if (!has_full_member(list))
        return vc::refuse(function, where + "a share list in which no member holds every right");
    return vc::Status::ok();
}

} // namespace

std::unique_ptr<vellumcrest_object> copy_for_members(const vellumcrest_object& object)
{
    std::unique_ptr<vellumcrest_object> copy = object.clone();
    // Set from the original explicitly, so that other clients see the same id and timestamp
    // whatever clone() does with them.
    copy->set_object_id(object.get_object_id());
    copy->set_timestamp(object.get_timestamp());
    copy->local_object_key().Empty();
    // The index goes together with the key, so that the copy does not point at a key it no longer
    // holds.
    copy->set_local_key_index(vellumcrest_object::kNoKeyIndex);
    copy->set_lock_token(0);
    return copy;
}

std::vector<std::string> object_readers(const vellumcrest_object& object)
{
    // Names come out in list order, one for each entry with the read bit; nothing here removes a
    // repeated name.
    std::vector<std::string> out;
    const auto& list = object.share_list();
    for (int i = 0; i < list.get_entry_count(); ++i) {
        const auto& entry = list.get_entry(i);
        if (permission::grants(entry.get_permissions(), permission::kRead))
            out.push_back(fold_name(entry.get_name()));
    }
    return out;
}

bool is_reader(const vellumcrest_object& object, const std::string& user)
{
    // The list holds folded names and the comparison is exact, so the user must come in folded.
    const std::vector<std::string> readers = object_readers(object);
    return std::find(readers.begin(), readers.end(), user) != readers.end();
}

vc::Status check_new_object(const vellumcrest_object& object, const std::string& requester,
                            const vellumcrest_user_source& users)
{
    if (object.get_object_id() != 0)
        return vc::refuse(kNewObject, "a new object with an id");
    const auto& audits = object.audits();
    // The empty test has to stand first, since front() on an empty vector is undefined.
    if (audits.empty() || audits.front()->get_action_code() != static_cast<std::uint32_t>(action::create))
        return vc::refuse(kNewObject, "a new object without its Create");
    // Entry 0 is the Create found above, so only its author is checked here. From entry 1 on the
    // kind is checked too, which also refuses a second Create.
    for (std::size_t i = 0; i < audits.size(); ++i) {
        const auto code = static_cast<action>(audits[i]->get_action_code());
        if (fold_name(audits[i]->get_username()) != requester)
            return vc::refuse(kNewObject, "an audit not made by " + requester);
        if (i > 0 && code != action::lock && code != action::create_version)
            return vc::refuse(kNewObject, "a new object with a " + std::string(get_audit_action_text(
                                                                       audits[i]->get_action_code())));
    }
    // The form of the list is settled before the checks below read its entries for their meaning.
    if (vc::Status status = object.share_list().check_well_formed(); !status)
        return vc::refuse(kNewObject, "share list: " + status.reason());
    if (object_readers(object).empty())
        return vc::refuse(kNewObject, "a share list without readers");
    // The lead is empty because a new object has no id to be named by. The status already carries
    // kNewObject and its reason, so it is returned as it is.
    if (vc::Status status = check_made_share_list(object.share_list(), users, kNewObject, ""); !status)
        return status;
    if (vc::Status status = object.unique_id().check_well_formed(); !status)
        return vc::refuse(kNewObject, "unique id: " + status.reason());
    return vc::Status::ok();
}

vc::Status check_object_change(const vellumcrest_object& stored, const vellumcrest_object& change,
                               const std::string& requester)
{
    const auto& audits = change.audits();
    if (audits.empty())
        return vc::refuse(kChange, "a change of " + object_name(stored) + " without audits");
    const auto& trail = stored.audits();
    // An object without audits counts as 0, so the first audit of a change must then be numbered 1
    // or higher.
    const std::uint32_t newest = trail.empty() ? 0 : trail.back()->get_sequence_number();
    // With a stored newest of 7, a change that starts at 7 was made on a copy that ended at 6 and
    // is refused; one that starts at 8 goes on. Without this, a change made on an outdated copy
    // would be judged as if it were current.
    if (audits.front()->get_sequence_number() <= newest)
        return vc::refuse(kChange, object_name(stored) + ": object changed meanwhile");
    // Follows the lock as the audits would leave it, starting from the stored state. For an
    // unlocked object and the audits lock, modify_metadata, unlock it runs from empty to the
    // requester and back to empty, and all three pass the lock tests.
    std::string holder = lock_holder(stored);
    // Read once from the stored list, never from the change: a change that rewrites the share list
    // gains no rights for its own audits.
    const std::int32_t word = permissions_of(stored, requester);
    for (const auto& audit : audits) {
        const std::uint32_t raw = audit->get_action_code();
        // Tested on the raw number before the cast. Create itself falls out here, since an
        // existing object cannot be created again.
        if (raw <= static_cast<std::uint32_t>(action::create) ||
            raw > static_cast<std::uint32_t>(action::rollback_version))
            return vc::refuse(kChange, object_name(stored) + ": audit action " + std::to_string(raw) +
                                           " is no change");
        const auto code = static_cast<action>(raw);
        const std::string what = object_name(stored) + ": " + std::string(get_audit_action_text(raw));
        if (fold_name(audit->get_username()) != requester)
            return vc::refuse(kChange, what + " not made by " + requester);
        // Must come before the bit test: needed_bits gives 0 for unlocking and for leaving the
        // list, so someone outside the list would get past that test.
        if (!permission::is_share(word))
            return vc::refuse(kChange, what + " by " + requester + ", who is not a member");
        // A code that needs no bits skips this. Otherwise the stored word must grant them, or the
        // audit must be a metadata change that keeps the unique id, made by someone with the
        // edit-properties bits.
        if (const std::int32_t bits = needed_bits(code);
            bits != 0 && !permission::grants(word, bits) &&
            !edits_properties_in_place(code, word, stored, change))
            return vc::refuse(kChange, what + " not permitted to " + requester);
        // Any holder stands in the way, the requester too: a second lock after one taken earlier
        // in the same change is refused.
        if (code == action::lock && !holder.empty())
            return vc::refuse(kChange, what + ": locked by " + holder);
        if (code == action::override_lock && holder.empty())
            return vc::refuse(kChange, what + ": not locked");
        // An unlocked object fails here as well, because its empty holder is not the requester.
        if (needs_own_lock(code) && holder != requester)
            return vc::refuse(kChange, what + " needs the lock of " + requester);
        // Brings the holder up to date for the next audit. Overriding a lock frees the object but
        // does not hand the lock over, so the requester needs a lock audit of his own before he
        // can edit.
        if (code == action::lock)
            holder = requester;
        else if (code == action::unlock || code == action::released_lock || code == action::override_lock)
            holder.clear();
    }
    return vc::Status::ok();
}

vc::Status check_changed_share_list(const vellumcrest_object_share_list& before,
                                    const vellumcrest_object& change, const vellumcrest_object& merged,
                                    const vellumcrest_user_source& users)
{
    const std::string where = object_name(merged) + ": ";
    // A Modify Share List anywhere in the change brings the full check of the merged list. Other
    // changes are held to the weaker rule below, so an old list with a user since removed does not
    // block them.
    if (has_action(change, action::modify_share_list))
        return check_made_share_list(merged.share_list(), users, kChange, where);
    // Refused only when the change itself loses the last full member: a list with one before and
    // none after fails, a list with none before and none after passes.
    if (has_full_member(before) && !has_full_member(merged.share_list()))
        return vc::refuse(kChange, where + "a share list in which no member holds every right");
    return vc::Status::ok();
}

// One Upload Version anywhere in the change refuses the whole of it; the other audits are not
// judged here.
vc::Status check_change_without_upload(const vellumcrest_object& stored, const vellumcrest_object& change)
{
    for (const auto& audit : change.audits())
        if (audit->get_action_code() == static_cast<std::uint32_t>(action::upload_version))
            return vc::refuse(kChange, object_name(stored) + ": an Upload Version without its chunk");
    return vc::Status::ok();
}

// Goes by the audit and compares no ids, so a Modify Metadata that sends the stored unique id
// again also gives true.
bool change_sets_unique_id(const vellumcrest_object& change)
{
    for (const auto& audit : change.audits())
        if (audit->get_action_code() == static_cast<std::uint32_t>(action::modify_metadata))
            return true;
    return false;
}

vc::Status check_object_delete(const vellumcrest_object& stored, const std::string& requester)
{
    // Only the stored share list counts; the lock plays no part in this decision. A requester who
    // is not listed is judged by kRemoved.
    if (!permission::grants(permissions_of(stored, requester), permission::kDelete))
        return vc::refuse(kDelete, object_name(stored) + ": delete not permitted to " + requester);
    return vc::Status::ok();
}

} // namespace vc::office
