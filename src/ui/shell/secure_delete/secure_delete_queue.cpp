/*
 * Moves files into a wipe folder under random names and has one worker thread pass them to the
 * wiper, with messages to the window about the outcome. EnqueueFile renames on the caller's thread
 * and adds the new path to queue_, from whose front Run takes its work; mutex_ guards queue_, the
 * flags and wiper_, and wake_ rouses the worker. Seed must precede Start, which sets the folder,
 * procedure and pass count before the worker exists. The names in the folder are the lasting
 * record, from which Start rebuilds the list that Stop clears.
 */
#include "ui/shell/secure_delete/secure_delete_queue.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/shell/secure_delete/rename_no_replace.h"
#include "ui/shell/secure_delete/secure_remove_directory.h"
#include "ui/shell/secure_delete/wipe_file_name.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vc::shell {

namespace {

constexpr int kNameAttempts = 32;
constexpr std::size_t kLongestName = 260;
const char kWipeSuffix[] = ".wipe";

bool IsRealFolder(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool EnsureWipeFolder(const std::string& folder)
{
    return CreateDirectoryTree(folder) && IsRealFolder(folder);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first, since a text shorter than the suffix would make the unsigned
    // subtraction wrap round.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

SecureDeleteQueue::SecureDeleteQueue(MessageTarget* window) : window_(window) {}

SecureDeleteQueue::~SecureDeleteQueue()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker must be
    // joined here.
    Stop();
}

void SecureDeleteQueue::Seed(const std::uint8_t* seed)
{
    generator_.Seed(seed);
}

void SecureDeleteQueue::Start(const QString& wipe_folder, int wipe_procedure, int pass_count)
{
    Stop();
    std::string folder = wipe_folder.toStdString();
    if (folder.empty()) {
        LogMessage("SecureDeleteManager::Start - no wipe folder");
        return;
    }
    if (!generator_.IsSeeded()) {
        LogMessage("SecureDeleteManager::Start - the wipe generator is not seeded");
        return;
    }
    // The closing slash lets the later code form paths by plain appending.
    if (folder.back() != '/')
        folder += '/';
    if (!EnsureWipeFolder(folder)) {
        LogMessageFormat("SecureDeleteManager::Start - cannot make the wipe folder - %s",
                         std::strerror(errno));
        return;
    }
    wipe_folder_ = folder;
    procedure_ = wipe_procedure;
    passes_ = pass_count;
    // Cleared only after Stop has joined the old worker; left set, it would hand the new worker's
    // first wipe an abort already raised.
    abort_ = false;
    // Leftovers go in before the worker starts, so its first wait finds them without being
    // notified.
    QueueLeftovers();
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stop_ = false;
    }
    worker_ = std::thread([this] { Run(); });
}

void SecureDeleteQueue::Stop()
{
    if (!worker_.joinable())
        return;
    {
        // stop_ ends the wait and the loop in Run, while abort_ reaches a wipe that runs without
        // the lock. Setting stop_ under the mutex keeps the worker from testing it and then
        // falling asleep past the notification.
        const std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
    }
    abort_ = true;
    wake_.notify_all();
    worker_.join();
    const std::lock_guard<std::mutex> guard(mutex_);
    queue_.clear();
    flush_requested_ = false;
    wipe_folder_.clear();
}

bool SecureDeleteQueue::IsRunning() const
{
    return worker_.joinable();
}

void SecureDeleteQueue::QueueLeftovers()
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(wipe_folder_.c_str()), closedir);
    if (!dir)
        return;
    const std::lock_guard<std::mutex> guard(mutex_);
    while (const dirent* entry = readdir(dir.get())) {
        const std::string path = wipe_folder_ + entry->d_name;
        // The entry is examined without following links, so a link with the suffix is queued like
        // a file and only real folders are passed over.
        if (EndsWith(entry->d_name, kWipeSuffix) && !IsRealFolder(path))
            queue_.push_back(path);
    }
}

bool SecureDeleteQueue::EnqueueFile(const QString& path)
{
    const std::string source = path.toStdString();
    if (!IsRunning() || source.empty()) {
        LogMessage("SecureDeleteManager::EnqueueFile - the queue is not running");
        return false;
    }
    // Repeated for each file, as the folder may have gone since Start.
    if (!EnsureWipeFolder(wipe_folder_)) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile - cannot make the wipe folder - %s",
                         std::strerror(errno));
        return false;
    }
    std::string target;
    // The move comes before the push, so the worker is not given a path that does not exist yet.
    if (!MoveIntoWipeFolder(source, target))
        return false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        queue_.push_back(std::move(target));
    }
    wake_.notify_all();
    return true;
}

bool SecureDeleteQueue::MoveIntoWipeFolder(const std::string& source, std::string& target)
{
    const std::size_t slash = source.rfind('/');
    // "/tmp/a.txt" has 10 characters and its last slash at 4, so the name length is 10 - 5 = 5. A
    // path that ends in a slash gives 0 and is refused.
    const std::size_t name_length = source.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (name_length == 0 || name_length > kLongestName) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile - not a file name: %s", source.c_str());
        return false;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = wipe_folder_ + GetSecureRandomFileName(generator_, source) + kWipeSuffix;
        const int error = RenameNoReplace(source, candidate);
        // Only a taken name is worth another random one; any other error ends the attempt at once.
        if (error == EEXIST)
            continue;
        if (error != 0) {
            LogMessageFormat("SecureDeleteManager::EnqueueFile - MoveFile failed - %s", std::strerror(error));
            return false;
        }
        target = std::move(candidate);
        return true;
    }
    LogMessage("SecureDeleteManager::EnqueueFile - no free name in the wipe folder");
    return false;
}

std::size_t SecureDeleteQueue::GetQueueCount() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    // The file being wiped has already left queue_, so 0 here does not mean idle; IsIdle looks at
    // in_hand_ as well.
    return queue_.size();
}

bool SecureDeleteQueue::IsIdle() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return queue_.empty() && !in_hand_;
}

void SecureDeleteQueue::SetWiper(FileWiper* wiper)
{
    // The worker reads wiper_ under this mutex when it takes a file, so a file in hand finishes
    // with the wiper it began with.
    const std::lock_guard<std::mutex> guard(mutex_);
    wiper_ = wiper != nullptr ? wiper : &secure_wiper_;
}

void SecureDeleteQueue::RequestFlushNotice()
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // The flag wakes Run even when the queue is empty. Files still queued go first, because
        // Run tests queue_ before it looks at the flag.
        flush_requested_ = true;
    }
    wake_.notify_all();
}

bool SecureDeleteQueue::SecureRemoveDirectory(const QString& folder)
{
    if (!generator_.IsSeeded()) {
        LogMessage("SecureRemoveDirectory: the wipe generator is not seeded");
        return false;
    }
    return vc::shell::SecureRemoveDirectory(generator_, folder.toStdString());
}

void SecureDeleteQueue::Post(std::uint32_t message, std::uintptr_t first)
{
    if (window_ != nullptr)
        ThrottledPostMessage(window_, message, first, 0);
}

void SecureDeleteQueue::Run()
{
    // The wiping must not slow the user's work down.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    bool working = false;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty() || flush_requested_; });
        // Tested before the queue, so a stop leaves the files still queued untouched.
        if (stop_)
            return;
        if (!queue_.empty()) {
            const std::string path = queue_.front();
            queue_.pop_front();
            // Set in the same locked stretch as the pop, so IsIdle cannot find the queue empty and
            // miss the unfinished file.
            in_hand_ = true;
            FileWiper& wiper = *wiper_;
            const bool announce = !working;
            working = true;
            // Posting and wiping run unlocked, so callers can enqueue and ask for counts during a
            // long wipe.
            lock.unlock();
            if (announce)
                Post(kWorkingMessage);
            Wipe(wiper, path);
            lock.lock();
            in_hand_ = false;
            continue;
        }
        const bool was_working = working;
        working = false;
        const bool flushed = flush_requested_;
        flush_requested_ = false;
        lock.unlock();
        if (was_working)
            Post(kIdleMessage);
        if (flushed)
            Post(kFlushedMessage);
        lock.lock();
    }
}

void SecureDeleteQueue::Wipe(FileWiper& wiper, const std::string& path)
{
    const WipeResult result = wiper.Wipe(path, {generator_, procedure_, passes_, &abort_, window_});
    switch (result.outcome) {
    case WipeOutcome::Wiped:
        // A wiped file ends at the full 1000, whatever position its wipe last reported.
        Post(kProgressMessage, 1000);
        break;
    case WipeOutcome::NotPrivileged:
        LogMessageFormat("SecureDeleteThread: secure delete warning %s", result.message.c_str());
        Post(kNotPrivilegedMessage);
        break;
    default:
        LogMessageFormat("SecureDeleteThread: secure delete error %s", result.message.c_str());
        Post(kErrorMessage);
        break;
    }
}

} // namespace vc::shell
