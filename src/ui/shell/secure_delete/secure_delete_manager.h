#pragma once
// The session's secure deletion behind the shell's port: the wipe generator
// that Seed seeds at every session start, and the session's queue
// (wipe_queue.h), which Start makes on the wipe folder with the office's
// procedure and pass count and Stop lets go; see there for what the queue
// posts to the window and what it leaves for the next session. Between
// sessions no file is taken: EnqueueFile answers false and logs why.
//
// Every file goes to the wiper, the program's secure file wipe unless a test
// puts its own in (SetWiper). Start, Stop and SetWiper belong to the
// user-interface thread; EnqueueFile may run on any thread while a session
// runs.
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/secure_delete/file_wiper.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include <memory>

class MessageTarget;

namespace vc::shell {

class WipeQueue;

class SecureDeleteManager final : public SecureDeleter
{
public:
    // The window may be null (nothing is posted then); it must outlive the manager.
    explicit SecureDeleteManager(MessageTarget* window);
    ~SecureDeleteManager() override;
    SecureDeleteManager(const SecureDeleteManager&) = delete;
    SecureDeleteManager& operator=(const SecureDeleteManager&) = delete;

    void Seed(const std::uint8_t* seed) override;
    // Stops a running queue first. Without a folder or before Seed nothing
    // starts (logged).
    void Start(const QString& wipe_folder, int wipe_procedure, int pass_count) override;
    // The wipe in hand ends before its next write; it and the files still
    // queued wait for the next session, in the wipe folder or (on another
    // file system) beside their place.
    void Stop() override;
    bool EnqueueFile(const QString& path) override;
    std::size_t GetQueueCount() const override;
    bool IsIdle() const override;
    void RequestFlushNotice() override;
    bool SecureRemoveDirectory(const QString& folder) override;

    bool IsRunning() const { return queue_ != nullptr; }
    // The wiper of the files to come; null puts the program's own back. It
    // must outlive its use by the queue.
    void SetWiper(FileWiper* wiper);

private:
    MessageTarget* window_;
    SecureWipePRNG generator_;
    SecureFileWiper secure_wiper_;
    FileWiper* wiper_ = &secure_wiper_;
    std::unique_ptr<WipeQueue> queue_;
};

} // namespace vc::shell
