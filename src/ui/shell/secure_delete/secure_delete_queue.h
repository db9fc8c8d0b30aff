#pragma once
// The session's secure-delete queue. EnqueueFile moves a clear file into the
// wipe folder at once, under a random name ending in ".wipe", so the folder it
// came from is free of it; a worker thread of the lowest priority then wipes
// each queued file by the office's procedure and pass count. The worker
// posts to the main window:
//   4026 when it takes up work after being idle, 4029 with the position of
//   the current file (0 to 1000, wParam), 4025 when the queue has run empty,
//   4027 when a file could not be wiped (a file that stays is taken up
//   again at the next Start), 4028 when a wipe reports code 3, and 4030
//   once the queue is empty after RequestFlushNotice.
//
// Each file is handed to the wiper (file_wiper.h: only regular files are
// written, links are unlinked as themselves). A file that another program
// holds open can still be moved on Linux; callers that must not take such a
// file ask the file probe first.
//
// Stop aborts the file in hand before its next write; it and the files
// still queued stay in the wipe folder and the next Start queues them again.
// A wipe folder that cannot be made, or a Start before Seed, leaves the
// queue stopped: EnqueueFile then answers false.
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/secure_delete/file_wiper.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class MessageTarget;

namespace vc::shell {

class SecureDeleteQueue final : public SecureDeleter
{
public:
    static constexpr std::uint32_t kIdleMessage = 4025;
    static constexpr std::uint32_t kWorkingMessage = 4026;
    static constexpr std::uint32_t kErrorMessage = 4027;
    static constexpr std::uint32_t kNotPrivilegedMessage = 4028;
    static constexpr std::uint32_t kProgressMessage = 4029;
    static constexpr std::uint32_t kFlushedMessage = 4030;

    // The window may be null (nothing is posted then); it must outlive the queue.
    explicit SecureDeleteQueue(MessageTarget* window);
    ~SecureDeleteQueue() override;
    SecureDeleteQueue(const SecureDeleteQueue&) = delete;
    SecureDeleteQueue& operator=(const SecureDeleteQueue&) = delete;

    void Seed(const std::uint8_t* seed) override;
    void Start(const QString& wipe_folder, int wipe_procedure, int pass_count) override;
    void Stop() override;
    bool EnqueueFile(const QString& path) override;
    std::size_t GetQueueCount() const override;
    bool IsIdle() const override;
    void RequestFlushNotice() override;
    bool SecureRemoveDirectory(const QString& folder) override;

    bool IsRunning() const;
    // The wiper of the files to come; null puts the program's own back. It
    // must outlive its use by the queue.
    void SetWiper(FileWiper* wiper);

private:
    void Run();
    void Post(std::uint32_t message, std::uintptr_t first = 0);
    void Wipe(FileWiper& wiper, const std::string& path);
    bool MoveIntoWipeFolder(const std::string& source, std::string& target);
    void QueueLeftovers();

    MessageTarget* window_;
    SecureWipePRNG generator_;
    SecureFileWiper secure_wiper_;
    std::string wipe_folder_; // ends in "/"; set while running
    int procedure_ = 3;
    int passes_ = 1;
    std::atomic<bool> abort_{false};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    FileWiper* wiper_ = &secure_wiper_;
    bool stop_ = false;
    bool flush_requested_ = false;
    // The worker has taken a file from the queue and not yet finished it.
    bool in_hand_ = false;
    std::thread worker_;
};

} // namespace vc::shell
