#pragma once
// The session's secure-delete queue. EnqueueFile moves a clear file into the
// wipe folder at once, under a random name ending in ".wipe", so the folder it
// came from is free of it; a worker thread of the lowest priority then
// overwrites each queued file once, flushes the data to the disk and unlinks
// it. The worker posts to the main window:
//   4026 when it takes up work after being idle, 4029 with the per mille of
//   the current file done (wParam), 4025 when the queue has run empty,
//   4027 when a file could not be overwritten or flushed (it is unlinked
//   all the same), 4028 when the permissions kept a file from being
//   overwritten (unlinked too), and 4030 once the queue is empty after
//   RequestFlushNotice.
//
// Only regular files are ever written, opened without following links: a
// link or anything else that was queued is unlinked as itself, so its target
// is never touched. A file that another program holds open can still be
// moved on Linux; callers that must not take such a file ask the file probe
// first.
//
// Stop lets the worker finish the file in hand; files still queued stay in
// the wipe folder and the next Start queues them again. A wipe folder that
// cannot be made leaves the queue stopped: EnqueueFile then answers false.
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/secure_delete/wipe_random.h"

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
    void RequestFlushNotice() override;
    bool SecureRemoveDirectory(const QString& folder) override;

    bool IsRunning() const;

private:
    void Run();
    void Post(std::uint32_t message, std::uintptr_t first = 0);
    void Wipe(const std::string& path);
    void QueueLeftovers();

    MessageTarget* window_;
    WipeRandom random_;
    std::string wipe_folder_; // ends in "/"; set while running

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    bool flush_requested_ = false;
    std::thread worker_;
};

} // namespace vc::shell
