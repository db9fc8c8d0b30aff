// What the current local user sends to make a new object, and the private
// data record it sends beside its requests. Neither is stored here: both
// come back from the server and are merged.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <ctime>

// Makes what a new object and its private data need, under the database's lock and for the current
// local user, who must be set beforehand: fetching the user without one ends the process. Both
// results are built in a pointer of their own and moved to the caller at the end, and neither
// method starts a transaction or touches the index.
vc::Status vellumcrest_database::create_object_change(
    vellumcrest_crypto_manager& crypto, std::int64_t key_timestamp,
    const vellumcrest_object_share_list& share_list, std::uint32_t object_type,
    vellumcrest_serialized_object* header, vellumcrest_serialized_object* metadata,
    const vellumcrest_object_unique_id& unique_id, std::uint32_t metadata_type,
    vellumcrest_serialized_object* first_version_metadata, bool lock,
    std::unique_ptr<vellumcrest_object>& change)
{
    CriticalSectionLock held(&critical_section_);
    // Emptied first, so that a refused action_create leaves the caller with null and not with an
    // earlier change.
    change.reset();
    // Held until the method returns, so that it spans action_create. The call takes the database's
    // lock a second time, which the lock has to allow.
    const vellumcrest_signature_memo::scope own = remember_own_signatures(crypto);
    auto created = std::make_unique<vellumcrest_object>();
    if (vc::Status status = created->action_create(crypto, fetch_current_local_user(), key_timestamp, users(),
                                                   share_list, object_type, header, metadata, unique_id,
                                                   metadata_type, first_version_metadata, lock);
        !status)
        return status;
    change = std::move(created);
    return vc::Status::ok();
}

void vellumcrest_database::make_object_private_data(std::unique_ptr<vellumcrest_object_private_data>& out,
                                                    vellumcrest_crypto_manager& crypto,
                                                    std::uint64_t object_id,
                                                    vellumcrest_serialized_object* data)
{
    CriticalSectionLock held(&critical_section_);
    vellumcrest_user& current_user = fetch_current_local_user();
    auto record = std::make_unique<vellumcrest_object_private_data>();
    // User name and object id together are what fetch_object_private_data later finds the record
    // by.
    record->set_username(current_user.get_username());
    record->set_time(static_cast<std::int64_t>(std::time(nullptr)));
    record->set_object_id(object_id);
    record->set_timestamp(0);
    record->set_private_data(crypto, current_user, data);
    out = std::move(record);
}
