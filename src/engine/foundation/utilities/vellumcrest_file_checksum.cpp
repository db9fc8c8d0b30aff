/*
 * Reads an open file chunk by chunk and carries one Adler-32 across all of it. A single loop
 * serves both directions: at each checkpoint the running value is either appended to the list or
 * compared with the entry at next_entry. The length is settled first, so a file of another size is
 * told apart without reading its content.
 */
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <zlib.h>

namespace {

// Posts the closing -1, -1 however the pass ends.
class FinalProgressPost
{
public:
    explicit FinalProgressPost(MessageTarget* window) : window_(window) {}
    ~FinalProgressPost()
    {
        if (window_)
            ThrottledPostMessage(window_, kChecksumProgressMessage, static_cast<std::uintptr_t>(-1), -1);
    }
    FinalProgressPost(const FinalProgressPost&) = delete;
    FinalProgressPost& operator=(const FinalProgressPost&) = delete;

private:
    MessageTarget* window_;
};

bool seek_to_start(int handle)
{
    // Starting at -1 makes a seek that reports success but leaves the position unset count as a
    // failure.
    std::int64_t position = -1;
    if (!FileSeek(handle, &position, 0, SEEK_SET) || position != 0) {
        LogMessageFormat("file_checksum: FileSeek error %d", errno);
        return false;
    }
    return true;
}

} // namespace

bool file_checksum(int handle, std::vector<std::uint32_t>& list, bool verify, MessageTarget* progress_window,
                   const std::atomic<bool>& cancel, bool& mismatch)
{
    VC_CHECK(verify || list.empty(), "file_checksum");
    // Stands before the first return, so its destructor posts the closing message on every path
    // below.
    FinalProgressPost final_post(progress_window);
    mismatch = false;

    if (!seek_to_start(handle))
        return false;
    std::int64_t signed_length = 0;
    if (!GetFileLength(handle, &signed_length)) {
        LogMessageFormat("file_checksum: GetFileLength error %d", errno);
        return false;
    }
    const auto length = static_cast<std::uint64_t>(signed_length);
    // A length of 5 GiB (0x140000000) is stored as 1 and 0x40000000.
    const auto length_high = static_cast<std::uint32_t>(length >> 32);
    const auto length_low = static_cast<std::uint32_t>(length);

    if (!verify) {
        list.push_back(length_high);
        list.push_back(length_low);
    } else if (list.size() < 3 || list[0] != length_high || list[1] != length_low) {
        mismatch = true;
        return true;
    }

    // Rounds up without adding to length, so nothing can overflow: 600 KiB gives 2 + 1 chunks, the
    // last of 88 KiB, and an empty file gives none.
    const std::uint64_t chunk_count =
        length / kChecksumChunkSize + (length % kChecksumChunkSize != 0 ? 1 : 0);
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChecksumChunkSize);
    uLong running = adler32(0, Z_NULL, 0);
    std::size_t next_entry = 2;
    std::uint64_t bytes_done = 0;

    for (std::uint64_t chunk = 0; chunk < chunk_count; ++chunk) {
        if (cancel.load())
            return false;
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChecksumChunkSize, length - bytes_done));
        std::size_t got = 0;
        // A short read need not set errno; clearing it keeps an older error out of the log line.
        errno = 0;
        if (!FileRead(wanted, handle, buffer.get(), &got) || got != wanted) {
            LogMessageFormat("file_checksum: ReadFile error %d", errno);
            return false;
        }
        running = adler32(running, buffer.get(), static_cast<uInt>(wanted));
        bytes_done += wanted;

        // Four chunks make one span, so checkpoints always fall on chunk ends: 2.5 MiB has them
        // after chunks 4, 8 and 10. A length that is a whole number of MiB meets both conditions
        // on its last chunk and still gives one entry.
        const bool checkpoint = bytes_done % kChecksumCheckpointSpan == 0 || bytes_done == length;
        if (checkpoint) {
            const auto value = static_cast<std::uint32_t>(running);
            if (!verify) {
                list.push_back(value);
            } else if (next_entry < list.size() && list[next_entry] == value) {
                ++next_entry;
            } else {
                mismatch = true;
                return true;
            }
        }
        if (progress_window)
            ThrottledPostMessage(progress_window, kChecksumProgressMessage,
                                 static_cast<std::uintptr_t>(chunk), static_cast<std::intptr_t>(chunk_count));
    }
    // Empty content has no checkpoint; its list still carries the start
    // value, as the recorded lists do.
    if (!verify && length == 0)
        list.push_back(static_cast<std::uint32_t>(running));
    // A failed rewind fails the whole pass, even when the list is already complete.
    return seek_to_start(handle);
}
