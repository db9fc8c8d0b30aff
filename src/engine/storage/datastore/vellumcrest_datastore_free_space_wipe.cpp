// Free blocks that still hold old bytes are zeroed when the data file is
// opened. Blocks freed by this program are wiped by the commit that frees
// them; a data file written by an earlier version keeps deleted records
// (old keys among them) in its free blocks, and splitting such a block would
// leave the rest of the old bytes in place.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "engine/storage/datastore/vellumcrest_datastore_io.h"

#include <algorithm>
#include <cstring>

using vc::storage::failed;

vc::Status vellumcrest_datastore::wipe_free_blocks()
{
    constexpr const char* kFunction = "vellumcrest_datastore::wipe_free_blocks";
    // Only the payloads are written, never a block word: the blocks and the
    // free list stay as they are, so a power loss part-way leaves some free
    // blocks zeroed and others not, both sound. No log is needed; none is
    // pending at this point of the open.
    std::uint32_t wiped = 0;
    for (const auto& [offset, size] : index_->free_by_start()) {
        std::uint8_t* const work = work_area(std::min<std::size_t>(size, kReadBufferSize));
        bool dirty = false;
        for (std::uint32_t done = 0; done < size;) {
            const std::uint32_t piece = std::min<std::uint32_t>(size - done, kReadBufferSize);
            const std::uint64_t at = offset + 4 + done;
            std::size_t got = 0;
            const int error = fs_.read_at(data_file_, at, work, piece, got);
            if (error != 0 || got != piece)
                return refusal(kFunction,
                               vc::storage::read_failed(error != 0 ? error : vc::storage::kEndOfFile));
            if (std::any_of(work, work + piece, [](std::uint8_t byte) { return byte != 0; })) {
                std::memset(work, 0, piece);
                if (const int write_error = fs_.write_at(data_file_, at, work, piece))
                    return refusal(kFunction, failed("write file", write_error));
                dirty = true;
            }
            done += piece;
        }
        wiped += dirty ? 1 : 0;
    }
    if (wiped == 0)
        return vc::Status::ok();
    if (const int error = fs_.sync(data_file_))
        return refusal(kFunction, failed("flush file", error));
    LogMessageFormat("%s: %u free blocks held old bytes and were wiped (%s)", kFunction, wiped,
                     path_.c_str());
    return vc::Status::ok();
}
