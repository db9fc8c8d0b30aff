#pragma once
// The program's wiper, watched: each file's bytes are read before the wipe
// and again afterwards through a descriptor kept open across it (the name is
// gone by then), so a test sees that the content was overwritten and not
// just unlinked; the wipe's writes are counted over each byte, so that a
// test sees how many passes went over every one of them. While closed, the
// gate holds the worker at the start of its next file (until the queue
// stops); the queue then counts as busy.
#include "ui/shell/secure_delete/file_wiper.h"
#include "ui/shell/secure_delete/secure_file_wipe.h"

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

class RecordingWiper final : public vc::shell::FileWiper
{
public:
    struct Wiped
    {
        std::string path;
        QByteArray before;
        QByteArray after;
        bool name_left = false;
        vc::shell::WipeOutcome outcome = vc::shell::WipeOutcome::Failed;
        // The job's procedure and pass count, and the fewest and the most
        // writes that went over one byte of the content before the wipe.
        int procedure = 0;
        int passes = 0;
        int fewest_writes = 0;
        int most_writes = 0;
    };

    // Holds the worker at its next file until Open (or a minute has passed).
    void Close();
    void Open();
    // Waits (at most the milliseconds given) until the worker stands at the gate.
    bool WaitUntilHeld(int milliseconds);
    std::vector<Wiped> wiped() const;

    ~RecordingWiper() override { Open(); }

    vc::shell::WipeResult Wipe(const std::string& path, const vc::shell::WipeJob& job) override;

private:
    // The system's calls, with the writes of the wipe in hand counted per byte.
    class CountingIo final : public vc::shell::WipeFileIo
    {
    public:
        ssize_t Write(int fd, const std::uint8_t* data, std::size_t count, off_t offset) override;
        void Reset() { changes_.clear(); }
        // The fewest and the most writes over the bytes [0, size).
        std::pair<int, int> WritesOver(std::size_t size) const;

    private:
        std::vector<int> changes_; // +1 where a write began, -1 after it ended
    };

    CountingIo io_;
    vc::shell::SecureFileWiper real_{io_};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool held_ = false;
    std::vector<Wiped> wiped_;
};

} // namespace vc::test
