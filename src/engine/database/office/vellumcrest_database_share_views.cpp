// One share list for several stored objects: the combined view the
// share-list editor shows and the union used when a folder's documents are
// shared as a group. Only lists whose signatures check are taken.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/office/vellumcrest_share_list_signature_check.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

vc::Status vellumcrest_database::get_combined_share_list(vellumcrest_crypto_manager& crypto,
                                                         std::int32_t key_lifetime,
                                                         const std::vector<std::uint64_t>& object_ids,
                                                         vellumcrest_object_share_list& out)
{
    return merge_share_lists("vellumcrest_database::get_combined_share_list", crypto, key_lifetime,
                             object_ids, &vellumcrest_object_share_list::combine, out);
}

vc::Status vellumcrest_database::get_united_share_list(vellumcrest_crypto_manager& crypto,
                                                       std::int32_t key_lifetime,
                                                       const std::vector<std::uint64_t>& object_ids,
                                                       vellumcrest_object_share_list& out)
{
    return merge_share_lists("vellumcrest_database::get_united_share_list", crypto, key_lifetime, object_ids,
                             &vellumcrest_object_share_list::unite, out);
}

vc::Status vellumcrest_database::merge_share_lists(const char* function, vellumcrest_crypto_manager& crypto,
                                                   std::int32_t key_lifetime,
                                                   const std::vector<std::uint64_t>& object_ids,
                                                   share_list_merge merge, vellumcrest_object_share_list& out)
{
    CriticalSectionLock held(&critical_section_);
    require_open(function);
    vellumcrest_user& current_user = fetch_current_local_user();
    // Verifications are remembered under the current user's key only while
    // that key may still be used.
    vellumcrest_user* verifying_user = current_user.has_valid_key(key_lifetime) ? &current_user : nullptr;
    begin_transaction();
    out.remove_all();
    vc::Status status;
    for (const std::uint64_t object_id : object_ids) {
        const auto stored = fetch_object(object_id);
        if (!stored) {
            status = vc::refuse(function, "object " + std::to_string(object_id) + " not stored");
            break;
        }
        const std::unique_ptr<vellumcrest_object> object = stored->clone();
        bool newly_cached = false;
        status =
            vc::database::check_share_list_signature(crypto, users(), verifying_user, *object, newly_cached);
        if (!status) {
            status = vc::refuse(function, status.reason());
            out.remove_all();
            break;
        }
        if (newly_cached)
            write_object(*object);
        (out.*merge)(object->share_list());
    }
    // The verifications cached so far are worth keeping even when a later
    // object refused; a compaction here renumbers and reloads.
    commit_transaction();
    return status;
}
