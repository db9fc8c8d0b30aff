#include "engine/database/index/vellumcrest_unique_id_match.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

std::uint64_t find_object_by_unique_id(const vellumcrest_database_index& index,
                                       const vellumcrest_object_unique_id& wanted,
                                       vellumcrest_record_cache<vellumcrest_object>& objects,
                                       vellumcrest_datastore& store)
{
    if (wanted.is_null())
        return 0;
    const std::uint32_t approximation = wanted.get_approximation();
    auto position = index.lookup_first_object_by_unique_id(approximation);
    std::uint32_t number = 0;
    while (index.get_next_object_record_by_unique_id(position, number)) {
        const vellumcrest_record_pointer<vellumcrest_object> object = objects.fetch(number, store);
        const vellumcrest_object_unique_id& stored = object->unique_id();
        if (stored.is_null() || !stored.check_well_formed() || stored.get_approximation() != approximation)
            VC_FATAL("vellumcrest_database::fetch_matching_object_unique_id");
        if (stored.get_value().GetSize() == wanted.get_value().GetSize() && stored.is_equal(wanted))
            return object->get_object_id();
    }
    return 0;
}
