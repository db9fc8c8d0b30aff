/*
 * Moves stored content between the local database and the chunk streams, in both directions. The
 * reading side settles its size at construction; each ProcessNextChunk then fetches one range into
 * its own buffer and pushes it to the outputs. The writing side passes each appended chunk to the
 * database at the running offset written_, so chunks must arrive in order, with SetEndOfData after
 * them. Both sides pick the database call by stream kind, and a kind that a side does not serve is
 * fatal.
 */
#include "engine/database/datastreams/vellumcrest_database_streams.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

DatabaseReconstructorInputStream::DatabaseReconstructorInputStream(
    std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
    std::unique_ptr<OutputStreamArray> output_streams, const std::uint8_t* metadata,
    std::uint32_t metadata_size, const ReconstructorInputStream* upstream, vellumcrest_database& database,
    DatabaseStreamKind kind, std::uint64_t size)
    : ReconstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams),
                               metadata, metadata_size, upstream),
      database_(database), kind_(kind), size_(size)
{
    // A size from the caller is taken as it is. A state stream must bring its own, since asking
    // for it ends in the fatal default below.
    if (size_ != kAskDatabase)
        return;
    bool known = false;
    switch (kind_) {
    case DatabaseStreamKind::version_datastream:
        known = database_.get_version_datastream_size(object_id_, version_, size_);
        break;
    case DatabaseStreamKind::cached_reconstructed_version:
        known = database_.get_cached_reconstructed_version_size(object_id_, version_, size_);
        break;
    default:
        VC_FATAL("DatabaseReconstructorInputStream::DRISInitialize");
    }
    // The constructor cannot return a failure, so failed_ carries it to ProcessNextChunk. Zero
    // replaces whatever the failed query left in size_, and GetProgress then returns 1.0 without
    // dividing.
    if (!known) {
        size_ = 0;
        failed_ = true;
        failure_ = vc::refuse("DatabaseReconstructorInputStream::DRISInitialize", "size not stored");
    }
}

const std::uint8_t* DatabaseReconstructorInputStream::GetChunk() const
{
    // The buffer stays empty until a chunk with bytes is read, and Abort empties it again. It can
    // be longer than the current chunk, so only the first GetChunkSize() bytes count.
    if (buffer_.empty())
        VC_FATAL_TEXT("DatabaseReconstructorInputStream::GetChunk", "output buffer not yet initialized");
    return buffer_.data();
}

bool DatabaseReconstructorInputStream::ReadChunk(std::uint64_t offset, std::uint32_t count)
{
    const auto state_id = static_cast<std::uint32_t>(object_id_);
    switch (kind_) {
    case DatabaseStreamKind::version_datastream:
        return database_.get_local_object_version_chunk(object_id_, version_, offset, count, buffer_.data());
    case DatabaseStreamKind::cached_reconstructed_version:
        return database_.get_cached_reconstructed_version_chunk(object_id_, version_, offset, count,
                                                                buffer_.data());
    case DatabaseStreamKind::state_stream:
        return database_.fetch_local_persistent_state_stream_chunk(state_id, offset, count, buffer_.data());
    }
    // Each named kind returns above, so only a value outside the enum gets here.
    VC_FATAL("DatabaseReconstructorInputStream::ProcessNextChunk");
}

// With size_ 250 and chunk_size_ 100, the offsets 0, 100 and 200 read 100, 100 and 50 bytes. At
// total_ 250 one more call reports the end, and a call after that is fatal.
bool DatabaseReconstructorInputStream::ProcessNextChunk()
{
    static constexpr const char* kFunction = "DatabaseReconstructorInputStream::ProcessNextChunk";
    if (failed_)
        return false;
    chunk_valid_ = true;
    // Until the read succeeds, a size of 0 keeps IsChunkValid false, although chunk_valid_ is
    // already set.
    current_size_ = 0;
    if (end_of_data_)
        VC_FATAL_TEXT(kFunction, "illegal state");
    // The end is pushed as a chunk of no bytes, apart from the last data. An empty stream comes
    // here on its first call.
    if (total_ >= size_) {
        end_of_data_ = true;
        return PushChunkToOutputs();
    }
    VC_CHECK(chunk_size_ > 0, kFunction);
    // The minimum is taken in 64 bits, so a remainder over 4 GiB is not cut off; the result never
    // exceeds chunk_size_ and fits 32 bits.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_size_, size_ - total_));
    // No larger than the stream: a small version costs no chunk-sized block
    // to allocate and wipe.
    if (buffer_.size() < count)
        buffer_ = vc::platform::SecureBytes(count);
    if (!ReadChunk(total_, count)) {
        failed_ = true;
        return Fail(vc::refuse(kFunction, "the stored bytes do not read"));
    }
    current_size_ = count;
    return PushChunkToOutputs();
}

void DatabaseReconstructorInputStream::Abort()
{
    AbortOutputStreams();
    buffer_.clear();
    current_size_ = 0;
}

double DatabaseReconstructorInputStream::GetProgress() const
{
    // The size test also guards the division for an empty stream.
    if (end_of_data_ || IsLastChunk() || size_ == 0)
        return 1.0;
    return StreamProgress(total_, size_);
}

vc::platform::SecureBytes DatabaseReconstructorInputStream::GetSlaveMetadata() const
{
    return vc::platform::SecureBytes(metadata_.data(), metadata_.size());
}

DatabaseOutputStream::DatabaseOutputStream(std::uint64_t object_id, std::uint32_t version,
                                           vellumcrest_database& database, DatabaseStreamKind kind)
    : object_id_(object_id), version_(version), database_(database), kind_(kind)
{}

bool DatabaseOutputStream::Write(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk)
{
    switch (kind_) {
    case DatabaseStreamKind::state_stream:
        return database_.append_local_persistent_state_stream_chunk(static_cast<std::uint32_t>(object_id_),
                                                                    written_, data, size);
    case DatabaseStreamKind::cached_reconstructed_version: {
        // The metadata goes along only with the last chunk, as the value that closes the cached
        // version.
        const bool with_closing = is_last_chunk;
        return database_.store_cached_reconstructed_version_chunk(
            object_id_, version_, written_, data, size, is_last_chunk,
            with_closing ? metadata_.data() : nullptr,
            with_closing ? static_cast<std::uint32_t>(metadata_.size()) : 0);
    }
    default:
        VC_FATAL("DatabaseOutputStream::AppendData");
    }
}

bool DatabaseOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk)
{
    if (last_chunk_seen_)
        VC_FATAL_TEXT("DatabaseOutputStream::AppendData", "invalid state");
    // Set before the write, so even if the last chunk fails to store, another append is fatal and
    // SetEndOfData writes no empty closing chunk.
    last_chunk_seen_ = is_last_chunk;
    if (!Write(data, size, is_last_chunk))
        return Fail(vc::refuse("DatabaseOutputStream::AppendData", "the database did not store the chunk"));
    // Advances only after a successful write: chunks of 100 and 50 bytes land at offsets 0 and
    // 100.
    written_ += size;
    return true;
}

bool DatabaseOutputStream::SetEndOfData()
{
    // True only when no bytes were stored and no last chunk came; the empty write at offset 0 then
    // stands in for the last chunk.
    if (!last_chunk_seen_ && written_ == 0) {
        if (kind_ != DatabaseStreamKind::state_stream &&
            kind_ != DatabaseStreamKind::cached_reconstructed_version)
            VC_FATAL("DatabaseOutputStream::SetEndOfData");
        if (!Write(nullptr, 0, true))
            return Fail(
                vc::refuse("DatabaseOutputStream::SetEndOfData", "the database did not store the end"));
    }
    last_chunk_seen_ = true;
    return true;
}

void DatabaseOutputStream::Abort()
{
    if (kind_ == DatabaseStreamKind::cached_reconstructed_version)
        database_.discard_cached_reconstructed_version(object_id_, version_);
}
