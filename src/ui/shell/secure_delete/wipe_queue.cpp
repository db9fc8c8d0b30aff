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
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace vc::shell {

namespace {

// Sixteen hexadecimal digits and more: a taken name is drawn again, and
// this many taken in a row means something else fills the folder.
constexpr int kNameDraws = 32;
constexpr std::size_t kLongestName = 260;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::size_t LastNameLength(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return path.size() - (slash == std::string::npos ? 0 : slash + 1);
}

bool IsRealWipeFolder(std::string folder)
{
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

WipeQueue::WipeQueue(MessageTarget* window, std::string folder, SecureWipePRNG& generator, int procedure,
                     int iterations, FileWiper& wiper)
    : generator_(generator), window_(window), folder_(std::move(folder)), procedure_(procedure),
      iterations_(iterations), wiper_(&wiper)
{
    if (folder_.empty() || folder_.back() != '/')
        folder_ += '/';
}

WipeQueue::~WipeQueue()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    stop_.notify_all();
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WipeQueue::Start(bool rescan)
{
    VC_CHECK(!thread_.joinable(), "SecureDeleteManager::Start");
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
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string path = folder_ + entry->d_name;
            if (EndsWith(entry->d_name, kWipeSuffix) && IsRegularFile(path))
                found.push_back(path);
        }
    }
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
    const std::size_t name_length = LastNameLength(path);
    if (name_length == 0 || name_length > kLongestName) {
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
    int error = MoveToWipeName(path, folder_, target);
    // Another file system: the file is wiped in its own folder instead of
    // staying there under its clear name.
    if (error == EXDEV)
        error = MoveToWipeName(path, FolderOfPath(path) + '/', target);
    if (error != 0) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile: MoveFile failed (%s)", std::strerror(error));
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (flush_requested_)
            LogMessage("SecureDeleteManager::EnqueueFile: a file handed over after the flush notice is "
                       "queued; what this session does not wipe waits for the next one");
        queue_.push_back(std::move(target));
        work_ = true;
    }
    wake_.notify_all();
    return true;
}

int WipeQueue::MoveToWipeName(const std::string& path, const std::string& folder, std::string& target)
{
    for (int draw = 0; draw < kNameDraws; ++draw) {
        std::string candidate = folder + GetSecureRandomFileName(generator_, path) + kWipeSuffix;
        const int error = RenameNoReplace(path, candidate);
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
    return queue_.empty() && !in_hand_;
}

void WipeQueue::SetWiper(FileWiper& wiper)
{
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
        if (stop_)
            return;
        // One file after the other without waiting while the queue has any.
        for (;;) {
            const bool flush = flush_requested_;
            work_ = false;
            if (queue_.empty()) {
                lock.unlock();
                Post(kIdleMessage);
                warn_not_privileged = true;
                if (flush)
                    Post(kFlushedMessage);
                lock.lock();
                break;
            }
            const std::string path = std::move(queue_.front());
            queue_.pop_front();
            in_hand_ = true;
            FileWiper& wiper = *wiper_;
            lock.unlock();
            Post(kWorkingMessage);
            Report(wiper.Wipe(path, {generator_, procedure_, iterations_, &stop_, window_}),
                   warn_not_privileged);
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
    LogMessage(static_cast<int>(result.outcome) < 0 ? "SecureDeleteThread: secure delete error"
                                                    : "SecureDeleteThread: secure delete warning");
    LogMessage(result.message);
    Post(kErrorMessage);
}

} // namespace vc::shell
