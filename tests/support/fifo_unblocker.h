#pragma once
// A FIFO put where the program expects a file, and a helper thread that
// keeps a blocking open of it from hanging the test: while it lives, it
// opens the FIFO's write end whenever a reader waits there and closes it at
// once, so such an open returns and the reader sees an empty file. Code that
// never waits on the FIFO refuses it on its own; a test tells the two apart
// by what the code reports (a refusal of the file, not of empty content).
// Needs no GoogleTest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace vc::test {

class FifoUnblocker
{
public:
    // Makes the FIFO at path (mode 0600); made() tells whether that worked.
    explicit FifoUnblocker(std::string path)
        : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0), thread_([this] { Run(); })
    {}
    ~FifoUnblocker()
    {
        stop_ = true;
        thread_.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    bool made() const { return made_; }

private:
    void Run()
    {
        while (!stop_) {
            // Succeeds only while a reader has the FIFO open (ENXIO otherwise).
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            ::usleep(1000);
        }
    }

    const std::string path_;
    const bool made_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace vc::test
