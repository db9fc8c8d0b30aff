/*
 * Narrows the search by approximation through the index, then fetches each candidate through the
 * object cache and compares full unique ids. Candidates that fail a check are logged and skipped,
 * so one bad record does not hide a match further on.
 */
#include "engine/database/index/vellumcrest_unique_id_match.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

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
    // Moves position on and sets number at each step; false means no candidate is left.
    while (index.get_next_object_record_by_unique_id(position, number)) {
        // A candidate that does not read, or no longer carries the id it was
        // indexed by, is a damaged data file: passed over, never a match.
        vellumcrest_record_pointer<vellumcrest_object> object;
        if (!objects.try_fetch(number, store, object)) {
            LogMessageFormat("vellumcrest_database::fetch_matching_object_unique_id: record %u does not read",
                             number);
            continue;
        }
        const vellumcrest_object_unique_id& stored = object->unique_id();
        if (stored.is_null() || !stored.check_well_formed() || stored.get_approximation() != approximation) {
            LogMessageFormat(
                "vellumcrest_database::fetch_matching_object_unique_id: record %u is not indexed "
                "by its unique id",
                number);
            continue;
        }
        // Different ids may share an approximation, so only the full value decides. Lengths are
        // compared first, and is_equal runs only when they agree.
        if (stored.get_value().GetSize() == wanted.get_value().GetSize() && stored.is_equal(wanted))
            return object->get_object_id();
    }
    return 0;
}
