#pragma once
// The messages that move version contents up and down in chunks. Both run
// beside the one outstanding ordinary request, so their responses are matched
// by request id against the chunk or download in flight.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/protocol/messages/vellumcrest_msg_field_table.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

class msg_cr_upload_object_version_chunk : public msg_field_table<msg_cr_upload_object_version_chunk, 66>
{
public:
    // The chunk's change record: object and version id, sizes, the last-chunk
    // flag, and with the last chunk the metadata, HMAC and keep-locked flag.
    std::unique_ptr<vellumcrest_object> change;
    ClearBuffer chunk; // as the version's upload stream produces it

    auto fields() { return std::tie(change, chunk); }
};

class msg_sr_upload_object_version_chunk
    : public msg_field_table<msg_sr_upload_object_version_chunk, 67, msg_response>
{
public:
    std::uint64_t object_timestamp = 0;
    msg_raw64 audit_time; // the server's time for the new audit entries

    auto fields() { return std::tie(object_timestamp, audit_time); }
};

// Pieces of one object's versions: the three lists run in parallel, one entry
// per piece, so a version asked for in two pieces appears twice.
class msg_cr_download_object_version_chunks
    : public msg_field_table<msg_cr_download_object_version_chunks, 68>
{
public:
    std::uint64_t object_id = 0;
    std::vector<std::uint32_t> version_ids;
    // Where each piece starts in its version's stored data: the bytes held
    // locally already.
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> lengths;

    void add_piece(std::uint32_t version_id, std::uint64_t offset, std::uint32_t length)
    {
        version_ids.push_back(version_id);
        offsets.push_back(offset);
        lengths.push_back(length);
    }

    auto fields() { return std::tie(object_id, version_ids, offsets, lengths); }
};

class msg_sr_download_object_version_chunks
    : public msg_field_table<msg_sr_download_object_version_chunks, 69, msg_response>
{
public:
    ClearBuffer pieces; // the bytes of all pieces, concatenated in request order

    auto fields() { return std::tie(pieces); }
};
