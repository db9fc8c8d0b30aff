#include "server/store/office_serving_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vc::office {

namespace {

// The process id the holder wrote, or empty when the file holds none (the
// holder has the lock but has not written yet).
std::string holder_of(int descriptor)
{
    char text[32] = {};
    const ssize_t size = ::pread(descriptor, text, sizeof text - 1, 0);
    std::string digits;
    for (ssize_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        digits += text[i];
    return digits;
}

} // namespace

vc::Status office_serving_lock::take(const std::filesystem::path& folder,
                                     std::unique_ptr<office_serving_lock>& out)
{
    constexpr const char* kFunction = "office_serving_lock::take";
    out.reset();
    const std::filesystem::path file = folder / kFileName;
    const int descriptor =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return vc::refuse(kFunction, "cannot open the lock file " + file.string() + ": " +
                                         (errno == ELOOP ? "it is a symbolic link" : std::strerror(errno)));
    std::unique_ptr<office_serving_lock> lock(new office_serving_lock(descriptor));
    struct stat info
    {
    };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return vc::refuse(kFunction, "the lock file " + file.string() + " is not a file");
    // Another name for the same file (a hard link) would have the holder's id
    // written over whatever that file held.
    if (info.st_nlink != 1)
        return vc::refuse(kFunction, "the lock file " + file.string() + " has another name; remove it");
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return vc::refuse(kFunction, "cannot lock " + file.string() + ": " + std::strerror(errno));
        const std::string holder = holder_of(descriptor);
        return vc::refuse(kFunction, "the office store in " + folder.string() + " is served by " +
                                         (holder.empty() ? "another process" : "process " + holder) +
                                         "; one office at a time may serve a store");
    }
    lock->held_ = true;
    // The id is for the operator's eyes; the lock holds without it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(descriptor, 0) != 0 ||
        ::pwrite(descriptor, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        static_cast<void>(vc::refuse(kFunction, "could not write this process's id into " + file.string()));
    out = std::move(lock);
    return vc::Status::ok();
}

office_serving_lock::~office_serving_lock()
{
    // No id left behind for a process that no longer serves; a refused
    // taker leaves the holder's id alone.
    if (held_)
        static_cast<void>(::ftruncate(descriptor_, 0));
    ::close(descriptor_);
}

} // namespace vc::office
