#include "ui/security/policy_editor/policy_text_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vc::security {

namespace {

std::string ErrorText(int error)
{
    std::string text = std::strerror(error);
    while (!text.empty() && std::strchr(" \t\r\n", text.back()) != nullptr)
        text.pop_back();
    return text;
}

PolicyTextFileResult Failed(PolicyTextFileStep step, int error)
{
    return {step, ErrorText(error)};
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

PolicyTextFileResult ReadPolicyTextFile(const std::string& path, std::string& text)
{
    // Not blocking: a pipe or device named by the officer must not hang the
    // window; only plain files are read.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return Failed(PolicyTextFileStep::Open, errno);
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        return Failed(PolicyTextFileStep::Size, errno);
    if (!S_ISREG(status.st_mode))
        return Failed(PolicyTextFileStep::Open, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    if (status.st_size == 0)
        return {PolicyTextFileStep::Empty, {}};
    if (static_cast<unsigned long long>(status.st_size) > kMaxPolicyTextFileSize)
        return {PolicyTextFileStep::TooLarge, {}};

    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failed(PolicyTextFileStep::Read, errno);
        if (got == 0) // the file shrank under us
            return Failed(PolicyTextFileStep::Read, EIO);
        done += static_cast<std::size_t>(got);
    }
    const std::size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    text = std::move(bytes);
    return {};
}

PolicyTextFileResult WritePolicyTextFile(const std::string& path, const std::string& text)
{
    // As for reading: a pipe or device at the chosen path must neither hold
    // the window until somebody reads it nor receive the text. Opening a pipe
    // that nobody reads fails at once (ENXIO) without blocking; anything else
    // that opens is truncated only once it proved to be a plain file.
    const FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (file.get() < 0)
        return Failed(PolicyTextFileStep::Open, errno == ENXIO ? EINVAL : errno);
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        return Failed(PolicyTextFileStep::Open, errno);
    if (!S_ISREG(status.st_mode))
        return Failed(PolicyTextFileStep::Open, EINVAL);
    if (::ftruncate(file.get(), 0) != 0)
        return Failed(PolicyTextFileStep::Write, errno);
    const std::string bytes = text + '\0';
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return Failed(PolicyTextFileStep::Write, put < 0 ? errno : EIO);
        done += static_cast<std::size_t>(put);
    }
    return {};
}

} // namespace vc::security
