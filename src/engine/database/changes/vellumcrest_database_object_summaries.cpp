// The lock and version summaries of many stored objects at once, read as
// the records stand. A list of thousands of documents asks for them
// together: one snapshot at a time, each record would pass through the
// small record cache (pushing out what the session reads again), bring its
// private data along and have every signature checked, which costs more
// than everything else the summary needs.
#include "engine/database/changes/vellumcrest_snapshot_needs.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/stored/vellumcrest_object.h"

#include <algorithm>
#include <utility>

void vellumcrest_database::fetch_unverified_object_summaries(vellumcrest_crypto_manager& crypto,
                                                             const std::vector<std::uint64_t>& object_ids,
                                                             std::vector<vellumcrest_object_summary>& out)
{
    constexpr const char* kFunction = "vellumcrest_database::fetch_unverified_object_summaries";
    constexpr std::uint32_t kFlags =
        vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    out.assign(object_ids.size(), vellumcrest_object_summary{});
    // (record number, place in the request) of the stored objects, read in
    // the numbers' order.
    std::vector<std::pair<std::uint32_t, std::size_t>> records;
    records.reserve(object_ids.size());
    for (std::size_t i = 0; i < object_ids.size(); ++i) {
        out[i].object_id = static_cast<std::int64_t>(object_ids[i]);
        const std::uint32_t number = index_->lookup_object_record(object_ids[i]);
        if (number != vellumcrest_database_index::kNoRecord)
            records.emplace_back(number, i);
    }
    std::sort(records.begin(), records.end());

    vellumcrest_user& current_user = fetch_current_local_user();
    vellumcrest_object_info info;
    for (const auto& [number, place] : records) {
        vellumcrest_record_pointer<vellumcrest_object> object;
        std::unique_ptr<vellumcrest_object> read;
        if (const auto unwritten = unwritten_verifications_.find(object_ids[place]);
            unwritten != unwritten_verifications_.end()) {
            object = unwritten->second;
        } else if (vc::database::read_typed_record(*store_, number, read)) {
            object = vellumcrest_record_pointer<vellumcrest_object>(std::move(read));
        } else {
            LogMessageFormat("%s: record %u does not read", kFunction, number);
            damaged_record_seen_ = true;
            continue;
        }
        if (!vc::database::check_snapshot_needs(kFunction, *object, kFlags))
            continue;
        object->get_info(crypto, current_user, nullptr, kFlags, info, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
        out[place] = vellumcrest_object_summary::of(info);
    }
}
