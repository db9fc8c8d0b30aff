#pragma once
// What the office lets a user do with the bytes of versions, free of sessions
// and sockets: an uploaded chunk is checked against the stored object before
// and after its change is merged, and a download against the stored object
// and the bytes it holds. Refusals carry the reason. The requester's name is
// lower-cased.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class vellumcrest_crypto_manager;
class vellumcrest_object;
class vellumcrest_user;

namespace vc::office {

// The most bytes one chunk may carry up, and one download answer down.
inline constexpr std::uint64_t kMaxTransferBytes = 4 * 1024 * 1024;

// What an accepted chunk does to the stored object.
struct upload_chunk_plan
{
    std::uint32_t version_id = 0;
    // Where the chunk continues the version's bytes: the bytes held, or
    // fewer for an empty chunk that cuts the version back.
    std::uint64_t stored_bytes = 0;
    bool last = false; // the chunk completes the version
    // What the chunk must leave as it is.
    std::int64_t datastream_offset = 0;
    std::uint32_t parent_version_id = 0;
    std::uint32_t metadata_type = 0;
};

// Before the merge. The change holds one Upload Version, optionally followed
// by an Unlock only when it completes the version; it passes the change
// rules of the other object changes (its audits numbered after the stored
// ones, the requester holding the lock and the create-version bits); the
// version it uploads is the stored newest one and still incomplete; the
// chunk is not over the limit and is empty only when it completes the
// version or cuts it back (the change counting fewer bytes than are held).
vc::Status check_upload_chunk(const vellumcrest_object& stored, const vellumcrest_object& change,
                              const std::string& requester, std::size_t chunk_size, upload_chunk_plan& out);

// After the merge: the version kept its place, parent and type and grew by
// exactly the chunk's bytes; a completed version carries both checks (its
// metadata and HMAC) and a datastream signature of the uploader that holds
// (with its parent's, for a delta); an incomplete one carries neither.
vc::Status check_uploaded_version(vellumcrest_crypto_manager& crypto, vellumcrest_object& merged,
                                  const vellumcrest_user& uploader, const upload_chunk_plan& plan,
                                  std::size_t chunk_size);

// What a version's bytes have made of it: the part of a version that only
// an upload of those bytes may change.
struct version_byte_state
{
    std::uint32_t version_id = 0;
    std::int64_t size = 0;
    bool complete = false;
    ClearBuffer check_a;
    ClearBuffer check_b;
    std::int64_t offset = 0;
    std::uint32_t parent_version_id = 0;
    std::uint32_t metadata_type = 0;
};
std::vector<version_byte_state> version_byte_states(const vellumcrest_object& object);

// After the merge of a change that uploads nothing (a creation, a change of
// request 60, the log of managing users): every version the object held
// keeps its byte state, and every new one is empty (size 0, not complete,
// no checks). Only the chunks of its bytes complete a version, and the last
// of them has its datastream signature verified.
vc::Status check_version_bytes_kept(const std::vector<version_byte_state>& before,
                                    const vellumcrest_object& merged);

// A download by the requester: the read bit on the object; three lists of one
// length with at least one piece; each piece of a version of the object and
// within its stored bytes; at most kMaxTransferBytes in all.
vc::Status check_download_pieces(const vellumcrest_object& stored, const std::string& requester,
                                 const std::vector<std::uint32_t>& version_ids,
                                 const std::vector<std::uint64_t>& offsets,
                                 const std::vector<std::uint32_t>& lengths);

} // namespace vc::office
