#pragma once
// The bytes of the versions' datastreams as the uploaders sent them: one file
// per version, versions/<object id>/<version id> below the store folder (names
// made from the ids alone, never from anything a client names), or a table in
// memory for an office that lives in memory.
//
// The object record in the store counts a version's bytes; this file may hold
// more (a chunk whose record never committed) but never fewer. So an append
// is written and flushed before its caller records the new size, and an
// append at the recorded size first drops whatever lies beyond it.
//
// Refusals carry the reason (missing bytes, file system errors); nothing here
// ends the process. Every call holds the chunk store's own lock; callers that
// also hold the office store's lock take that one first.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class vellumcrest_object;

namespace vc::office {

class office_version_chunks
{
public:
    // The folder that holds the files (created with mode 0700 when missing).
    static constexpr const char* kFolderName = "versions";

    // Files below `folder` (normally the store folder / kFolderName).
    static std::unique_ptr<office_version_chunks> in_folder(const std::filesystem::path& folder);
    // Nothing on disk.
    static std::unique_ptr<office_version_chunks> in_memory();

    ~office_version_chunks();
    office_version_chunks(const office_version_chunks&) = delete;
    office_version_chunks& operator=(const office_version_chunks&) = delete;

    // Writes `size` bytes at `offset` of the version's bytes, dropping any
    // held beyond `offset` first, and flushes them. Refused when fewer than
    // `offset` bytes are held.
    vc::Status append(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t offset,
                      const std::uint8_t* data, std::size_t size);
    // Copies `length` bytes from `offset` to out; refused when they are not
    // all held.
    vc::Status read(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t offset,
                    std::uint32_t length, std::uint8_t* out);
    // Bytes held for the version (0 when none).
    vc::Status held_size(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t& out);
    // Forgets every version of the object, or those not in `keep`.
    vc::Status remove_object(std::uint64_t object_id);
    vc::Status remove_versions_except(std::uint64_t object_id, const std::vector<std::uint32_t>& keep);

private:
    explicit office_version_chunks(std::filesystem::path folder);

    std::filesystem::path object_folder(std::uint64_t object_id) const;
    std::filesystem::path version_file(std::uint64_t object_id, std::uint32_t version_id) const;
    vc::Status append_file(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t offset,
                           const std::uint8_t* data, std::size_t size);

    std::mutex lock_;
    const std::filesystem::path folder_; // empty: in memory
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::vector<std::uint8_t>> memory_;
};

// The bytes of the versions the object no longer holds (a roll-back removed
// them) are forgotten; a failure is logged and leaves files nobody is served.
void forget_removed_version_bytes(office_version_chunks& chunks, const vellumcrest_object& object);

} // namespace vc::office
