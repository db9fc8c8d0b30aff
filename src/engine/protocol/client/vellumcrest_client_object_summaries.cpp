// The facade's bulk read of lock and version summaries: what many
// get_object_info calls with kLock and kVersionSummary would answer but for
// the signature checks, read by the database in one pass and completed with
// the transfer queue's marks.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/protocol/client/vellumcrest_client.h"

bool vellumcrest_client::get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                                         std::vector<vellumcrest_object_summary>& out)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    std::vector<std::uint64_t> stored_ids;
    stored_ids.reserve(object_ids.size());
    // The database keeps ids unsigned; the bits pass through unchanged.
    for (const std::int64_t id : object_ids)
        stored_ids.push_back(static_cast<std::uint64_t>(id));
    std::vector<vellumcrest_object_summary> summaries;
    database().fetch_unverified_object_summaries(get_crypto_manager(), stored_ids, summaries);
    for (vellumcrest_object_summary& summary : summaries) {
        if (!summary.stored)
            continue;
        summary.is_synchronizing = is_enqueued_for_download(summary.object_id);
        summary.is_uploading = is_enqueued_for_upload(summary.object_id);
    }
    out = std::move(summaries);
    return true;
}
