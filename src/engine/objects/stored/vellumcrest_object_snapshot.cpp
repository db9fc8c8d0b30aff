// The snapshot of an object that the user interface reads: copies of what
// the flags ask for, filled in a fixed order. Everything decrypted came from
// outside, so a part that does not open or read is left out (null, its flag
// cleared, logged) and the rest of the snapshot is still filled.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// The helpers outside the method log and fail under this name too, so their messages point to
// get_info.
constexpr const char* kGetInfo = "vellumcrest_object::get_info";

using action = vellumcrest_audit_action;
using info_type = vellumcrest_object_info;
using audits_type = vellumcrest_object::audits_type;

using vc::object_trail::is_action;

bool is_any_action(const vellumcrest_object_audit& audit, std::initializer_list<action> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](action a) { return is_action(audit, a); });
}

// Audits hold the version id as a signed number and versions as an unsigned one; the cast compares
// them in the audit's type.
bool names_version(const vellumcrest_object_audit& audit, std::uint32_t version_id)
{
    return audit.get_version_id() == static_cast<std::int32_t>(version_id);
}

// The newest audit of one of the actions; null when there is none.
const vellumcrest_object_audit* newest_of(const audits_type& audits, std::initializer_list<action> wanted)
{
    // The trail runs from oldest to newest, so the first match from the back is the newest one.
    for (auto audit = audits.rbegin(); audit != audits.rend(); ++audit)
        if (is_any_action(**audit, wanted))
            return audit->get();
    return nullptr;
}

// Clearing the flags does more than report to the reader: get_info tests the same flags before
// each later part, so a part dropped early is not attempted afterwards. Several flags can be
// dropped in one call.
void leave_out(info_type& info, std::uint32_t flags, const std::string& part)
{
    info.presence_flags &= ~flags;
    LogMessage(std::string(kGetInfo) + ": " + part + " left out");
}

// A record without key and data that the server never stored: no private data.
bool stands_for_none(const vellumcrest_object_private_data& record)
{
    // These are the conditions under which get_private_data returns null without a log line.
    // Testing them beforehand lets get_info tell that null from a failure.
    return record.get_data_key().GetSize() == 0 && record.get_encrypted_data().GetSize() == 0 &&
           record.get_timestamp() == 0;
}

void fill_creation(const audits_type& audits, info_type& info)
{
    // A trail that is empty or does not begin with Create is fatal here, unlike a part that does
    // not decrypt, which is only left out.
    if (audits.empty() || !is_action(*audits.front(), action::create))
        VC_FATAL_TEXT(kGetInfo, "missing audit");
    info.creator_name = audits.front()->get_username();
    info.create_time = audits.front()->get_time();
}

void fill_last_modification(const audits_type& audits, info_type& info)
{
    // Lock, Unlock, a released lock and Override Lock leave the object as it was.
    const vellumcrest_object_audit* audit =
        newest_of(audits, {action::create, action::modify_metadata, action::modify_share_list,
                           action::modify_unshare_list, action::create_version, action::upload_version,
                           action::modify_version_metadata, action::rollback_version});
    // Without a matching audit the fields keep the values that clearing the snapshot gave them.
    if (audit != nullptr) {
        info.modifier_name = audit->get_username();
        info.modify_time = audit->get_time();
    }
}

void fill_share_list_change(const vellumcrest_object& object, info_type& info)
{
    info.share_list_timestamp = object.share_list().get_share_list_timestamp();
    // The timestamp comes from the share list itself, but the author and time come from the trail.
    // Create counts as well, because it sets the first share list.
    if (const vellumcrest_object_audit* audit =
            newest_of(object.audits(), {action::create, action::modify_share_list})) {
        info.share_list_modifier_name = audit->get_username();
        info.share_list_modify_time = audit->get_time();
    }
}

void fill_audits(const audits_type& audits, bool with_signatures, info_type& info)
{
    for (const auto& audit : audits) {
        // Released locks are dropped from the list shown to the reader; the other audits keep
        // their order, oldest first.
        if (is_action(*audit, action::released_lock))
            continue;
        info.audits.Add(new vellumcrest_object_audit_info(*audit, with_signatures));
    }
}

// The authors and times the audit trail records for each version info; a
// later audit overwrites an earlier one.
void fill_version_audits(const audits_type& audits, info_type& info)
{
    // The binary search below needs the version infos in ascending order of id. get_info enforces
    // that while it adds them, so this must run after the versions are filled.
    const auto begin = info.versions.begin();
    const auto end = info.versions.end();
    for (const auto& audit : audits) {
        if (!is_any_action(*audit,
                           {action::create_version, action::upload_version, action::modify_version_metadata}))
            continue;
        const std::int32_t version_id = audit->get_version_id();
        // Tested before the cast to unsigned, which would turn -1 into 4294967295.
        if (version_id <= 0)
            continue;
        const auto found = std::lower_bound(begin, end, static_cast<std::uint32_t>(version_id),
                                            [](const vellumcrest_object_version_info* entry,
                                               std::uint32_t id) { return entry->version_id < id; });
        // The search yields the first entry whose id is not smaller, which need not be the one
        // wanted. With versions 1, 2 and 5, an audit for version 3 lands on 5 and is skipped here.
        // Audits of versions that are no longer present drop out this way.
        if (found == end || (*found)->version_id != static_cast<std::uint32_t>(version_id))
            continue;
        vellumcrest_object_version_info& entry = **found;
        if (is_action(*audit, action::create_version)) {
            entry.creator_name = audit->get_username();
            entry.create_time = audit->get_time();
        } else if (is_action(*audit, action::upload_version)) {
            entry.upload_time = audit->get_time();
        } else {
            // Only Modify Version Metadata reaches this branch, since the filter at the top of the
            // loop lets just three actions through.
            entry.metadata_modifier_name = audit->get_username();
            entry.metadata_modify_time = audit->get_time();
        }
    }
}

// Works from the object's own versions and trail, not from the version infos, so the summary can
// be requested without the version list.
void fill_version_summary(const vellumcrest_object& object, info_type& info)
{
    const auto& versions = object.versions();
    if (!versions.empty()) {
        const vellumcrest_object_version& newest = *versions.back();
        info.current_version_id = newest.get_version_id();
        info.has_incomplete_version = !newest.is_complete();
        info.current_version_time = newest.get_create_time();
    }
    bool found_complete = false;
    bool found_synchronized = false;
    std::uint64_t held = 0;
    // Walks from newest to oldest, so the first version that meets a condition is the latest one,
    // and the found flags keep older versions from replacing it. The totals still need the whole
    // walk.
    for (auto version = versions.rbegin(); version != versions.rend(); ++version) {
        const vellumcrest_object_version& v = **version;
        const auto size = static_cast<std::uint64_t>(v.get_datastream_size());
        const auto synchronized = static_cast<std::uint64_t>(v.get_synchronized_datastream_size());
        if (v.is_complete() && !found_complete) {
            found_complete = true;
            info.last_complete_version_id = v.get_version_id();
            const vellumcrest_object_audit* created = nullptr;
            // The inner search also runs backwards and stops at the first match, so the newest
            // Create Version audit for this id supplies the name and time.
            for (auto audit = object.audits().rbegin(); audit != object.audits().rend() && created == nullptr;
                 ++audit)
                if (is_action(**audit, action::create_version) && names_version(**audit, v.get_version_id()))
                    created = audit->get();
            // A complete version whose creation is not in the trail is fatal; an incomplete one is
            // not looked up.
            if (created == nullptr)
                VC_FATAL_TEXT(kGetInfo, "missing audit");
            info.last_complete_version_creator_name = created->get_username();
            info.last_complete_version_create_time = created->get_time();
        }
        // A version still being uploaded is neither downloaded nor to be
        // downloaded: the office holds only part of it, and its size grows
        // until the last chunk arrives.
        if (v.is_complete() && synchronized == size && !found_synchronized) {
            found_synchronized = true;
            info.last_synchronized_version_id = v.get_version_id();
        }
        if (v.is_complete() && synchronized != size) {
            info.is_unsynchronized = true;
            info.unsynchronized_versions_size += size - synchronized;
        }
        // Incomplete versions count toward both totals, though they are excluded from the
        // unsynchronized size above.
        info.versions_size += size;
        held += synchronized;
    }
    // For two complete versions of 100 and 50 bytes with 40 and 50 held, the totals are 150 and
    // 90, the fraction is 0.6 and the unsynchronized size is 60. Without versions, or with only
    // empty ones, the result is 0.0 instead of a division by zero.
    info.transfer_fraction =
        info.versions_size == 0 ? 0.0 : static_cast<double>(held) / static_cast<double>(info.versions_size);
}

} // namespace

// Starts by assuming that every requested part will be present, then clears the flag of each part
// that fails, so on return the presence flags show what the reader can use. Parts that need the
// object key depend on the unwrapping step near the top; the rest are copied from the object or
// derived from its audit trail. Broken order or a missing audit is fatal, while failed decryption
// is not.
void vellumcrest_object::get_info(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                  const vellumcrest_object_private_data* private_data, std::uint32_t flags,
                                  vellumcrest_object_info& info, vellumcrest_object_builder builder,
                                  class_lookup header_class, class_lookup metadata_class,
                                  version_metadata_class_lookup version_metadata_class,
                                  class_lookup private_data_class, vellumcrest_object_key_memo* memo) const
{
    // Must come first: the helpers skip fields they have no value for, and a reused snapshot would
    // otherwise keep those of the previous object.
    info.clear();
    info.presence_flags = flags;
    info.object_type = object_type_;
    info.object_id = object_id_;
    info.timestamp = timestamp_;

    constexpr std::uint32_t kDecrypted =
        info_type::kHeaderObject | info_type::kMetadataObject | info_type::kVersionMetadata;
    symmetric_key object_key;
    // The key is unwrapped only when a requested part needs it. On failure all three flags go at
    // once, so the blocks below never try to decrypt with a key that was not obtained. Private
    // data is not among them, because it opens under the user's own private-data key.
    if ((flags & kDecrypted) != 0 && !unwrap_local_object_key(crypto, current_user, object_key, memo))
        leave_out(info, kDecrypted, "header, metadata and version metadata");

    if (info.has(info_type::kCreation))
        fill_creation(audits_, info);
    if (info.has(info_type::kLastModification))
        fill_last_modification(audits_, info);
    if (info.has(info_type::kLock)) {
        std::uint64_t lock_token = 0;
        info.is_locked = get_lock_state(info.lock_user_name, info.lock_time, lock_token);
        // A nonzero token marks a lock held locally and zero one held elsewhere; an unlocked
        // object gets false for both. The token itself is not copied into the snapshot.
        info.is_locked_locally = info.is_locked && lock_token != 0;
        info.is_locked_remotely = info.is_locked && lock_token == 0;
    }
    if (info.has(info_type::kCurrentUserPermissions)) {
        std::int32_t permissions = 0;
        // A user whom the share list does not know keeps the cleared permissions.
        if (share_list_.get_permissions(current_user.get_username(), permissions))
            info.current_user_permissions = static_cast<std::uint32_t>(permissions);
    }
    if (info.has(info_type::kShareList))
        share_list_.copy(info.share_list);
    if (info.has(info_type::kShareList) || info.has(info_type::kShareListChange))
        fill_share_list_change(*this, info);
    if (info.has(info_type::kShareListSignature))
        info.share_list_signature = share_list_signature_;
    if (info.has(info_type::kUniqueId))
        info.unique_id.assign(unique_id_);

    const bool want_header = info.has(info_type::kHeaderObject);
    const bool want_metadata = info.has(info_type::kMetadataObject);
    if (want_header || want_metadata) {
        // Counts encrypted bytes and is set before decryption, so it covers both parts even if
        // only one was requested or one fails to open.
        info.header_metadata_size = encrypted_header_.GetSize() + encrypted_metadata_.GetSize();
        // The status is discarded on purpose: the null tests below decide for each part
        // separately, so a readable header survives unreadable metadata. A part not asked for gets
        // tag 0 and a null destination.
        static_cast<void>(read_header_parts(
            crypto, object_key, builder, want_header ? header_class(object_type_) : 0,
            want_metadata ? metadata_class(object_type_) : 0, want_header ? &info.header_object : nullptr,
            want_metadata ? &info.metadata_object : nullptr));
        if (want_header && !info.header_object)
            leave_out(info, info_type::kHeaderObject, "header");
        if (want_metadata && !info.metadata_object)
            leave_out(info, info_type::kMetadataObject, "metadata");
    }
    if (info.has(info_type::kHeaderSignature))
        info.header_signature = header_signature_;
    // Audit signatures have no effect on their own; they are copied only along with the audits.
    if (info.has(info_type::kAudits))
        fill_audits(audits_, info.has(info_type::kAuditSignatures), info);

    if (info.has(info_type::kVersions)) {
        // Read once before the loop, so a failure in one version does not stop the others from
        // being tried. If version 2 of 3 fails, versions 1 and 3 still carry their metadata
        // objects and entry 2 stays in the list with null, but the flag for the whole snapshot is
        // cleared.
        const bool with_metadata = info.has(info_type::kVersionMetadata);
        const bool with_signatures = info.has(info_type::kVersionSignatures);
        for (const auto& version : versions_) {
            auto entry = std::make_unique<vellumcrest_object_version_info>();
            entry->metadata_type = version->get_metadata_type();
            entry->version_id = version->get_version_id();
            entry->parent_version_id = version->get_parent_version_id();
            entry->datastream_size = static_cast<std::uint64_t>(version->get_datastream_size());
            entry->version_time = version->get_create_time();
            entry->complete = version->is_complete();
            if (with_metadata) {
                entry->metadata_object =
                    version->get_metadata(crypto, object_key, builder,
                                          version_metadata_class(object_type_, version->get_metadata_type()));
                if (entry->metadata_object == nullptr)
                    leave_out(info, info_type::kVersionMetadata,
                              "metadata of version " + std::to_string(entry->version_id));
            }
            if (with_signatures) {
                entry->metadata_signature = version->get_metadata_signature();
                entry->datastream_signature = version->get_datastream_signature();
            }
            // Ids must rise strictly: after version 4, another 4 or a 3 is fatal. The search in
            // fill_version_audits relies on this order. The empty test comes first because the
            // first entry has no predecessor to compare with.
            if (!info.versions.IsEmpty() &&
                info.versions[info.versions.GetSize() - 1]->version_id >= entry->version_id)
                VC_FATAL_TEXT(kGetInfo, "invalid version id");
            // The entry gives up its pointer only here, after the last use of it; the list holds
            // it from now on.
            info.versions.Add(entry.release());
        }
        fill_version_audits(audits_, info);
    }
    if (info.has(info_type::kVersionSummary))
        fill_version_summary(*this, info);

    // With no record, or one that stands for none, the flag stays set beside a null object. A
    // reader can thus tell "no private data" from "could not be read", where the flag is cleared.
    if (info.has(info_type::kPrivateData) && private_data != nullptr && !stands_for_none(*private_data)) {
        info.private_data_object =
            private_data->get_private_data(crypto, current_user, builder, private_data_class(object_type_));
        if (info.private_data_object == nullptr)
            leave_out(info, info_type::kPrivateData, "private data");
    }
}
