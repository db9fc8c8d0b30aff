// The upload pump and the answer to an upload chunk, on the transport
// thread under the client lock. The pump takes one step per run of the idle
// hook: it prepares the next chunk of the upload whose turn it is (reading
// ahead while a chunk is in flight), sends it when the line is free, and
// moves the turn on; it keeps the idle event set while it has work.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_messages.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"

#include <algorithm>

namespace {

constexpr const char* kPump = "vellumcrest_client::do_uploads_background_work";
constexpr const char* kAnswer = "vellumcrest_client::handle_upload_object_version_chunk_response";

// Progress shown while an upload runs never reaches the whole.
constexpr double kRunningProgressCap = 0.999;

bool ready_or_ended(const vellumcrest_upload& upload)
{
    return upload.stream->IsChunkValid() || upload.stream->IsEndOfData();
}

} // namespace

void vellumcrest_client::do_uploads_background_work()
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return;
    // A stopping session sends nothing more (no chunk is left in flight when
    // the connection ends, so the office holds no byte the local copy
    // lacks), and lets the idle event rest so that the stop goes ahead.
    if (online_stop_event().load() || uploads_.active.empty()) {
        reset_idle_event();
        return;
    }
    if (!uploads_.cursor || *uploads_.cursor >= uploads_.active.size())
        uploads_.cursor = 0;
    vellumcrest_upload& current = uploads_.active[*uploads_.cursor];
    const bool line_busy = uploads_.chunk_in_flight != nullptr || uploads_held_;
    // The office's copy is cut back before the upload's first chunk goes.
    if (current.cut_back_to && !line_busy) {
        send_upload_cut_back(current);
        set_idle_event();
        return;
    }
    if (line_busy && ready_or_ended(current) &&
        std::all_of(uploads_.active.begin(), uploads_.active.end(), ready_or_ended)) {
        // Nothing to do until the chunk's answer or the end of the hold.
        reset_idle_event();
        return;
    }

    AesConstructorInputStream& stream = *current.stream;
    const auto object_id = static_cast<std::int64_t>(stream.object_id());
    const std::int32_t request_id = enqueued_marks_.get(object_id).request_id;
    bool processed = false;
    if (!stream.IsEndOfData() && !stream.IsChunkValid()) {
        processed = true;
        if (!stream.ProcessNextChunk()) {
            LogMessage(std::string(kPump) + ": the upload's chunk could not be produced");
            drop_upload(object_id);
            set_idle_event();
            return;
        }
    }
    if (stream.IsChunkValid() && uploads_.chunk_in_flight == nullptr && !uploads_held_ &&
        send_upload_chunk(current, request_id) == chunk_send_result::aborted) {
        set_idle_event();
        return;
    }
    if (processed && !stream.IsEndOfData())
        notify(0x1a, request_id,
               park_upload_record(object_id, std::min(stream.GetProgress(), kRunningProgressCap)));

    const std::size_t next = uploads_.next_position();
    const bool own_chunk_in_flight = uploads_.chunk_in_flight != nullptr &&
                                     uploads_.chunk_in_flight->change->get_object_id() == stream.object_id();
    if (stream.IsEndOfData() && !own_chunk_in_flight)
        finish_active_upload(*uploads_.cursor);
    else
        uploads_.cursor = next;
    set_idle_event();
}

vellumcrest_client::chunk_send_result vellumcrest_client::send_upload_chunk(vellumcrest_upload& upload,
                                                                            std::int32_t upload_request_id)
{
    AesConstructorInputStream& stream = *upload.stream;
    const auto object_id = static_cast<std::int64_t>(stream.object_id());
    const std::uint8_t* bytes = stream.GetChunk();
    const std::uint32_t size = stream.GetChunkSize();
    const std::uint64_t offset = stream.GetChunkOffset();
    const std::uint64_t resume = stream.resume_offset();
    // The part already stored locally (an earlier attempt sent it) is checked
    // against the local copy instead of being sent again; so is a stream
    // that ends before the bytes the office holds.
    const auto checked =
        static_cast<std::uint32_t>(resume > offset ? std::min<std::uint64_t>(resume - offset, size) : 0);
    const bool last = stream.IsLastChunk();
    if (checked > 0) {
        bool differs = false;
        if (!database().verify_local_version_chunk(stream.object_id(), stream.version(), offset, checked,
                                                   bytes, differs)) {
            drop_upload(object_id);
            return chunk_send_result::aborted;
        }
        if (differs || (last && offset + size < resume)) {
            notify(0x19, upload_request_id, kNoData);
            drop_upload(object_id);
            return chunk_send_result::aborted;
        }
        // Bytes sent before an answer was lost, now known to be this
        // content's: the office holds them, and so does the local record.
        const std::uint64_t matched = offset + checked;
        if (matched > upload.counted) {
            if (!database().count_sent_version_bytes(stream.object_id(), stream.version(), matched)) {
                drop_upload(object_id);
                return chunk_send_result::aborted;
            }
            upload.counted = matched;
        }
    }
    const std::uint32_t to_send = size - checked;
    // A last chunk with nothing left to send still goes: it completes the
    // version with its metadata and HMAC.
    if (to_send > 0 || last) {
        ClearBuffer metadata;
        ClearBuffer hmac;
        bool keep_locked = true;
        if (last) {
            metadata = ClearBuffer(stream.GetMetadataSize(), stream.GetMetadata());
            hmac = ClearBuffer(stream.GetHmacSize(), stream.GetHmac());
            keep_locked = enqueued_marks_.get(object_id).keep_locked;
        }
        auto message = std::make_unique<msg_cr_upload_object_version_chunk>();
        const vc::Status made = database().upload_version_chunk_change(
            get_crypto_manager(), stream.object_id(), stream.version(), metadata, hmac,
            static_cast<std::int32_t>(to_send), last, stream.GetProgress(), keep_locked, message->change);
        if (!made || !message->change) {
            LogMessage(std::string(kPump) + ": the chunk's change cannot be made - " + made.reason());
            drop_upload(object_id);
            return chunk_send_result::aborted;
        }
        // Kept behind the counted bytes: should the answer be lost, a resume
        // finds what the office may hold.
        if (to_send > 0 && !database().store_sent_version_chunk(stream.object_id(), stream.version(),
                                                                offset + checked, bytes + checked, to_send)) {
            drop_upload(object_id);
            return chunk_send_result::aborted;
        }
        message->chunk = ClearBuffer(to_send, bytes + checked);
        message->request_id = get_next_request_id();
        if (uploads_held_ || uploads_.chunk_in_flight != nullptr)
            VC_FATAL(kPump);
        send_message(*message);
        uploads_.chunk_in_flight = std::move(message);
    }
    stream.InvalidateChunk();
    return chunk_send_result::sent_or_checked;
}

void vellumcrest_client::send_upload_cut_back(vellumcrest_upload& upload)
{
    AesConstructorInputStream& stream = *upload.stream;
    const auto object_id = static_cast<std::int64_t>(stream.object_id());
    auto message = std::make_unique<msg_cr_upload_object_version_chunk>();
    const vc::Status made = database().cut_back_version_upload_change(
        get_crypto_manager(), stream.object_id(), stream.version(),
        static_cast<std::int64_t>(*upload.cut_back_to), message->change);
    if (!made || !message->change) {
        LogMessage(std::string(kPump) + ": the upload cannot be cut back - " + made.reason());
        drop_upload(object_id);
        return;
    }
    upload.cut_back_to.reset();
    message->request_id = get_next_request_id();
    send_message(*message);
    uploads_.chunk_in_flight = std::move(message);
}

void vellumcrest_client::finish_active_upload(std::size_t position)
{
    vellumcrest_upload finished = uploads_.take_active(position);
    const auto object_id = static_cast<std::int64_t>(finished.stream->object_id());
    const std::int32_t request_id = enqueued_marks_.get(object_id).request_id;
    enqueued_marks_.remove(object_id);
    finished.stream.reset();
    notify(0x16, request_id, park_upload_record(object_id, 1.0));
    promote_waiting_uploads();
}

void vellumcrest_client::send_deferred_request(std::uint64_t object_id,
                                               const msg_sr_upload_object_version_chunk* accepted)
{
    std::unique_ptr<msg> deferred = take_deferred_request();
    if (!deferred)
        return;
    // The server's copy of the object now carries the chunk's audit entry,
    // so the change that waited goes out stamped after it, signed again.
    if (accepted != nullptr)
        if (auto* batch = dynamic_cast<msg_cr_modify_objects*>(deferred.get()))
            for (const auto& change : batch->objects)
                if (change->get_object_id() == object_id) {
                    const std::unique_ptr<vellumcrest_user> signer = database().clone_current_local_user();
                    VC_CHECK(signer != nullptr, "vellumcrest_client::send_deferred_request");
                    change->set_timestamp(accepted->object_timestamp);
                    change->bump_audit_counters(get_crypto_manager(), *signer);
                }
    send_request(std::move(deferred));
    uploads_held_ = true;
}

void vellumcrest_client::handle_upload_object_version_chunk_response(msg& message)
{
    auto& response = vc::client_messages::as<msg_sr_upload_object_version_chunk>(message);
    // The dispatch lets through only the answer to the chunk in flight; an
    // answer the client did not wait for all the same is the office's fault,
    // which ends the session, never the program.
    if (get_state() != kOnline || !is_session_ready() || !uploads_.chunk_in_flight || uploads_held_) {
        LogMessage(std::string(kAnswer) + ": an answer to no chunk in flight");
        end_session("invalid response from server");
        return;
    }
    const std::unique_ptr<msg_cr_upload_object_version_chunk> chunk = std::move(uploads_.chunk_in_flight);
    vellumcrest_object& change = *chunk->change;
    const auto object_id = static_cast<std::int64_t>(change.get_object_id());
    const auto mark = enqueued_marks_.find(object_id);
    // The upload may have been dropped while its chunk travelled; the server
    // keeps the chunk all the same, so it is stored below for a later resume.
    const bool uploading = mark && mark->upload;

    if (!response.success) {
        LogMessage(std::string(kAnswer) + ": " + response.error_text);
        // The office holds none of the chunk: what was kept of it for a
        // resume must not pass for what the office holds.
        database().discard_sent_version_bytes(change.get_object_id());
        if (uploading)
            drop_upload(object_id);
        send_deferred_request(change.get_object_id(), nullptr);
        wake_upload_pump();
        return;
    }

    change.set_timestamp(response.object_timestamp);
    change.set_audit_timestamps(response.audit_time.value);
    std::uint32_t version_id = 0;
    double create_time = 0;
    bool complete = false;
    const bool stored = database().store_local_object_version_upload_chunk(
        change, get_crypto_manager(), chunk->chunk.GetData(), chunk->chunk.GetSize(), version_id, create_time,
        complete);
    if (!stored) {
        LogMessage(std::string(kAnswer) + ": the accepted chunk could not be stored");
        if (uploading)
            drop_upload(object_id);
    } else if (uploading && (chunk->chunk.GetSize() != 0 || complete)) {
        // (A cut back stores nothing, so it reports nothing.)
        std::unique_ptr<vellumcrest_client_request_data> record = make_object_request_data();
        record->object_id = object_id;
        record->progress = complete ? 1.0 : std::min(create_time, kRunningProgressCap);
        notify(0x1b, mark->request_id, store_request_data(std::move(record)));
    }
    if (has_deferred_request()) {
        // Its answer ends the hold and wakes the pump.
        send_deferred_request(change.get_object_id(), &response);
        return;
    }
    wake_upload_pump();
}
