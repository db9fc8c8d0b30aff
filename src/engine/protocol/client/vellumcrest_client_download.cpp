// Downloads of version contents: objects queued for download take turns, one
// request of at most the download budget per turn, with at most one request
// in flight. An object ends when its turn finds nothing missing (0x1d) or
// when it is gone locally (0x1e). Every table here changes under the client
// lock; answers arrive on the transport thread.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"

#include <algorithm>

namespace {

// Each code goes out with the download's request id first. The second value is the id of a parked
// record for finished and progress, and -1 for queued and aborted.
constexpr std::int32_t kDownloadQueued = 0x1c;
constexpr std::int32_t kDownloadFinished = 0x1d;
constexpr std::int32_t kDownloadAborted = 0x1e;
constexpr std::int32_t kDownloadProgress = 0x1f;

} // namespace

bool vellumcrest_client::request_download_object_versions(std::int64_t object_id, std::int32_t& request_id)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // Only whether the object is stored counts here.
    std::uint64_t unsynchronized = 0;
    if (!database().get_unsynchronized_size(static_cast<std::uint64_t>(object_id), unsynchronized))
        return false;
    // One transfer per object at a time.
    if (enqueued_marks_.find(object_id))
        return false;
    // Drawn only after every refusal above, so a refused call uses up no id and leaves the
    // caller's request_id untouched.
    request_id = get_next_request_id();
    enqueued_marks_.set(object_id, {request_id, false, false});
    download_queue_.push_back(object_id);
    // With no cursor the new object takes the next turn. If A and B have both had theirs and C is
    // queued, the cursor becomes 2 and C goes before A comes round again.
    if (download_cursor_ == kNoDownloadCursor)
        download_cursor_ = download_queue_.size() - 1;
    // Posted before the pump runs, since the pump may finish or abort this very object at once and
    // its end must not precede its queued notice.
    notify(kDownloadQueued, request_id, -1);
    request_next_download_chunks();
    return true;
}

// The cursor past the last entry is none: the turn goes to an object queued
// meanwhile, else back to the first.
void vellumcrest_client::remove_from_download_queue(std::size_t index)
{
    download_queue_.erase(download_queue_.begin() + static_cast<std::ptrdiff_t>(index));
    if (download_cursor_ == kNoDownloadCursor)
        return;
    // Keeps the cursor on the same object. In a queue of four with cursor 2, removing index 0
    // moves it to 1; removing index 2 leaves it, as the next object slides into place; removing
    // the last entry while the cursor is on it leaves none.
    if (index < download_cursor_)
        --download_cursor_;
    else if (download_cursor_ >= download_queue_.size())
        download_cursor_ = kNoDownloadCursor;
}

void vellumcrest_client::request_next_download_chunks()
{
    CriticalSectionLock guard(&client_lock());
    // Requests go out on an online connection only; a download queued
    // offline waits for nothing and goes with the session's tables.
    if (!is_session_ready() || !is_online() || download_in_flight_)
        return;
    const std::int64_t budget = get_transfer_parameters().download_chunk_size;
    // Each pass either sends a request, which stops the loop, or removes an object from the queue,
    // so the loop ends.
    while (!download_queue_.empty() && !download_in_flight_) {
        if (download_cursor_ == kNoDownloadCursor)
            download_cursor_ = 0;
        const std::int64_t object_id = download_queue_[download_cursor_];
        // A copy, because the mark is removed below before its request id is used for the finished
        // notice.
        const vellumcrest_enqueued_marks::mark mark = enqueued_marks_.get(object_id);
        if (mark.upload)
            VC_FATAL_TEXT("vellumcrest_client::request_next_download_chunks", "invalid id");

        auto request = std::make_unique<msg_cr_download_object_version_chunks>();
        // Each chunk request has its own id, used only to match the answer. Notifications carry
        // mark.request_id, the id the caller was given when queueing.
        request->request_id = get_next_request_id();
        request->object_id = static_cast<std::uint64_t>(object_id);
        std::vector<std::uint32_t> version_ids;
        std::vector<std::int64_t> offsets;
        std::vector<std::int64_t> counts;
        bool complete = false;
        bool ended = false;
        bool finished = false;
        if (!database().get_next_download_chunks(request->object_id, budget, version_ids, offsets, counts,
                                                 complete)) {
            notify(kDownloadAborted, mark.request_id, -1);
            ended = true;
        } else if (complete) {
            ended = true;
            finished = true;
        } else {
            for (std::size_t i = 0; i < version_ids.size(); ++i)
                request->add_piece(version_ids[i], static_cast<std::uint64_t>(offsets[i]),
                                   static_cast<std::uint32_t>(counts[i]));
            // The request is kept after sending because the answer is checked against its lengths
            // and stored by its version ids and offsets.
            send_message(*request);
            download_in_flight_ = std::move(request);
        }

        if (ended) {
            // The cursor is not advanced here: the removal already brings the next object under
            // it.
            remove_from_download_queue(download_cursor_);
            enqueued_marks_.remove(object_id);
        } else {
            // One request per turn, so with A, B and C queued the requests go A, B, C, A and a
            // large object does not hold up the others.
            ++download_cursor_;
            if (download_cursor_ == download_queue_.size())
                download_cursor_ = kNoDownloadCursor;
        }
        if (finished) {
            auto record = std::make_unique<vellumcrest_client_request_data>();
            record->object_id = object_id;
            // Reported once queue and mark are gone, so the object can be queued again in
            // response. The parked record tells which object it was, as the notification carries
            // only numbers.
            notify(kDownloadFinished, mark.request_id, store_request_data(std::move(record)));
        }
    }
}

bool vellumcrest_client::matches_download_request(std::int32_t request_id) const
{
    return download_in_flight_ && download_in_flight_->request_id == request_id;
}

void vellumcrest_client::handle_download_object_version_chunks_response(msg& message)
{
    static constexpr const char* kFunction =
        "vellumcrest_client::handle_download_object_version_chunks_response";
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline || !is_session_ready() || !download_in_flight_)
        VC_FATAL(kFunction);
    auto& response = dynamic_cast<msg_sr_download_object_version_chunks&>(message);
    // Empties the slot, without which request_next_download_chunks would return at once and no
    // further request would go out.
    const std::unique_ptr<msg_cr_download_object_version_chunks> request = std::move(download_in_flight_);
    const auto object_id = static_cast<std::int64_t>(request->object_id);

    // The answer must carry exactly the bytes asked for, whether or not the
    // download is still wanted: anything else is a broken server.
    std::uint64_t asked = 0;
    // Summed in 64 bits so that many 32-bit lengths cannot wrap. Lengths 4096 and 1000 ask for
    // 5096 bytes, and an answer of 5095 ends the session.
    for (const std::uint32_t length : request->lengths)
        asked += length;
    if (response.success && response.pieces.GetSize() != asked) {
        end_session(std::string(kFunction) + ": the answer holds " +
                    std::to_string(response.pieces.GetSize()) + " bytes where " + std::to_string(asked) +
                    " were asked for");
        return;
    }

    const auto mark = enqueued_marks_.find(object_id);
    // An abort removes the mark but leaves the request in flight, so its answer lands here and is
    // dropped. If the object was queued again meanwhile, the new mark is found and the bytes count
    // towards the new request id.
    if (mark && !mark->upload) {
        if (!response.success) {
            LogMessage("vellumcrest_client::handle_download_object_version_chunk_response: " +
                       response.error_text);
            // This also asks for the next chunks, so the call at the end may find a request in
            // flight and do nothing.
            abort_request_download_object_versions(object_id);
        } else {
            const std::vector<std::int64_t> offsets(request->offsets.begin(), request->offsets.end());
            const std::vector<std::int64_t> counts(request->lengths.begin(), request->lengths.end());
            double fraction = 0.0;
            if (!database().store_local_object_version_download_chunks(
                    request->object_id, request->version_ids, offsets, counts, response.pieces.GetData(),
                    response.pieces.GetSize(), fraction)) {
                abort_request_download_object_versions(object_id);
            } else {
                auto record = std::make_unique<vellumcrest_client_request_data>();
                record->object_id = object_id;
                record->progress = fraction;
                notify(kDownloadProgress, mark->request_id, store_request_data(std::move(record)));
            }
        }
    }
    // Runs whether the answer was stored, refused or dropped, or the queue would stall. It is also
    // where completion shows: the object's next turn finds nothing missing.
    request_next_download_chunks();
}

bool vellumcrest_client::abort_request_download_object_versions(std::int64_t object_id)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    const auto mark = enqueued_marks_.find(object_id);
    if (!mark || mark->upload)
        return false;
    const auto found = std::find(download_queue_.begin(), download_queue_.end(), object_id);
    // A download mark and a queue entry exist together or not at all; one without the other is
    // fatal.
    if (found == download_queue_.end())
        VC_FATAL_TEXT("vellumcrest_client::abort_request_download_object_versions", "invalid id");
    remove_from_download_queue(static_cast<std::size_t>(found - download_queue_.begin()));
    enqueued_marks_.remove(object_id);
    notify(kDownloadAborted, mark->request_id, -1);
    request_next_download_chunks();
    return true;
}

bool vellumcrest_client::desynchronize_object_versions(std::int64_t object_id)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // A mark of either kind, upload or download, is fatal here instead of giving false, so the
    // caller must make sure that no transfer is queued first.
    if (enqueued_marks_.find(object_id))
        VC_FATAL_TEXT("vellumcrest_client::desynchronize_object_versions", "object is enqueued");
    return database().rollback_local_version_datastream(static_cast<std::uint64_t>(object_id));
}

void vellumcrest_client::clear_downloads()
{
    CriticalSectionLock guard(&client_lock());
    // Walks the download queue, not the marks, so marks of uploads stay. No aborted notices are
    // posted.
    for (const std::int64_t object_id : download_queue_)
        if (enqueued_marks_.find(object_id))
            enqueued_marks_.remove(object_id);
    download_queue_.clear();
    download_cursor_ = kNoDownloadCursor;
    // With the slot empty, matches_download_request refuses a late answer to the dropped request.
    download_in_flight_.reset();
}
