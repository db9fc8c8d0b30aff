/*
 * Keeps a running Adler-32 over the appended bytes and records it at each block boundary and at
 * the end of the data. AppendData collects these values behind two placeholders, which
 * SetEndOfData replaces with the total length, high word first.
 */
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <zlib.h>

ChecksumOutputStream::ChecksumOutputStream(std::vector<std::uint32_t>* checksums) : checksums_(checksums) {}

bool ChecksumOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk)
{
    if (bytes_seen_ == 0) {
        checksums_->clear();
        checksums_->push_back(0);
        checksums_->push_back(0);
    }
    std::uint64_t seen = bytes_seen_;
    std::uint32_t left = size;
    while (left > 0) {
        // Counted from the start of the stream, so chunk sizes do not shift the boundaries. On a
        // boundary this is a whole block, not 0, so the loop advances.
        const std::uint64_t to_boundary = kBlockSize - seen % kBlockSize;
        if (left >= to_boundary) {
            adler_ = static_cast<std::uint32_t>(adler32(adler_, data, static_cast<uInt>(to_boundary)));
            // The sum is not restarted: each entry covers everything up to its boundary.
            checksums_->push_back(adler_);
            data += to_boundary;
            left -= static_cast<std::uint32_t>(to_boundary);
            seen += to_boundary;
            continue;
        }
        adler_ = static_cast<std::uint32_t>(adler32(adler_, data, left));
        seen += left;
        left = 0;
        if (is_last_chunk) {
            checksums_->push_back(adler_);
            final_value_stored_ = true;
        }
    }
    bytes_seen_ += size;
    return true;
}

bool ChecksumOutputStream::SetEndOfData()
{
    // Empty content still gets three entries: a zero length and the untouched adler_.
    if (bytes_seen_ == 0) {
        checksums_->assign({0, 0, adler_});
    } else if (bytes_seen_ % kBlockSize != 0 && !final_value_stored_) {
        // No chunk was flagged last: the record still needs the checksum of all
        // the data, or it could not be compared with a recomputed one.
        checksums_->push_back(adler_);
        final_value_stored_ = true;
    }
    VC_CHECK(checksums_->size() >= 3, "ChecksumOutputStream::SetEndOfData");
    (*checksums_)[0] = static_cast<std::uint32_t>(bytes_seen_ >> 32);
    (*checksums_)[1] = static_cast<std::uint32_t>(bytes_seen_);
    return true;
}

void ChecksumOutputStream::Abort()
{
    checksums_->clear();
}
