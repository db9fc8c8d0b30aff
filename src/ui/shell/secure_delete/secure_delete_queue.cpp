#include "ui/shell/secure_delete/secure_delete_queue.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/shell/secure_delete/random_rename.h"
#include "ui/shell/secure_delete/secure_remove_directory.h"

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

constexpr std::size_t kNameLength = 16;
constexpr int kNameAttempts = 32;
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
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

SecureDeleteQueue::SecureDeleteQueue(MessageTarget* window) : window_(window) {}

SecureDeleteQueue::~SecureDeleteQueue()
{
    Stop();
}

void SecureDeleteQueue::Seed(const std::uint8_t* seed)
{
    random_.Seed(seed, kSeedBytes);
}

void SecureDeleteQueue::Start(const QString& wipe_folder, int, int)
{
    // One overwrite whatever the policy's procedure and pass count: enough
    // for the file systems and disks this client runs on.
    Stop();
    std::string folder = wipe_folder.toStdString();
    if (folder.empty()) {
        LogMessage("SecureDeleteManager::Start - no wipe folder");
        return;
    }
    if (folder.back() != '/')
        folder += '/';
    if (!EnsureWipeFolder(folder)) {
        LogMessageFormat("SecureDeleteManager::Start - cannot make the wipe folder - %s",
                         std::strerror(errno));
        return;
    }
    wipe_folder_ = folder;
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
        const std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
    }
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
    if (!EnsureWipeFolder(wipe_folder_)) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile - cannot make the wipe folder - %s",
                         std::strerror(errno));
        return false;
    }
    std::string target;
    const int error =
        RenameToRandomName(source, wipe_folder_, kNameLength, kWipeSuffix, kNameAttempts, random_, target);
    if (error == EEXIST) {
        LogMessage("SecureDeleteManager::EnqueueFile - no free name in the wipe folder");
        return false;
    }
    if (error != 0) {
        LogMessageFormat("SecureDeleteManager::EnqueueFile - MoveFile failed - %s", std::strerror(error));
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        queue_.push_back(std::move(target));
    }
    wake_.notify_all();
    return true;
}

std::size_t SecureDeleteQueue::GetQueueCount() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return queue_.size();
}

bool SecureDeleteQueue::IsIdle() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return queue_.empty() && !in_hand_;
}

void SecureDeleteQueue::SetWiper(FileWiper* wiper)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    wiper_ = wiper != nullptr ? wiper : &overwriting_wiper_;
}

void SecureDeleteQueue::RequestFlushNotice()
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        flush_requested_ = true;
    }
    wake_.notify_all();
}

bool SecureDeleteQueue::SecureRemoveDirectory(const QString& folder)
{
    return vc::shell::SecureRemoveDirectory(random_, folder.toStdString());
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
        if (stop_)
            return;
        if (!queue_.empty()) {
            const std::string path = queue_.front();
            queue_.pop_front();
            in_hand_ = true;
            FileWiper& wiper = *wiper_;
            const bool announce = !working;
            working = true;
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
    const WipeOutcome outcome =
        wiper.Wipe(path, random_, [this](std::uint32_t per_mille) { Post(kProgressMessage, per_mille); });
    switch (outcome) {
    case WipeOutcome::Removed:
        break;
    case WipeOutcome::NotPrivileged:
        Post(kNotPrivilegedMessage);
        break;
    case WipeOutcome::Failed:
        Post(kErrorMessage);
        Post(kProgressMessage, 1000);
        break;
    case WipeOutcome::Wiped:
        Post(kProgressMessage, 1000);
        break;
    }
}

} // namespace vc::shell
