/*
 * Writes incoming chunks to a local file at a position it keeps itself and, when metadata is
 * wanted, frames the content in the layout FileConstructorInputStream reads back. Open creates the
 * file when it is first needed, WritePlaceholder reserves the first 8 bytes, and WriteMetadata
 * puts the trailer behind the content and then fills those bytes in. The two pending flags keep
 * AppendData and SetEndOfData from doing a step twice, and opened_ tells a file not yet created
 * from one already closed.
 */
#include "engine/storage/streams/vellumcrest_data_streams_file_output.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"
#include "platform/vc_secure_memory.h"

#include <cstdio>
#include <filesystem>

namespace {

// "<what> - <system error text>", logged.
vc::Status refuse_output_with_error(const std::string& what, int error)
{
    return vc::refuse(what + " - " + GetErrorText(error));
}

vc::Status refuse_output_with_last_error(const std::string& what)
{
    return vc::refuse(what + " - " + GetLastErrorText());
}

} // namespace

FileOutputStream::FileOutputStream(std::string path, bool secure_folder, bool write_metadata,
                                   vc::platform::File file, vc::platform::FileSystem& file_system)
    : secure_folder_(secure_folder), placeholder_pending_(write_metadata), trailer_pending_(write_metadata),
      path_(std::move(path)), file_system_(file_system), file_(std::move(file))
{
    if (!file_.is_open()) {
        if (FileExists(path_, file_system_))
            EnqueueFileForSecureDelete(path_);
        return;
    }
    // A given file counts as opened even when the seek below fails, so Abort queues its path for
    // deletion too.
    opened_ = true;
    std::int64_t position = -1;
    if (!FileSeek(file_.fd(), &position, 0, SEEK_SET) || position != 0) {
        failure_ = refuse_output_with_last_error("FileOutputStream::FileOutputStream: file seek failed");
        file_.close();
        given_file_failed_ = true;
    }
}

FileOutputStream::~FileOutputStream()
{
    file_.close();
    vc::platform::secure_zero(path_.data(), path_.size());
}

// Returns at once while the file is open, so each AppendData can call it. A file that was opened
// and then closed is not opened again: an append after SetEndOfData or Abort is fatal.
bool FileOutputStream::Open(const char* method)
{
    const std::string prefix = std::string("FileOutputStream::") + method;
    if (file_.is_open())
        return true;
    // Tested before opened_, which the constructor also sets for a given file; in the other order
    // a failed seek would end in the fatal error below.
    if (given_file_failed_) {
        // The handle the stream was given could not be positioned; that is a
        // file-system failure, reported like any other.
        return Fail(vc::refuse(prefix + ": file is not usable"));
    }
    if (opened_)
        VC_FATAL("FileOutputStream::AppendData");

    // A bare file name has an empty parent and needs no folder.
    const std::string parent = std::filesystem::path(path_).parent_path().string();
    if (!parent.empty()) {
        // Logged only: opening the file below fails without the folder.
        if (secure_folder_ ? !CreateDirectoryTree(parent, file_system_)
                           : !EnsureDirectory(parent, file_system_))
            LogMessage(prefix +
                       (secure_folder_ ? ": create secure directory failed" : ": create directory failed") +
                       " - " + GetLastErrorText());
    }
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::write_only;
    options.disposition = vc::platform::Disposition::create_always;
    // Whatever stood at the path went to secure deletion; a link found there
    // now was put in its place since, and writing through it would replace
    // a file elsewhere.
    options.no_follow = true;
    if (const int error = file_system_.open(path_, options, file_))
        return Fail(refuse_output_with_error(prefix + ": open file failed", error));
    if (const int error = file_system_.truncate(file_, 0)) {
        file_.close();
        return Fail(refuse_output_with_error(prefix + ": truncate file failed", error));
    }
    opened_ = true;
    position_ = 0;
    return true;
}

int FileOutputStream::Write(const void* data, std::size_t size)
{
    if (const int error = file_system_.write_at(file_, position_, data, size))
        return error;
    // Moves only after a successful write, so position_ does not count bytes that failed.
    position_ += size;
    return 0;
}

bool FileOutputStream::WritePlaceholder()
{
    if (!placeholder_pending_)
        return true;
    const std::uint8_t zeros[8] = {};
    if (const int error = Write(zeros, sizeof zeros))
        return Fail(refuse_output_with_error(
            "FileOutputStream::WriteMetadataOffsetPlaceHolder: write file failed", error));
    placeholder_pending_ = false;
    return true;
}

// Appends the size field and the metadata, then patches the start of the file. After the
// placeholder and 100 content bytes position_ is 108: the size goes to 108, 20 bytes of metadata
// to 112, and 108 is stored at offset 0. Once a step fails, the later ones are skipped.
bool FileOutputStream::WriteMetadata()
{
    // Taken first, as each Write below moves position_.
    const std::uint64_t content_end = position_;
    std::uint8_t field[8];
    vc::store_le(field, metadata_.size(), 4);
    int error = Write(field, 4);
    if (error == 0 && !metadata_.empty())
        error = Write(metadata_.data(), metadata_.size());
    // The placeholder at the start now receives where the trailer begins.
    vc::store_le(field, content_end, 8);
    // Goes past Write so that position_ stays at the end. If an earlier step failed, the
    // placeholder's zeros remain, and ReadMetadata of the input stream refuses an offset below 8.
    if (error == 0)
        error = file_system_.write_at(file_, 0, field, 8);
    if (error != 0)
        return Fail(refuse_output_with_error("FileOutputStream::WriteMetadata: write file failed", error));
    trailer_pending_ = false;
    return true;
}

// A chunk of size 0 still creates the file and reserves the placeholder.
bool FileOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk)
{
    if (!Open("AppendData") || !WritePlaceholder())
        return false;
    if (size > 0) {
        if (const int error = Write(data, size))
            return Fail(refuse_output_with_error("FileOutputStream::AppendData: write file failed", error));
    }
    // After the last chunk the trailer is no longer pending, which leaves SetEndOfData only the
    // closing.
    if (trailer_pending_ && is_last_chunk && !WriteMetadata())
        return false;
    return true;
}

bool FileOutputStream::SetEndOfData()
{
    // No chunk came, so the file is created now and an empty stream still leaves one behind. A
    // given file that failed also comes here, so that Open reports the failure.
    if (!file_.is_open() && (!opened_ || given_file_failed_)) {
        if (!Open("SetEndOfData") || !WritePlaceholder())
            return false;
    }
    if (trailer_pending_) {
        VC_CHECK(file_.is_open(), "FileOutputStream::SetEndOfData");
        if (!WriteMetadata())
            return false;
    }
    file_.close();
    return true;
}

// Queues the path only if a file was opened; otherwise the constructor has already queued whatever
// stood there. opened_ stays set, so a later AppendData is fatal.
void FileOutputStream::Abort()
{
    const bool had_file = opened_;
    file_.close();
    if (had_file)
        EnqueueFileForSecureDelete(path_);
}
