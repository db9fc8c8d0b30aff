// Queueing and dropping version uploads, the transfer marks, and the wake of
// the upload pump. Everything runs under the client lock, so the pump on the
// transport thread never sees the tables half changed.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"

namespace {

// The AES stream works in whole 16-byte blocks.
std::uint32_t whole_blocks(std::uint32_t size)
{
    const std::uint32_t blocks = size & ~std::uint32_t{15};
    return blocks == 0 ? 16 : blocks;
}

} // namespace

// --- marks ---

void vellumcrest_client::mark_enqueued(std::int64_t object_id, std::int32_t request_id, bool upload,
                                       bool keep_locked)
{
    CriticalSectionLock guard(&client_lock());
    enqueued_marks_.set(object_id, {request_id, upload, keep_locked});
}

void vellumcrest_client::unmark_enqueued(std::int64_t object_id)
{
    CriticalSectionLock guard(&client_lock());
    enqueued_marks_.remove(object_id);
}

bool vellumcrest_client::is_object_enqueued(std::int64_t object_id) const
{
    CriticalSectionLock guard(&client_lock());
    return enqueued_marks_.find(object_id).has_value();
}

bool vellumcrest_client::is_enqueued_for_upload(std::int64_t object_id) const
{
    CriticalSectionLock guard(&client_lock());
    const auto mark = enqueued_marks_.find(object_id);
    return mark && mark->upload;
}

bool vellumcrest_client::is_enqueued_for_download(std::int64_t object_id) const
{
    CriticalSectionLock guard(&client_lock());
    const auto mark = enqueued_marks_.find(object_id);
    return mark && !mark->upload;
}

bool vellumcrest_client::get_enqueued_info(std::int64_t object_id, std::int32_t& request_id, bool& upload,
                                           bool& keep_locked) const
{
    CriticalSectionLock guard(&client_lock());
    const auto mark = enqueued_marks_.find(object_id);
    if (!mark)
        return false;
    request_id = mark->request_id;
    upload = mark->upload;
    keep_locked = mark->keep_locked;
    return true;
}

// --- the pump's slots ---

bool vellumcrest_client::is_upload_chunk_in_flight() const
{
    CriticalSectionLock guard(&client_lock());
    return uploads_.chunk_in_flight != nullptr;
}

bool vellumcrest_client::is_upload_chunk_answer(std::int32_t request_id) const
{
    return uploads_.chunk_in_flight != nullptr && uploads_.chunk_in_flight->request_id == request_id;
}

void vellumcrest_client::wake_upload_pump()
{
    CriticalSectionLock guard(&client_lock());
    if (is_session_ready())
        set_idle_event();
}

void vellumcrest_client::clear_transfers()
{
    CriticalSectionLock guard(&client_lock());
    clear_downloads();
    enqueued_marks_.clear();
    uploads_.clear();
    uploads_held_ = false;
}

// --- queueing ---

bool vellumcrest_client::request_upload_object_version(std::int64_t object_id, bool keep_locked,
                                                       std::uint32_t version_id, bool no_delta,
                                                       std::unique_ptr<ConstructorInputStream> content,
                                                       std::int32_t& request_id)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready() || content == nullptr)
        return false;
    const auto id = static_cast<std::uint64_t>(object_id);
    // The answer to a dropped upload's last chunk is still on its way: it
    // moves the stored bytes the new upload would resume from.
    if (uploads_.chunk_in_flight != nullptr && uploads_.chunk_in_flight->change->get_object_id() == id)
        return false;
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    if (!database().fetch_verified_object(crypto, id, get_office_data_parameters().key_expiry_months))
        return false;
    // Only the newest version, while incomplete, takes content; the stored
    // object may have moved on (another client's version arrived).
    std::int64_t counted = 0;
    {
        const auto object = database().fetch_object(id);
        if (!object || object->versions().empty() ||
            object->versions().back()->get_version_id() != version_id ||
            object->versions().back()->is_complete())
            return false;
        counted = object->versions().back()->get_synchronized_datastream_size();
    }
    std::uint32_t parent_id = 0;
    vellumcrest_database::symmetric_key key;
    ClearBuffer iv;
    // What the office counts, as the synchronisation and its notifications
    // reported it.
    std::int64_t held_by_office = 0;
    if (!database().get_version_upload_info(crypto, id, version_id, parent_id, key, iv, held_by_office) ||
        held_by_office < 0 || counted < 0 || counted > held_by_office)
        return false;
    // A connection cut with a chunk in flight leaves the office holding the
    // chunk's bytes when it stored them before the answer was lost. This
    // client wrote them behind its counted bytes before sending: when they
    // are still there the upload continues after them (the pump compares
    // them with the regenerated stream before counting them); otherwise the
    // office's copy is cut back to the bytes this client counts first.
    std::uint64_t resume = static_cast<std::uint64_t>(held_by_office);
    std::optional<std::uint64_t> cut_back_to;
    if (held_by_office > counted) {
        std::uint64_t on_disk = 0;
        if (!database().get_version_bytes_on_disk(id, version_id, on_disk))
            return false;
        if (on_disk < resume) {
            LogMessage("vellumcrest_client::request_upload_object_version: the office holds bytes of the "
                       "version this client no longer has; its upload restarts from the bytes stored "
                       "locally");
            resume = static_cast<std::uint64_t>(counted);
            cut_back_to = resume;
        }
    }

    const vellumcrest_transfer_parameters parameters = get_transfer_parameters();
    const std::uint32_t chunk_size = whole_blocks(parameters.upload_chunk_size);
    request_id = get_next_request_id();
    enqueued_marks_.set(object_id, {request_id, true, keep_locked});

    std::unique_ptr<ConstructorInputStream> source = std::move(content);
    if (parent_id != 0 && !no_delta) {
        std::unique_ptr<InputStream> parent;
        if (!build_version_reconstruction(id, parent_id, parameters.reconstruction_chunk_size, parent)) {
            enqueued_marks_.remove(object_id);
            return false;
        }
        source = std::make_unique<DeltaConstructorInputStream>(
            chunk_size, 0, id, version_id, nullptr, parameters.delta_window_size & ~std::uint32_t{1},
            std::move(parent), std::move(source), &uploads_.delta_work_area,
            static_cast<std::uint8_t>(parameters.delta_windows),
            static_cast<std::uint8_t>(parameters.delta_key_size));
    }
    vellumcrest_upload upload;
    upload.stream = std::make_unique<AesConstructorInputStream>(chunk_size, resume, id, version_id, nullptr,
                                                                std::move(source), &crypto, key, iv);
    upload.counted = static_cast<std::uint64_t>(counted);
    upload.cut_back_to = cut_back_to;
    upload.memory_size = upload.stream->GetMemoryUsage();
    admit_upload(std::move(upload), request_id);
    wake_upload_pump();
    return true;
}

void vellumcrest_client::admit_upload(vellumcrest_upload upload, std::int32_t request_id)
{
    const std::uint32_t limit = get_transfer_parameters().upload_memory_limit;
    if (!uploads_.active.empty() && uploads_.active_bytes + upload.memory_size > limit) {
        uploads_.waiting.push_back(std::move(upload));
        notify(0x17, request_id, kNoData);
        return;
    }
    uploads_.active_bytes += upload.memory_size;
    uploads_.active.push_back(std::move(upload));
    if (!uploads_.cursor)
        uploads_.cursor = uploads_.active.size() - 1;
    notify(0x15, request_id, kNoData);
}

void vellumcrest_client::promote_waiting_uploads()
{
    const std::uint32_t limit = get_transfer_parameters().upload_memory_limit;
    while (!uploads_.waiting.empty()) {
        vellumcrest_upload& first = uploads_.waiting.front();
        if (!uploads_.active.empty() && uploads_.active_bytes + first.memory_size > limit)
            return;
        const auto object_id = static_cast<std::int64_t>(first.stream->object_id());
        uploads_.active_bytes += first.memory_size;
        uploads_.active.push_back(std::move(first));
        uploads_.waiting.erase(uploads_.waiting.begin());
        if (!uploads_.cursor)
            uploads_.cursor = uploads_.active.size() - 1;
        notify(0x15, enqueued_marks_.get(object_id).request_id, kNoData);
    }
}

// --- dropping ---

bool vellumcrest_client::drop_upload(std::int64_t object_id)
{
    const auto mark = enqueued_marks_.find(object_id);
    if (!mark || !mark->upload)
        return false;
    std::size_t position = 0;
    std::vector<vellumcrest_upload>* list = uploads_.list_of(object_id, position);
    if (list == nullptr)
        VC_FATAL_TEXT("vellumcrest_client::abort_request_upload_object_version", "invalid id");
    if (list == &uploads_.waiting) {
        uploads_.waiting.erase(uploads_.waiting.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
        static_cast<void>(uploads_.take_active(position));
        promote_waiting_uploads();
    }
    enqueued_marks_.remove(object_id);
    notify(0x18, mark->request_id, kNoData);
    wake_upload_pump();
    return true;
}

bool vellumcrest_client::cancel_upload_object_version(std::int64_t object_id)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    return drop_upload(object_id);
}

void vellumcrest_client::abort_request_upload_object_version(std::int64_t object_id)
{
    static_cast<void>(cancel_upload_object_version(object_id));
}

std::int32_t vellumcrest_client::park_upload_record(std::int64_t object_id, double progress)
{
    auto record = std::make_unique<vellumcrest_client_request_data>();
    record->object_id = object_id;
    record->progress = progress;
    return store_request_data(std::move(record));
}
