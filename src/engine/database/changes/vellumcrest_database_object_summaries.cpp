// The lock and version summaries of many stored objects at once, read as
// the records stand. A list of thousands of documents asks for them
// together: one snapshot at a time, each record would pass through the
// small record cache (pushing out what the session reads again), bring its
// private data along and have every signature checked, which costs more
// than everything else the summary needs. Each record is read from the
// data file with its neighbours, and only the fields the summary needs are
// decoded from it.
#include "engine/database/changes/vellumcrest_snapshot_needs.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_summary_reader.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"

#include <algorithm>
#include <iterator>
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
    // (record number, place in the request) of the stored objects, in the
    // numbers' order.
    std::vector<std::pair<std::uint32_t, std::size_t>> records;
    records.reserve(object_ids.size());
    for (std::size_t i = 0; i < object_ids.size(); ++i) {
        out[i].object_id = static_cast<std::int64_t>(object_ids[i]);
        const std::uint32_t number = index_->lookup_object_record(object_ids[i]);
        if (number != vellumcrest_database_index::kNoRecord)
            records.emplace_back(number, i);
    }
    std::sort(records.begin(), records.end());

    // A copy waiting with new verifications is the newest state of its
    // object; every other object is read from its record's bytes, the
    // records together.
    vellumcrest_user& current_user = fetch_current_local_user();
    vellumcrest_object_info info;
    std::vector<std::uint32_t> numbers;
    numbers.reserve(records.size());
    for (const auto& [number, place] : records) {
        const auto unwritten = unwritten_verifications_.find(object_ids[place]);
        if (unwritten == unwritten_verifications_.end()) {
            numbers.push_back(number);
            continue;
        }
        const vellumcrest_object& object = *unwritten->second;
        if (!vc::database::check_snapshot_needs(kFunction, object, kFlags))
            continue;
        object.get_info(crypto, current_user, nullptr, kFlags, info, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
        out[place] = vellumcrest_object_summary::of(info);
    }

    vellumcrest_object_summary_reader reader;
    store_->read_records(numbers, [&](std::uint32_t number, const std::uint8_t* data, std::uint32_t size) {
        const auto [first, last] =
            std::equal_range(records.begin(), records.end(), std::make_pair(number, std::size_t{0}),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        if (const vc::Status read = reader.read(data, size); !read) {
            LogMessage(read.reason());
            LogMessageFormat("%s: record %u does not read", kFunction, number);
            damaged_record_seen_ = true;
            return;
        }
        if (first == last)
            return;
        // A record that holds another object than the entry it was found by
        // is a damaged index: its summary is no one's.
        const auto entry = index_->objects().find(object_ids[first->second]);
        if (entry == index_->objects().end() || reader.object_id() != entry->first ||
            reader.object_type() != entry->second.object_type) {
            note_misfiled_record(kFunction, number, "object");
            return;
        }
        if (!reader.summarise(kFunction, out[first->second]))
            return;
        // An id asked for twice is answered twice.
        for (auto entry = std::next(first); entry != last; ++entry)
            out[entry->second] = out[first->second];
    });
    rebuild_damaged_index(kFunction);
}
