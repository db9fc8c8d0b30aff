// The restoration of what the last session left unfinished: read-only
// copies brought in line with their documents (renamed, or wiped when the
// document went or was checked out meanwhile, after a question when the user
// changed one), checked-out copies whose lock was lost, and the uploads,
// batch imports, copy jobs and downloads the user may resume. After every
// question the session must still be up.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The restore steps ask for both parts in one request: DocumentOf needs the header object, and
// is_locked_locally is read from the lock part. RestoreTransfers adds the version summary to
// these.
constexpr std::uint32_t kLockInfo = vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kLock;

bool RestoredFileExists(const std::string& path)
{
    struct stat status
    {
    };
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone. A call that fails for another reason, such as a folder that may not be searched,
    // counts as a missing file too.
    return ::lstat(path.c_str(), &status) == 0;
}

QString NameOfFile(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// Gives null when the header was not fetched or the object is not a document, so callers test the
// result before they use it. They also keep info alive for as long as they hold the pointer.
const VellumcrestDocument* DocumentOf(const vellumcrest_object_info& info)
{
    if (!info.has(vellumcrest_object_info::kHeaderObject))
        return nullptr;
    return dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
}

// The resume question of batch imports and copy jobs.
QString ResumeQuestion(const char* what, int count, const char* one, const char* several)
{
    // The plural starts at two: with count 1 and "copy job" the text opens with "You have 1 copy
    // job in progress" and closes with the singular phrase, while count 2 gives "2 copy jobs" and
    // closes with the phrase for several.
    const bool many = count > 1;
    return QString::asprintf("You have %d %s%s in progress. If you choose not to resume %s, %s will be "
                             "cancelled.\n\nDo you wish to resume %s?",
                             count, what, many ? "s" : "", many ? "then" : "it", many ? "they" : "it",
                             many ? several : one);
}

} // namespace

// Runs the four restore steps in a fixed order and gathers in changed_ids the documents whose
// entries they touched. A false result means a step stopped early; changed_ids then still holds
// what was gathered up to that point, and the same id may appear more than once.
bool CDocInterface::SessionStateRestore(std::vector<std::int64_t>& changed_ids)
{
    if (state_ == nullptr)
        VC_FATAL("CDocInterface::SessionStateInit");
    changed_ids.clear();
    wipe_list_.clear();
    // The steps change the state entry by entry; with storing suspended those changes are written
    // together at the end. From here on each return has to go through finish, or storing would
    // stay suspended.
    state_->SetStoringSuspended(true);
    const auto finish = [this](bool result) {
        state_->SetStoringSuspended(false);
        if (state_->IsStorePending())
            state_->Store();
        return result;
    };

    // Offline the load is not tried at all. A failed load is only reported: the restore goes on
    // afterwards as long as the session is still up.
    if (IsOnlineNow() && !state_->LoadCopyJobMasterObjects()) {
        Ask(QStringLiteral(
                "Unable to load one or more copy job master objects. Some copy jobs will not continue."),
            PromptIcon::Warning, PromptButtons::Ok);
        if (!IsSessionUp())
            return finish(false);
    }
    // The first step that returns false keeps the later ones from running. Checked-out copies come
    // before transfers because that step may remove upload records, and RestoreTransfers must read
    // the list without them.
    if (!RestoreReadOnlyCopies(changed_ids) || !RestoreCheckedOutCopies(changed_ids) ||
        !RestoreTransfers(changed_ids) || !RestoreDownloads(changed_ids))
        return finish(false);
    return finish(true);
}

// Walks the read-only copies once and either keeps, renames or dooms each. Doomed copies are only
// collected during the walk; ReleaseViewingCopies then decides which of them are wiped, so no file
// is deleted while the walk still runs.
bool CDocInterface::RestoreReadOnlyCopies(std::vector<std::int64_t>& changed_ids)
{
    std::vector<std::int64_t> ids;
    std::vector<std::string> paths;
    state_->GetWorkFiles(false, ids, &paths);
    // The entries of the copies that go stay until the copies are sorted
    // out: the change check reads what was recorded when each was written.
    std::vector<std::int64_t> doomed_ids;
    QStringList doomed;
    // The two doomed lists grow together, so the same index means the same copy in both when they
    // are handed to ReleaseViewingCopies. The state entry is deliberately left alone here.
    const auto drop = [&](std::int64_t id, const std::string& path) {
        doomed_ids.push_back(id);
        doomed.append(QString::fromStdString(path));
        changed_ids.push_back(id);
    };
    // A colleague's deletion may take thousands of the listed documents:
    // their rows leave together at the end of the walk.
    std::optional<RowRemovalScope> removals(std::in_place, *this);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int64_t id = ids[i];
        const std::string& path = paths[i];
        // With no file on disk there is nothing to rename, compare or wipe, so the entry can go at
        // once instead of waiting with the doomed ones.
        if (!RestoredFileExists(path)) {
            state_->RemoveWork(id);
            continue;
        }
        vellumcrest_object_info info;
        bool fetched = false;
        {
            // The inner block ends the wait cursor right after the fetch, so it is not still
            // showing when a question comes up further down.
            const WaitCursor wait(ports_.waits);
            fetched = ports_.engine.get_object_info(id, kLockInfo, info);
        }
        if (!fetched) {
            RemoveFromAllFilters(id);
            drop(id, path);
            continue;
        }
        // The user holds the lock, so the document was checked out meanwhile and the read-only
        // copy no longer matches its standing.
        if (info.is_locked_locally) {
            drop(id, path);
            continue;
        }
        const VellumcrestDocument* document = DocumentOf(info);
        QStringList folders;
        QString proper_path;
        if (document != nullptr)
            for (const std::string& folder : document->GetPathFolders())
                folders.append(QString::fromStdString(folder));
        // The null test has to come first, as the second half reads the document's name. A copy
        // for which no proper path can be made is given up like one whose document is gone.
        if (document == nullptr ||
            !ports_.central.CreateWorkingFileName(
                proper_path, QString::fromStdString(document->GetDocumentName()), folders)) {
            drop(id, path);
            continue;
        }
        const std::string new_path = proper_path.toStdString();
        // Names differing in case are different files here.
        if (new_path == path)
            continue;
        // Never over another file: a rename onto a taken name fails.
        if (vc::shell::RenameNoReplace(path, new_path) == 0) {
            // The state learns the new name only after the rename has succeeded, so its entry
            // keeps pointing at the file that is really there.
            state_->SetWorkFilename(id, new_path);
            continue;
        }
        Ask(QString::asprintf("The following file could not be renamed:\n\n%s", path.c_str()),
            PromptIcon::Warning, PromptButtons::Ok);
        // Leaving here drops the doomed lists unused: nothing in them has been wiped and their
        // entries are still in the state, so a later restore meets these copies again.
        if (!IsSessionUp())
            return false;
        drop(id, path);
    }
    // The rows of documents found gone leave the list together, before any question.
    removals.reset();
    if (doomed_ids.empty())
        return true;
    // A copy the user changed (of a document someone deleted meanwhile,
    // say) is theirs to keep or drop.
    QStringList wipe;
    // Fills wipe with the copies that may go, which can be fewer than the doomed ones when the
    // user keeps a changed copy.
    if (!ReleaseViewingCopies(doomed_ids, doomed, ChangedViewingCopy::Ask, wipe))
        return false;
    if (!wipe.isEmpty())
        ports_.folders.DeleteFilesSecurely(wipe, false);
    return true;
}

// Checks each checked-out copy for three losses: the file is gone from disk, the document is gone,
// or the lock is gone. A copy with none of them is passed over untouched; the others are reported
// one by one and lose their entries.
bool CDocInterface::RestoreCheckedOutCopies(std::vector<std::int64_t>& changed_ids)
{
    std::vector<std::int64_t> ids;
    std::vector<std::string> paths;
    state_->GetWorkFiles(true, ids, &paths);
    QStringList doomed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int64_t id = ids[i];
        const std::string& path = paths[i];
        const char* verb = state_->IsUploading(id) ? "uploading" : "editing";
        const QString name = NameOfFile(path);
        QString text;
        // Stays false when the file itself is missing, since there is then nothing on disk to
        // delete.
        bool wipe = false;
        if (!RestoredFileExists(path)) {
            text = QString::asprintf("The following document, which you were %s in a previous session, no "
                                     "longer exists on disk:\n\n%s",
                                     verb, qUtf8Printable(name));
        } else {
            vellumcrest_object_info info;
            if (!ports_.engine.get_object_info(id, kLockInfo, info)) {
                RemoveFromAllFilters(id);
                text =
                    QString::asprintf("The following document, which you were %s in a previous session, no "
                                      "longer exists:\n\n%s\n\nYour lock was probably overridden by another "
                                      "user.",
                                      verb, qUtf8Printable(name));
                wipe = true;
            } else if (!info.is_locked_locally) {
                text =
                    QString::asprintf("The following document, which you were %s in a previous session, is "
                                      "no longer locked:\n\n%s\n\nYour lock was probably overridden by "
                                      "another user.",
                                      verb, qUtf8Printable(name));
                wipe = true;
            } else {
                continue;
            }
        }
        Ask(text, PromptIcon::Warning, PromptButtons::Ok);
        // The check stands before the removals, so a session lost during the message leaves this
        // copy's work and upload entries for the next restore.
        if (!IsSessionUp())
            return false;
        state_->RemoveWork(id);
        // An upload cannot go on once its working copy is given up, so its record goes too and
        // RestoreTransfers will not offer it.
        if (state_->IsUploading(id))
            state_->RemoveUpload(id);
        changed_ids.push_back(id);
        if (wipe)
            doomed.append(QString::fromStdString(path));
    }
    // The user's own edits: asked before they go.
    if (!doomed.isEmpty())
        ports_.folders.DeleteFilesSecurely(doomed, true);
    return true;
}

// Settles uploads first, then batch imports, then copy jobs, with one resume question for each
// kind. Offline it returns true at once and leaves all records in the state for a later restore.
bool CDocInterface::RestoreTransfers(std::vector<std::int64_t>& changed_ids)
{
    if (!IsOnlineNow())
        return true;
    // Has to run before the lists below are read, so that they include what it changes in the
    // state.
    RecordInterruptedImportUploads();
    std::vector<std::int64_t> upload_ids;
    std::vector<std::string> sources;
    state_->GetUploads(upload_ids, sources);
    std::vector<std::int64_t> iterator_ids;
    state_->GetFileIteratorIDs(iterator_ids);
    std::vector<std::int64_t> job_ids;
    state_->GetCopyJobIDs(job_ids);
    // Takes an id out of a list; an id that is not in it changes nothing, so several uploads may
    // name the same import or job.
    const auto forget = [](std::vector<std::int64_t>& list, std::int64_t id) {
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
    };

    std::vector<std::int64_t> resume;
    for (const std::int64_t id : upload_ids) {
        CDocState::UploadInfo upload;
        // The id was just listed by the same state, so a missing record means the state
        // contradicts itself, and the restore does not go on.
        if (!state_->GetUploadInfo(id, upload))
            VC_FATAL("CDocInterface::SessionStateInit");
        vellumcrest_object_info info;
        const bool fetched =
            ports_.engine.get_object_info(id, kLockInfo | vellumcrest_object_info::kVersionSummary, info);
        const VellumcrestDocument* document = fetched ? DocumentOf(info) : nullptr;
        // Without a document the message falls back on the name of the file being uploaded.
        const QString name = document != nullptr ? QString::fromStdString(document->GetDocumentName())
                                                 : NameOfFile(upload.source_file);
        if (!fetched) {
            RemoveFromAllFilters(id);
            Ask(QString::asprintf(
                    "The following document, which you were uploading in a previous session, no "
                    "longer exists:\n\n%s\n\nYour lock was probably overridden by another user.",
                    qUtf8Printable(name)),
                PromptIcon::Warning, PromptButtons::Ok);
            if (!IsSessionUp())
                return false;
            state_->RemoveUpload(id);
            changed_ids.push_back(id);
            continue;
        }
        if (!info.is_locked_locally) {
            // A lost lock is normal when the upload did complete: if the last complete version is
            // the one this record was uploading, say 12 and 12, the record goes without a warning.
            // With 11 and 12 the user is told first.
            const bool finished = info.has(vellumcrest_object_info::kVersionSummary) &&
                                  info.get_last_complete_version_id() == upload.version;
            if (!finished) {
                Ask(QString::asprintf(
                        "The following document, which you were uploading in a previous session, "
                        "is no longer locked:\n\n%s\n\nYour lock was probably overridden by "
                        "another user.",
                        qUtf8Printable(name)),
                    PromptIcon::Warning, PromptButtons::Ok);
                if (!IsSessionUp())
                    return false;
            }
            state_->RemoveUpload(id);
            changed_ids.push_back(id);
            continue;
        }
        // The lock is still held but no incomplete version is reported, so there is nothing to
        // continue and the record goes without a message.
        if (!info.has(vellumcrest_object_info::kVersionSummary) || !info.get_has_incomplete_version()) {
            state_->RemoveUpload(id);
            changed_ids.push_back(id);
            continue;
        }
        if (upload.active)
            resume.push_back(id);
        // The upload's resumption carries its import or copy job on.
        if (upload.file_iterator_id != 0)
            forget(iterator_ids, upload.file_iterator_id);
        if (upload.copy_job_id != 0)
            forget(job_ids, upload.copy_job_id);
    }

    if (!resume.empty()) {
        const PromptAnswer answer =
            Ask(QStringLiteral("Do you wish to resume your uploads from the previous session?"),
                PromptIcon::Question, PromptButtons::YesNo);
        // A No is recorded before the session check, so it holds even if the session went during
        // the question. The records are kept, merely inactive, and are not offered here again.
        if (answer != PromptAnswer::Yes) {
            for (const std::int64_t id : resume) {
                state_->SetUploadActive(id, false);
                changed_ids.push_back(id);
            }
        }
        if (!IsSessionUp())
            return false;
        if (answer == PromptAnswer::Yes) {
            // A resume called off leaves its records, inactive or not, for a later one.
            bool cancelled = false;
            ResumeTransfers(resume, cancelled, 0);
            changed_ids.insert(changed_ids.end(), resume.begin(), resume.end());
            if (!IsSessionUp())
                return false;
        }
    }

    std::vector<std::int64_t> imports;
    for (const std::int64_t id : iterator_ids) {
        VellumcrestFileIterator* iterator = nullptr;
        DocumentCreateSettings* settings = nullptr;
        state_->GetFileIteratorInfo(id, iterator, settings);
        // The file in hand may not have been created yet, the last one too:
        // the resume takes it again and passes over it once its document
        // exists.
        if (iterator == nullptr || iterator->GetIndex() >= iterator->GetPathCount()) {
            // The index counts from zero: with 3 paths, index 2 is the last file and still worth
            // resuming, while index 3 is past the end and the record goes.
            state_->RemoveFileIteratorInfo(id);
            continue;
        }
        // A backup run's walk is no import: the backup controller carries
        // its run on, and a No here would end the run without its files.
        if (iterator->GetKind() != VellumcrestFileIterator::kBackupJob)
            imports.push_back(id);
    }
    if (!imports.empty()) {
        const PromptAnswer answer = Ask(
            ResumeQuestion("batch import", static_cast<int>(imports.size()), "this import", "these imports"),
            PromptIcon::Question, PromptButtons::YesNo);
        if (!IsSessionUp())
            return false;
        // Unlike a declined upload, a declined import loses its record for good. The session check
        // above comes first, so an answer given as the session went cancels nothing.
        if (answer != PromptAnswer::Yes) {
            for (const std::int64_t id : imports)
                state_->RemoveFileIteratorInfo(id);
        } else {
            for (const std::int64_t id : imports) {
                ImportNextFile(id, 0, true);
                if (!IsSessionUp())
                    return false;
            }
        }
    }

    if (!job_ids.empty()) {
        const PromptAnswer answer =
            Ask(ResumeQuestion("copy job", static_cast<int>(job_ids.size()), "this job", "these jobs"),
                PromptIcon::Question, PromptButtons::YesNo);
        if (!IsSessionUp())
            return false;
        if (answer != PromptAnswer::Yes) {
            for (const std::int64_t id : job_ids)
                state_->RemoveCopyJob(id);
        } else {
            // Each job is started in turn with a session check after it; when the session goes,
            // the jobs not yet reached keep their records.
            for (const std::int64_t id : job_ids) {
                CopyNextFile(id, true);
                if (!IsSessionUp())
                    return false;
            }
        }
    }
    return true;
}

// One question covers all stored downloads. Offline, or with none stored, it returns true without
// asking and the records stay as they are.
bool CDocInterface::RestoreDownloads(std::vector<std::int64_t>& changed_ids)
{
    std::vector<std::int64_t> iterators;
    state_->GetDownloadIteratorIDs(iterators);
    if (iterators.empty() || !IsOnlineNow())
        return true;
    const PromptAnswer answer =
        Ask(QStringLiteral("Do you wish to resume your downloads from the previous session?"),
            PromptIcon::Question, PromptButtons::YesNo);
    if (!IsSessionUp())
        return false;
    if (answer == PromptAnswer::Yes) {
        bool queued = false;
        for (const std::int64_t id : iterators) {
            const auto total = static_cast<std::int32_t>(state_->GetDownloadIteratorInfo(id).size());
            // A stored walk with nothing left has nothing to resume.
            if (total == 0) {
                state_->RemoveDownloadIteratorInfo(id);
                continue;
            }
            FollowUps none;
            // The call stands left of the || so that it runs for every walk; the other way round,
            // the first success would skip the rest. One post to the pump after the loop then
            // serves them all.
            queued = DownloadNextDocument(id, total, true, false, none, false) || queued;
        }
        if (queued)
            ports_.central.Pump().PostPumpActions();
    } else {
        for (const std::int64_t id : iterators) {
            // The ids are copied into changed_ids before the record is removed, as the reference
            // may point into that very record.
            const std::vector<std::int64_t>& ids = state_->GetDownloadIteratorInfo(id);
            changed_ids.insert(changed_ids.end(), ids.begin(), ids.end());
            state_->RemoveDownloadIteratorInfo(id);
        }
    }
    return true;
}
