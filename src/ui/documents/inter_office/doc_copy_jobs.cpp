// Documents received from another office: the package's share lists cleaned
// to this office's users, the wizard that chooses where they go, and the copy
// job that recreates them one request chain at a time. A job survives the end
// of a session: its position is stored with every step it queues, and the
// resume looks at the package's files to tell whether the interrupted step
// completed (a version file is wiped once its upload has left the queue).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/folder_files.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/inter_office/copy_job_run.h"
#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/documents/inter_office/office_user_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

namespace {

constexpr const char* kCopyNextFile = "CDocInterface::CopyNextFile";
constexpr std::int32_t kCopyWizardClosedBySession = -2;
constexpr std::int32_t kCopySetUserKeySignatures = 5;

// Every file below the folder goes, without asking: the package is in clear.
void WipePackageFiles(vc::shell::LocalFolders& folders, const std::string& folder)
{
    std::vector<std::string> files;
    GetFolderFiles(folder, true, files);
    QStringList paths;
    for (const std::string& file : files)
        paths.append(QString::fromStdString(file));
    if (!paths.isEmpty())
        folders.DeleteFilesSecurely(paths, false);
}

} // namespace

bool CDocInterface::ReceiveInterOfficeCopy(const QString& package_folder)
{
    if (state_ == nullptr || !IsOnlineStrict() || package_folder.isEmpty())
        return false;
    const std::string folder = package_folder.toStdString();
    std::unique_ptr<vellumcrest_user_info> users;
    std::unique_ptr<vellumcrest_share_groups> share_groups;
    std::unique_ptr<VellumcrestInterOfficeDocuments> package;
    auto settings = std::make_unique<DocumentCreateSettings>();
    CFolderTree folder_tree;
    {
        const WaitCursor wait(ports_.waits);
        if (!ports_.engine.get_local_users_info(users) || users == nullptr ||
            !ports_.engine.get_local_share_groups(share_groups) || share_groups == nullptr)
            return false;
        if (!VellumcrestInterOfficeDocuments::LoadFromFile(folder, package) || package == nullptr) {
            Ask(QStringLiteral("Unable to load master copy file."), PromptIcon::Error, PromptButtons::Ok);
            return false;
        }

        const OfficeUserNames names(*users, ports_.central.GetOfficeOptions().GetKeyExpiryMonths());
        vellumcrest_object_share_list combined;
        bool removed = false;
        for (std::size_t k = 0; k < package->GetCount(); ++k) {
            vellumcrest_object_share_list& list = package->Get(k).GetShareList();
            // A list out of order could not be merged; its entry cannot be trusted either.
            if (const vc::Status formed = list.check_well_formed(); !formed) {
                LogMessageFormat("CDocInterface::ReceiveInterOfficeCopy: entry %zu has a bad share list - %s",
                                 k, formed.reason().c_str());
                Ask(QStringLiteral("Unable to load master copy file."), PromptIcon::Error, PromptButtons::Ok);
                return false;
            }
            removed = names.CleanShareList(list) || removed;
            combined.combine(list);
        }
        if (removed && !package->StoreToFile(folder)) {
            Ask(QStringLiteral("Unable to write updated master copy file back to disk."), PromptIcon::Error,
                PromptButtons::Ok);
            return false;
        }
        combined.set_full_share(GetCurrentUserName().toStdString());
        settings->share_list = combined;
        settings->users_stamp = static_cast<std::uint64_t>(users->get_newest_user_timestamp());
        if (ports_.folder_tree) {
            if (const CFolderTree* live = ports_.folder_tree(); live != nullptr)
                folder_tree.CopyFrom(*live);
        }
    }

    QStringList no_files;
    CreateWizInfo info;
    info.mode = kCreateWizInterOfficeCopy;
    info.settings = settings.get();
    info.files = &no_files;
    info.users = users.get();
    info.share_groups = share_groups.get();
    info.parent = ports_.dialog_parent;
    info.folder_tree = &folder_tree;
    const int result = ports_.dialogs.CreateWizard(info);
    if (result == kCopyWizardClosedBySession)
        return false;
    users.reset();
    share_groups.reset();
    if (result != kIdWizFinish || !IsCreateSessionUsable()) {
        WipePackageFiles(ports_.folders, folder);
        ports_.frame.ShowStatusMessage(QStringLiteral("Copy aborted"), {});
        return false;
    }

    bool signatures_queued = false;
    if (info.key_signatures != nullptr && !info.key_signatures->empty()) {
        auto action = std::make_unique<Action>();
        action->type = kCopySetUserKeySignatures;
        action->owner_id = 0;
        action->key_signatures = std::move(*info.key_signatures);
        action->start_text = QStringLiteral("Updating key signatures...");
        action->completion_text = QStringLiteral("Key signatures updated");
        signatures_queued = ports_.central.Pump().EnqueueAction(std::move(action), true);
    }
    const std::int64_t job = state_->AddCopyJob(folder, std::move(package), std::move(settings));
    const bool queued = CopyNextFile(job, false);
    if (signatures_queued && !queued && IsSessionUp())
        ports_.central.Pump().PostPumpActions();
    return queued;
}

bool CDocInterface::CopyNextFile(std::int64_t job_id, bool resume)
{
    if (state_ == nullptr)
        return false;
    std::vector<std::int64_t> jobs;
    state_->GetCopyJobIDs(jobs);
    // A step queued for a job the restore cancelled meanwhile has nothing to do.
    if (std::find(jobs.begin(), jobs.end(), job_id) == jobs.end()) {
        LogMessageFormat("%s: copy job %lld no longer exists", kCopyNextFile, static_cast<long long>(job_id));
        return false;
    }
    CopyJobRun run(*this, job_id);
    return run.Next(resume);
}

CDocInterface::CopyJobRun::CopyJobRun(CDocInterface& doc, std::int64_t job_id) : doc_(doc), job_id_(job_id)
{
    doc_.state_->GetCopyJobInfo(job_id, folder_, package_, settings_, d_, v_, document_id_);
}

std::int32_t CDocInterface::CopyJobRun::EntryCount() const
{
    return static_cast<std::int32_t>(package_->GetCount());
}

std::int32_t CDocInterface::CopyJobRun::VersionCount(std::int32_t entry) const
{
    return static_cast<std::int32_t>(
        package_->Get(static_cast<std::size_t>(entry)).GetDocumentVersionCount());
}

bool CDocInterface::CopyJobRun::Next(bool resume)
{
    if (settings_ == nullptr)
        VC_FATAL(kCopyNextFile);
    // The folder and the position come from the stored state, which can be
    // damaged: a job without its folder cannot go on, and is dropped (with
    // no folder, there are no package files to wipe).
    // Versions count from 0, and -1 stands before an entry's first one.
    if (folder_.empty() || (d_ < 0 && v_ >= 0) || v_ < -1) {
        LogMessageFormat("%s: copy job %lld was stored %s, dropped", kCopyNextFile,
                         static_cast<long long>(job_id_),
                         folder_.empty() ? "without its package folder"
                         : v_ < -1       ? "at a version before the first"
                                         : "at a version of no document");
        doc_.state_->RemoveCopyJob(job_id_);
        return false;
    }
    // The package is read back from its folder when a session starts; one
    // that could not be read leaves its job waiting instead of failing.
    if (package_ == nullptr) {
        LogMessageFormat("%s: copy job %lld has no package loaded", kCopyNextFile,
                         static_cast<long long>(job_id_));
        return false;
    }
    const std::int32_t n = EntryCount();
    Step step = Step::kCreate;
    Resume decided = Resume::kMove;
    if (resume && d_ >= 0 && v_ >= 0 && d_ < n && v_ < VersionCount(d_))
        decided = CheckResume();
    switch (decided) {
    case Resume::kStop:
        return false;
    case Resume::kRedoCreate:
        step = Step::kCreate;
        break;
    case Resume::kRedoVersion:
        step = Step::kVersion;
        break;
    case Resume::kMove:
        Move(step);
        if (d_ >= n) {
            Finish();
            return false;
        }
        break;
    }

    switch (step == Step::kCreate ? CreateStep() : VersionStep()) {
    case Outcome::kQueued:
        return Queued();
    case Outcome::kSkip:
        return Skip();
    case Outcome::kStop:
        break;
    }
    return false;
}

CDocInterface::CopyJobRun::Resume CDocInterface::CopyJobRun::CheckResume()
{
    {
        vc::platform::File probe;
        if (OpenPackageVersionFile(folder_,
                                   package_->Get(static_cast<std::size_t>(d_))
                                       .GetDocumentVersionFilename(static_cast<std::size_t>(v_)),
                                   probe) != PackageFileOpen::kOpened)
            return Resume::kMove;
    }
    // The create step's own folders: the document a redone create would
    // look for is the one to find here.
    std::vector<std::string> folders;
    if (!TargetFolders(folders))
        return Resume::kMove;
    std::int64_t found = 0;
    if (!FindDocument(folders, found, nullptr))
        return Resume::kStop;
    if (found != 0 && (found == document_id_ || document_id_ == 0)) {
        vellumcrest_object_info info;
        if (doc_.FetchObjectInfo(info, true, found, vellumcrest_object_info::kVersionSummary) &&
            info.get_current_version_id() == static_cast<std::uint32_t>(v_))
            return Resume::kRedoVersion;
    }
    if (found == 0 && v_ < 1)
        return Resume::kRedoCreate;
    return Resume::kMove;
}

void CDocInterface::CopyJobRun::Move(Step& step)
{
    if (d_ < 0) {
        d_ = 0;
        v_ = 0;
        step = Step::kCreate;
        return;
    }
    if (d_ >= EntryCount())
        return;
    if (v_ + 1 < VersionCount(d_)) {
        step = v_ == -1 ? Step::kCreate : Step::kVersion;
        ++v_;
        return;
    }
    // An entry without versions still gets its create step, which skips it
    // with the reason instead of passing over it without a word.
    if (v_ == -1) {
        v_ = 0;
        step = Step::kCreate;
        return;
    }
    ++d_;
    v_ = 0;
    step = Step::kCreate;
}

void CDocInterface::CopyJobRun::Finish()
{
    doc_.state_->RemoveCopyJob(job_id_);
    WipePackageFiles(doc_.ports_.folders, folder_);
    Status(QStringLiteral("Copy complete"));
}

bool CDocInterface::CopyJobRun::Queued()
{
    doc_.state_->UpdateCopyJobInfo(job_id_, d_, v_);
    doc_.ports_.central.Pump().PostPumpActions();
    return true;
}

bool CDocInterface::CopyJobRun::Skip()
{
    d_ += 1;
    v_ = -1;
    doc_.state_->UpdateCopyJobInfo(job_id_, d_, v_);
    auto next = std::make_unique<Action>();
    next->type = kCopyNextFileStep;
    next->object_kind = kCopyDocumentKind;
    next->owner_id = 0;
    next->copy_job_id = job_id_;
    doc_.ports_.central.Pump().EnqueueAction(std::move(next), true);
    doc_.ports_.central.Pump().PostPumpActions();
    return true;
}

void CDocInterface::CopyJobRun::Status(const QString& text) const
{
    doc_.ports_.frame.ShowStatusMessage(text, {});
}

QString CDocInterface::CopyJobRun::VersionPath(std::int32_t entry, std::int32_t version) const
{
    return QString::fromStdString(
        JoinInterOfficePath(folder_, package_->Get(static_cast<std::size_t>(entry))
                                         .GetDocumentVersionFilename(static_cast<std::size_t>(version))));
}
