// The user interface's state objects in the local database, with an optional
// stream beside each. Streams run chunk by chunk with the client lock taken
// per chunk, so a worker thread can store or read one behind a progress
// dialog while the user interface, the transport and the background requests
// go on.
//
// A stored stream is precious until read (the user's packed work files): a
// new stream is written as a pending file that replaces the stored one only
// when complete, and a read removes the stored stream only after the
// destination took all of it. The record naming a new stream and the
// stream's commit are two steps; the database notes the pending record
// first, so a crash between them is settled at the next use of the state
// (the pending stream committed or dropped, never a record without its file).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_database_streams.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"

#include <algorithm>

namespace {

constexpr std::int32_t kProgressCode = 0x21;

// State kinds are signed; stream ids are the kind sign-extended.
std::uint64_t stream_id_of(std::int32_t kind)
{
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(kind));
}

std::uint32_t state_id_of(std::int32_t kind)
{
    return static_cast<std::uint32_t>(kind);
}

// The engine's own record among the states: no state kind reaches it.
bool is_engine_state(std::uint32_t state_id)
{
    if (state_id != vellumcrest_database::kVerifiedSignaturesStateId)
        return false;
    LogMessage("vellumcrest_client: state kind reserved by the engine");
    return true;
}

void report_progress(vellumcrest_notification_callback progress, std::uintptr_t data,
                     const InputStream& stream)
{
    if (progress == nullptr)
        return;
    const double fraction = std::clamp(stream.GetProgress(), 0.0, 1.0);
    progress(kProgressCode, data, static_cast<std::int32_t>(fraction * 1000.0), 0);
}

std::string error_text_of(const InputStream& stream)
{
    return stream.failure().is_ok() ? std::string() : stream.failure().reason();
}

} // namespace

bool vellumcrest_client::is_session_still_ready(const vellumcrest_database& database) const
{
    // A stop of the online session ends it on the transport thread, which
    // needs the lock a stream takes chunk by chunk: the stream sees the
    // stop at once instead and gives up as if the session had ended. Once
    // the transport thread hands the session's end to the user interface,
    // it waits without the lock for the state (and the work files packed
    // into it) to be stored.
    return is_session_ready() && database_.get() == &database &&
           (!online_stop_event().load() || storing_at_session_end_.load());
}

bool vellumcrest_client::store_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state)
{
    bool stream_dropped = false;
    std::string error_text;
    return set_local_persistent_state(kind, state, false, nullptr, nullptr, nullptr, 0, stream_dropped,
                                      error_text);
}

bool vellumcrest_client::run_state_stream(InputStream& stream, const vellumcrest_database& database,
                                          const std::atomic<bool>* cancel,
                                          vellumcrest_notification_callback progress, std::uintptr_t data)
{
    for (;;) {
        CriticalSectionLock guard(&client_lock());
        if (!is_session_still_ready(database) || (cancel != nullptr && cancel->load()))
            return false;
        if (!stream.ProcessNextChunk())
            return false;
        report_progress(progress, data, stream);
        if (stream.IsEndOfData())
            return true;
    }
}

bool vellumcrest_client::set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state,
                                                    bool stream_mode,
                                                    std::unique_ptr<ConstructorInputStream> source,
                                                    const std::atomic<bool>* cancel,
                                                    vellumcrest_notification_callback progress,
                                                    std::uintptr_t data, bool& stream_dropped,
                                                    std::string& error_text)
{
    error_text.clear();
    stream_dropped = false;
    const std::uint32_t state_id = state_id_of(kind);
    if (is_engine_state(state_id))
        return false;

    std::unique_ptr<AesConstructorInputStream> stream;
    vellumcrest_database::symmetric_key stream_key;
    ClearBuffer iv;
    vellumcrest_database* db = nullptr;
    {
        CriticalSectionLock guard(&client_lock());
        if (!is_session_ready())
            return false;
        db = &database();
        vellumcrest_crypto_manager& crypto = get_crypto_manager();
        // A pending file left by an interrupted store is nobody's stream,
        // unless a crash cut short the commit of the one the record names.
        const bool recovered = db->recover_persistent_state_stream(state_id, true);
        if (!stream_mode) {
            // A note the recovery could not remove is harmless here: the
            // record stored below names no stream, so no later recovery can
            // take a pending file for its stream, and only a stream store
            // writes a pending file, after a recovery that removed the note.
            if (db->persistent_state_stream_exists(state_id) && !db->delete_persistent_state(state_id))
                return false;
            return db->store_persistent_state_record(crypto, state_id, &state);
        }
        VC_CHECK(source != nullptr, "vellumcrest_client::set_local_persistent_state");
        // A note left behind may still hold the IV of the record stored now:
        // a crash while the new stream is written would then have the next
        // recovery commit the partial pending file as that record's stream.
        if (!recovered) {
            error_text = vc::refuse("vellumcrest_client::set_local_persistent_state",
                                    "an earlier replace of the stream could not be settled")
                             .reason();
            return false;
        }

        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<DatabaseOutputStream>(stream_id_of(kind), 0, *db,
                                                                  DatabaseStreamKind::state_stream));
        crypto.make_symmetric_key(db->fetch_current_local_user().get_local_database_symmetric_key(crypto),
                                  stream_key);
        crypto.make_iv(iv);
        const vellumcrest_transfer_parameters parameters = get_transfer_parameters();
        stream = std::make_unique<AesConstructorInputStream>(parameters.upload_chunk_size, 0,
                                                             stream_id_of(kind), 0, std::move(outputs),
                                                             std::move(source), &crypto, stream_key, iv);
    }

    const bool completed = run_state_stream(*stream, *db, cancel, progress, data);
    ClearBuffer metadata;
    std::uint64_t length = 0;
    if (completed) {
        metadata = ClearBuffer(stream->GetMetadataSize(), stream->GetMetadata());
        length = stream->total();
    }
    error_text = error_text_of(*stream);
    stream.reset();

    CriticalSectionLock guard(&client_lock());
    if (!is_session_still_ready(*db))
        return false;
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    if (completed && db->begin_persistent_state_stream_replace(state_id, iv)) {
        if (!db->set_local_persistent_state(metadata, crypto, state_id, &state, stream_key, iv, length))
            return false;
        const bool committed = db->commit_local_persistent_state_stream(state_id);
        static_cast<void>(db->end_persistent_state_stream_replace(state_id));
        if (!committed) {
            // The record now names a stream that is not there: keep the
            // object alone rather than a record no stream matches.
            stream_dropped = true;
            static_cast<void>(db->delete_persistent_state(state_id));
            return db->store_persistent_state_record(crypto, state_id, &state);
        }
        return true;
    }
    static_cast<void>(db->abort_local_persistent_state_stream(state_id));
    stream_dropped = true;
    // An unread stream stored before stays with its record.
    if (db->persistent_state_stream_exists(state_id))
        return false;
    return db->store_persistent_state_record(crypto, state_id, &state);
}

bool vellumcrest_client::get_local_persistent_state(std::int32_t kind,
                                                    std::unique_ptr<vellumcrest_serialized_object>& state,
                                                    std::unique_ptr<OutputStream> destination,
                                                    vellumcrest_notification_callback progress,
                                                    std::uintptr_t data, std::string& error_text)
{
    error_text.clear();
    const std::uint32_t state_id = state_id_of(kind);
    if (is_engine_state(state_id))
        return false;

    std::unique_ptr<vellumcrest_serialized_object> rebuilt;
    std::unique_ptr<AesReconstructorInputStream> stream;
    vellumcrest_database* db = nullptr;
    {
        CriticalSectionLock guard(&client_lock());
        if (!is_session_ready())
            return false;
        db = &database();
        vellumcrest_crypto_manager& crypto = get_crypto_manager();
        const vellumcrest_client_callbacks& callbacks = get_callbacks();
        // A store a crash cut short between its record and its stream.
        static_cast<void>(db->recover_persistent_state_stream(state_id, false));
        ClearBuffer metadata;
        vellumcrest_database::symmetric_key stream_key;
        ClearBuffer iv;
        std::uint64_t length = vellumcrest_persistent_state::kNoStream;
        bool found = false;
        if (vc::Status read = db->read_local_persistent_state_object(
                crypto, state_id, callbacks.object_builder, callbacks.persistent_state_class(state_id), found,
                rebuilt, metadata, stream_key, iv, length);
            !read) {
            error_text = read.reason();
            state.reset();
            return false;
        }
        if (!found) {
            state = callbacks.default_persistent_state(state_id);
            return true;
        }
        if (!db->persistent_state_stream_exists(state_id)) {
            state = std::move(rebuilt);
            return true;
        }
        VC_CHECK(destination != nullptr, "vellumcrest_client::get_local_persistent_state");
        // A stream file beside a record that names none comes from the disk,
        // not from this program: refused, both left as they are.
        if (length == vellumcrest_persistent_state::kNoStream) {
            error_text =
                vc::refuse("vellumcrest_client::get_local_persistent_state", "stream without a record")
                    .reason();
            state.reset();
            return false;
        }

        const vellumcrest_transfer_parameters parameters = get_transfer_parameters();
        const std::uint32_t chunk_size = parameters.reconstruction_chunk_size;
        auto stored = std::make_unique<DatabaseReconstructorInputStream>(
            chunk_size, 0, stream_id_of(kind), 0, nullptr, nullptr, 0, nullptr, *db,
            DatabaseStreamKind::state_stream, length);
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::move(destination));
        stream = std::make_unique<AesReconstructorInputStream>(
            chunk_size, 0, stream_id_of(kind), 0, std::move(outputs), metadata.GetData(), metadata.GetSize(),
            std::move(stored), &crypto, stream_key, iv);
    }

    // Completed means the destination took every chunk and the end of data:
    // a refusal of either fails the stream's turn.
    const bool completed = run_state_stream(*stream, *db, nullptr, progress, data);
    error_text = error_text_of(*stream);
    stream.reset();

    CriticalSectionLock guard(&client_lock());
    if (completed && is_session_still_ready(*db) && db->delete_persistent_state(state_id)) {
        state = std::move(rebuilt);
        return true;
    }
    state.reset();
    return false;
}
