#pragma once
// The program's wiper, watched: each file's bytes are read before the wipe
// and again afterwards through a descriptor kept open across it (the name is
// gone by then), so a test sees that the content was overwritten and not
// just unlinked. While closed, the gate holds the worker at the start of its
// next file (until the queue stops); the queue then counts as busy.
#include "ui/shell/secure_delete/file_wiper.h"

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <string>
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
    vc::shell::SecureFileWiper real_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool held_ = false;
    std::vector<Wiped> wiped_;
};

} // namespace vc::test
