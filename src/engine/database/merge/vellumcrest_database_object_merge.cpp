// Merging a batch of server objects: deletions first, then each change in
// order, all in one transaction, so that the user interface sees none or
// all of a batch. Datastream files are not part of the datastore's log:
// they are cut only after the commit.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/database/merge/vellumcrest_received_object_merge.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/records/vellumcrest_global_values.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kMergeLocalObjects = "vellumcrest_database::merge_local_objects";

// A null flag means the batch cannot be cancelled. The acquire load pairs with a release store by
// the thread that sets it.
bool cancel_requested(const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load(std::memory_order_acquire);
}

// The callback is optional, and takes progress_b ahead of progress_a.
void report_progress(const vellumcrest_object_merge_request& request, std::uint32_t per_mille)
{
    if (request.progress)
        request.progress(request.progress_b, request.progress_a, per_mille, 0);
}

// What the batch leaves to do after its commit.
struct file_cuts
{
    // Object id and the total size its remaining versions need, the length its datastream is cut
    // to.
    std::vector<std::pair<std::uint64_t, std::int64_t>> rolled_back;
    // Objects whose files go entirely: those the server deleted and those the user lost access to.
    std::vector<std::uint64_t> removed;
};

} // namespace

// Returns ok even when single changes were refused or the batch was cancelled; outcome tells these
// apart. A refused status means the batch was turned down before its transaction began.
vc::Status vellumcrest_database::merge_local_objects(const vellumcrest_object_merge_request& request,
                                                     vellumcrest_object_merge_outcome& outcome)
{
    // Held for the whole batch. remove_local_object takes the same lock again from inside, so it
    // has to be re-enterable by its own thread.
    CriticalSectionLock held(&critical_section_);
    require_open(kMergeLocalObjects);
    if (!request.header_class || !request.unique_id)
        VC_FATAL(kMergeLocalObjects);
    // Cleared ahead of the refusals below, so a batch turned down early does not show results of a
    // previous call.
    outcome = vellumcrest_object_merge_outcome{};
    const auto& objects = request.objects;
    if (request.private_data != nullptr && request.private_data->size() != objects.size())
        return vc::refuse(kMergeLocalObjects, "private data for " +
                                                  std::to_string(request.private_data->size()) +
                                                  " objects in a batch of " + std::to_string(objects.size()));
    if (!current_local_user_)
        return vc::refuse(kMergeLocalObjects, "no current user to merge the objects for");
    vellumcrest_user& current_user = fetch_current_local_user();
    const std::string user_name = current_user.get_username();

    begin_transaction();
    // Read before the deletions, because remove_local_object may raise the stored value. The
    // changes of this batch are judged against the value from before it.
    const std::uint64_t last_known = global_values_->last_known_object_timestamp;
    file_cuts cuts;
    if (request.deleted_ids != nullptr && !request.deleted_ids->empty()) {
        // The true makes the removal join the open transaction. In that mode it leaves the files
        // alone, so the ids are kept in cuts for later.
        remove_local_object(true, request.deleted_timestamp, *request.deleted_ids);
        cuts.removed = *request.deleted_ids;
    }

    std::uint64_t largest_object_timestamp = 0;
    std::uint64_t largest_private_data_timestamp = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const vellumcrest_object* received = objects[i].get();
        using vc::database::received_object_result;
        auto merged = received == nullptr ? vc::database::received_object_merge{}
                                          : vc::database::merge_received_object(*this, request, current_user,
                                                                                last_known, *received);
        const std::uint64_t object_id = received == nullptr ? 0 : received->get_object_id();
        if (received == nullptr)
            LogMessageFormat("%s: object %zu of the batch is missing", kMergeLocalObjects, i);
        switch (merged.result) {
        case received_object_result::merged:
            largest_object_timestamp = std::max(largest_object_timestamp, received->get_timestamp());
            if (merged.versions_removed)
                cuts.rolled_back.emplace_back(object_id, merged.total_versions_size);
            break;
        case received_object_result::access_lost:
            LogMessageFormat("%s: %s lost access to object %llu", kMergeLocalObjects, user_name.c_str(),
                             static_cast<unsigned long long>(object_id));
            // Passes the change's own timestamp, so the last-known value can advance although
            // nothing was merged.
            remove_local_object(true, received->get_timestamp(), {object_id});
            cuts.removed.push_back(object_id);
            outcome.removed_object_ids.push_back(object_id);
            break;
        case received_object_result::passed_over:
            LogMessageFormat("%s: change of object %llu removed in this session passed over",
                             kMergeLocalObjects, static_cast<unsigned long long>(object_id));
            break;
        case received_object_result::refused:
            // A refusal concerns this object only; the loop goes on with the rest of the batch.
            outcome.refused_object_ids.push_back(object_id);
            outcome.refusals.add(vc::database::classify_change_refusal(merged.refusal_reason));
            break;
        }

        // Private data is checked on its own, so it is still taken when the object change was
        // refused. After access_lost or passed_over the object has been removed, and its private
        // data is not stored.
        const bool takes_private_data = merged.result == received_object_result::merged ||
                                        merged.result == received_object_result::refused;
        if (takes_private_data && request.private_data != nullptr && (*request.private_data)[i]) {
            vellumcrest_object_private_data& record = *(*request.private_data)[i];
            vc::Status status = vc::database::check_received_private_data(*this, user_name, record);
            // The check above is not told which object the record came with, so the pairing is
            // verified here.
            if (status && record.get_object_id() != object_id)
                status = vc::refuse(kMergeLocalObjects,
                                    "private data of object " + std::to_string(record.get_object_id()) +
                                        " refused: it came with object " + std::to_string(object_id));
            if (status) {
                // Only accepted records count, so a refused one does not push the last-known
                // private data timestamp forward.
                largest_private_data_timestamp =
                    std::max(largest_private_data_timestamp, record.get_timestamp());
                write_object_private_data(record);
            } else {
                // Lists the id the record itself carries, which differs from object_id when the
                // pairing was wrong.
                outcome.refused_private_data_ids.push_back(record.get_object_id());
            }
        }

        if (cancel_requested(request.cancel)) {
            // Undoes the deletions as well as the changes so far. Returning here also skips the
            // file cuts, which must not happen for a batch that was not committed.
            abort_transaction();
            outcome = vellumcrest_object_merge_outcome{};
            outcome.cancelled = true;
            LogMessageFormat("%s: cancelled", kMergeLocalObjects);
            return vc::Status::ok();
        }
        // Uses the zero-based index, so a batch of 4 reports 0, 250, 500 and 750. The product is
        // taken in 64 bits because i * 1000 could overflow 32.
        report_progress(request,
                        static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * 1000 / objects.size()));
    }

    // The server's timestamp counts even if no change was merged. With 900 from the server, 870
    // from the objects and 850 stored, 900 is written.
    const std::uint64_t newest = std::max(request.server_timestamp, largest_object_timestamp);
    // Compared with the current value, not last_known, since removals in this batch may have
    // raised it already; it must not move back.
    if (newest > global_values_->last_known_object_timestamp)
        write_last_known_object_timestamp(newest);
    if (largest_private_data_timestamp > global_values_->last_known_object_private_data_timestamp)
        write_last_known_object_private_data_timestamp(largest_private_data_timestamp);
    commit_transaction();

    for (const auto& [object_id, size] : cuts.rolled_back)
        rollback_version_datastream(object_id, static_cast<std::uint64_t>(size));
    delete_removed_object_files(cuts.removed);
    // The closing report is 0, not 1000, so a callback cannot take 1000 as the sign of completion.
    report_progress(request, 0);
    return vc::Status::ok();
}
