/*
 * Overwrites a file's content, replaces its name by renaming and then deletes it. SecureDeleteFile
 * looks the path up and SecureDeleteFound decides by its kind: folders are refused, links, devices
 * and files with a second hard link lose only their name, and other regular files go on to
 * SecureDelete. There Pass runs the chosen procedure over one range at a time, with position_ as
 * the shared write position that SeekTo sets and WriteRange advances. A step that fails leaves its
 * text in message_ and ends the chain, so such a file is renamed only after its overwriting
 * succeeded.
 */
#include "ui/shell/secure_delete/secure_file_wipe.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "platform/vc_unique_fd.h"
#include "ui/components/shell/overwrite_reach.h"
#include "ui/shell/secure_delete/rename_no_replace.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"
#include "ui/shell/secure_delete/wipe_file_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vc::shell {

namespace {

constexpr std::size_t kLongestErrorText = 255;
// A range length is held in 32 bits, so a longer file is overwritten in pieces of at most this
// size.
constexpr std::uint64_t kLongestPiece = 0x7FFFFFFF;
constexpr int kProgressSteps = 50;
// 50 steps of 20 make up the full position of 1000.
constexpr std::uintptr_t kProgressPerStep = 20;
// O_NOFOLLOW refuses a link put in the file's place, O_NONBLOCK keeps the open from waiting on a
// pipe, and O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

const char kSuccessful[] = "Secure Delete successful.";
const char kAbortedText[] = "Secure delete aborted.";
const char kNotSecureText[] =
    "File was not securely deleted.\nIt was deleted, however some trace of the file may still exist on "
    "your disk.\nThis is because the file is NTFS compressed, encrypted, or sparse, and very small.\n"
    "Please contact your system administrator for a full disk wipe utility.";
const char kHardLinkText[] =
    "File was not securely deleted.\nIt was deleted, however its contents remain under "
    "another name (hard link).";

// The inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The owner may read and write the file found at the path: a mode that
// denies him either is widened to 0600 through a handle on the name itself,
// which must be the file found. 0 or the errno value that stopped it.
int LetOwnerReadAndWrite(const std::string& path, const struct stat& found)
{
    constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
    // Both bits must be set: mode 0644 passes as it is, while 0400 lacks writing and is changed.
    if ((found.st_mode & kOwnerReadWrite) == kOwnerReadWrite)
        return 0;
    // O_PATH needs no permission on the file itself, so this works even for a mode such as 0000,
    // which would refuse its owner an ordinary open.
    const vc::platform::UniqueFd handle(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened
    {
    };
    if (!handle.valid() || fstat(handle.get(), &opened) != 0)
        return errno;
    if (!S_ISREG(opened.st_mode) || !SameFile(opened, found))
        return ESTALE;
    // A handle of this kind takes no fchmod; its name in /proc reaches the
    // very inode without following any link of the path.
    const std::string own_name = "/proc/self/fd/" + std::to_string(handle.get());
    return chmod(own_name.c_str(), kOwnerReadWrite) == 0 ? 0 : errno;
}

} // namespace

int WipeFileIo::Open(const std::string& path, int flags)
{
    return open(path.c_str(), flags);
}

ssize_t WipeFileIo::Write(int fd, const std::uint8_t* data, std::size_t count, off_t offset)
{
    // pwrite takes the offset from the call and leaves the descriptor's own offset alone, so
    // position_ decides where the bytes land.
    return pwrite(fd, data, count, offset);
}

off_t WipeFileIo::Seek(int fd, off_t offset)
{
    return lseek(fd, offset, SEEK_SET);
}

int WipeFileIo::Flush(int fd)
{
    return fdatasync(fd);
}

WipeFileIo& WipeFileIo::System()
{
    static WipeFileIo io;
    return io;
}

std::string FormatSystemError(int error)
{
    std::string text = std::strerror(error);
    if (text.size() > kLongestErrorText)
        text.resize(kLongestErrorText);
    return text + "\n";
}

// One overwrite range's buffer: min(length, 256 KiB) bytes.
class SecureFileWipe::PassBuffer
{
public:
    // A short range gets a buffer of its own length, down to one byte for the last byte of a file.
    explicit PassBuffer(std::uint32_t length) : bytes_(std::min(length, kBufferBytes)) {}
    std::uint8_t* data() { return bytes_.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    void FillWith(std::uint8_t value) { std::fill(bytes_.begin(), bytes_.end(), value); }

private:
    std::vector<std::uint8_t> bytes_;
};

SecureFileWipe::SecureFileWipe(MessageTarget* owner, int iterations, int procedure, SecureWipePRNG* generator,
                               MessageTarget* progress_window, const std::atomic<bool>* abort)
    : progress_window_(progress_window), procedure_(procedure), iterations_(iterations),
      generator_(generator), abort_(abort), io_(&WipeFileIo::System())
{
    // With no iterations the pass loops would write nothing and still report success, so a count
    // below 1 is fatal here.
    if (iterations < 1 || owner == nullptr || generator == nullptr ||
        (procedure != kDoDProcedure && procedure != kRandomProcedure))
        VC_FATAL("SecureFileWipe::SecureFileWipe");
}

int SecureFileWipe::SecureDeleteFile(const std::string& path)
{
    struct stat found
    {
    };
    if (lstat(path.c_str(), &found) != 0) {
        message_ = "File to be deleted could not be found: " + path;
        return kNotFound;
    }
    const int result = SecureDeleteFound(path, found);
    // Only full success gets the standard text; kNotSecure keeps the explanation set further down,
    // although the file is deleted in that case too.
    if (result == kSucceeded)
        message_ = kSuccessful;
    return result;
}

int SecureFileWipe::SecureDeleteFound(const std::string& path, const struct stat& found)
{
    if (S_ISDIR(found.st_mode)) {
        message_ = "Specified file is a directory\n";
        return kIsFolder;
    }
    // A link, pipe, socket or device holds no content of ours: writing it
    // would reach another file or block on a reader.
    if (!S_ISREG(found.st_mode))
        return WipeNameAndDelete(path);

    const auto attributes_failed = [this](int error) {
        message_ = "Error setting file attributes: " + FormatSystemError(error) + "\nFile not deleted.";
        return kFailed;
    };
    // A hard link's other name keeps its mode: that content is not touched.
    if (found.st_nlink <= 1) {
        if (const int error = LetOwnerReadAndWrite(path, found))
            return attributes_failed(error);
    }
    vc::platform::UniqueFd reader(io_->Open(path, O_RDONLY | kOpenFlags));
    struct stat opened
    {
    };
    if (!reader.valid() || fstat(reader.get(), &opened) != 0)
        return attributes_failed(errno);
    // The path may have come to name another file since the lstat; ESTALE then ends the wipe
    // before any content is written.
    if (!S_ISREG(opened.st_mode) || !SameFile(opened, found))
        return attributes_failed(ESTALE);
    // Overwriting would destroy what the other name still holds.
    if (opened.st_nlink > 1) {
        reader.reset();
        const int result = WipeNameAndDelete(path);
        if (result != kSucceeded)
            return result;
        message_ = kHardLinkText;
        return kNotSecure;
    }
    // A work file may carry the read-only mark; the file is ours to wipe.
    if (fchmod(reader.get(), S_IRUSR | S_IWUSR) != 0)
        return attributes_failed(errno);

    // The reader stays open until the two identities are compared: an inode that is held open
    // cannot be freed and its number given to a new file.
    vc::platform::UniqueFd writer(io_->Open(path, O_WRONLY | kOpenFlags));
    struct stat written
    {
    };
    int open_error = 0;
    if (!writer.valid() || fstat(writer.get(), &written) != 0)
        open_error = errno;
    else if (!SameFile(written, opened))
        open_error = ESTALE;
    if (open_error != 0) {
        message_ = "Error opening file for delete: " + FormatSystemError(open_error) +
                   "The file may be open in native application.";
        return kFailed;
    }
    reader.reset();
    // Asked while the handle is still here, as the next call takes it over. The answer does not
    // stop the overwriting; it only turns a success into kNotSecure.
    const bool reached = OverwriteReachesContent(writer.get());
    const int result = SecureDelete(path, std::move(writer), static_cast<std::uint64_t>(opened.st_size));
    if (result != kSucceeded || reached)
        return result;
    message_ = kNotSecureText;
    return kNotSecure;
}

int SecureFileWipe::SecureDelete(const std::string& path, vc::platform::UniqueFd file, std::uint64_t size)
{
    if (size != 0) {
        // The last byte is overwritten first, on its own, and the loop below covers the size - 1
        // bytes before it. A one-byte file needs no loop, and an empty one skips the whole block.
        int result = SeekTo(file.get(), static_cast<off_t>(size - 1));
        if (result != kSucceeded)
            return result;
        StartProgress(std::max<std::uint64_t>(1, (size - 1) / kProgressSteps));
        result = Pass(file.get(), 1);
        if (result != kSucceeded)
            return result;
        PostProgress(0);
        result = SeekTo(file.get(), 0);
        if (result != kSucceeded)
            return result;
        for (std::uint64_t left = size - 1; left > 0;) {
            // For a file of 5 GiB, 5368709119 bytes are left here, which makes two pieces of
            // 2147483647 and one of 1073741825. Each piece starts where the one before left
            // position_.
            const auto piece = static_cast<std::uint32_t>(std::min(left, kLongestPiece));
            result = Pass(file.get(), piece);
            if (result != kSucceeded)
                return result;
            left -= piece;
        }
    }
    // The handle is closed before the name is changed. A failure from here on leaves a file whose
    // content is already overwritten.
    file.reset();
    std::string renamed;
    if (OverwriteFileName(path, renamed) != kSucceeded)
        return kFailed;
    return DeleteRenamed(path, renamed);
}

// For entries whose content must not be written: it opens nothing and works on the name alone.
int SecureFileWipe::WipeNameAndDelete(const std::string& path)
{
    std::string renamed;
    if (OverwriteFileName(path, renamed) != kSucceeded)
        return kFailed;
    return DeleteRenamed(path, renamed);
}

int SecureFileWipe::OverwriteFileName(const std::string& path, std::string& new_path)
{
    if (WipeFileName(path, *generator_, new_path))
        return kSucceeded;
    message_ = "Couldn't overwrite file name: MoveFile failed: " + FormatSystemError(errno);
    return kFailed;
}

int SecureFileWipe::DeleteRenamed(const std::string& original, const std::string& current)
{
    if (unlink(current.c_str()) == 0) {
        SyncFolder(FolderOfPath(current));
        return kSucceeded;
    }
    // The text is made now, since the rename below may change errno.
    const std::string error = FormatSystemError(errno);
    message_ = "Unable to delete file: DeleteFile failed: " + error;
    // The original name is tried again after a failed delete; if that fails too, the message tells
    // under which name the file now stands.
    if (RenameNoReplace(current, original) != 0)
        message_ = "Unable to delete file: " + error +
                   "\nUnable to rename file back to original name. File is now named: " + current + "\n";
    return kFailed;
}

int SecureFileWipe::Pass(int fd, std::uint32_t length)
{
    return procedure_ == kDoDProcedure ? WriteDoDPasses(fd, length) : WriteRandomPasses(fd, length);
}

int SecureFileWipe::SeekTo(int fd, off_t offset)
{
    // An answer other than the offset asked for counts as a failure, since later writes would land
    // in the wrong place.
    if (io_->Seek(fd, offset) != offset) {
        message_ = "File not erased nor deleted. SetFilePointer failed: " +
                   FormatSystemError(errno != 0 ? errno : EINVAL);
        return kFailed;
    }
    position_ = offset;
    return kSucceeded;
}

// Each iteration writes 0x55 (01010101), its complement 0xAA (10101010) and then random bytes over
// the same range. A finished write leaves position_ at the range's end, so the next one first goes
// back by length: a range of 100 bytes from 500 ends at 600, and 600 - 100 leads back to 500.
// After the last write position_ stays at the end, ready for the next piece.
int SecureFileWipe::WriteDoDPasses(int fd, std::uint32_t length)
{
    PassBuffer buffer(length);
    int zero_writes = 0;
    for (int iteration = 1; iteration <= iterations_; ++iteration) {
        int result = iteration > 1 ? SeekTo(fd, position_ - length) : kSucceeded;
        if (result == kSucceeded) {
            buffer.FillWith(0x55);
            result = WriteRange(fd, length, buffer, false, zero_writes);
        }
        if (result == kSucceeded) {
            buffer.FillWith(0xAA);
            result = SeekTo(fd, position_ - length);
        }
        if (result == kSucceeded)
            result = WriteRange(fd, length, buffer, false, zero_writes);
        if (result == kSucceeded)
            result = SeekTo(fd, position_ - length);
        if (result == kSucceeded)
            result = WriteRange(fd, length, buffer, true, zero_writes);
        if (result != kSucceeded)
            return result;
    }
    return kSucceeded;
}

// The same walk with a single random write per iteration, so 3 iterations write the range 3 times
// where the other procedure writes it 9 times.
int SecureFileWipe::WriteRandomPasses(int fd, std::uint32_t length)
{
    PassBuffer buffer(length);
    int zero_writes = 0;
    for (int iteration = 1; iteration <= iterations_; ++iteration) {
        int result = iteration > 1 ? SeekTo(fd, position_ - length) : kSucceeded;
        if (result == kSucceeded)
            result = WriteRange(fd, length, buffer, true, zero_writes);
        if (result != kSucceeded)
            return result;
    }
    return kSucceeded;
}

int SecureFileWipe::WriteRange(int fd, std::uint32_t length, PassBuffer& buffer, bool random,
                               int& zero_writes)
{
    std::uint32_t done = 0;
    while (done < length) {
        // Looked at before each write, so an abort waits for at most one buffer. The file keeps
        // its name then, but may be partly overwritten.
        if (abort_ != nullptr && abort_->load()) {
            message_ = kAbortedText;
            return kAborted;
        }
        // With a 256 KiB buffer, a range of 300 KiB goes out as 256 KiB and then 44 KiB.
        const std::uint32_t count = std::min(buffer.size(), length - done);
        // Random data is renewed for each write, a retried one included; a fixed pattern stays in
        // the buffer from FillWith.
        if (random)
            generator_->Fill(buffer.data(), buffer.size());
        const ssize_t wrote = io_->Write(fd, buffer.data(), count, position_);
        if (wrote < 0) {
            message_ = "WriteFile failed. File not erased nor deleted.\n" + FormatSystemError(errno);
            return kFailed;
        }
        if (wrote == 0) {
            // The count belongs to the caller and runs on through all its iterations: the first
            // write of zero bytes is tried again, a second one ends the wipe.
            if (++zero_writes > 1) {
                message_ = "WriteFile failed (wrote zero bytes). File not erased nor deleted.\n";
                return kFailed;
            }
            continue;
        }
        // A flush that fails leaves the pattern short of the disk: not a wipe.
        if (io_->Flush(fd) != 0) {
            message_ = "WriteFile failed. File not erased nor deleted.\n" + FormatSystemError(errno);
            return kFailed;
        }
        // A short write advances only by what was taken, and the loop goes on with the rest.
        position_ += static_cast<off_t>(wrote);
        done += static_cast<std::uint32_t>(wrote);
        CountProgress(static_cast<std::uint64_t>(wrote));
    }
    return kSucceeded;
}

void SecureFileWipe::StartProgress(std::uint64_t base)
{
    // The step covers all repeated writes. For 1001 bytes, one iteration and three patterns, the
    // base is 1000 / 50 = 20 and the step 60; the 3003 bytes written then make 50 steps.
    bytes_per_step_ = base * static_cast<std::uint64_t>(iterations_) * (procedure_ == kDoDProcedure ? 3 : 1);
    bytes_until_step_ = static_cast<std::int64_t>(bytes_per_step_);
    progress_steps_ = 0;
}

void SecureFileWipe::CountProgress(std::uint64_t bytes)
{
    // A step of 0 would keep the loop below from ending.
    if (bytes_per_step_ == 0)
        return;
    bytes_until_step_ -= static_cast<std::int64_t>(bytes);
    // One write can cross several steps. With 3 bytes a step, writing 10 takes the count from 3 to
    // -7 and then through -4 and -1 to 2, which posts three positions.
    while (bytes_until_step_ <= 0) {
        bytes_until_step_ += static_cast<std::int64_t>(bytes_per_step_);
        ++progress_steps_;
        // Rounding the base down can give more than 50 steps: 1099 bytes with three patterns and
        // one iteration have a step of 63 and reach 52, so the cap holds the position at 1000.
        PostProgress(static_cast<std::uintptr_t>(std::min(progress_steps_, kProgressSteps)) *
                     kProgressPerStep);
    }
}

void SecureFileWipe::PostProgress(std::uintptr_t position)
{
    if (progress_window_ != nullptr)
        ThrottledPostMessage(progress_window_, kProgressMessage, position, 0);
}

} // namespace vc::shell
