#pragma once
// Block checksum lists: how the application tells cheaply whether a work file
// still matches what it stored earlier, reporting progress while it reads.
//
// A list is stored with the work file it describes, so its layout is a stored
// format:
//   [0]   file length, high 32 bits
//   [1]   file length, low 32 bits
//   [2..] the running Adler-32 (start value 1, continued across chunks) at
//         each checkpoint, in file order
//   [last] the running Adler-32 over the whole file, present when the length
//         is not a multiple of kChecksumCheckpointSpan
// The checkpoints are every multiple of kChecksumCheckpointSpan, then the end
// of the file when it does not fall on one. An empty file gives 0, 0, 1, so
// every list has at least three entries: the lists the written versions
// record (ChecksumOutputStream) are the same, and a verify pass compares
// every byte of the file, also those after the last whole MiB. The file is
// read in chunks of kChecksumChunkSize bytes.
#include "engine/foundation/threading/vellumcrest_message_posting.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kChecksumChunkSize = 256 * 1024;
inline constexpr std::uint64_t kChecksumCheckpointSpan = 1024 * 1024;

// Posted to the progress window after every chunk with the chunk's index
// (from 0) and the chunk count, and once more at the end of every pass,
// whatever its outcome, with both values -1.
inline constexpr std::uint32_t kChecksumProgressMessage = 1025;

// Computes (verify false: the list must be empty, anything else is fatal) or
// verifies (verify true) the block checksum list of an open file, reading it
// from the start and leaving it positioned at the start after a pass that
// read to the end (a mismatch found early leaves it where reading stopped).
// Returns true when the pass completed; in verify mode mismatch then says
// whether the file differs from the list (a list of fewer than three entries
// never matches). Returns false, with a log line, on a seek or read error,
// and false when cancel was set before a chunk. The list keeps what was
// appended before a failure. A null progress window posts nothing. Runs on a
// worker thread; the user interface sets cancel.
bool file_checksum(int handle, std::vector<std::uint32_t>& list, bool verify, MessageTarget* progress_window,
                   const std::atomic<bool>& cancel, bool& mismatch);
