/*
 * Forks a child that opens the file, takes the lock and reports the outcome as one byte over a
 * pipe. The constructor waits for that byte, so holding() is settled once it returns. The child
 * then blocks on a second pipe until the destructor closes its write end, which ends the read, and
 * reaps the child.
 */
#pragma once
// A child process holding an exclusive flock on a file until the holder
// goes: another application that keeps a work file open.
#include <QString>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::test {

class FlockHolder
{
public:
    explicit FlockHolder(const QString& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0)
            return;
        const std::string file = path.toStdString();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const int fd = ::open(file.c_str(), O_RDONLY);
            char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char byte = '0';
        // Only '1' means that both the open and the flock succeeded. A child that ends without
        // writing gives end of file here, as the parent has closed its own write end.
        holding_ = ::read(ready[0], &byte, 1) == 1 && byte == '1';
        ::close(ready[0]);
    }
    ~FlockHolder()
    {
        if (pid_ <= 0)
            return;
        ::close(release_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    FlockHolder(const FlockHolder&) = delete;
    FlockHolder& operator=(const FlockHolder&) = delete;
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holding_ = false;
};

} // namespace vc::test
