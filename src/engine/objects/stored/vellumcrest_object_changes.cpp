// The change an object's clone carries after actions: its identity and
// counters, the audits newer than the base, and what those audits touched.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"

#include <algorithm>

using action = vellumcrest_audit_action;

namespace {

// The change's version of the id, made (with the id alone) at its sorted
// place when the change does not hold it yet.
vellumcrest_object_version& version_slot(vellumcrest_object& change, std::uint32_t version_id)
{
    // When the id is absent, fetch_version leaves here the index at which the new version has to
    // go to keep the ids rising.
    int position = 0;
    if (vellumcrest_object_version* found = change.fetch_version(version_id, &position, true))
        return *found;
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_version_id(version_id);
    auto& versions = change.versions();
    // The vector holds pointers, so a reference returned here stays valid when later insertions
    // shift the elements.
    return **versions.insert(versions.begin() + position, std::move(version));
}

// These parts belong together: header and metadata are encrypted under the key wrapped in
// header_key, so copying them without it would leave them unreadable.
void copy_header_parts(const vellumcrest_object& from, vellumcrest_object& to)
{
    to.unique_id().assign(from.unique_id());
    to.encrypted_header() = from.encrypted_header();
    to.encrypted_metadata() = from.encrypted_metadata();
    to.header_key() = from.header_key();
    to.header_signature() = from.header_signature();
}

void copy_share_list(const vellumcrest_object& from, vellumcrest_object& to)
{
    from.share_list().copy(to.share_list());
    to.share_list_signature() = from.share_list_signature();
}

// Removes the named version and those above it: with versions 2, 3 and 4, an id of 3 leaves only
// 2. Ids are compared as signed numbers.
void erase_versions_from(vellumcrest_object& object, std::int32_t version_id)
{
    std::erase_if(object.versions(), [&](const auto& version) {
        return static_cast<std::int32_t>(version->get_version_id()) >= version_id;
    });
}

} // namespace

// Builds a new object and leaves this one unchanged. The audits select which parts to copy, but
// the contents come from the object's present state. With base 5 and audits 4 to 7, only 6 and 7
// take effect; with nothing newer, the change still carries identity, counters and lock token.
std::unique_ptr<vellumcrest_object> vellumcrest_object::get_change(std::uint32_t base_sequence) const
{
    static constexpr const char* kFunction = "vellumcrest_object::get_change";
    auto change = std::make_unique<vellumcrest_object>();
    change->object_type_ = object_type_;
    change->object_id_ = object_id_;
    change->timestamp_ = timestamp_;
    change->next_audit_sequence_ = next_audit_sequence_;
    change->next_version_id_ = next_version_id_;
    change->lock_token_ = lock_token_;

    // Trail order matters, because a rollback erases from the change what earlier audits put
    // there, and later audits may add versions again.
    for (const auto& audit : audits_) {
        if (audit->get_sequence_number() <= base_sequence)
            continue;
        const std::int32_t version_number = audit->get_version_id();
        const auto version_id = static_cast<std::uint32_t>(version_number);
        switch (static_cast<action>(audit->get_action_code())) {
        case action::create:
            copy_share_list(*this, *change);
            copy_header_parts(*this, *change);
            change->copy_object_keys(*this);
            break;
        case action::modify_metadata:
            copy_header_parts(*this, *change);
            break;
        case action::modify_share_list:
            copy_share_list(*this, *change);
            // The header key is stored encrypted under the object key, so it travels with the
            // object keys. The encrypted header and metadata are not copied for this action.
            change->header_key_ = header_key_;
            // Covers the versions older than the base too; those not otherwise touched get a slot
            // with just their id and keys.
            for (const auto& version : versions_)
                version->copy_keys(version_slot(*change, version->get_version_id()));
            change->copy_object_keys(*this);
            break;
        case action::modify_unshare_list:
            // Only the list itself goes along here, without the signature that copy_share_list
            // would add.
            share_list_.copy(change->share_list_);
            break;
        case action::create_version:
            // The pointer from fetch_version is used without a null test, so a rolled-back
            // version, which the object may no longer hold, must be skipped first.
            if (!is_version_rolled_back(version_id))
                fetch_version(version_id, nullptr, false)->copy(version_slot(*change, version_id));
            break;
        case action::upload_version:
            // If the same change also created the version, version_slot returns that slot and the
            // upload state is added to it.
            if (!is_version_rolled_back(version_id))
                fetch_version(version_id, nullptr, false)
                    ->copy_upload_state(version_slot(*change, version_id), true);
            break;
        case action::modify_version_metadata:
            if (!is_version_rolled_back(version_id))
                fetch_version(version_id, nullptr, false)->copy_metadata(version_slot(*change, version_id));
            break;
        case action::rollback_version:
            erase_versions_from(*change, version_number);
            break;
        // Lock actions touch no content; their audit and the lock token copied above say
        // everything.
        case action::lock:
        case action::unlock:
        case action::released_lock:
        case action::override_lock:
            break;
        default:
            VC_FATAL(kFunction);
        }
        // The change gets its own copy of the entry, so numbering or signing it again does not
        // alter this object's trail.
        change->audits_.push_back(std::make_unique<vellumcrest_object_audit>(*audit));
    }
    // Guards the order version_slot is meant to keep: ids must rise strictly, so a duplicate is
    // fatal as well. Changes with no version or one pass without a comparison.
    for (std::size_t i = 1; i < change->versions_.size(); ++i)
        if (static_cast<std::int32_t>(change->versions_[i - 1]->get_version_id()) >=
            static_cast<std::int32_t>(change->versions_[i]->get_version_id()))
            VC_FATAL(kFunction);
    return change;
}
