#pragma once
// The stream framework's ends at the local database: a stored version
// datastream, cached rebuilt version or state stream read chunk by chunk, and
// a cached rebuilt version or state stream written chunk by chunk.
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <cstdint>

class vellumcrest_database;

enum class DatabaseStreamKind : std::uint32_t {
    version_datastream = 1,
    cached_reconstructed_version = 2,
    state_stream = 3,
};

class DatabaseReconstructorInputStream : public ReconstructorInputStream
{
public:
    // The size that asks the database (versions and cached versions only).
    static constexpr std::uint64_t kAskDatabase = ~std::uint64_t{0};

    // The object id and version name what is read; for a state stream the
    // object id carries the state id. A size query that fails marks the
    // stream failed: its first ProcessNextChunk returns false.
    DatabaseReconstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                     std::uint64_t object_id, std::uint32_t version,
                                     std::unique_ptr<OutputStreamArray> output_streams,
                                     const std::uint8_t* metadata, std::uint32_t metadata_size,
                                     const ReconstructorInputStream* upstream, vellumcrest_database& database,
                                     DatabaseStreamKind kind, std::uint64_t size);

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override { return chunk_valid_ && current_size_ > 0; }
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override { return current_size_; }
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override { return total_ == size_; }
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override { return size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 120; }
    // The stored metadata block as given; the next stage interprets it.
    vc::platform::SecureBytes GetSlaveMetadata() const override;

private:
    bool ReadChunk(std::uint64_t offset, std::uint32_t count);

    vellumcrest_database& database_;
    DatabaseStreamKind kind_;
    vc::platform::SecureBytes buffer_;
    std::uint32_t current_size_ = 0;
    std::uint64_t size_;
    bool end_of_data_ = false;
    bool failed_ = false;
};

class DatabaseOutputStream : public OutputStream
{
public:
    // Writes a cached rebuilt version (whose closing value is the metadata
    // given by SetMetadata) or, into its transaction file, a state stream.
    DatabaseOutputStream(std::uint64_t object_id, std::uint32_t version, vellumcrest_database& database,
                         DatabaseStreamKind kind);

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    // An empty stream still leaves its (empty) file and, for a cached
    // version, a complete record.
    bool SetEndOfData() override;
    // Discards the cached version; a state stream's writer abandons its
    // transaction file through the database instead.
    void Abort() override;

private:
    bool Write(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk);

    std::uint64_t object_id_;
    std::uint32_t version_;
    vellumcrest_database& database_;
    DatabaseStreamKind kind_;
    std::uint64_t written_ = 0;
    bool last_chunk_seen_ = false;
};
