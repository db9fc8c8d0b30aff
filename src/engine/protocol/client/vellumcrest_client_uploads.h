#pragma once
// The bookkeeping of version transfers on the client: the enqueued marks
// (one per object with a queued or running upload or download) and the
// upload tables the pump works through. Plain data: the facade changes it
// only under the client lock.
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/storage/delta/vellumcrest_delta_computor.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// One transfer mark: the request id the user interface knows the transfer
// by in the low 32 bits; in the high word bit 0 says upload and bit 1 that an
// upload keeps the object locked after its last chunk.
class vellumcrest_enqueued_marks
{
public:
    struct mark
    {
        std::int32_t request_id = -1;
        bool upload = false;
        bool keep_locked = false;
    };

    static std::uint64_t encode(const mark& value);
    static mark decode(std::uint64_t entry);

    // A second mark for one object is a broken invariant ("duplicate id").
    void set(std::int64_t object_id, const mark& value);
    // Removing the mark of an object without one is one too ("invalid id").
    void remove(std::int64_t object_id);
    std::optional<mark> find(std::int64_t object_id) const;
    // The mark of an object that must have one ("invalid id" otherwise).
    mark get(std::int64_t object_id) const;
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::unordered_map<std::int64_t, std::uint64_t> entries_;
};

// An upload admitted to the waiting or the active list: its stream and the
// memory size it was admitted with (subtracted again when it leaves).
struct vellumcrest_upload
{
    std::unique_ptr<AesConstructorInputStream> stream;
    std::uint32_t memory_size = 0;
    // The version's bytes the local record counts; a resume may find more
    // below the stream's resume point (sent before an answer was lost),
    // which are counted once they match the regenerated stream.
    std::uint64_t counted = 0;
    // Set when the office holds bytes this client no longer has: its copy
    // is cut back to this count before any chunk goes.
    std::optional<std::uint64_t> cut_back_to;
};

struct vellumcrest_upload_tables
{
    // Admitted, waiting for memory; first in, first out.
    std::vector<vellumcrest_upload> waiting;
    // Producing and sending chunks, one chunk each in turn.
    std::vector<vellumcrest_upload> active;
    // The position in active whose turn it is; none when active is empty.
    std::optional<std::size_t> cursor;
    std::uint64_t active_bytes = 0;
    // The one chunk sent and not yet answered.
    std::unique_ptr<msg_cr_upload_object_version_chunk> chunk_in_flight;
    // Work areas every delta stream of the client shares (one stream works
    // at a time, under the client lock).
    DeltaComputor delta_work_area;
    DeltaReconstructor reconstruction_work_area;

    // Where the object's upload sits; null when it is in neither list.
    std::vector<vellumcrest_upload>* list_of(std::int64_t object_id, std::size_t& position);
    // Removes the active upload at the position; the cursor keeps pointing
    // at the upload that follows it (the first after the last).
    vellumcrest_upload take_active(std::size_t position);
    // The position after the cursor, wrapping to the first.
    std::size_t next_position() const;
    // Drops every stream and the chunk in flight.
    void clear();
};
