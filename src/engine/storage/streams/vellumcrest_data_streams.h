#pragma once
// The stream framework: every document version, cached reconstruction and saved
// state flows through chains of streams one chunk at a time, never whole.
//
// An InputStream produces chunks (ProcessNextChunk) and hands each one to its
// attached OutputStreams; a transforming stage pulls from its source with
// GetNextStreamChunk or GetUnbufferedStreamData. A chain is driven from
// outside: the driver calls ProcessNextChunk on the last stage until
// IsEndOfData or a failure, or reads each chunk itself and then calls
// InvalidateChunk. Streams have no locks: a chain belongs to one thread.
//
// A stream that fails because of its input (a damaged stored form, a peer's
// malformed data) or the disk logs the reason and keeps it as its failure();
// a stage whose source or output failed takes that failure on, so the driver
// reads the reason from the stage it drives.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_secure_bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OutputStream
{
public:
    OutputStream() = default;
    // Wipes the metadata block.
    virtual ~OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Takes the metadata block to store with the data; called at most once,
    // before the first AppendData.
    virtual void SetMetadata(vc::platform::SecureBytes metadata);
    // Consumes one chunk; the bytes stay owned by the caller.
    virtual bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) = 0;
    // The data is complete: flush, write the metadata, close.
    virtual bool SetEndOfData() = 0;
    // The data will not be completed: discard what was produced.
    virtual void Abort() = 0;

    // The last refusal, with the reason for the driver to show; ok while the
    // stream has not failed.
    const vc::Status& failure() const { return failure_; }
    const vc::platform::SecureBytes& metadata() const { return metadata_; }

protected:
    // Keeps the refusal and returns false, for `return Fail(vc::refuse(...));`.
    bool Fail(vc::Status refusal)
    {
        failure_ = std::move(refusal);
        return false;
    }

    vc::Status failure_;
    vc::platform::SecureBytes metadata_;
};

// The outputs of an input stream, owned by it.
using OutputStreamArray = std::vector<std::unique_ptr<OutputStream>>;

class InputStream
{
public:
    // Every concrete input stream takes these five values first.
    InputStream(std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id,
                std::uint32_t version, std::unique_ptr<OutputStreamArray> output_streams);
    // Destroys the output streams.
    virtual ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    virtual void SetChunkSize(std::uint32_t size);
    // Makes the next chunk available and pushes it to the outputs; at the end
    // of the source it ends the outputs instead. False means a failure,
    // logged, and kept in failure().
    virtual bool ProcessNextChunk() = 0;
    virtual bool IsChunkValid() const = 0;
    virtual const std::uint8_t* GetChunk() const = 0;
    virtual std::uint32_t GetChunkSize() const = 0;
    virtual bool IsEndOfData() const = 0;
    virtual bool IsLastChunk() const = 0;
    // Aborts the outputs and releases the stream's resources.
    virtual void Abort() = 0;
    // 0..1; 1.0 only at the end of data or for an empty stream.
    virtual double GetProgress() const = 0;
    virtual std::uint64_t GetTotalSize() const = 0;
    // An estimate of the bytes the whole chain holds in memory.
    virtual std::uint32_t GetMemoryUsage() const = 0;
    // A relative processing cost of the chain.
    virtual std::uint32_t GetCostWeight() const = 0;

    virtual bool PushChunkToOutputs();
    virtual void AbortOutputStreams();
    // Gives every output its own copy of the block, then wipes it.
    virtual void SetOutputStreamsMetadata(vc::platform::SecureBytes metadata);

    // Attaches the outputs; once, before the first chunk.
    void SetOutputStreams(std::unique_ptr<OutputStreamArray> output_streams);
    // Marks the current chunk consumed.
    void InvalidateChunk();
    // The position of the current chunk in the stream's output.
    std::uint64_t GetChunkOffset() const { return total_ - GetChunkSize(); }

    std::uint32_t chunk_size() const { return chunk_size_; }
    std::uint64_t resume_offset() const { return resume_offset_; }
    std::uint64_t object_id() const { return object_id_; }
    std::uint32_t version() const { return version_; }
    std::uint64_t total() const { return total_; }
    // The last refusal of this stream, its source or its outputs, with the
    // reason the trace log received; ok while nothing failed.
    const vc::Status& failure() const { return failure_; }

protected:
    // Keeps the refusal and returns false, for `return Fail(vc::refuse(...));`.
    bool Fail(vc::Status refusal)
    {
        failure_ = std::move(refusal);
        return false;
    }

    vc::Status failure_;
    std::uint32_t chunk_size_;
    std::uint64_t resume_offset_;
    std::uint64_t object_id_;
    std::uint32_t version_;
    std::unique_ptr<OutputStreamArray> output_streams_;
    std::uint64_t total_ = 0;
    bool chunk_valid_ = false;
};

class ConstructorInputStream : public InputStream
{
public:
    using InputStream::InputStream;
    // The metadata that describes the stored form; complete once the last
    // chunk has been produced. Null and 0 when there is none.
    virtual const std::uint8_t* GetMetadata() = 0;
    virtual std::uint32_t GetMetadataSize() = 0;
};

class ReconstructorInputStream : public InputStream
{
public:
    // The metadata is copied from `metadata` when given; otherwise an upstream
    // reconstructor's GetSlaveMetadata supplies it; otherwise there is none.
    ReconstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id,
                             std::uint32_t version, std::unique_ptr<OutputStreamArray> output_streams,
                             const std::uint8_t* metadata, std::uint32_t metadata_size,
                             const ReconstructorInputStream* upstream);

    // A new copy of the metadata the next stage of the chain needs (empty when
    // there is none).
    virtual vc::platform::SecureBytes GetSlaveMetadata() const = 0;

    const vc::platform::SecureBytes& metadata() const { return metadata_; }

protected:
    vc::platform::SecureBytes metadata_;
};

// The fraction done, with 0.9999999 in place of a quotient that rounds to 1.0
// while bytes remain; 1.0 for an empty total.
double StreamProgress(std::uint64_t done, std::uint64_t total_size);

// What pulling the next chunk of a source gave.
enum class StreamChunkResult {
    end_of_data, // the source has ended: no chunk
    failed,      // the source failed; its failure() says why
    chunk,       // a valid chunk is available
    pending,     // no complete chunk yet (only when not waiting)
};

// Pulls the next chunk of a source; with `wait` it never returns pending.
StreamChunkResult GetNextStreamChunk(InputStream* stream, bool wait);

// What filling a buffer from a source gave.
enum class StreamFillResult {
    filled,      // all the bytes asked for
    end_of_data, // the source ended first; the count says how many came
    failed,      // the source failed; its failure() says why
};

// Fills `buffer` with exactly `size` bytes of the source (size must be a
// multiple of the source's chunk size); `count` says how many came.
StreamFillResult GetUnbufferedStreamData(InputStream* stream, std::uint8_t* buffer, std::uint64_t size,
                                         std::uint64_t* count);

// The text of a path before its last backslash (empty without one). Stored
// paths keep the backslash separator until they meet the file system.
std::string GetParentDirectory(const std::string& path);
