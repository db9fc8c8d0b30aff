#pragma once
// A local file read as a chunked constructor stream. A file written with a
// metadata trailer (8-byte offset of the trailer, content, 4-byte metadata
// size, metadata) exposes only its content as data and the trailer's block as
// the stream's metadata.
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "platform/vc_file.h"

#include <atomic>
#include <memory>
#include <string>

class FileConstructorInputStream : public ConstructorInputStream
{
public:
    // Without an open `file` the stream opens `path` for reading. The file is
    // measured (and its trailer read) at once; a failure (a missing file, a
    // trailer that does not fit the file) is logged, kept as failure(), and
    // makes the first ProcessNextChunk fail. A given file is read from its
    // start. Every file operation goes through the given FileSystem.
    FileConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id,
                               std::uint32_t version, std::unique_ptr<OutputStreamArray> output_streams,
                               const std::string& path, vc::platform::File file, bool read_metadata,
                               vc::platform::FileSystem& file_system = vc::platform::real_file_system());

    // Reads no further than the length a version recorded before the stream
    // was made: bytes appended since are not the version's. Call before the
    // first chunk; a shorter file still fails as it reaches its end.
    void LimitContentLength(std::uint64_t length);

    // Set once a read found the file ending before the length the stream
    // reads (the file was cut while it was read). Shared, so that whoever
    // made the stream can still ask once the stream has gone to the thread
    // that drives it, or is gone.
    std::shared_ptr<const std::atomic<bool>> ShortReadFlag() const { return short_read_; }

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override { return chunk_valid_ && current_size_ > 0; }
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override { return current_size_; }
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override { return total_ == content_length_; }
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override { return content_length_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override { return metadata_.data(); }
    std::uint32_t GetMetadataSize() override { return static_cast<std::uint32_t>(metadata_.size()); }

private:
    vc::Status ReadMetadata(std::uint64_t file_length);
    // Reads exactly count bytes at offset, or refuses with `what`.
    vc::Status ReadExactly(std::uint64_t offset, void* buffer, std::size_t count, const char* what);

    bool read_metadata_;
    vc::platform::FileSystem& file_system_;
    vc::platform::SecureBytes metadata_;
    vc::platform::File file_;
    // Where the content begins in the file, and where the next chunk is read.
    std::uint64_t content_offset_ = 0;
    std::uint64_t read_offset_ = 0;
    bool construction_failed_ = false;
    std::uint64_t content_length_ = 0;
    vc::platform::SecureBytes buffer_;
    std::uint32_t current_size_ = 0;
    bool end_of_data_ = false;
    std::shared_ptr<std::atomic<bool>> short_read_ = std::make_shared<std::atomic<bool>>(false);
};
