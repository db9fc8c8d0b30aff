#pragma once
// A child process that keeps a file open until the holder goes, as another
// application keeps a document open: FileHolder only opens it (only a look
// at the other processes' open files finds it), FlockHolder also holds an
// exclusive flock on it (an open with a lock finds it too).
#include <QString>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::test {

class FileHolder
{
public:
    explicit FileHolder(const QString& path) : FileHolder(path, false) {}
    ~FileHolder() { Release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool holding() const { return holding_; }
    void Release()
    {
        if (pid_ <= 0)
            return;
        ::close(release_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

protected:
    FileHolder(const QString& path, bool lock)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0)
            return;
        const std::string file = path.toStdString();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls in the child. Its copy of the
            // release pipe's write end would keep the read below waiting.
            ::close(ready[0]);
            ::close(release_[1]);
            const int fd = ::open(file.c_str(), O_RDONLY);
            char byte = fd >= 0 && (!lock || ::flock(fd, LOCK_EX) == 0) ? '1' : '0';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char byte = '0';
        holding_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
        ::close(ready[0]);
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holding_ = false;
};

class FlockHolder : public FileHolder
{
public:
    explicit FlockHolder(const QString& path) : FileHolder(path, true) {}
};

} // namespace vc::test
