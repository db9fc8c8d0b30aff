// What the synchronisation asks the database before it requests objects.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"

// Gives the sequence number of each object's last audit, in the order of object_ids.
void vellumcrest_database::get_object_audit_timestamps(const std::vector<std::uint64_t>& object_ids,
                                                       std::vector<std::uint32_t>& out)
{
    static constexpr const char* kFunction = "vellumcrest_database::get_object_audit_timestamps";
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    // Results are matched to object_ids by position, so leftover elements would shift them all.
    if (!out.empty())
        VC_FATAL(kFunction);
    out.reserve(object_ids.size());
    for (const std::uint64_t object_id : object_ids) {
        const auto object = fetch_object(object_id);
        // An object that is not found or has no audits still adds a 0, which keeps the positions
        // aligned.
        out.push_back(object && !object->audits().empty() ? object->audits().back()->get_sequence_number()
                                                          : 0);
    }
}

bool vellumcrest_database::object_unique_id_exists(const vellumcrest_object_unique_id& unique_id,
                                                   std::uint64_t& object_id)
{
    CriticalSectionLock held(&critical_section_);
    object_id = 0;
    // Null, empty and malformed ids are answered with false before the lookup, which needs a
    // well-formed id.
    if (unique_id.is_null() || unique_id.get_value().GetSize() == 0)
        return false;
    if (vc::Status status = unique_id.check_well_formed(); !status)
        return false;
    // 0 stands for no match, so object_id is meaningful only when the result is true.
    object_id = fetch_matching_object_unique_id(unique_id);
    return object_id != 0;
}
