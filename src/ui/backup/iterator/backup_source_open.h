#pragma once
// The one way a backup opens the local files and folders it reads: the walk
// that lists a job's folders, the measure of a file the job names, and the
// upload step that reads a file into its document. It opens as openat()
// does, and a test may put its own open in that place while it holds a
// ScopedBackupSourceOpen: a file that refuses its reader cannot be made with
// permission bits when the tests run as root, who reads whatever they say.
#include <fcntl.h>
#include <functional>
#include <utility>

namespace vc::backup {

// openat(folder, path, flags): a descriptor, or -1 with errno set. The
// folder is AT_FDCWD for a path of its own.
using BackupSourceOpen = std::function<int(int folder, const char* path, int flags)>;

namespace detail {
// Empty: ::openat.
inline BackupSourceOpen& BackupSourceOpenInPlace()
{
    static BackupSourceOpen open;
    return open;
}
} // namespace detail

// Opens through the open in place: ::openat, or a test's.
inline int OpenBackupSource(int folder, const char* path, int flags)
{
    const BackupSourceOpen& open = detail::BackupSourceOpenInPlace();
    return open ? open(folder, path, flags) : ::openat(folder, path, flags);
}

// Puts the open in place while it lives and the one before back after; for
// tests, on the thread that runs the backup.
class ScopedBackupSourceOpen
{
public:
    explicit ScopedBackupSourceOpen(BackupSourceOpen open)
        : previous_(std::exchange(detail::BackupSourceOpenInPlace(), std::move(open)))
    {}
    ~ScopedBackupSourceOpen() { detail::BackupSourceOpenInPlace() = std::move(previous_); }
    ScopedBackupSourceOpen(const ScopedBackupSourceOpen&) = delete;
    ScopedBackupSourceOpen& operator=(const ScopedBackupSourceOpen&) = delete;

private:
    BackupSourceOpen previous_;
};

} // namespace vc::backup
