// The session half of the central interface: start, stop, the stored
// states and the session end the engine reports.
#include "ui/shell/central/central_interface.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell/shortcut.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/folder_encryption.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/ports/secure_delete_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <cstring>

namespace vc::shell {

namespace {

const QString kEncryptionQuestion = QStringLiteral(
    "An error was encountered while configuring the Encrypted File System for the working folder.\n"
    "Do you want to proceed without encrypting the working folder?");

// Zeroing the compiler may not drop.
void WipeBytes(std::uint8_t* bytes, std::size_t count)
{
    volatile std::uint8_t* cursor = bytes;
    for (std::size_t i = 0; i < count; ++i)
        cursor[i] = 0;
}

} // namespace

void CentralInterface::ReadSecureDeletePolicy()
{
    const COfficeOptions& policy = GetOfficeOptions();
    secure_delete_method_ = policy.SecureDeleteProcedure;
    secure_delete_passes_ = policy.SecureDeleteIterations;
    // The policy comes from the office; a value this client cannot use
    // takes the policy's default instead of stopping the program.
    if (secure_delete_method_ != 0 && secure_delete_method_ != 1) {
        LogMessageFormat("CCentralInterface::Start - secure-delete method %d unknown; using 1",
                         secure_delete_method_);
        secure_delete_method_ = 1;
    }
    if (secure_delete_passes_ < 1) {
        LogMessageFormat("CCentralInterface::Start - secure-delete pass count %d; using 1",
                         secure_delete_passes_);
        secure_delete_passes_ = 1;
    }
}

bool CentralInterface::SeedWipeGenerator()
{
    if (!ports_.engine.generate_random(static_cast<std::uint32_t>(seed_buffer_.size()), false,
                                       seed_buffer_.data()))
        return false;
    ports_.secure_deleter.Seed(seed_buffer_.data());
    WipeBytes(seed_buffer_.data(), seed_buffer_.size());
    return true;
}

void CentralInterface::MakeWorkingFolderLinks()
{
    files_to_delete_.clear();
    const QString working_folder = ports_.folders.GetWorkingFolder(true);
    const QString name =
        QStringLiteral("My Vellumcrest Files for %1 - %2").arg(GetOfficeName(), GetCurrentUserName());
    const QString description = QStringLiteral("Link to Vellumcrest working folder for %1 - %2")
                                    .arg(GetOfficeName(), GetCurrentUserName());
    const QString target = QDir::cleanPath(working_folder);
    const QString documents_link = QDir(ports_.documents_folder).filePath(name);
    // A link that cannot be made is no reason to refuse the session.
    if (ports_.documents_folder.isEmpty() || working_folder.isEmpty() ||
        CreateShortcut(target.toStdString(), documents_link.toStdString(), description.toStdString(), "",
                       -164) != 0)
        return;
    files_to_delete_.append(documents_link);
    if (ports_.desktop_folder.isEmpty())
        return;
    const QString desktop_link = QDir(ports_.desktop_folder).filePath(name);
    if (CreateShortcut(target.toStdString(), desktop_link.toStdString(), description.toStdString(), "",
                       -164) == 0)
        files_to_delete_.append(desktop_link);
}

void CentralInterface::DeleteWorkingFolderLinks()
{
    for (const QString& link : files_to_delete_)
        QFile::remove(link);
    files_to_delete_.clear();
}

void CentralInterface::ReleaseSessionResources()
{
    DeleteWorkingFolderLinks();
    if (secure_delete_running_) {
        ports_.secure_deleter.Stop();
        secure_delete_running_ = false;
    }
}

void CentralInterface::FlushAndStopSecureDelete()
{
    if (!secure_delete_running_)
        return;
    SecureDeleter& deleter = ports_.secure_deleter;
    deleter.RequestFlushNotice();
    SecureDeleteFlushDialog* dialog = ports_.flush_dialog ? ports_.flush_dialog() : nullptr;
    if (dialog != nullptr) {
        // Nothing to wait for: a dialog would only flash.
        if (deleter.IsIdle())
            dialog->SetFinished();
        const int result = dialog->IsFinished() ? kIdCancel : dialog->Run();
        // A dialog the session's end killed is let go with the next one.
        if (result != kKilledResult && ports_.forget_flush_dialog)
            ports_.forget_flush_dialog();
    }
    const std::size_t left = deleter.GetQueueCount();
    if (left != 0)
        LogMessageFormat("CCentralInterface::Stop - %zu file(s) left in the secure-delete queue until the "
                         "next session",
                         left);
    deleter.Stop();
    secure_delete_running_ = false;
}

bool CentralInterface::Start(const LoginSummary& login)
{
    // Answers still on their way from the last session are stale now.
    AdvanceSessionStamp();
    upload_progress_ticks_.clear();
    shutting_down_ = false;
    last_object_timestamp_ = 0;
    last_private_data_timestamp_ = 0;
    ReadSecureDeletePolicy();
    const QString root_folder = ports_.folders.GetUserRootFolder(true);
    // A folder that cannot be made has been reported; there is no session without it.
    if (root_folder.isEmpty())
        return false;

    if (GetOfficeOptions().UseEFS &&
        !(ports_.folder_is_encrypted && ports_.folder_is_encrypted(root_folder)) &&
        ports_.prompter.Prompt(nullptr, kEncryptionQuestion, QString(), PromptIcon::Warning,
                               PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;

    const int wipe_procedure = secure_delete_method_ == 0 ? 1 : 3;
    const QString wipe_folder = ports_.folders.GetSecureDeleteTempFolder();
    if (wipe_folder.isEmpty() || !SeedWipeGenerator())
        return false;
    ports_.secure_deleter.Start(wipe_folder, wipe_procedure, secure_delete_passes_);
    secure_delete_running_ = true;
    // Clear copies that a session ending without a logout (a kill, a fatal
    // error, a power cut) left in the temporary folder go to the wipe now,
    // as the wipe folder's leftovers do, not at the next clean logout.
    ports_.folders.CleanTempFolder();
    MakeWorkingFolderLinks();

    ports_.panes.OnSessionStart();
    SetActiveType(static_cast<AreaType>(active_type_), 0);

    started_ = true;
    pump_.Start();
    ports_.users.SetFilter(static_cast<std::int32_t>(ports_.views.CurrentFilter(AreaType::Users)), true);

    const bool areas_started = ports_.documents.Start(login) && ports_.messages.Start(login) &&
                               ports_.backup.LoadStateObject() && ports_.chat.Start();
    if (!areas_started) {
        // Stop skips a session that never started, so release here what
        // this start made.
        started_ = false;
        pump_.Stop();
        ReleaseSessionResources();
        return false;
    }

    std::uint64_t object_timestamp = 0;
    std::uint64_t private_data_timestamp = 0;
    if (ports_.engine.get_last_known_timestamps(object_timestamp, private_data_timestamp)) {
        last_object_timestamp_ = static_cast<std::int64_t>(object_timestamp);
        last_private_data_timestamp_ = static_cast<std::int64_t>(private_data_timestamp);
    }
    return true;
}

void CentralInterface::Stop()
{
    ports_.panes.SetActiveType(AreaType::Users);
    if (!started_)
        return;
    started_ = false;
    pump_.Stop();
    DeleteWorkingFolderLinks();
    ports_.panes.OnSessionEnd();
    ports_.users.Stop();
    ports_.backup.Stop();
    ports_.chat.Stop();
    ports_.messages.Stop();
    ports_.documents.ResetSession();
    ports_.folders.CleanTempFolder();
    FlushAndStopSecureDelete();
    ports_.folders.RemoveEmptyFolders(QString());
    navigating_ = false;
    history_.Clear();
}

std::unique_ptr<vellumcrest_serialized_object> CentralInterface::RetrieveState(std::int32_t state_kind)
{
    std::unique_ptr<vellumcrest_serialized_object> state;
    std::string error_text;
    if (!ports_.engine.get_local_persistent_state(state_kind, state, nullptr, &PostEngineNotification, 0,
                                                  error_text)) {
        if (!error_text.empty())
            LogMessageFormat("CCentralInterface::RetrieveState - get_local_persistent_state: %s",
                             error_text.c_str());
        return nullptr;
    }
    return state;
}

bool CentralInterface::FinishLogin()
{
    ports_.documents.ReloadDocuments();
    if (!ports_.messages.RestoreComposeMessages())
        return false;
    ports_.backup.GetJobIDs();
    return ports_.chat.RetryChatLogs();
}

void CentralInterface::StoreStateCallback(bool flag)
{
    // The queue, the transfers and the areas belong to the user-interface
    // thread; the engine's transport thread hands the work over and waits.
    if (QThread::currentThread() != ui_thread_context_.thread()) {
        QMetaObject::invokeMethod(
            &ui_thread_context_, [this, flag] { StoreStateOnThisThread(flag); },
            Qt::BlockingQueuedConnection);
        return;
    }
    StoreStateOnThisThread(flag);
}

void CentralInterface::StoreStateOnThisThread(bool flag)
{
    shutting_down_ = true;
    pump_.EndSession();
    pump_.Queue().TakeCurrentAction().reset();
    upload_progress_ticks_.clear();
    ports_.chat.StoreState();
    ports_.messages.StoreState();
    ports_.backup.StoreState();
    ports_.documents.SessionStateInit(flag);
}

} // namespace vc::shell
