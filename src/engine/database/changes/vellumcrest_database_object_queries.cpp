// The user interface's questions about one stored object: its snapshot and
// whether it is authentic. The stored object came from the server and other
// users, so a signature that does not check is a refusal the caller shows,
// never the end of the process.
#include "engine/database/changes/vellumcrest_cached_verifications.h"
#include "engine/database/changes/vellumcrest_snapshot_needs.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <string>

vc::Status vellumcrest_database::check_stored_object_signatures(const char* function,
                                                                vellumcrest_crypto_manager& crypto,
                                                                std::int32_t key_lifetime,
                                                                vellumcrest_object& stored)
{
    if (checked_objects_.contains(stored.get_object_id()))
        return vc::Status::ok();
    load_verified_signatures(crypto);
    const vellumcrest_signature_memo::scope remembered(signature_memo_);
    vellumcrest_user& current_user = fetch_current_local_user();
    if (!current_user.has_valid_key(key_lifetime)) {
        // The plain check leaves the stored record as it was.
        if (vc::Status status = stored.check_signatures(crypto, users(), nullptr); !status)
            return vc::refuse(function, status.reason());
        adopt_checked_object(stored, nullptr);
        return vc::Status::ok();
    }
    std::unique_ptr<vellumcrest_object> clone = stored.clone();
    bool gained = false;
    if (vc::Status status = vc::database::check_caching_copy(*clone, crypto, users(), current_user, gained);
        !status)
        return vc::refuse(function, status.reason());
    adopt_checked_object(stored, gained ? std::move(clone) : nullptr);
    return vc::Status::ok();
}

void vellumcrest_database::adopt_checked_object(const vellumcrest_object& stored,
                                                std::unique_ptr<vellumcrest_object> gained)
{
    const std::uint64_t id = stored.get_object_id();
    checked_objects_.insert(id);
    if (!gained)
        return;
    // Remembered, and stored with the next commit the session makes anyway:
    // a transaction of its own would cost more than the check.
    gained->set_record_number(stored.get_record_number());
    unwritten_verifications_.insert_or_assign(
        id, vellumcrest_record_pointer<vellumcrest_object>(std::move(gained)));
}

void vellumcrest_database::write_unwritten_verifications()
{
    // Taken out first: write_object drops the entry of what it writes.
    auto unwritten = std::move(unwritten_verifications_);
    unwritten_verifications_.clear();
    for (const auto& entry : unwritten) {
        const std::unique_ptr<vellumcrest_object> verified = entry.second->clone();
        write_object(*verified);
        // What is written is what was checked.
        checked_objects_.insert(entry.first);
    }
}

vc::Status vellumcrest_database::fetch_object_info(
    vellumcrest_crypto_manager& crypto, std::int32_t key_lifetime, std::uint64_t object_id,
    bool skip_signature_check, std::uint32_t flags, vellumcrest_object_info& info,
    vellumcrest_object_builder builder, class_lookup header_class, class_lookup metadata_class,
    version_metadata_class_lookup version_metadata_class, class_lookup private_data_class)
{
    constexpr const char* kFunction = "vellumcrest_database::fetch_object_info";
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_object(object_id);
    if (!stored)
        return vc::Status::refused("object not stored");
    if (vc::Status status = vc::database::check_snapshot_needs(kFunction, *stored, flags); !status)
        return status;
    vellumcrest_user& current_user = fetch_current_local_user();
    // Only a snapshot with the private data reads its record: the lock and
    // version checks of thousands of documents need none.
    vellumcrest_record_pointer<vellumcrest_object_private_data> private_data;
    if ((flags & vellumcrest_object_info::kPrivateData) != 0)
        private_data = fetch_object_private_data(current_user.get_username(), object_id);
    stored->get_info(crypto, current_user, private_data.get(), flags, info, builder, header_class,
                     metadata_class, version_metadata_class, private_data_class, &object_key_memo_);
    if (skip_signature_check)
        return vc::Status::ok();
    if (vc::Status status = check_stored_object_signatures(kFunction, crypto, key_lifetime, *stored);
        !status) {
        // Nothing of an object that is not authentic reaches the user interface.
        info.clear();
        return status;
    }
    return vc::Status::ok();
}

vc::Status vellumcrest_database::fetch_verified_object(vellumcrest_crypto_manager& crypto,
                                                       std::uint64_t object_id, std::int32_t key_lifetime)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_object(object_id);
    if (!stored)
        return vc::Status::refused("object not stored");
    return check_stored_object_signatures("vellumcrest_database::fetch_verified_object", crypto, key_lifetime,
                                          *stored);
}
