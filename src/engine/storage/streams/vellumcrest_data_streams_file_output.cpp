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

void log_failure(const std::string& what, int error)
{
    LogMessageFormat("%s - %s", what.c_str(), GetErrorText(error).c_str());
}

void log_failure(const std::string& what)
{
    LogMessageFormat("%s - %s", what.c_str(), GetLastErrorText().c_str());
}

} // namespace

FileOutputStream::FileOutputStream(std::string path, bool secure_folder, bool write_metadata,
                                   vc::platform::File file)
    : secure_folder_(secure_folder), placeholder_pending_(write_metadata), trailer_pending_(write_metadata),
      path_(std::move(path)), file_(std::move(file))
{
    if (!file_.is_open()) {
        if (FileExists(path_))
            EnqueueFileForSecureDelete(path_);
        return;
    }
    opened_ = true;
    std::int64_t position = -1;
    if (!FileSeek(file_.fd(), &position, 0, SEEK_SET) || position != 0) {
        log_failure("FileOutputStream::FileOutputStream: file seek failed");
        file_.close();
        given_file_failed_ = true;
    }
}

FileOutputStream::~FileOutputStream()
{
    file_.close();
    vc::platform::secure_zero(path_.data(), path_.size());
}

bool FileOutputStream::Open(const char* method)
{
    const std::string prefix = std::string("FileOutputStream::") + method;
    if (file_.is_open())
        return true;
    if (given_file_failed_) {
        // The handle the stream was given could not be positioned; that is a
        // file-system failure, reported like any other.
        LogMessage(prefix + ": file is not usable");
        return false;
    }
    if (opened_)
        VC_FATAL("FileOutputStream::AppendData");

    const std::string parent = std::filesystem::path(path_).parent_path().string();
    if (!parent.empty()) {
        if (secure_folder_ ? !CreateDirectoryTree(parent) : !EnsureDirectory(parent))
            log_failure(prefix +
                        (secure_folder_ ? ": create secure directory failed" : ": create directory failed"));
    }
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::write_only;
    options.disposition = vc::platform::Disposition::create_always;
    if (const int error = vc::platform::real_file_system().open(path_, options, file_)) {
        log_failure(prefix + ": open file failed", error);
        return false;
    }
    if (const int error = vc::platform::real_file_system().truncate(file_, 0)) {
        log_failure(prefix + ": truncate file failed", error);
        file_.close();
        return false;
    }
    opened_ = true;
    return true;
}

bool FileOutputStream::WritePlaceholder()
{
    if (!placeholder_pending_)
        return true;
    const std::uint8_t zeros[8] = {};
    if (!FileWrite(file_.fd(), zeros, sizeof zeros)) {
        log_failure("FileOutputStream::WriteMetadataOffsetPlaceHolder: write file failed");
        return false;
    }
    placeholder_pending_ = false;
    return true;
}

bool FileOutputStream::WriteMetadata()
{
    std::int64_t content_end = -1;
    if (!FileSeek(file_.fd(), &content_end, 0, SEEK_CUR)) {
        log_failure("FileOutputStream::WriteMetadata: get file position failed");
        return false;
    }
    std::uint8_t field[8];
    vc::store_le(field, metadata_.size(), 4);
    if (!FileWrite(file_.fd(), field, 4) ||
        (!metadata_.empty() && !FileWrite(file_.fd(), metadata_.data(), metadata_.size()))) {
        log_failure("FileOutputStream::WriteMetadata: write file failed");
        return false;
    }
    std::int64_t end = -1;
    std::int64_t position = -1;
    if (!FileSeek(file_.fd(), &end, 0, SEEK_CUR) || !FileSeek(file_.fd(), &position, 0, SEEK_SET) ||
        position != 0) {
        log_failure("FileOutputStream::WriteMetadata: file seek failed");
        return false;
    }
    vc::store_le(field, static_cast<std::uint64_t>(content_end), 8);
    if (!FileWrite(file_.fd(), field, 8)) {
        log_failure("FileOutputStream::WriteMetadata: write file failed");
        return false;
    }
    if (!FileSeek(file_.fd(), &position, end, SEEK_SET) || position != end) {
        log_failure("FileOutputStream::WriteMetadata: file seek failed");
        return false;
    }
    trailer_pending_ = false;
    return true;
}

bool FileOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk)
{
    if (!Open("AppendData") || !WritePlaceholder())
        return false;
    if (size > 0 && !FileWrite(file_.fd(), data, size)) {
        log_failure("FileOutputStream::AppendData: write file failed");
        return false;
    }
    if (trailer_pending_ && is_last_chunk && !WriteMetadata())
        return false;
    return true;
}

bool FileOutputStream::SetEndOfData()
{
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

void FileOutputStream::Abort()
{
    const bool had_file = opened_;
    file_.close();
    if (had_file)
        EnqueueFileForSecureDelete(path_);
}
