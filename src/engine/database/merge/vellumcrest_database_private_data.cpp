// The current user's private data per object: merged from the server,
// decrypted for the application.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_received_object_merge.h"
#include "engine/objects/records/vellumcrest_global_values.h"

#include <algorithm>

// Stores the accepted records in one transaction. Refused ids are appended to the caller's list,
// which is not cleared first.
void vellumcrest_database::merge_local_object_private_data(
    const std::vector<std::unique_ptr<vellumcrest_object_private_data>>& records,
    std::vector<std::uint64_t>& refused_object_ids)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::merge_local_object_private_data");
    const std::string user_name = fetch_current_local_user().get_username();
    begin_transaction();
    std::uint64_t largest_timestamp = 0;
    for (const auto& record : records) {
        if (!record)
            continue;
        if (vc::Status status = vc::database::check_received_private_data(*this, user_name, *record);
            !status) {
            refused_object_ids.push_back(record->get_object_id());
            continue;
        }
        // Reached only by accepted records, so refused ones do not advance the timestamp written
        // after the loop.
        largest_timestamp = std::max(largest_timestamp, record->get_timestamp());
        write_object_private_data(*record);
    }
    // Starts from 0, so an empty or wholly refused batch leaves the stored value as it was.
    if (largest_timestamp > global_values_->last_known_object_private_data_timestamp)
        write_last_known_object_private_data_timestamp(largest_timestamp);
    commit_transaction();
}

// Finds the record by user name and object id through the other overload, then has the record
// decrypt itself with the current user's keys and build an object of the expected class.
bool vellumcrest_database::fetch_object_private_data(std::uint64_t object_id,
                                                     vellumcrest_crypto_manager& crypto,
                                                     vellumcrest_object_builder builder,
                                                     std::uint32_t expected_class_tag,
                                                     std::unique_ptr<vellumcrest_serialized_object>& out)
{
    CriticalSectionLock held(&critical_section_);
    // Done first, so out is null whenever the result is false.
    out.reset();
    vellumcrest_user& current_user = fetch_current_local_user();
    const auto record = fetch_object_private_data(current_user.get_username(), object_id);
    if (!record)
        return false;
    out = record->get_private_data(crypto, current_user, builder, expected_class_tag);
    return out != nullptr;
}

// Writes the value as given, without comparing. Both merges test that it is larger before calling,
// and call inside their transaction so that it commits together with the records.
void vellumcrest_database::write_last_known_object_private_data_timestamp(std::uint64_t value)
{
    require_open("vellumcrest_database::write_last_known_object_private_data_timestamp");
    global_values_->last_known_object_private_data_timestamp = value;
    store_global_values();
}
