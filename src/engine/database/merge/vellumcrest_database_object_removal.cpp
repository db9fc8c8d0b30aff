// Objects leave the local database only here: deleted by the server, or no
// longer readable by the current user. Their current-user private data and
// their cached rebuilt versions go with them in the same transaction; their
// files (datastream and cached versions) once the removal is committed, and
// files a stopped process left behind at the next open.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/records/vellumcrest_global_values.h"

void vellumcrest_database::remove_local_object(bool in_transaction, std::uint64_t timestamp,
                                               const std::vector<std::uint64_t>& object_ids)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::remove_local_object");
    const auto remove = [&] {
        for (const std::uint64_t object_id : object_ids) {
            remove_object(object_id);
            remove_every_cached_reconstructed_version(object_id);
            mark_object_removed(object_id);
        }
        if (timestamp > global_values_->last_known_object_timestamp)
            write_last_known_object_timestamp(timestamp);
        remove_object_private_data(true, object_ids);
    };
    if (in_transaction) {
        remove();
        return;
    }
    // A damaged index found part way aborts the removal, and the index is
    // rebuilt from the records: the removal then runs once more under it.
    for (int attempt = 0; attempt < 2 && !unusable_; ++attempt) {
        begin_transaction();
        remove();
        if (commit_transaction()) {
            delete_removed_object_files(object_ids);
            return;
        }
    }
}

void vellumcrest_database::remove_every_cached_reconstructed_version(std::uint64_t object_id)
{
    // Every version but one, then that one: any version id may be cached.
    constexpr std::uint32_t kLastRemoved = 0;
    std::vector<std::uint32_t> removed;
    remove_cached_reconstructed_versions(object_id, kLastRemoved, removed);
    remove_cached_reconstructed_version(object_id, kLastRemoved);
}

void vellumcrest_database::remove_object_private_data(bool in_transaction,
                                                      const std::vector<std::uint64_t>& object_ids)
{
    static constexpr const char* kFunction = "vellumcrest_database::remove_object_private_data";
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    const std::string user_name = current_user_name();
    if (!in_transaction)
        begin_transaction();
    for (const std::uint64_t object_id : object_ids) {
        const std::uint32_t number = index_->lookup_object_private_data_record(user_name, object_id);
        if (number == vellumcrest_database_index::kNoRecord || refuse_change(kFunction))
            continue;
        if (!holds_private_data(kFunction, number, user_name, object_id))
            continue;
        caches_.object_private_data.remove(number, *store_);
        index_->remove_object_private_data_index(user_name, object_id);
    }
    if (!in_transaction)
        commit_transaction();
}
