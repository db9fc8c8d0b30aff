#pragma once
// One session's secure-delete queue. A file handed over leaves its place at
// once for a name of the queue's own in the wipe folder (16 random upper-case
// hexadecimal digits and ".wipe", whatever the length of its own name), and
// one worker thread at the lowest priority wipes the queued files one after
// the other with the office's procedure and pass count (the wiper,
// file_wiper.h).
//
// The worker posts to the notify window (nothing when it is null):
//   4025  at Start, and every time it finds the queue empty
//   4026  before every file
//   4027  a wipe ended with an error, or with a warning other than code 3;
//         and when the worker stops with a file in hand
//   4028  a wipe ended with code 3, once per busy spell
//   4029  the wipe's own progress, 0 to 1000
//   4030  every time it finds the queue empty once a flush notice was asked
//
// What the worker does not reach stays queued, and the next session's Start
// with rescan queues it again: the files still queued when the queue goes,
// the file whose wipe the destruction aborted before its next write, a file
// whose wipe failed. A file handed over after the flush notice is still
// moved and queued (the engine's transfer threads let go of their temporary
// files while a session ends), with a log line. A file on another file
// system than the wipe folder cannot move there: it takes a queue name in
// its own folder, which the queue names in its record first
// (wipe_folders_elsewhere.h), and is wiped where it lies, by this session or
// the next one's Start. (Wiping it before EnqueueFile returns would hold the
// caller, often the user-interface thread, for the whole overwrite.)
//
// EnqueueFile may be called from any thread: the name is drawn and the file
// moved before the lock is taken, which guards only the queue and the flags.
// The lock is never held while the generator's lock is taken. Starting twice
// or failing to start the thread is fatal ("SecureDeleteManager::Start").
#include "ui/shell/secure_delete/wipe_folders_elsewhere.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class MessageTarget;

namespace vc::shell {

class FileWiper;
class SecureWipePRNG;
struct WipeResult;

class WipeQueue
{
public:
    static constexpr std::uint32_t kIdleMessage = 4025;
    static constexpr std::uint32_t kWorkingMessage = 4026;
    static constexpr std::uint32_t kErrorMessage = 4027;
    static constexpr std::uint32_t kNotPrivilegedMessage = 4028;
    static constexpr std::uint32_t kProgressMessage = 4029;
    static constexpr std::uint32_t kFlushedMessage = 4030;
    static constexpr const char* kWipeSuffix = ".wipe";
    static constexpr std::size_t kQueueNameLength = 16;

    // How a file moves to its queue name: 0, EEXIST for a taken name, EXDEV
    // across file systems, or another errno value. Tests put in their own to
    // stand for another file system.
    using Move = std::function<int(const std::string& from, const std::string& to)>;

    // The window, the generator and the wiper must outlive the queue. A
    // folder without a trailing '/' gets one. Without a move, files move
    // by rename, never replacing an entry.
    WipeQueue(MessageTarget* window, std::string folder, SecureWipePRNG& generator, int procedure,
              int iterations, FileWiper& wiper, Move move = {});
    // Stops the worker: the wipe in hand ends before its next write.
    ~WipeQueue();
    WipeQueue(const WipeQueue&) = delete;
    WipeQueue& operator=(const WipeQueue&) = delete;

    // Posts 4025 and starts the worker; with rescan, the "*.wipe" files
    // already in the folder, and the queue's files in the folders its record
    // names, are queued where they are.
    void Start(bool rescan);
    // True when the file has left its place and is queued; false (the file
    // untouched) when the wipe folder cannot be made or the file not moved.
    bool EnqueueFile(const std::string& path);
    // Asks for 4030 each time the worker finds the queue empty from now on.
    void RequestFlushNotice();
    // The files waiting; the one being wiped no longer counts.
    std::size_t GetQueueCount() const;
    // Nothing waiting and nothing being wiped.
    bool IsIdle() const;
    // The wiper of the files to come.
    void SetWiper(FileWiper& wiper);
    const std::string& Folder() const { return folder_; }

private:
    void SecureDeleteThread();
    void Report(const WipeResult& result, bool& warn_not_privileged);
    void QueueLeftovers();
    // Moves the file to a free random ".wipe" name in the folder given; 0 or
    // the errno value that stopped it.
    int MoveToWipeName(const std::string& path, const std::string& folder, std::string& target);
    // Queues the file beside its place once its folder is in the record.
    int MoveBeside(const std::string& path, std::string& target);
    void Post(std::uint32_t message);

    SecureWipePRNG& generator_;
    MessageTarget* window_;
    std::string folder_;
    int procedure_;
    int iterations_;
    Move move_;
    WipeFoldersElsewhere elsewhere_;
    std::thread thread_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    // Under the lock: the work flag, the queue, the flush flag, the file in
    // hand and the wiper. The stop flag is set under it too, and read
    // without it by the wipe in hand as its abort.
    bool work_ = false;
    std::atomic<bool> stop_{false};
    std::deque<std::string> queue_;
    bool flush_requested_ = false;
    bool in_hand_ = false;
    FileWiper* wiper_;
};

} // namespace vc::shell
