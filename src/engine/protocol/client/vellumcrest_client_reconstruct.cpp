// Rebuilding a version's content from the local store: from the nearest full
// version (or the nearest complete cached rebuild) through each delta. Delta
// layers are stacked only while the stream stays within the reconstruction
// memory limit; every pass writes a cached rebuild of its last version, which
// the next pass (and a later rebuild) starts from. The client lock is held
// while streams are built and for each chunk, never across a whole pass, so
// the session keeps working during a long rebuild.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_database_streams.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"

#include <algorithm>

namespace {

constexpr std::int32_t kReconstructionProgress = 0x20;

// Packs position and chain length into one callback word, length in the high 16 bits and position
// in the low 16. Step 2 of 3 gives 0x00030002, which is 196610.
std::int32_t step_word(std::size_t position, std::size_t chain_length)
{
    // The masks keep either half from spilling into the other, so 65536 would show as 0. The shift
    // is done unsigned because a length of 0x8000 or more reaches the sign bit.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(chain_length & 0xffffu) << 16) |
                                     static_cast<std::uint32_t>(position & 0xffffu));
}

} // namespace

// Builds a two-layer source: a database stream yields the stored bytes and the AES stream around
// it decrypts them. Every call here is made with the client lock held. The outputs may be null, as
// they are for streams that only feed a delta layer.
std::unique_ptr<ReconstructorInputStream> vellumcrest_client::open_reconstruction_source(
    vellumcrest_database& db, std::int64_t object_id, std::uint32_t version_id, bool cached,
    std::uint32_t chunk_size, std::unique_ptr<OutputStreamArray> outputs)
{
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const auto id = static_cast<std::uint64_t>(object_id);
    ClearBuffer metadata;
    ClearBuffer iv;
    vellumcrest_database::symmetric_key key;
    // The cached flag must pick the same record kind here and in the database stream below; the
    // key of one kind would not fit the content of the other.
    const bool keyed =
        cached ? db.get_cached_reconstructed_version_datastream_key(id, version_id, crypto, metadata, key, iv)
               : db.get_version_datastream_key(id, version_id, crypto, metadata, key, iv);
    if (!keyed)
        return nullptr;
    auto raw = std::make_unique<DatabaseReconstructorInputStream>(
        chunk_size, 0, id, version_id, nullptr, metadata.GetData(), metadata.GetSize(), nullptr, db,
        cached ? DatabaseStreamKind::cached_reconstructed_version : DatabaseStreamKind::version_datastream,
        DatabaseReconstructorInputStream::kAskDatabase);
    // The AES stream takes over the raw stream and the outputs, but borrows the crypto manager by
    // pointer, so the manager has to outlive it.
    return std::make_unique<AesReconstructorInputStream>(chunk_size, 0, id, version_id, std::move(outputs),
                                                         nullptr, 0, std::move(raw), &crypto, key, iv);
}

// Drives a finished stream stack to its end, one chunk per turn of the loop. The result is true
// only when the end of data was reached; cancelling, a lost session and a failed chunk all give
// false.
bool vellumcrest_client::run_reconstructor_stream(std::unique_ptr<InputStream> stream,
                                                  vellumcrest_database& db, std::int64_t object_id,
                                                  std::uint32_t version_id, std::int32_t step,
                                                  vellumcrest_notification_callback callback,
                                                  std::uintptr_t data, const std::atomic<bool>* cancel)
{
    for (;;) {
        // Taken anew for each chunk and released at the end of each turn, which is where other
        // threads get their chance at the client.
        CriticalSectionLock guard(&client_lock());
        // The session may have ended or changed while the lock was free, so the database reference
        // is checked before each chunk uses it. A null cancel flag means the run cannot be
        // cancelled.
        if (!is_session_still_ready(db) || (cancel != nullptr && cancel->load())) {
            stream->Abort();
            return false;
        }
        if (!stream->ProcessNextChunk())
            return false;
        if (stream->IsChunkValid() && callback != nullptr) {
            // Progress is clamped before it is scaled to thousandths: 0.25 is reported as 250, and
            // 1.2 as 1000. The callback runs under the client lock, so it must not wait for a
            // thread that needs that lock.
            const double fraction = std::clamp(stream->GetProgress(), 0.0, 1.0);
            callback(kReconstructionProgress, data, step, static_cast<std::int32_t>(fraction * 1000.0));
        }
        if (stream->IsEndOfData()) {
            // The stream stack and the outputs it owns are destroyed first, so none of them is
            // still open on the database when cached versions are discarded.
            stream.reset();
            db.discard_cached_reconstructed_versions(static_cast<std::uint64_t>(object_id), version_id);
            return true;
        }
    }
}

// Wraps rebuild_from_chain so that its many early returns share one ending: leftover outputs are
// aborted and the callback gets its closing call.
bool vellumcrest_client::reconstruct_version(std::int64_t object_id, std::uint32_t version_id,
                                             bool as_full_version, std::unique_ptr<OutputStreamArray> outputs,
                                             vellumcrest_notification_callback callback, std::uintptr_t data,
                                             const std::atomic<bool>* cancel, bool& download_needed)
{
    download_needed = false;
    // The outputs go in by reference. What a pass takes is moved out of them, and what remains
    // here afterwards is what no pass used.
    const bool rebuilt = rebuild_from_chain(object_id, version_id, as_full_version, outputs, callback, data,
                                            cancel, download_needed);
    CriticalSectionLock guard(&client_lock());
    // Outputs no pass took over learn that nothing more comes.
    if (outputs)
        for (const auto& output : *outputs)
            if (output)
                output->Abort();
    // Step -1 with progress -1 marks the end for the listener, after success and failure alike;
    // the return value tells which it was.
    if (callback != nullptr)
        callback(kReconstructionProgress, data, -1, -1);
    return rebuilt;
}

// Works in two stages: under one lock it checks the object and collects the chain, then it runs
// either a single decrypting pass or a series of delta passes. The chain runs from its base to the
// wanted version, which is the last entry.
bool vellumcrest_client::rebuild_from_chain(std::int64_t object_id, std::uint32_t version_id,
                                            bool as_full_version, std::unique_ptr<OutputStreamArray>& outputs,
                                            vellumcrest_notification_callback callback, std::uintptr_t data,
                                            const std::atomic<bool>* cancel, bool& download_needed)
{
    static constexpr const char* kFunction = "vellumcrest_client::reconstruct_version";
    const auto id = static_cast<std::uint64_t>(object_id);
    std::vector<std::uint32_t> chain;
    int start = 0;
    vellumcrest_database* db = nullptr;
    vellumcrest_transfer_parameters parameters;
    {
        // All that the passes need later is gathered in this block: the parameters as a copy, the
        // database as a pointer. Once the lock is released the pointer may be used only after
        // is_session_still_ready has confirmed it.
        CriticalSectionLock guard(&client_lock());
        if (!is_session_ready())
            return false;
        // Callers check for a transfer first, but one may be queued between
        // their check and this call (a worker thread, a prompt's modal loop).
        if (enqueued_marks_.find(object_id)) {
            LogMessage(std::string(kFunction) + ": object " + std::to_string(object_id) +
                       " has a transfer queued, not rebuilt");
            return false;
        }
        const std::int32_t key_lifetime = get_office_data_parameters().key_expiry_months;
        // Used purely as a gate: an object that does not pass verification is not rebuilt, even if
        // its content is stored.
        if (!database().fetch_verified_object(get_crypto_manager(), id, key_lifetime))
            return false;
        parameters = get_transfer_parameters();
        // A version stored in full needs no chain lookup; a chain of one with start 0 leads
        // straight to the single pass.
        if (as_full_version) {
            chain.push_back(version_id);
        } else {
            bool incomplete = false;
            if (!database().get_version_reconstruction_chain(id, version_id, chain, incomplete, start))
                return false;
            // Set before the return below, so the caller can tell missing content, which a
            // download can supply, from the other failures.
            download_needed = incomplete;
            if (incomplete || chain.empty())
                return false;
        }
        db = &database();
    }
    const std::uint32_t chunk_size = parameters.reconstruction_chunk_size;
    const std::size_t length = chain.size();
    // Index of the chain entry to start from. At 0 the base is the full version; above 0 it is a
    // cached rebuild. With a chain of three, start 2 leaves nothing to apply, while start 0 leaves
    // two deltas.
    const auto start_index = static_cast<std::size_t>(start);

    // The version stored in full, or a cached rebuild of it: one decrypting pass.
    if ((length == 1 && start_index == 0) || start_index + 1 == length) {
        std::unique_ptr<ReconstructorInputStream> stream;
        {
            CriticalSectionLock guard(&client_lock());
            if (!is_session_still_ready(*db))
                return false;
            // The caller's outputs hang directly on the decrypting stream. No cached rebuild is
            // written here, since the content read is already complete.
            stream = open_reconstruction_source(*db, object_id, chain.back(), start_index > 0, chunk_size,
                                                std::move(outputs));
            if (!stream)
                return false;
        }
        return run_reconstructor_stream(std::move(stream), *db, object_id, chain.back(), step_word(1, 1),
                                        callback, data, cancel);
    }

    // Each turn is one pass, and k also advances inside it. With five entries, start 0 and room
    // for two deltas, the first pass applies 1 and 2 and caches entry 2; the second starts from
    // that cache and applies 3 and 4. The steps reported are 3 of 5 and 5 of 5.
    for (std::size_t k = start_index + 1; k < length; ++k) {
        std::unique_ptr<ReconstructorInputStream> stream;
        {
            CriticalSectionLock guard(&client_lock());
            if (!is_session_still_ready(*db))
                return false;
            // Only entry 0 is read as a full version. A later base is a cached rebuild, either the
            // one the chain started from or the one the previous pass wrote.
            auto base =
                open_reconstruction_source(*db, object_id, chain[k - 1], k - 1 > 0, chunk_size, nullptr);
            auto delta = open_reconstruction_source(*db, object_id, chain[k], false, chunk_size, nullptr);
            if (!base || !delta)
                return false;
            // The delta stream owns both its inputs but borrows the work area, a member of the
            // client that all layers of the stack share.
            stream = std::make_unique<DeltaReconstructorInputStream>(
                chunk_size, 0, id, chain[k], nullptr, nullptr, 0, std::move(delta), std::move(base),
                &uploads_.reconstruction_work_area);
            // Memory is measured before a layer is added, so a pass applies at least one delta
            // however low the limit is, and the loop always moves forward.
            while (k + 1 < length && stream->GetMemoryUsage() < parameters.reconstruction_memory_limit) {
                ++k;
                auto next = open_reconstruction_source(*db, object_id, chain[k], false, chunk_size, nullptr);
                if (!next)
                    return false;
                // The stack built so far becomes the base of the new layer, so the chunks of the
                // top stream are those of chain[k].
                stream = std::make_unique<DeltaReconstructorInputStream>(
                    chunk_size, 0, id, chain[k], nullptr, nullptr, 0, std::move(next), std::move(stream),
                    &uploads_.reconstruction_work_area);
            }
            // Only the pass that reaches the last entry gets the caller's outputs; earlier passes
            // produce versions nobody asked for and write just the cache.
            auto pass_outputs = std::make_unique<OutputStreamArray>();
            if (k + 1 == length && outputs)
                for (auto& output : *outputs)
                    pass_outputs->push_back(std::move(output));
            vellumcrest_database::symmetric_key cache_key;
            ClearBuffer cache_iv;
            // Has to come before the cache output is built, because it supplies the key and IV
            // that output encrypts with.
            if (!db->store_cached_reconstructed_version(id, chain[k], get_crypto_manager(), cache_key,
                                                        cache_iv))
                return false;
            pass_outputs->push_back(std::make_unique<AesConstructorOutputStream>(
                std::make_unique<DatabaseOutputStream>(id, chain[k], *db,
                                                       DatabaseStreamKind::cached_reconstructed_version),
                &get_crypto_manager(), cache_key, cache_iv));
            stream->SetOutputStreams(std::move(pass_outputs));
        }
        if (!run_reconstructor_stream(std::move(stream), *db, object_id, chain[k], step_word(k + 1, length),
                                      callback, data, cancel)) {
            // A pass that did not finish leaves no cache record behind, so
            // no later rebuild starts from it.
            CriticalSectionLock guard(&client_lock());
            // The lock was free after the pass stopped, so the session is checked again before the
            // database is touched. k has not moved since, so chain[k] is still the version this
            // pass was writing.
            if (is_session_still_ready(*db))
                db->discard_cached_reconstructed_version(id, chain[k]);
            return false;
        }
    }
    return true;
}
