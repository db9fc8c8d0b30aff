/*
 * Cuts a run of chunks back into files. The first AppendData or SetEndOfData triggers Initialize,
 * which parses the metadata, works out where each selected file lies in the stream and creates the
 * files not given. AppendData then moves position_ along the whole stream and writes the parts
 * that fall into a target. SetEndOfData checks the length and closes the files, while Abort closes
 * them and queues them for secure deletion. Both recognise the files they still have to deal with
 * by their being open, and failed_ makes later data calls fail at once.
 */
#include "engine/storage/compound/vellumcrest_compound_output.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr const char* kInitialize = "CompoundFileOutputStream::CFOSInitialize";

// The text the user sees when a file cannot be made, typically because one of
// the same name is already there.
std::string CreationMessage(const std::string& path, const std::string& error_text)
{
    return "Unable to create the following file, probably because a conflicting file is at the same "
           "location:\n\n" +
           path + "\n\nError message: " + error_text + "\n\nOperation aborted.";
}

} // namespace

CompoundFileOutputStream::CompoundFileOutputStream(bool secure_folder, std::vector<std::uint32_t> selection,
                                                   const std::string& root,
                                                   std::vector<vc::platform::File> files,
                                                   vc::platform::FileSystem& file_system)
    : secure_folder_(secure_folder), file_system_(file_system), selection_(std::move(selection)), root_(root),
      given_files_(std::move(files))
{
    // The back() below needs a non-empty string.
    if (root_.empty())
        VC_FATAL("CompoundFileOutputStream::CompoundFileOutputStream");
    if (root_.back() != '/')
        root_ += '/';
}

CompoundFileOutputStream::~CompoundFileOutputStream()
{
    // Closing comes before the wipe because CloseAll may still log a target's path.
    CloseAll(true);
    for (Target& target : targets_)
        vc::platform::secure_zero(target.path.data(), target.path.size());
    vc::platform::secure_zero(selection_.data(), selection_.size() * sizeof(std::uint32_t));
}

vc::Status CompoundFileOutputStream::ReadTargets()
{
    std::vector<CompoundEntry> entries;
    if (vc::Status parsed = ParseCompoundMetadata(metadata_.data(), metadata_.size(), entries); !parsed)
        return parsed;
    // Once filled in here, the selection has one number per file, so the count check below and the
    // loop over it need no special case for "every file".
    if (selection_.empty())
        for (std::uint32_t i = 0; i < entries.size(); ++i)
            selection_.push_back(i);
    if (!given_files_.empty() && given_files_.size() != selection_.size())
        return vc::Status::refused("illegal array size");

    // Offsets are worked out for every entry, selected or not, because the stream carries the
    // bytes of all of them. Sizes 5, 0 and 3 give starts 0, 5 and 5.
    std::vector<std::uint64_t> starts(entries.size());
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        starts[i] = start;
        start += entries[i].size; // cannot overflow: the parser checked the sum
    }
    targets_.clear();
    targets_.reserve(selection_.size());
    for (std::size_t k = 0; k < selection_.size(); ++k) {
        const std::uint32_t index = selection_[k];
        if (index >= entries.size())
            return vc::Status::refused("illegal array size: file " + std::to_string(index) + " of " +
                                       std::to_string(entries.size()));
        Target target;
        target.entry = index;
        target.start = starts[index];
        target.size = entries[index].size;
        target.read_only = entries[index].read_only;
        target.components = std::move(entries[index].components);
        entries[index].components.clear();
        // root_ already ends in '/', so only later components get one in front: "/r/" with "a" and
        // "b" gives "/r/a/b". Files are opened by components; the path serves messages, the status
        // query and secure deletion.
        for (std::size_t c = 0; c < target.components.size(); ++c)
            target.path += (c == 0 ? root_ : "/") + target.components[c];
        // Given files are matched by their place in the selection, so this must happen before the
        // sort below changes the order.
        if (!given_files_.empty())
            target.file = std::move(given_files_[k]);
        targets_.push_back(std::move(target));
    }
    given_files_.clear();
    // Stream order, so a chunk finds its first file by a binary search.
    std::stable_sort(targets_.begin(), targets_.end(),
                     [](const Target& a, const Target& b) { return a.start < b.start; });
    return vc::Status::ok();
}

bool CompoundFileOutputStream::CreateTargetFile(Target& target)
{
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::write_only;
    options.disposition = vc::platform::Disposition::create_new;
    options.no_follow = true;
    options.create_mode = 0600;
    int error = file_system_.open_beneath(root_, target.components, options, target.file);
    // Only one further attempt is made. If the entry is a folder, cannot be queried or cannot be
    // queued, error stays EEXIST and the restore stops with the usual message.
    if (error == EEXIST && replace_existing_) {
        vc::platform::EntryStatus status;
        // Every folder on the way was entered without following a link, so
        // the path names the entry below the root.
        if (file_system_.status(target.path, status) == 0 &&
            status.kind != vc::platform::EntryKind::directory && EnqueueFileForSecureDelete(target.path)) {
            LogMessage(std::string(kInitialize) + ": a file in the way went to secure deletion - " +
                       target.path);
            error = file_system_.open_beneath(root_, target.components, options, target.file);
        }
    }
    if (error != 0) {
        LogMessage(std::string(kInitialize) + ": open file failed - " + target.path + ": " +
                   GetErrorText(error));
        failure_ = vc::Status::refused(CreationMessage(target.path, GetErrorText(error)));
        return false;
    }
    // The target is open from here on, so after a failed truncate the Abort in Initialize also
    // queues this new file for deletion.
    if (const int error = file_system_.truncate(target.file, 0)) {
        failure_ = vc::refuse(std::string(kInitialize) + ": truncate file failed - " + GetErrorText(error));
        return false;
    }
    return true;
}

bool CompoundFileOutputStream::Initialize()
{
    if (failed_)
        return false;
    if (initialized_)
        return true;
    // The whole block and selection are checked before any folder or file is made, so a refusal
    // here leaves the disk untouched.
    if (vc::Status read = ReadTargets(); !read) {
        failed_ = true;
        targets_.clear();
        return Fail(vc::refuse(kInitialize, read.reason()));
    }
    // Drops the '/' added by the constructor, except when the root is "/" itself, which would
    // become empty.
    const std::string root_folder = root_.size() > 1 ? root_.substr(0, root_.size() - 1) : root_;
    // A failure here is only logged; the result of the stream is decided by whether the files
    // below can be created.
    if (secure_folder_ ? !CreateDirectoryTree(root_folder, file_system_)
                       : !EnsureDirectory(root_folder, file_system_))
        LogMessage(std::string(kInitialize) +
                   (secure_folder_ ? ": create secure directory failed - " : ": create directory failed - ") +
                   GetLastErrorText());
    for (Target& target : targets_) {
        if (target.file.is_open())
            continue;
        // One file that cannot be created ends the restore: Abort also closes and queues the
        // targets opened before it.
        if (!CreateTargetFile(target)) {
            vc::Status reason = failure_;
            Abort();
            failure_ = std::move(reason);
            failed_ = true;
            return false;
        }
    }
    initialized_ = true;
    return true;
}

bool CompoundFileOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size,
                                          bool /*is_last_chunk*/)
{
    if (!Initialize())
        return false;
    const std::uint64_t begin = position_;
    const std::uint64_t end = position_ + size;
    // The first file whose range ends after the chunk's start.
    auto it = std::partition_point(targets_.begin(), targets_.end(),
                                   [begin](const Target& t) { return t.start + t.size <= begin; });
    // Unselected files leave gaps between targets. Bytes in a gap are written nowhere but still
    // count in position_.
    for (; it != targets_.end() && it->start < end; ++it) {
        Target& target = *it;
        // The overlap of chunk and file, in stream offsets. With files of 5 and 3 bytes, a 4-byte
        // chunk at position 3 covers 3 to 7: two bytes go to offset 3 of the first file, and the
        // two from data + 2 go to offset 0 of the second.
        const std::uint64_t from = std::max(begin, target.start);
        const std::uint64_t to = std::min(end, target.start + target.size);
        // An empty file inside the chunk's range has no overlap; creating it in Initialize was all
        // it needed.
        if (from >= to)
            continue;
        if (const int error =
                file_system_.write_at(target.file, from - target.start, data + (from - begin), to - from)) {
            failed_ = true;
            return Fail(vc::refuse("CompoundFileOutputStream::AppendData: write file failed - " +
                                   GetErrorText(error)));
        }
    }
    position_ = end;
    return true;
}

bool CompoundFileOutputStream::SetEndOfData()
{
    // A stream whose files are all empty may never get an AppendData, so the files are created
    // here if that has not happened yet.
    if (!Initialize())
        return false;
    // A stream cut short would leave short files that look restored: the
    // content must reach the end of every file written.
    std::uint64_t needed = 0;
    // Only selected files count: with sizes 5, 3 and 10 and just entry 1 selected, 8 bytes are
    // enough.
    for (const Target& target : targets_)
        needed = std::max(needed, target.start + target.size);
    if (position_ < needed) {
        // Abort has to find the files still open, so it must run before anything closes them; a
        // closed file would be skipped and kept.
        Abort();
        failed_ = true;
        return Fail(vc::refuse("CompoundFileOutputStream::SetEndOfData",
                               "content ends at " + std::to_string(position_) + " of " +
                                   std::to_string(needed) + " bytes"));
    }
    CloseAll(true);
    return true;
}

// Files already closed are skipped, so the destructor's call after SetEndOfData does nothing more.
void CompoundFileOutputStream::CloseAll(bool apply_read_only)
{
    for (Target& target : targets_) {
        if (!target.file.is_open())
            continue;
        // The permissions are changed through the open file, so this has to come before close(). A
        // failure is logged and does not fail the stream.
        if (apply_read_only && target.read_only) {
            if (const int error = file_system_.clear_write_permissions(target.file))
                LogMessage("CompoundFileOutputStream: set read-only failed - " + target.path + ": " +
                           GetErrorText(error));
        }
        target.file.close();
    }
}

void CompoundFileOutputStream::Abort()
{
    for (Target& target : targets_) {
        if (!target.file.is_open())
            continue;
        target.file.close();
        EnqueueFileForSecureDelete(target.path);
    }
    // Holds files only when Abort comes before ReadTargets has moved them into targets; these are
    // dropped without being queued for deletion.
    given_files_.clear();
}
