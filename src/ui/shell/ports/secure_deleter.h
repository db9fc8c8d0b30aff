#pragma once
// Secure deletion of the user interface's clear files: the wipe generator
// seeded at every session start, the session's secure-delete queue (its
// worker posts 4025 idle, 4026 working, 4027 error, 4028 not privileged,
// 4029 progress, 4030 empty to the main window) and the removal of folder
// trees that hold no files.
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vc::shell {

class SecureDeleter
{
public:
    static constexpr std::size_t kSeedBytes = 1024;

    virtual ~SecureDeleter() = default;

    // kSeedBytes bytes; the caller wipes its buffer afterwards.
    virtual void Seed(const std::uint8_t* seed) = 0;
    // Starts the queue's worker for a session (wipe procedure 1 or 3).
    virtual void Start(const QString& wipe_folder, int wipe_procedure, int pass_count) = 0;
    virtual void Stop() = 0;
    // Moves the file into the wipe folder and queues it; false (nothing
    // queued) when it cannot be moved.
    virtual bool EnqueueFile(const QString& path) = 0;
    virtual std::size_t GetQueueCount() const = 0;
    // No file queued and none being wiped.
    virtual bool IsIdle() const = 0;
    // Asks the worker to post 4030 once the queue is empty.
    virtual void RequestFlushNotice() = 0;
    // Refuses (false) a folder that holds a file anywhere below it.
    virtual bool SecureRemoveDirectory(const QString& folder) = 0;
};

} // namespace vc::shell
