#pragma once
// How the secure-delete queue's worker disposes of one queued file. The
// program's wiper runs the secure file wipe (secure_file_wipe.h) with the
// session's generator, the office's procedure and pass count; tests wrap it
// to see the bytes before and after, or hand it the calls through which it
// writes to count them. A wiper runs on the queue's worker
// thread; the abort flag stops it before its next write.
#include <atomic>
#include <string>

class MessageTarget;

namespace vc::shell {

class SecureWipePRNG;
class WipeFileIo;

// The wipe's result codes.
enum class WipeOutcome {
    Wiped = 0,         // overwritten, renamed and unlinked (or not a regular file: its name removed)
    Missing = -1,      // nothing by that name
    Folder = -3,       // a folder; left alone
    Failed = -5,       // not (completely) overwritten or not unlinked; the file stays
    NotSecure = 2,     // unlinked, but its content may remain elsewhere
    NotPrivileged = 3, // never arises here: no raw volume is written
    Aborted = 4,       // stopped before a write; the file keeps its name
};

struct WipeJob
{
    SecureWipePRNG& generator;
    int procedure; // 1 or 3
    int passes;    // at least 1
    const std::atomic<bool>* abort = nullptr;
    MessageTarget* progress_window = nullptr; // receives 4029
};

struct WipeResult
{
    WipeOutcome outcome = WipeOutcome::Failed;
    std::string message;
};

class FileWiper
{
public:
    virtual ~FileWiper() = default;
    virtual WipeResult Wipe(const std::string& path, const WipeJob& job) = 0;
};

class SecureFileWiper final : public FileWiper
{
public:
    SecureFileWiper() = default;
    // Writes through io, which must outlive the wiper.
    explicit SecureFileWiper(WipeFileIo& io) : io_(&io) {}

    WipeResult Wipe(const std::string& path, const WipeJob& job) override;

private:
    WipeFileIo* io_ = nullptr; // null: the system's calls
};

} // namespace vc::shell
