// Object notices held while the object synchronisation runs, and merged
// once it has ended: a held change the synchronisation already brought (no
// newer than the last-known object timestamp it reached, or not ahead of
// the stored copy's trail) is passed over; the others are merged as if they
// had just come, in the order they came.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/protocol/client/vellumcrest_client.h"

#include <algorithm>

namespace {

// Decides for an arriving object notice whether it is handled at once or kept, and later replays
// the kept ones. hold_object_notice queues by move until objects_synchronised_ is set;
// end_object_synchronisation either asks for another round, if the queue overflowed, or sets that
// flag and replays the queue through merge_held_changes and merge_held_deletion.
// clear_held_object_notices puts the shared flags and the queue back to the start.
constexpr const char* kHeldNotices = "vellumcrest_client::end_object_synchronisation";

// Takes the last audit as the newest, so the trail must be in ascending order; 0 stands for an
// empty trail.
std::uint32_t newest_audit(const vellumcrest_object& object)
{
    return object.audits().empty() ? 0 : object.audits().back()->get_sequence_number();
}

} // namespace

// False leaves the notice untouched for the handler to process itself; true means it was moved
// into the queue or dropped.
bool vellumcrest_client::hold_object_notice(const char* handler, held_object_notice& notice)
{
    if (objects_synchronised_)
        return false;
    if (held_object_notices_dropped_)
        return true;
    if (held_object_notices_.size() >= kHeldObjectNoticeLimit) {
        LogMessage(std::string(handler) + ": more than " + std::to_string(kHeldObjectNoticeLimit) +
                   " object notices during the object synchronisation: dropped, the synchronisation runs "
                   "once more");
        // The notice that would exceed the limit goes too, and later ones are dropped unqueued
        // until end_object_synchronisation resets the flag.
        held_object_notices_.clear();
        held_object_notices_dropped_ = true;
        return true;
    }
    LogMessage(std::string(handler) + ": object notice held until the object synchronisation ends");
    held_object_notices_.push_back(std::move(notice));
    return true;
}

void vellumcrest_client::clear_held_object_notices()
{
    objects_synchronised_ = false;
    held_object_notices_dropped_ = false;
    held_object_notices_.clear();
}

bool vellumcrest_client::end_object_synchronisation()
{
    if (held_object_notices_dropped_) {
        // Every dropped change this round did not bring is newer than the
        // last-known timestamp it reached, so another round lists it.
        held_object_notices_dropped_ = false;
        // objects_synchronised_ stays false, so notices arriving during the extra round are still
        // held.
        send_sync_objects_request();
        return false;
    }
    objects_synchronised_ = true;
    std::vector<held_object_notice> held = std::move(held_object_notices_);
    held_object_notices_.clear();
    for (held_object_notice& notice : held) {
        if (notice.code == 0x2a)
            merge_held_deletion(notice);
        else
            merge_held_changes(notice);
    }
    return true;
}

void vellumcrest_client::merge_held_changes(held_object_notice& notice)
{
    vellumcrest_database& local = database();
    const std::uint64_t last_known = local.fetch_last_known_object_timestamp();
    // One id per object in the same order: stored_audits[i] below belongs to notice.objects[i].
    std::vector<std::uint64_t> ids;
    for (const auto& object : notice.objects)
        ids.push_back(object->get_object_id());
    std::vector<std::uint32_t> stored_audits;
    local.get_object_audit_timestamps(ids, stored_audits);
    std::vector<std::unique_ptr<vellumcrest_object>> pending;
    for (std::size_t i = 0; i < notice.objects.size(); ++i) {
        std::unique_ptr<vellumcrest_object>& object = notice.objects[i];
        // With last_known 500, an object stamped 480 is passed over. One stamped 520 whose trail
        // ends at 7 is passed over if the stored trail is at 7 or beyond, and merged if it is at 6
        // or 0.
        const bool brought = object->get_timestamp() <= last_known ||
                             (stored_audits[i] != 0 && stored_audits[i] >= newest_audit(*object));
        if (brought) {
            LogMessage(std::string(kHeldNotices) + ": held change of object " +
                       std::to_string(object->get_object_id()) + " already brought by the synchronisation");
            continue;
        }
        pending.push_back(std::move(object));
    }
    if (pending.empty())
        return;
    vellumcrest_object_merge_outcome outcome;
    // A failed merge sends no report for this notice, but end_object_synchronisation goes on to
    // the next.
    if (const vc::Status merged = merge_notified_objects(pending, outcome); !merged) {
        LogMessage(std::string(kHeldNotices) + ": " + merged.reason());
        return;
    }
    report_notified_objects(kHeldNotices, notice.code, notice.request_id, notice.user_name, pending,
                            outcome.refused_object_ids, notice.code == 0x29);
}

void vellumcrest_client::merge_held_deletion(const held_object_notice& notice)
{
    vellumcrest_database& local = database();
    // The removal comes first, so the timestamps read below are those after it.
    local.remove_local_object(false, notice.deletion_timestamp, notice.deleted_ids);
    auto record = std::make_unique<vellumcrest_client_notification_data>();
    record->user_name = notice.user_name;
    for (const std::uint64_t id : notice.deleted_ids)
        record->object_ids.push_back(static_cast<std::int64_t>(id));
    record->last_known_object_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_timestamp());
    record->last_known_private_data_timestamp =
        static_cast<std::int64_t>(local.fetch_last_known_object_private_data_timestamp());
    const std::int32_t data_id = store_notification_data(std::move(record));
    send_notification(0x2a, notice.request_id, data_id);
}
