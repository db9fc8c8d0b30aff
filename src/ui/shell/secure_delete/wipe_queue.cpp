/*
 * Renames files handed over to random names at once and has one background thread wipe them later.
 * EnqueueFile moves a file into the wipe folder, or to a new name beside its place when that lies
 * on another file system, and only then queues the new path; QueueLeftovers adds paths found on
 * disk at Start. SecureDeleteThread takes paths from the front and hands each to the wiper with
 * the lock released, and Report turns the result into log lines and window messages. Callers and
 * worker share the queue and flags under lock_, and wake_ ends the worker's wait.
 */
#include "ui/shell/secure_delete/wipe_queue.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/shell/secure_delete/file_wiper.h"
#include "ui/shell/secure_delete/idle_thread_priority.h"
#include "ui/shell/secure_delete/rename_no_replace.h"
#include "ui/shell/secure_delete/wipe_file_name.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace vc::shell {

namespace {

// A taken name is drawn again, and this many taken in a row means something
// else fills the folder.
constexpr int kNameDraws = 32;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction is unsigned: a 1-character name against
    // the 5 of ".wipe" would wrap to a huge offset and make compare throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool HasFileName(const std::string& path)
{
    return !path.empty() && path.back() != '/';
}

// The folder of the path with every link resolved: the record must name
// the folder itself, not a way to it that may change. Empty with errno set
// when it cannot be resolved.
std::string ResolvedFolderOf(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, hence free as the deleter.
    const std::unique_ptr<char, void (*)(void*)> resolved(realpath(FolderOfPath(path).c_str(), nullptr),
                                                          std::free);
    // MoveBeside reads errno right after an empty answer, so no call that may change errno belongs
    // between the two.
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsRealWipeFolder(std::string folder)
{
    // With a trailing '/' lstat would follow a link and report the folder behind it, so the
    // slashes go first; the root "/" keeps its one.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat status
    {
    };
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// elsewhere_ is built from folder_, which is declared before it and so already ends in '/'. No
// thread runs until Start.
WipeQueue::WipeQueue(MessageTarget* window, std::string folder, SecureWipePRNG& generator, int procedure,
                     int iterations, FileWiper& wiper, Move move)
    : generator_(generator), window_(window), folder_(WithSlash(std::move(folder))), procedure_(procedure),
      iterations_(iterations), move_(move ? std::move(move) : Move(RenameNoReplace)), elsewhere_(folder_),
      wiper_(&wiper)
{}

WipeQueue::~WipeQueue()
{
    {
        // Set under the lock so that the worker cannot test the flag, miss the change and then
        // sleep through the notification, which would leave join waiting forever.
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    // Reaches a thread that waits on the atomic itself; wake_ reaches only the worker's wait in
    // SecureDeleteThread.
    stop_.notify_all();
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WipeQueue::Start(bool rescan)
{
    VC_CHECK(!thread_.joinable(), "SecureDeleteManager::Start");
    // Posted before the thread exists, so this idle message comes ahead of whatever the worker
    // posts.
    Post(kIdleMessage);
    try {
        thread_ = std::thread([this] { SecureDeleteThread(); });
    } catch (const std::system_error& error) {
        VC_FATAL_TEXT("SecureDeleteManager::Start", error.what());
    }
    if (rescan)
        QueueLeftovers();
}

void WipeQueue::QueueLeftovers()
{
    std::vector<std::string> found;
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder_.c_str()), closedir);
        // The record lies in this same folder, so when the folder cannot be opened the rescan ends
        // without asking for the leftovers elsewhere.
        if (!dir)
            return;
        // Every "*.wipe" file, so that files queued under names of an earlier
        // naming are wiped too.
        while (const dirent* entry = readdir(dir.get())) {
            const std::string path = folder_ + entry->d_name;
            // IsRegularFile uses lstat, so a link or a folder with a ".wipe" name is not queued.
            if (EndsWith(entry->d_name, kWipeSuffix) && IsRegularFile(path))
                found.push_back(path);
        }
    }
    for (std::string& path : elsewhere_.TakeLeftovers())
        found.push_back(std::move(path));
    if (found.empty())
        return;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        for (std::string& path : found)
            queue_.push_back(std::move(path));
        work_ = true;
    }
    wake_.notify_all();
}

bool WipeQueue::EnqueueFile(const std::string& path)
{
    if (!HasFileName(path)) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile: not a file name (%s)", path.c_str());
        return false;
    }
    // A link someone put in the folder's place does not count as the folder.
    if ((!VerifyDirectory(folder_, false) && !CreateDirectoryTree(folder_)) || !IsRealWipeFolder(folder_)) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile: cannot make the wipe folder (%s)",
                         folder_.c_str());
        return false;
    }
    std::string target;
    // The first try goes to the wipe folder. Only EXDEV leads to a second try in the file's own
    // folder; another error ends the call with the file still under its old name.
    int error = MoveToWipeName(path, folder_, target);
    // Another file system: the file is wiped in its own folder instead of
    // staying there under its clear name.
    if (error == EXDEV)
        error = MoveBeside(path, target);
    if (error != 0) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile: MoveFile failed (%s)", std::strerror(error));
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (flush_requested_)
            LogMessage("SecureDeleteManager::EnqueueFile: a file handed over after the flush notice is "
                       "queued; what this session does not wipe waits for the next one");
        // The path becomes visible to the worker only here, after the move, so the worker never
        // looks for a file that has not arrived yet.
        queue_.push_back(std::move(target));
        work_ = true;
    }
    wake_.notify_all();
    return true;
}

int WipeQueue::MoveBeside(const std::string& path, std::string& target)
{
    const std::string folder = ResolvedFolderOf(path);
    if (folder.empty())
        return errno;
    // Named before the move: a crash right after it still leaves the file
    // to the next start. A record that cannot be written does not keep the
    // file in clear under its name; this session may still wipe it.
    if (!elsewhere_.Add(folder))
        LogMessageFormat("SecureDeleteManager::EnqueueFile: the wipe record cannot name %s; a file queued "
                         "there waits for this session alone",
                         folder.c_str());
    return MoveToWipeName(path, WithSlash(folder), target);
}

// The folder must end in '/', since the name is appended as it is. There is no separate look for a
// free name: move_ itself reports a taken one, so no other entry can slip in between look and
// move. Only EEXIST draws again; another error returns at once, and target is written only on
// success.
int WipeQueue::MoveToWipeName(const std::string& path, const std::string& folder, std::string& target)
{
    for (int draw = 0; draw < kNameDraws; ++draw) {
        std::string candidate = folder + GetSecureRandomName(generator_, kQueueNameLength) + kWipeSuffix;
        const int error = move_(path, candidate);
        if (error == EEXIST)
            continue;
        if (error == 0)
            target = std::move(candidate);
        return error;
    }
    return EEXIST;
}

void WipeQueue::RequestFlushNotice()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        flush_requested_ = true;
        // Wakes a worker that sleeps on an empty queue, so the notice is posted even if no further
        // file comes. The flush flag is never cleared, so each later emptying posts it again.
        work_ = true;
    }
    wake_.notify_all();
}

std::size_t WipeQueue::GetQueueCount() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

bool WipeQueue::IsIdle() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    // The queue is already empty while its last file is being wiped, so in_hand_ must be tested
    // too. The worker changes both in one locked step, and no caller sees the gap.
    return queue_.empty() && !in_hand_;
}

void WipeQueue::SetWiper(FileWiper& wiper)
{
    // The worker picks up the pointer when it takes a file. A wipe already running goes on with
    // the former wiper, which must therefore live until that wipe ends.
    const std::lock_guard<std::mutex> guard(lock_);
    wiper_ = &wiper;
}

void WipeQueue::Post(std::uint32_t message)
{
    if (window_ != nullptr)
        ThrottledPostMessage(window_, message, 0, 0);
}

void WipeQueue::SecureDeleteThread()
{
    LowerCurrentThreadToIdle();
    bool warn_not_privileged = true;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        wake_.wait(lock, [this] { return work_ || stop_; });
        // Stop wins over waiting work: the paths still queued are left for a later rescan.
        if (stop_)
            return;
        // One file after the other without waiting while the queue has any.
        for (;;) {
            const bool flush = flush_requested_;
            // Cleared before the queue is looked at, under the same lock. A file or flush request
            // that arrives while the lock is released below sets it again, and the next wait
            // returns at once instead of missing it.
            work_ = false;
            if (queue_.empty()) {
                lock.unlock();
                Post(kIdleMessage);
                // An empty queue ends the busy spell, so the next file without privilege is
                // reported again.
                warn_not_privileged = true;
                if (flush)
                    Post(kFlushedMessage);
                lock.lock();
                break;
            }
            const std::string path = std::move(queue_.front());
            queue_.pop_front();
            in_hand_ = true;
            // Read under the lock, as SetWiper may change the pointer during the wipe.
            FileWiper& wiper = *wiper_;
            lock.unlock();
            Post(kWorkingMessage);
            Report(wiper.Wipe(path, {generator_, procedure_, iterations_, &stop_, window_}),
                   warn_not_privileged);
            // Read once, so that the error message and the return agree. A stop set just after
            // this read is seen by the next file's wipe through &stop_, or by the outer wait when
            // the queue is empty.
            const bool stopping = stop_;
            if (stopping)
                Post(kErrorMessage);
            lock.lock();
            in_hand_ = false;
            if (stopping)
                return;
        }
    }
}

// Runs on the worker without the lock. Three files in a row that end in NotPrivileged give one
// pair of log lines and one 4028, because the first clears the caller's flag.
void WipeQueue::Report(const WipeResult& result, bool& warn_not_privileged)
{
    if (result.outcome == WipeOutcome::Wiped)
        return;
    if (result.outcome == WipeOutcome::NotPrivileged) {
        if (warn_not_privileged) {
            LogMessage("SecureDeleteThread: secure delete warning");
            LogMessage(result.message);
            Post(kNotPrivilegedMessage);
        }
        warn_not_privileged = false;
        return;
    }
    // Negative outcomes are logged as errors and the others as warnings; both post 4027.
    LogMessage(static_cast<int>(result.outcome) < 0 ? "SecureDeleteThread: secure delete error"
                                                    : "SecureDeleteThread: secure delete warning");
    LogMessage(result.message);
    Post(kErrorMessage);
}

} // namespace vc::shell
