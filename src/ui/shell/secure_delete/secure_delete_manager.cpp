/*
 * Gives a session its own WipeQueue and forwards the port's calls to it, while the generator and
 * the chosen wiper outlast the session. A null queue_ means that no session runs: files are then
 * refused, the count is 0 and the state is idle. Seed must come before Start and
 * SecureRemoveDirectory, which both check for it.
 */
#include "ui/shell/secure_delete/secure_delete_manager.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/shell/secure_delete/secure_remove_directory.h"
#include "ui/shell/secure_delete/wipe_queue.h"

namespace vc::shell {

SecureDeleteManager::SecureDeleteManager(MessageTarget* window) : window_(window) {}

SecureDeleteManager::~SecureDeleteManager()
{
    Stop();
}

void SecureDeleteManager::Seed(const std::uint8_t* seed)
{
    generator_.Seed(seed);
}

void SecureDeleteManager::Start(const QString& wipe_folder, int wipe_procedure, int pass_count)
{
    // The old queue goes even when the checks below refuse a new one, so a failed Start leaves no
    // session running.
    Stop();
    if (wipe_folder.isEmpty()) {
        LogMessage("SecureDeleteManager::Start: no wipe folder");
        return;
    }
    if (!generator_.IsSeeded()) {
        LogMessage("SecureDeleteManager::Start: the wipe generator is not seeded");
        return;
    }
    queue_ = std::make_unique<WipeQueue>(window_, wipe_folder.toStdString(), generator_, wipe_procedure,
                                         pass_count, *wiper_);
    queue_->Start(true);
}

void SecureDeleteManager::Stop()
{
    queue_.reset();
}

bool SecureDeleteManager::EnqueueFile(const QString& path)
{
    if (queue_ == nullptr) {
        LogMessage("SecureDeleteManager::EnqueueFile: no session's queue runs");
        return false;
    }
    return queue_->EnqueueFile(path.toStdString());
}

std::size_t SecureDeleteManager::GetQueueCount() const
{
    return queue_ != nullptr ? queue_->GetQueueCount() : 0;
}

bool SecureDeleteManager::IsIdle() const
{
    return queue_ == nullptr || queue_->IsIdle();
}

void SecureDeleteManager::RequestFlushNotice()
{
    if (queue_ != nullptr)
        queue_->RequestFlushNotice();
}

void SecureDeleteManager::SetWiper(FileWiper* wiper)
{
    // Kept in wiper_ for later sessions as well as given to a running queue, because Start hands
    // *wiper_ to each queue it makes.
    wiper_ = wiper != nullptr ? wiper : &secure_wiper_;
    if (queue_ != nullptr)
        queue_->SetWiper(*wiper_);
}

bool SecureDeleteManager::SecureRemoveDirectory(const QString& folder)
{
    if (!generator_.IsSeeded()) {
        LogMessage("SecureRemoveDirectory: the wipe generator is not seeded");
        return false;
    }
    return vc::shell::SecureRemoveDirectory(generator_, folder.toStdString());
}

} // namespace vc::shell
