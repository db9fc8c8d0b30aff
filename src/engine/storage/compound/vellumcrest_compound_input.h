#pragma once
// Several local files below one root folder read as one constructor stream:
// their bytes back to back, described by the compound metadata (see
// vellumcrest_compound_metadata.h). A chunk is handed on only when it is full
// or at the very end, so small files share chunks.
//
// The files are opened and measured at construction; a file that cannot be
// opened or measured, or whose name cannot travel (a '\' inside a local name,
// see vellumcrest_compound_names.h), is logged, kept as failure(), and makes
// every ProcessNextChunk fail. A path that does not lie below the root is the
// caller's own mistake and fatal. Every file operation goes through the given
// FileSystem.
#include "engine/storage/compound/vellumcrest_compound_metadata.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "platform/vc_file.h"

#include <string>
#include <vector>

class CompoundFileConstructorInputStream : public ConstructorInputStream
{
public:
    // `paths` are local paths below `root` (compared exactly; a '/' is
    // appended to the root when missing). `files` is empty or holds one open
    // file per path, read from its start.
    CompoundFileConstructorInputStream(
        std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
        std::unique_ptr<OutputStreamArray> output_streams, const std::vector<std::string>& paths,
        std::vector<vc::platform::File> files, const std::string& root,
        vc::platform::FileSystem& file_system = vc::platform::real_file_system());

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override;
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override { return fill_; }
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override;
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override { return total_size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override;
    std::uint32_t GetMetadataSize() override;

    // The path without the root: the part that travels.
    std::string MakeRelativeFilename(const std::string& path) const;

private:
    bool Initialize(const std::vector<std::string>& paths);
    bool AllFilesRead() const;
    void CloseAll();
    void BuildMetadata();

    vc::platform::FileSystem& file_system_;
    std::string root_;
    std::vector<vc::platform::File> files_;
    // Per file: its size, read-only flag and stream name.
    std::vector<CompoundEntry> entries_;
    std::vector<std::uint64_t> bytes_read_;
    std::uint64_t total_size_ = 0;
    std::size_t current_ = 0;
    bool failed_ = false;
    bool end_of_data_ = false;
    // The previous call handed a chunk on; the next one starts a new chunk.
    bool presented_ = false;
    vc::platform::SecureBytes buffer_;
    std::uint32_t fill_ = 0;
    bool metadata_built_ = false;
    vc::platform::SecureBytes metadata_;
};
