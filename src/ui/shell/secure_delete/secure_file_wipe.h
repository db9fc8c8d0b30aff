#pragma once
// Wiping one local file: its content is overwritten in place by the office's
// procedure (1: bytes 0x55, bytes 0xAA, random bytes per iteration; 3: random
// bytes per iteration), every write flushed to the disk, its last byte first
// and then the rest in writes of at most 256 KiB; then it takes three random
// names in its folder and is unlinked. Made for one file on the secure-delete
// thread and discarded. Needs no Qt.
//
// Result codes, with the text left in Message():
//    0  overwritten, renamed and unlinked ("Secure Delete successful.");
//       also a name that is no regular file (link, pipe, socket, device),
//       which is never opened: only its name is wiped and removed
//   -1  nothing by that name
//   -3  a folder; nothing changed
//   -5  failed; the file keeps its name (moved back when only the unlink
//       failed)
//    2  unlinked, not securely: the file system keeps the content elsewhere
//       (overwritten through it all the same), or another hard link still
//       holds the content (not overwritten, so that name keeps its data)
//    4  aborted before a write; the file keeps its name, partly overwritten
// Code 3 (no rights to the raw volume) never arises: no raw volume is written.
//
// Only the path named is touched: opens never follow links, the writer must
// be the inode that was looked at, and renames never leave the folder or
// replace an entry. A file whose mode keeps its owner from reading or
// writing it (0200, 0400) is made readable and writable for the owner
// first, on that same inode. The progress window receives 4029 with 0, 20, ... 1000.
// Broken preconditions are fatal ("SecureFileWipe::SecureFileWipe").
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class MessageTarget;

namespace vc::platform {
class UniqueFd;
}

namespace vc::shell {

class SecureWipePRNG;

// The calls through which a wipe writes, so tests can record them.
class WipeFileIo
{
public:
    virtual ~WipeFileIo() = default;
    virtual int Open(const std::string& path, int flags);                                     // open, no mode
    virtual ssize_t Write(int fd, const std::uint8_t* data, std::size_t count, off_t offset); // pwrite
    virtual off_t Seek(int fd, off_t offset); // lseek from the start
    virtual int Flush(int fd);                // fdatasync

    static WipeFileIo& System();
};

// The system's text for an errno value, at most 255 characters, ending in "\n".
std::string FormatSystemError(int error);

class SecureFileWipe
{
public:
    static constexpr int kDoDProcedure = 1;
    static constexpr int kRandomProcedure = 3;

    static constexpr int kSucceeded = 0;
    static constexpr int kNotFound = -1;
    static constexpr int kIsFolder = -3;
    static constexpr int kFailed = -5;
    static constexpr int kNotSecure = 2;
    static constexpr int kNotPrivileged = 3;
    static constexpr int kAborted = 4;

    static constexpr std::uint32_t kProgressMessage = 4029;
    static constexpr std::uint32_t kBufferBytes = 262144;

    // The owner must not be null; the progress window and the abort flag may.
    SecureFileWipe(MessageTarget* owner, int iterations, int procedure, SecureWipePRNG* generator,
                   MessageTarget* progress_window, const std::atomic<bool>* abort);

    // Tests record the writes; the io must outlive the wipe.
    void SetIo(WipeFileIo& io) { io_ = &io; }
    const std::string& Message() const { return message_; }

    int SecureDeleteFile(const std::string& path);
    int SecureDeleteFound(const std::string& path, const struct stat& found);
    // Overwrite length bytes from the current position (0 for a new wipe).
    int WriteDoDPasses(int fd, std::uint32_t length);
    int WriteRandomPasses(int fd, std::uint32_t length);
    int OverwriteFileName(const std::string& path, std::string& new_path);

private:
    class PassBuffer;

    int SecureDelete(const std::string& path, vc::platform::UniqueFd file, std::uint64_t size);
    int WipeNameAndDelete(const std::string& path);
    int DeleteRenamed(const std::string& original, const std::string& current);
    int Pass(int fd, std::uint32_t length);
    int SeekTo(int fd, off_t offset);
    int WriteRange(int fd, std::uint32_t length, PassBuffer& buffer, bool random, int& zero_writes);
    void StartProgress(std::uint64_t base);
    void CountProgress(std::uint64_t bytes);
    void PostProgress(std::uintptr_t position);

    std::string message_;
    MessageTarget* progress_window_;
    int procedure_;
    int iterations_;
    SecureWipePRNG* generator_;
    const std::atomic<bool>* abort_;
    std::uint64_t bytes_per_step_ = 0;
    std::int64_t bytes_until_step_ = 0;
    int progress_steps_ = 0;
    off_t position_ = 0;
    WipeFileIo* io_;
};

} // namespace vc::shell
