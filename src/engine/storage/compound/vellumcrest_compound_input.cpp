/*
 * Streams several files as one run of fixed-size chunks, with a metadata block built from the
 * names, sizes and read-only flags of the entries. The constructor opens or adopts the files and
 * measures them. Each ProcessNextChunk() then fills buffer_ from where current_ and bytes_read_
 * stand and pushes it to the outputs, and one further call after the last chunk marks the end of
 * data. A failure during setup or reading sets failed_, after which no more chunks or metadata are
 * given out.
 */
#include "engine/storage/compound/vellumcrest_compound_input.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/storage/compound/vellumcrest_compound_names.h"

#include <algorithm>

namespace {

vc::Status refuse_with_error(const std::string& what, const std::string& path, int error)
{
    return vc::refuse(what + " - " + path + ": " + GetErrorText(error));
}

} // namespace

CompoundFileConstructorInputStream::CompoundFileConstructorInputStream(
    std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
    std::unique_ptr<OutputStreamArray> output_streams, const std::vector<std::string>& paths,
    std::vector<vc::platform::File> files, const std::string& root, vc::platform::FileSystem& file_system)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams)),
      file_system_(file_system), root_(root), files_(std::move(files))
{
    VC_CHECK(!root_.empty(), "CompoundFileConstructorInputStream::CompoundFileConstructorInputStream");
    // MakeRelativeFilename() cuts by the length of root_, so the slash must be in place before
    // Initialize() runs. With root /data, the path /data/a/b.txt becomes a/b.txt, while
    // /database/x does not match and is fatal.
    if (root_.back() != '/')
        root_ += '/';
    if (!Initialize(paths)) {
        failed_ = true;
        CloseAll();
    }
}

bool CompoundFileConstructorInputStream::Initialize(const std::vector<std::string>& paths)
{
    static constexpr const char* kFunction = "CompoundFileConstructorInputStream::CFCISInitialize";
    // Files handed in must match the paths one to one, since files_[i] and paths[i] are used as a
    // pair; with none handed in, they are opened here.
    if (paths.empty() || (!files_.empty() && files_.size() != paths.size()))
        VC_FATAL(kFunction);
    const bool open_files = files_.empty();
    if (open_files)
        files_.resize(paths.size());
    entries_.resize(paths.size());
    bytes_read_.assign(paths.size(), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        CompoundEntry& entry = entries_[i];
        if (vc::Status named = MakeCompoundName(MakeRelativeFilename(path), entry.name); !named) {
            failure_ = vc::refuse(kFunction, "cannot send " + path + ": " + named.reason());
            return false;
        }
        if (open_files) {
            vc::platform::OpenOptions options;
            options.access = vc::platform::Access::read_only;
            options.disposition = vc::platform::Disposition::open_existing;
            if (const int error = file_system_.open(path, options, files_[i])) {
                failure_ = refuse_with_error(std::string(kFunction) + ": open file failed", path, error);
                return false;
            }
        }
        vc::platform::EntryStatus status;
        int error = file_system_.size(files_[i], entry.size);
        if (error == 0)
            error = file_system_.status(path, status);
        if (error != 0) {
            failure_ = refuse_with_error(
                std::string(kFunction) + ": failed to get file size or read-only flag", path, error);
            return false;
        }
        // Read-only means that nobody has a write bit: 0444 & 0222 is 0, but 0644 & 0222 leaves
        // 0200.
        entry.read_only = status.kind == vc::platform::EntryKind::file && (status.permissions & 0222) == 0;
        total_size_ += entry.size;
    }
    std::uint32_t metadata_size = 0;
    // Tried here so that names too long for the block fail the setup, before any chunk has gone
    // out.
    if (!CompoundMetadataSize(entries_, &metadata_size)) {
        failure_ = vc::refuse(kFunction, "the names do not fit one metadata block");
        return false;
    }
    return true;
}

std::string CompoundFileConstructorInputStream::MakeRelativeFilename(const std::string& path) const
{
    // Compared exactly: the local file system tells letter cases apart.
    if (path.size() <= root_.size() || path.compare(0, root_.size(), root_) != 0)
        VC_FATAL("CompoundFileConstructorInputStream::MakeRelativeFilename");
    return path.substr(root_.size());
}

bool CompoundFileConstructorInputStream::AllFilesRead() const
{
    // Looking at the last entry is enough, because current_ moves on only from an entry that has
    // been read to its end.
    return entries_.empty() ||
           (current_ + 1 >= entries_.size() && bytes_read_[current_] >= entries_[current_].size);
}

bool CompoundFileConstructorInputStream::IsChunkValid() const
{
    return chunk_valid_ && fill_ > 0 && (fill_ == buffer_.size() || AllFilesRead());
}

bool CompoundFileConstructorInputStream::IsLastChunk() const
{
    return AllFilesRead();
}

const std::uint8_t* CompoundFileConstructorInputStream::GetChunk() const
{
    if (buffer_.empty())
        VC_FATAL_TEXT("CompoundFileConstructorInputStream::GetChunk", "output buffer not yet initialized");
    return buffer_.data();
}

void CompoundFileConstructorInputStream::CloseAll()
{
    for (vc::platform::File& file : files_)
        file.close();
}

bool CompoundFileConstructorInputStream::ProcessNextChunk()
{
    static constexpr const char* kFunction = "CompoundFileConstructorInputStream::ProcessNextChunk";
    chunk_valid_ = true;
    if (failed_)
        return false;
    // The previous chunk is kept in buffer_ for GetChunk() until here; its bytes are dropped only
    // when the next one is asked for.
    if (presented_) {
        fill_ = 0;
        presented_ = false;
    }
    if (end_of_data_)
        VC_FATAL_TEXT(kFunction, "illegal state");
    if (AllFilesRead()) {
        CloseAll();
        end_of_data_ = true;
        fill_ = 0;
        return PushChunkToOutputs();
    }
    VC_CHECK(chunk_size_ > 0, kFunction);
    if (buffer_.size() != chunk_size_) {
        VC_CHECK(fill_ == 0, kFunction);
        buffer_ = vc::platform::SecureBytes(chunk_size_);
    }
    // Fill the chunk across as many files as it takes; a file's end inside
    // the chunk is followed by the next file's bytes.
    while (fill_ < buffer_.size() && !AllFilesRead()) {
        // With chunks of 10 and files of 4, 0 and 9 bytes, the first chunk takes 4 bytes, passes
        // the empty file and takes 6 more; the second holds the last 3 and is valid though short,
        // because all files are read.
        if (bytes_read_[current_] >= entries_[current_].size) {
            files_[current_].close();
            ++current_;
            continue;
        }
        const std::uint64_t remaining = entries_[current_].size - bytes_read_[current_];
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer_.size() - fill_));
        std::size_t count = 0;
        if (const int error = file_system_.read_at(files_[current_], bytes_read_[current_],
                                                   buffer_.data() + fill_, wanted, count)) {
            fill_ = 0;
            failed_ = true;
            return Fail(vc::refuse(std::string(kFunction) + ": read file failed - " + GetErrorText(error)));
        }
        if (count == 0) {
            // The file shrank after it was measured: the metadata already
            // promises more bytes than it has.
            fill_ = 0;
            failed_ = true;
            return Fail(
                vc::refuse(kFunction, "read file failed - the file is shorter than when it was opened"));
        }
        // A read may return less than wanted; both counters move by what arrived and the loop asks
        // again.
        bytes_read_[current_] += count;
        fill_ += static_cast<std::uint32_t>(count);
    }
    presented_ = IsChunkValid();
    if (!PushChunkToOutputs())
        return false;
    // The loop stops as soon as the last file is used up and so never closes that one itself.
    if (IsLastChunk())
        CloseAll();
    return true;
}

void CompoundFileConstructorInputStream::Abort()
{
    AbortOutputStreams();
    CloseAll();
    buffer_.clear();
    fill_ = 0;
    metadata_.clear();
}

double CompoundFileConstructorInputStream::GetProgress() const
{
    // Files that are all empty give a total of 0, which counts as finished and never reaches
    // StreamProgress().
    if (end_of_data_ || IsLastChunk() || total_size_ == 0)
        return 1.0;
    return StreamProgress(total_, total_size_);
}

void CompoundFileConstructorInputStream::BuildMetadata()
{
    // Built once, on the first request, so GetMetadata() and GetMetadataSize() can be called in
    // either order and describe the same block.
    if (metadata_built_)
        return;
    metadata_ = BuildCompoundMetadata(entries_);
    metadata_built_ = true;
}

const std::uint8_t* CompoundFileConstructorInputStream::GetMetadata()
{
    if (failed_)
        return nullptr;
    BuildMetadata();
    return metadata_.data();
}

std::uint32_t CompoundFileConstructorInputStream::GetMetadataSize()
{
    if (failed_)
        return 0;
    BuildMetadata();
    return static_cast<std::uint32_t>(metadata_.size());
}
