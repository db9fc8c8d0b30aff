#pragma once
// The hand-over channel in a test: a runtime folder of the test's own
// (XDG_RUNTIME_DIR while it lives, the earlier value restored after), and a
// blocking channel call run on a thread of its own while this thread's
// event loop serves the window's channel.
#include "support/ui/scoped_environment.h"
#include "support/ui/wait_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <sys/stat.h>

namespace vc::test {

class HandoverRuntimeFolder
{
public:
    HandoverRuntimeFolder() { ::chmod(QFile::encodeName(folder_.path()).constData(), 0700); }

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    ScopedEnvironmentVariable runtime_{"XDG_RUNTIME_DIR", QFile::encodeName(folder_.path())};
};

// The call's result; the event loop runs until it is there.
template <typename Call> auto OffThread(Call call)
{
    auto future = std::async(std::launch::async, call);
    WaitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return future.get();
}

} // namespace vc::test
