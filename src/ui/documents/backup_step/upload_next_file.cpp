// The backup upload step: one call stores the next file of a running backup
// job that can be stored, as a new version of the document holding it or
// as a new document, and reports the files it passes over.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "platform/vc_file.h"
#include "ui/backup/iterator/backup_source_open.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/documents/backup_step/unfinished_backup_version.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/transfers/chunk_bytes.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

using Report = VellumcrestBackupJobRunReport;

constexpr std::int64_t kBackupDocumentKind = 1;
constexpr std::uint32_t kVersionUploadPermission = 0x40;
constexpr std::int32_t kFullRights = 4095;
constexpr std::uint32_t kCreateOnce = 1;
constexpr std::int32_t kFirstVersion = 1;
constexpr std::uint32_t kBackupTargetMask =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kLock |
    vellumcrest_object_info::kVersionSummary | vellumcrest_object_info::kCurrentUserPermissions;

// The run report's code for a file that would not open or size.
std::uint32_t FileErrorCode(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Report::kStatusFileNotFound;
    case EACCES:
    case EPERM:
        return Report::kStatusFileLocked;
    default:
        return Report::kStatusFileAccessFailed;
    }
}

// Opens the file for reading and measures it; code receives the report's
// code on failure.
vc::platform::File OpenBackupFile(const std::string& path, std::uint64_t& size, std::uint32_t& code)
{
    // The walk lists no link met in a folder, so a link found here was most
    // likely swapped in since and names another file: it is not followed
    // (a file the job names that is a link is reported here). A pipe swapped
    // in must not hold the window until somebody writes to it.
    vc::platform::File file(vc::backup::OpenBackupSource(
        AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.is_open()) {
        code = FileErrorCode(errno);
        return file;
    }
    struct stat status
    {
    };
    if (::fstat(file.fd(), &status) != 0) {
        code = FileErrorCode(errno);
        return vc::platform::File();
    }
    // A folder, a pipe or a device now stands where the file was listed.
    if (!S_ISREG(status.st_mode)) {
        code = Report::kStatusFileAccessFailed;
        return vc::platform::File();
    }
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        code = FileErrorCode(errno);
        return vc::platform::File();
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

// The walks of the job that the documents state still holds.
void ForgetBackupWalks(CDocState& state, std::int64_t job)
{
    std::vector<std::int64_t> ids;
    state.GetFileIteratorIDs(ids);
    for (const std::int64_t id : ids) {
        VellumcrestFileIterator* iterator = nullptr;
        DocumentCreateSettings* settings = nullptr;
        state.GetFileIteratorInfo(id, iterator, settings);
        if (iterator != nullptr && iterator->GetKind() == VellumcrestFileIterator::kBackupJob &&
            iterator->GetJobID() == job)
            state.RemoveFileIteratorInfo(id);
    }
}

bool HasFileIterator(const CDocState& state, std::int64_t id)
{
    std::vector<std::int64_t> ids;
    state.GetFileIteratorIDs(ids);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The file the step stores, with what its request needs.
struct BackupFile
{
    // As the run report names it.
    std::string untranslated_path;
    std::string local_path;
    std::string name;
    std::vector<std::string> folders;
    vellumcrest_object_unique_id unique_id;
    // 0 for a new document.
    std::int64_t document = 0;
    std::uint64_t timestamp = 0;
    std::uint32_t current_version = 0;
    // New documents: the stamp of the users list the share list was made from.
    std::int64_t users_timestamp = 0;
    // The document's unfinished version, which the file finishes instead of
    // adding one.
    std::optional<vc::documents::UnfinishedBackupVersion> unfinished;
    vc::platform::File file;
    std::uint64_t size = 0;
};

// Queues the requests that store the file: a new version of the document
// holding it, or a new document. False when the queue refused them; nothing
// of the file stays queued then.
bool QueueBackupFile(vc::shell::ActionPump& pump, const COptions& options, const QString& user,
                     std::int64_t job, BackupFile& next)
{
    vc::documents::CommandOwner owner(pump, 0);
    const QString path = QString::fromStdString(next.local_path);
    const QString start_text = QString::asprintf("Backing up %s...", next.name.c_str());
    auto version_metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
    version_metadata->Size = next.size;
    if (next.document != 0) {
        auto create = std::make_unique<Action>();
        create->SetCreateVersion(owner.id(), kBackupDocumentKind, next.document, next.timestamp, 1,
                                 next.current_version, std::move(version_metadata), nullptr, true);
        create->SetBackupJobID(job);
        create->file_paths = QStringList{path};
        create->version_flag = true;
        create->start_text = start_text;
        auto source = std::make_unique<FileConstructorInputStream>(
            vc::documents::UploadChunkBytes(options), 0, static_cast<std::uint64_t>(next.document),
            next.current_version, std::make_unique<OutputStreamArray>(), next.local_path,
            std::move(next.file), false);
        // The version records the size measured; bytes appended since are not its.
        source->LimitContentLength(next.size);
        auto send = std::make_unique<Action>();
        send->SetUploadVersion(owner.id(), kBackupDocumentKind, next.document, 0, false, std::move(source),
                               path, true, false, false, true);
        send->SetBackupJobID(job);
        if (!owner.Enqueue(std::move(create), true) || !owner.Enqueue(std::move(send), true)) {
            pump.OwnerFailed(owner.id());
            return false;
        }
        owner.PumpIfOwn();
        return true;
    }

    // The open file goes with the request, which closes it when it is dropped.
    auto action = std::make_unique<Action>();
    action->open_handles.push_back(next.file.release());
    CreateObjectEntry entry;
    auto header = std::make_unique<VellumcrestDocument>();
    header->SetDocumentName(next.name);
    header->SetPathFolders(next.folders);
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
    metadata->SetHeader(header.get());
    entry.fields.user_directory_timestamp = next.users_timestamp;
    entry.fields.object_kind = static_cast<std::uint32_t>(kBackupDocumentKind);
    entry.fields.lock_after_creation = true;
    entry.fields.unique_id = next.unique_id;
    entry.fields.first_version_value = kCreateOnce;
    entry.fields.share_list.set_share(user.toStdString(), kFullRights);
    entry.header = std::move(header);
    entry.metadata = std::move(metadata);
    entry.first_version_metadata = std::move(version_metadata);
    std::vector<CreateObjectEntry> entries;
    entries.push_back(std::move(entry));
    action->SetCreateObjects(owner.id(), kBackupDocumentKind, std::move(entries), false);
    action->SetBackupJobID(job);
    // Not shown as new documents: the run goes on behind whatever area the
    // person is in, and showing them would switch it to the documents.
    action->version_flag = true;
    action->file_paths = QStringList{path};
    action->version_numbers.push_back(kFirstVersion);
    action->selection_flags.push_back(true);
    action->start_text = start_text;
    if (!owner.Enqueue(std::move(action), true)) {
        pump.OwnerFailed(owner.id());
        return false;
    }
    owner.PumpIfOwn();
    return true;
}

} // namespace

void CDocInterface::UploadNextFile(std::int64_t job)
{
    if (state_ == nullptr)
        return;
    vc::shell::BackupArea& backup = ports_.central.Backup();
    std::int64_t iterator_id = 0;
    // The backup state and this state are stored apart: after a crash
    // between the two stores either may lack the run.
    if (!backup.GetBackupIteratorID(job, iterator_id)) {
        LogMessageFormat(
            "CDocInterface::UploadNextFile: backup job %lld runs no file walk; its walk is forgotten",
            static_cast<long long>(job));
        ForgetBackupWalks(*state_, job);
        return;
    }
    if (!HasFileIterator(*state_, iterator_id)) {
        LogMessageFormat(
            "CDocInterface::UploadNextFile: the file walk %lld of backup job %lld is gone; the run ends",
            static_cast<long long>(iterator_id), static_cast<long long>(job));
        backup.UploadRunReport(job);
        return;
    }
    VellumcrestFileIterator* iterator = nullptr;
    DocumentCreateSettings* settings = nullptr;
    state_->GetFileIteratorInfo(iterator_id, iterator, settings);

    // A late answer of the run's last upload finds the walk at its end: the
    // run's report went up when it got there.
    if (iterator->GetIndex() >= iterator->GetPathCount()) {
        LogMessageFormat("CDocInterface::UploadNextFile: the file walk of backup job %lld has ended",
                         static_cast<long long>(job));
        return;
    }
    bool reported = false;
    const auto report = [&](const std::string& path, std::uint32_t code) {
        backup.ReportFileFailure(job, path, code);
        reported = true;
    };
    // Once, as the step leaves, for every file it passed over.
    const auto store_reports = [&] {
        if (!reported)
            return;
        backup.StoreRunProgress();
        backup.RefreshJob(job);
    };
    // Fills in the walk's current file: nothing when it is ready to be
    // stored, else the code that passes it over in the run report.
    const auto prepare = [&](BackupFile& file) -> std::optional<std::uint32_t> {
        file.untranslated_path = iterator->GetCurrentFileUntranslatedPath();
        file.local_path = iterator->GetCurrentFileLocalPath();
        iterator->GetCurrentFileVellumcrestPath(file.folders, file.name);
        std::vector<std::string> unique_id_parts;
        VellumcrestDocument::BuildUniqueIDFolders(file.name, file.folders, unique_id_parts);
        // A failed lookup would leave the run without an end: the file is
        // reported and the walk goes on.
        if (!ports_.engine.make_object_unique_id(file.unique_id, unique_id_parts) ||
            !ports_.engine.fetch_matching_object_unique_id(file.unique_id, file.document))
            return Report::kStatusUnknownError;
        if (file.document != 0) {
            vellumcrest_object_info info;
            if (!FetchObjectInfo(info, true, file.document, kBackupTargetMask))
                return Report::kStatusDocumentAccessFailed;
            const auto* held = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
            if (held == nullptr)
                return Report::kStatusDocumentAccessFailed;
            // Another file's document: this file is not stored, and that
            // document gets no version of it.
            // The part of the store path that the file's local path gives (the
            // folders below the job's and the name) must be the document's
            // exactly; the folders the job names may differ in case, as they
            // do once the job is renamed in case, and still hold the same files.
            if (held->MatchPath(file.folders, file.name, iterator->GetJobFolderCount()) !=
                VellumcrestDocument::PathMatch::kSame) {
                LogMessageFormat("CDocInterface::UploadNextFile: %s shares its unique id with document %lld "
                                 "of another file; it is not stored",
                                 file.local_path.c_str(), static_cast<long long>(file.document));
                return Report::kStatusDuplicateId;
            }
            // Only the holder of the document's lock on this computer may add a version.
            if (!info.get_is_locked_locally())
                return Report::kStatusDocumentNotLocked;
            // No version can follow an unfinished one: the file finishes it,
            // after the bytes the local copy lacks of it.
            if (info.get_has_incomplete_version()) {
                file.unfinished = vc::documents::FindUnfinishedBackupVersion(ports_.engine, file.document);
                if (!file.unfinished)
                    return Report::kStatusDocumentAccessFailed;
            } else if (info.get_is_unsynchronized()) {
                return Report::kStatusContentNotDownloaded;
            }
            if ((info.get_current_user_permissions() & kVersionUploadPermission) == 0)
                return Report::kStatusNoVersionPermission;
            file.timestamp = info.timestamp;
            file.current_version = info.current_version_id;
        } else {
            // A new document's share list is made against the current users.
            std::unique_ptr<vellumcrest_user_info> users;
            if (!ports_.engine.get_local_users_info(users) || users == nullptr)
                return Report::kStatusUnknownError;
            file.users_timestamp = users->get_newest_user_timestamp();
        }
        std::uint32_t code = Report::kStatusFileAccessFailed;
        file.file = OpenBackupFile(file.local_path, file.size, code);
        if (!file.file.is_open())
            return code;
        // A file of another size than the unfinished version's cannot be
        // what it started to hold, now or at any later run: the version is
        // rolled back, and this run reports the file. The next run finds the
        // document without it and stores what the disk then holds.
        if (file.unfinished && file.unfinished->size != file.size) {
            LogMessageFormat("CDocInterface::UploadNextFile: %s no longer has the length of the unfinished "
                             "version %u of document %lld; the version is rolled back",
                             file.local_path.c_str(), file.unfinished->version,
                             static_cast<long long>(file.document));
            if (!vc::documents::QueueUnfinishedVersionRollback(ports_.central.Pump(), *state_, file.document,
                                                               *file.unfinished, job))
                LogMessageFormat(
                    "CDocInterface::UploadNextFile: the rollback of document %lld was not queued",
                    static_cast<long long>(file.document));
            return Report::kStatusDocumentAccessFailed;
        }
        return std::nullopt;
    };
    for (iterator->AdvanceIndex(); iterator->GetIndex() < iterator->GetPathCount();
         iterator->AdvanceIndex()) {
        BackupFile next;
        if (const std::optional<std::uint32_t> passed_over = prepare(next)) {
            report(next.untranslated_path, *passed_over);
            continue;
        }
        const bool queued =
            next.unfinished
                ? vc::documents::QueueUnfinishedVersionUpload(
                      ports_.central.Pump(), *state_, ports_.frame.GetUserOptions(), next.document,
                      *next.unfinished, {job, next.local_path, next.name, std::move(next.file)})
                : QueueBackupFile(ports_.central.Pump(), ports_.frame.GetUserOptions(), GetCurrentUserName(),
                                  job, next);
        if (queued) {
            store_reports();
            state_->FileIteratorChanged(iterator_id);
            return;
        }
        // What the file queued is withdrawn; the run must still end, so the
        // file is reported and the walk goes on.
        LogMessageFormat("CDocInterface::UploadNextFile: the request queue refused the backup of %s",
                         next.local_path.c_str());
        report(next.untranslated_path, Report::kStatusUnknownError);
    }
    store_reports();
    state_->FileIteratorChanged(iterator_id);
    backup.UploadRunReport(job);
}
