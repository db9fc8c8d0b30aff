#pragma once
// Finding the stored object whose unique id equals a given one: the index
// names the candidates by approximation, the object cache gives their full
// unique ids. A candidate whose own unique id is null, malformed or of another
// approximation means the index disagrees with the records: fatal
// ("vellumcrest_database::fetch_matching_object_unique_id").
#include "engine/database/cache/vellumcrest_record_cache.h"
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/stored/vellumcrest_object.h"

#include <cstdint>

// The object id of the first candidate with an identical unique id (same
// length, same bytes), 0 when none matches or the wanted id is null. The
// wanted id must be well formed (vellumcrest_object_unique_id::check_well_formed).
std::uint64_t find_object_by_unique_id(const vellumcrest_database_index& index,
                                       const vellumcrest_object_unique_id& wanted,
                                       vellumcrest_record_cache<vellumcrest_object>& objects,
                                       vellumcrest_datastore& store);
