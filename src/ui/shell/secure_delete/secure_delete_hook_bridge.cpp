/*
 * Takes files from the engine's secure-delete hook on the calling thread and feeds them to the
 * secure-delete queue on the bridge's own thread. Hook picks the newest bridge, Hold renames the
 * file and notes its new name in held_, and a posted event leads through customEvent to HandOver,
 * which empties held_ into the queue. One process-wide lock covers both the list of bridges and
 * their held_ lists, so making, removing and holding exclude one another.
 */
#include "ui/shell/secure_delete/secure_delete_hook_bridge.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/storage/streams/vellumcrest_secure_delete_hook.h"
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/secure_delete/random_rename.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace vc::shell {

namespace {

constexpr std::size_t kHoldingNameLength = 16;
constexpr int kHoldingNameAttempts = 32;
const char kHoldingPrefix[] = ".vc-";
const char kHoldingSuffix[] = ".wipe";

// The bridges in the order they were made; the last one takes the files.
std::mutex& BridgesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<SecureDeleteHookBridge*>& Bridges()
{
    static std::vector<SecureDeleteHookBridge*> bridges;
    return bridges;
}

QEvent::Type HandOverEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The fallback where no bridge or queue takes the file: it removes the name and does not overwrite
// the content.
bool DeleteWhereItStands(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return true;
    LogMessageFormat("EnqueueFileForSecureDelete: delete file failed - %s", std::strerror(errno));
    return false;
}

} // namespace

SecureDeleteHookBridge::SecureDeleteHookBridge(SecureDeleter& queue) : queue_(queue)
{
    const std::lock_guard<std::mutex> guard(BridgesLock());
    Bridges().push_back(this);
    SetSecureDeleteHook(&SecureDeleteHookBridge::Hook);
}

// Leaving the list comes first, so no new file can arrive before held_ is emptied. The lock is
// released in between because HandOver takes the same non-recursive mutex.
SecureDeleteHookBridge::~SecureDeleteHookBridge()
{
    {
        const std::lock_guard<std::mutex> guard(BridgesLock());
        std::vector<SecureDeleteHookBridge*>& bridges = Bridges();
        bridges.erase(std::remove(bridges.begin(), bridges.end(), this), bridges.end());
        if (bridges.empty())
            SetSecureDeleteHook(nullptr);
    }
    // What was held since the last event still reaches the queue.
    HandOver();
}

bool SecureDeleteHookBridge::Hook(const std::string& path)
{
    // The lock keeps the bridge from going while it takes the file.
    const std::lock_guard<std::mutex> guard(BridgesLock());
    const std::vector<SecureDeleteHookBridge*>& bridges = Bridges();
    // A hook call that raced the last bridge's removal.
    if (bridges.empty())
        return DeleteWhereItStands(path);
    return bridges.back()->Hold(path);
}

bool SecureDeleteHookBridge::Hold(const std::string& path)
{
    // The folder keeps its slash: "docs/a.txt" gives "docs/", and a bare "a.txt" gives an empty
    // folder, so the holding name stays relative too.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string holding;
    const int error = RenameToRandomName(path, folder + kHoldingPrefix, kHoldingNameLength, kHoldingSuffix,
                                         kHoldingNameAttempts, random_, holding);
    if (error == EEXIST) {
        LogMessage("EnqueueFileForSecureDelete: no free holding name");
        return false;
    }
    if (error != 0) {
        LogMessageFormat("EnqueueFileForSecureDelete: MoveFile failed - %s", std::strerror(error));
        return false;
    }
    // One event serves a whole batch. It may be posted before the name is noted, since HandOver
    // waits for the lock the caller holds.
    if (held_.empty())
        QCoreApplication::postEvent(this, new QEvent(HandOverEvent()));
    held_.push_back(std::move(holding));
    return true;
}

void SecureDeleteHookBridge::HandOver()
{
    // The swap empties held_ under the lock and the queue is called without it, so other threads
    // can go on holding files meanwhile.
    std::vector<std::string> held;
    {
        const std::lock_guard<std::mutex> guard(BridgesLock());
        held.swap(held_);
    }
    for (const std::string& path : held) {
        if (queue_.EnqueueFile(QString::fromStdString(path)))
            continue;
        LogMessage("EnqueueFileForSecureDelete: the secure-delete queue did not take a file; it is deleted");
        DeleteWhereItStands(path);
    }
}

void SecureDeleteHookBridge::customEvent(QEvent* event)
{
    if (event->type() == HandOverEvent())
        HandOver();
    else
        QObject::customEvent(event);
}

} // namespace vc::shell
