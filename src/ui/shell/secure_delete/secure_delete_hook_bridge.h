#pragma once
// Makes the session's secure-delete queue the engine's secure-delete hook,
// so the files the streams give up (a file about to be rewritten, a partial
// file abandoned) are wiped, not merely unlinked.
//
// The streams run on worker threads; the queue belongs to the user-interface
// thread. The hook therefore only moves the file at once to a hidden holding
// name in its own folder, which frees its place and takes the content away
// from its name, and posts an event; on the user-interface thread the held
// files are handed to the queue. A held file the queue cannot take (no
// session runs it) is deleted plainly, as it was without the bridge.
//
// One hook serves the process: the bridge made last is the one in force, and
// one going away gives the hook back to the one before (or to the plain
// delete when none is left). A bridge lives on the user-interface thread and
// must go before its queue.
#include "ui/shell/secure_delete/wipe_random.h"

#include <QObject>

#include <string>
#include <vector>

namespace vc::shell {

class SecureDeleter;

class SecureDeleteHookBridge final : public QObject
{
public:
    explicit SecureDeleteHookBridge(SecureDeleter& queue);
    ~SecureDeleteHookBridge() override;
    SecureDeleteHookBridge(const SecureDeleteHookBridge&) = delete;
    SecureDeleteHookBridge& operator=(const SecureDeleteHookBridge&) = delete;

    // Hands the files held so far to the queue; the posted event runs it.
    void HandOver();

protected:
    void customEvent(QEvent* event) override;

private:
    static bool Hook(const std::string& path);
    // Any thread, under the bridges' lock: moves the file to its holding
    // name and notes it; true when the file has left its place.
    bool Hold(const std::string& path);

    SecureDeleter& queue_;
    WipeRandom random_;
    // Under the bridges' lock.
    std::vector<std::string> held_;
};

} // namespace vc::shell
