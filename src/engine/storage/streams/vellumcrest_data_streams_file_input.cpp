/*
 * Reads a local file piece by piece and hands each piece to the attached output streams.
 * Construction opens or rewinds the file, measures it and, when asked, takes the metadata trailer
 * off its end, so the content bounds are known before a chunk is read. ProcessNextChunk then moves
 * read_offset_ through the file and compares total_ with content_length_; one more call after the
 * content is used up reports the end of data. A failed construction leaves a closed file, a kept
 * failure and a flag that makes ProcessNextChunk return false.
 */
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"

#include <algorithm>
#include <cstdio>

namespace {

// "<what> - <system error text>", logged.
vc::Status refuse_with_error(const char* what, int error)
{
    return vc::refuse(std::string(what) + " - " + GetErrorText(error));
}

vc::Status refuse_with_last_error(const char* what)
{
    return vc::refuse(std::string(what) + " - " + GetLastErrorText());
}

} // namespace

FileConstructorInputStream::FileConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                                       std::uint64_t object_id, std::uint32_t version,
                                                       std::unique_ptr<OutputStreamArray> output_streams,
                                                       const std::string& path, vc::platform::File file,
                                                       bool read_metadata,
                                                       vc::platform::FileSystem& file_system)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams)),
      read_metadata_(read_metadata), file_system_(file_system), file_(std::move(file))
{
    if (!file_.is_open()) {
        vc::platform::OpenOptions options;
        options.access = vc::platform::Access::read_only;
        options.disposition = vc::platform::Disposition::open_existing;
        if (const int error = file_system_.open(path, options, file_)) {
            failure_ =
                refuse_with_error("FileConstructorInputStream::FCISInitialize: open file failed", error);
            construction_failed_ = true;
            return;
        }
    } else {
        // Starting at -1 makes a seek that leaves the position unset count as failed.
        std::int64_t position = -1;
        if (!FileSeek(file_.fd(), &position, 0, SEEK_SET) || position != 0) {
            // The message takes the last system error, so it is built before close(), which could
            // change that error.
            failure_ = refuse_with_last_error("FileConstructorInputStream::FCISInitialize: file seek failed");
            file_.close();
            construction_failed_ = true;
            return;
        }
    }
    std::uint64_t length = 0;
    if (const int error = file_system_.size(file_, length)) {
        failure_ =
            refuse_with_error("FileConstructorInputStream::FCISInitialize: get file size failed", error);
        file_.close();
        construction_failed_ = true;
        return;
    }
    // Without a trailer the whole file is content; ReadMetadata replaces this with the shorter
    // content length.
    content_length_ = length;
    if (read_metadata_) {
        if (vc::Status read = ReadMetadata(content_length_); !read) {
            failure_ = std::move(read);
            file_.close();
            construction_failed_ = true;
        }
    }
}

// Can only lower the length: a limit of 1000 cuts a file of 1200 bytes to 1000, while a file of
// 800 keeps 800. Ignored with a metadata trailer, which settles the content length itself, and
// once total_ shows that data has passed.
void FileConstructorInputStream::LimitContentLength(std::uint64_t length)
{
    if (!read_metadata_ && total_ == 0 && length < content_length_)
        content_length_ = length;
}

vc::Status FileConstructorInputStream::ReadExactly(std::uint64_t offset, void* buffer, std::size_t count,
                                                   const char* what)
{
    std::size_t got = 0;
    if (const int error = file_system_.read_at(file_, offset, buffer, count, got))
        return refuse_with_error(what, error);
    // A read cut off by the end of the file gives no error code, so the count is compared as well.
    if (got != count)
        return vc::refuse(std::string(what) + " - end of file");
    return vc::Status::ok();
}

// Takes the content bounds from the file's own fields. With 100 content bytes and 20 of metadata
// the file has 8 + 100 + 4 + 20 = 132 bytes: the first field holds 108, the size field at 108
// holds 20 = 132 - 108 - 4, and the content length becomes 132 - 20 - 12 = 100. Members change
// only after the checks and reads have succeeded.
vc::Status FileConstructorInputStream::ReadMetadata(std::uint64_t file_length)
{
    static constexpr const char* kReadFailed = "FileConstructorInputStream::ReadMetadata: read file failed";
    std::uint8_t field[8];
    if (vc::Status read = ReadExactly(0, field, 8, kReadFailed); !read)
        return read;
    const std::uint64_t metadata_offset = vc::load_le(field, 8);
    // The trailer is outside input: it must lie inside the file, behind the
    // offset field, before any position is taken from it.
    if (metadata_offset < 8 || metadata_offset > file_length || file_length - metadata_offset < 4)
        return vc::refuse("FileConstructorInputStream::ReadMetadata", "metadata offset outside the file");
    if (vc::Status read = ReadExactly(metadata_offset, field, 4, kReadFailed); !read)
        return read;
    // The offset is at most file_length - 4 by now, so the subtraction below cannot wrap.
    const std::uint64_t metadata_size = vc::load_le(field, 4);
    // The metadata must fill the file exactly up to its end.
    if (metadata_size != file_length - metadata_offset - 4)
        return vc::refuse("FileConstructorInputStream::ReadMetadata",
                          "metadata size does not match the file length");
    if (metadata_size > 0) {
        vc::platform::SecureBytes metadata(metadata_size);
        if (vc::Status read = ReadExactly(metadata_offset + 4, metadata.data(), metadata_size, kReadFailed);
            !read)
            return read;
        metadata_ = std::move(metadata);
    }
    content_offset_ = 8;
    read_offset_ = content_offset_;
    content_length_ = file_length - metadata_size - 12;
    return vc::Status::ok();
}

// Fatal until a chunk has been read, and again after Abort, which empties the buffer.
const std::uint8_t* FileConstructorInputStream::GetChunk() const
{
    if (buffer_.empty())
        VC_FATAL_TEXT("FileConstructorInputStream::GetChunk", "output buffer not yet initialized");
    return buffer_.data();
}

bool FileConstructorInputStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    // A closed file is normal once the content has been read, as it is closed early below; it is a
    // failure only while bytes are still due or when construction failed.
    if (!file_.is_open() && (construction_failed_ || total_ < content_length_))
        return false;
    current_size_ = 0;
    if (end_of_data_)
        VC_FATAL_TEXT("FileConstructorInputStream::ProcessNextChunk", "illegal state");
    if (total_ >= content_length_) {
        file_.close();
        end_of_data_ = true;
        return PushChunkToOutputs();
    }
    VC_CHECK(chunk_size_ > 0, "FileConstructorInputStream::ProcessNextChunk");
    // A file smaller than a chunk needs no more than its length: the block is
    // zeroed whole when it goes, and most uploaded files are small.
    const auto buffer_size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size_, content_length_));
    if (buffer_.size() != buffer_size)
        buffer_ = vc::platform::SecureBytes(buffer_size);
    std::size_t count = 0;
    if (const int error = file_system_.read_at(file_, read_offset_, buffer_.data(), buffer_.size(), count))
        return Fail(
            refuse_with_error("FileConstructorInputStream::ProcessNextChunk: read file failed", error));
    // Fewer bytes than asked for simply make a smaller chunk; the next call reads on from here.
    read_offset_ += count;
    if (count == 0) {
        // The file shrank while it was read; waiting would never bring the
        // missing bytes, so the stream fails instead of spinning.
        file_.close();
        // Set before the failure is returned, so a caller that sees the failure finds the flag
        // already set.
        short_read_->store(true);
        return Fail(
            vc::refuse("FileConstructorInputStream::ProcessNextChunk", "file ended before its length"));
    }
    // The read may run past the content into the trailer or into appended bytes. For content of
    // 100 bytes in a 132-byte file and chunks of 64, the second read starts at 72 and gets 60
    // bytes; with total_ at 64 the count is cut to 36.
    if (total_ + count > content_length_)
        count = static_cast<std::size_t>(content_length_ - total_);
    current_size_ = static_cast<std::uint32_t>(count);
    if (!PushChunkToOutputs())
        return false;
    if (total_ == content_length_)
        file_.close();
    return true;
}

// With content still due, a later ProcessNextChunk returns false because the file is closed.
void FileConstructorInputStream::Abort()
{
    AbortOutputStreams();
    file_.close();
    buffer_.clear();
    metadata_.clear();
    current_size_ = 0;
}

double FileConstructorInputStream::GetProgress() const
{
    if (end_of_data_ || content_length_ == 0)
        return 1.0;
    return StreamProgress(total_, content_length_);
}
