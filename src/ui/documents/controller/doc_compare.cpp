// Compare Changes: a document's work file against its newest stored version.
// Both sides are copied into the user's temporary folder under names that
// tell them apart, and the copies go to the user's comparison program, the
// older side as the original. Without a program configured the user is asked
// for one first; choosing none downloads and copies nothing. The work file itself is never changed.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/copy_file_no_follow.h"
#include "ui/documents/controller/compare_file_names.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/main_frame_port.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::int32_t kCompareChangesStep = 50;
constexpr std::int64_t kCompareDocumentKind = 1;
constexpr int kCompareWarning = 1;

constexpr std::uint32_t kCompareFetchMask = vellumcrest_object_info::kVersionSummary |
                                            vellumcrest_object_info::kHeaderObject |
                                            vellumcrest_object_info::kLock;

const char* const kCompareUploadingQuestion =
    "This document currently has a new version being uploaded to the server that is not yet complete.\n"
    "The version you will be comparing is the last complete version.\n\nDo you wish to continue?";
const char* const kCompareNothingDownloaded =
    "This document has no complete version downloaded.\nPlease connect in "
    "online mode, download, and try again.";
const char* const kCompareOlderDownloadQuestion =
    "This document does not have its newest version downloaded and so that version cannot be compared.\n\n"
    "Do you wish instead to compare the most recent version that you have downloaded?";
const char* const kCompareWorkFileGone = "The work file is no longer on disk and so cannot be compared.";
const char* const kCompareCloseToCopy = "It must be closed so that it can be copied and compared.";
const char* const kCompareCopyFailed =
    "Unable to copy file to temporary directory.\nCompare cannot continue.";
const char* const kCompareWriteFailed =
    "Failed to write comparison file to disk.\nComparison cannot continue.";
const char* const kCompareChangedViewCopy =
    "This file was opened for viewing (read-only, not locked), but has since been changed on disk.\n"
    "It will be considered the newer version in this comparison.";
const char* const kComparePreparing = "Preparing for comparison...";
const char* const kComparePreparationFailed = "Comparison preparation failed";
const char* const kComparePreparationAborted = "Comparison preparation aborted";
const char* const kComparePreparationComplete = "Comparison preparation complete";

// Writable on this system: the owner may write.
bool IsCompareWorkFileWritable(const std::string& path)
{
    // A failed stat, as for a missing file, counts as not writable. Only the owner's bit matters:
    // mode 0444 gives false, 0644 gives true.
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

} // namespace

// One run of Compare Changes over one document.
class CDocInterface::CompareRun
{
public:
    CompareRun(CDocInterface& doc, std::int64_t id) : doc_(doc), id_(id) {}

    // Runs the steps in a fixed order, because each one fills fields that later ones read. The
    // answer is true only when DownloadPrompt put true into result_; a comparison that was handed
    // to the comparison program also answers false.
    bool Run();

private:
    // Step 2: false ends the run with result_.
    bool CheckVersions();
    bool DownloadPrompt();
    // The temporary copies; false ends the run (reported).
    bool PrepareNames();
    bool CheckWorkFile();
    bool CopyWorkFile();
    bool WriteVersion();
    bool IsWorkFileNewer();
    void Failed(const char* box);
    PromptAnswer Ask(const char* text, PromptIcon icon, PromptButtons buttons)
    {
        return doc_.Ask(QString::fromLatin1(text), icon, buttons);
    }
    const VellumcrestDocument* Document() const
    {
        // Null when the header object is missing or of another type. Run tests for that once, so
        // PrepareNames can dereference the result.
        return dynamic_cast<const VellumcrestDocument*>(info_.get_header_object());
    }
    // An empty name means that no temporary file can be used, so each caller tests for it before
    // going on.
    QString TempName(const QString& file_name) { return doc_.ports_.folders.CreateTempFileName(file_name); }

    // A reference, so a run must not outlive its controller; CompareChanges keeps the run on the
    // stack for a single call.
    CDocInterface& doc_;
    const std::int64_t id_;
    vellumcrest_object_info info_;
    // What Run answers when CheckVersions ends it; it stays false unless a download was confirmed.
    bool result_ = false;
    QString base_;
    QString extension_;
    std::uint32_t version_ = 0;
    bool locked_ = false;
    std::string work_file_;
    QString work_copy_;
    QString version_copy_;
};

bool CDocInterface::CompareChangesCommand()
{
    if (IsLockedOut())
        return false;
    // An id of 0 ends the command here, before a run is created.
    const std::int64_t id = View().GetSelectedRowUserData();
    return id != 0 && CompareChanges(id);
}

bool CDocInterface::CompareChanges(std::int64_t id)
{
    CompareRun run(*this, id);
    return run.Run();
}

bool CDocInterface::CompareRun::Run()
{
    if (doc_.IsLockedOut() || !doc_.HasStateObject())
        return false;
    if (!doc_.FetchObjectInfo(info_, false, id_, kCompareFetchMask))
        return false;
    // Has to follow the fetch, since both tests read info_. The null test also protects
    // PrepareNames, which uses the document without testing it again.
    if (!doc_.IsTextDocument(info_) || Document() == nullptr)
        return false;
    // Nothing is downloaded or copied for a comparison that cannot run.
    if (doc_.CompareProgramOrAsk().isEmpty())
        return false;
    // False covers both a refusal and a switch to downloading; result_ tells the two apart for the
    // caller.
    if (!CheckVersions())
        return result_;
    // Must precede CheckWorkFile, CopyWorkFile and IsWorkFileNewer, which use work_file_ and
    // locked_. PrepareNames assigns version_ anew, so the later steps work with its value and not
    // with one from this call.
    if (!doc_.GetStateObject().GetWorkInfo(id_, version_, locked_, work_file_))
        return false;
    // The names come first because both copies are written to them, and the work file is checked
    // before it is copied. The first step that fails stops the chain.
    if (!PrepareNames() || !CheckWorkFile() || !CopyWorkFile() || !WriteVersion())
        return false;

    doc_.ports_.frame.ShowStatusMessage(QString::fromLatin1(kComparePreparationComplete), {});
    doc_.ports_.central.DoWarning(kCompareWarning, doc_.ports_.dialog_parent);
    // The session can end while a message is open, so it is tested after the warning and again
    // after IsWorkFileNewer, which may show a box of its own.
    if (!doc_.IsSessionUp())
        return false;
    // Decided before the output name is made, because both that name and the order of the two
    // sides below depend on it.
    const bool work_newer = IsWorkFileNewer();
    if (!doc_.IsSessionUp())
        return false;
    const QString output = TempName(CompareOutputFileName(base_, extension_, version_, work_newer));
    if (output.isEmpty()) {
        Failed(kCompareWriteFailed);
        return false;
    }
    // The older side is the original.
    if (work_newer)
        doc_.ShowDifferences(version_copy_, work_copy_, output);
    else
        doc_.ShowDifferences(work_copy_, version_copy_, output);
    return false;
}

bool CDocInterface::CompareRun::CheckVersions()
{
    // The three texts cover a newer version still being uploaded, no complete version downloaded,
    // and only an older one downloaded.
    const QuestionOutcome outcome = doc_.AskAboutVersions(
        info_, {kCompareUploadingQuestion, kCompareNothingDownloaded, kCompareOlderDownloadQuestion});
    // Download leads to the prompt and still ends this run, since the comparison then has to wait
    // for the content. GoOn continues, and any other outcome ends the run with result_ still
    // false.
    if (outcome == QuestionOutcome::Download)
        result_ = DownloadPrompt();
    return outcome == QuestionOutcome::GoOn;
}

bool CDocInterface::CompareRun::DownloadPrompt()
{
    const int answer = doc_.ports_.dialogs.DownloadAndCommandPrompt(
        false, QStringLiteral("compared"), QStringLiteral("Compare"), true, doc_.ports_.central,
        info_.get_unsynchronized_versions_size(), doc_.ports_.dialog_parent);
    // Two answers start a download: kPromptOk downloads and then compares, kIdDownloadOnly leaves
    // out the comparison. Any other answer changes nothing.
    if (answer != kPromptOk && answer != kIdDownloadOnly)
        return false;
    const bool download_and_compare = answer == kPromptOk;
    FollowUps continuations;
    if (download_and_compare) {
        // The follow-up carries the document's id because this run is gone by the time the
        // download is complete. For a download alone the list stays empty.
        auto step = std::make_unique<Action>();
        step->type = kCompareChangesStep;
        step->object_kind = kCompareDocumentKind;
        step->object_ids = {id_};
        continuations.push_back(std::move(step));
    }
    // Only a download the user waits for keeps the window busy.
    return doc_.ConfirmDownloadContent({id_}, false, true, download_and_compare, continuations);
}

bool CDocInterface::CompareRun::PrepareNames()
{
    const VellumcrestDocument& document = *Document();
    base_ = QString::fromStdString(document.GetNameWithoutExtension());
    extension_ = QString::fromStdString(document.GetExtension());
    // The older of the newest complete and the newest downloaded version:
    // offline the user agreed to the one downloaded.
    version_ = std::min(info_.get_last_complete_version_id(), info_.get_last_synchronized_version_id());
    // With newest complete version 7 and newest downloaded version 5, the minimum is 5. It is 0 as
    // soon as either id is 0, and by this point that counts as a program error, since
    // CheckVersions has already let the run go on.
    if (version_ == 0)
        VC_FATAL_TEXT("CDocInterface::CompareChanges", "no version to compare");
    // Names of other users' documents that cannot be one file name in the
    // temporary folder are refused there (and logged).
    work_copy_ = TempName(CompareWorkFileName(base_, extension_));
    if (work_copy_.isEmpty()) {
        Failed(kCompareCopyFailed);
        return false;
    }
    version_copy_ = TempName(CompareVersionFileName(base_, extension_, version_));
    if (version_copy_.isEmpty()) {
        Failed(kCompareWriteFailed);
        return false;
    }
    return true;
}

bool CDocInterface::CompareRun::CheckWorkFile()
{
    // GetWorkInfo supplies a path, which does not prove that the file still exists, so the disk is
    // asked before anything is copied.
    if (!FileExists(work_file_)) {
        Ask(kCompareWorkFileGone, PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    // Kept in a local variable because CanOpenFile receives its address; the text has to live
    // until that call returns.
    const QString reason = QString::fromLatin1(kCompareCloseToCopy);
    if (!doc_.CanOpenFile(kOpenRead, QString::fromStdString(work_file_), &reason, nullptr,
                          doc_.ports_.dialog_parent))
        return false;
    return doc_.IsSessionUp();
}

bool CDocInterface::CompareRun::CopyWorkFile()
{
    doc_.ports_.frame.ShowStatusMessage(QString::fromLatin1(kComparePreparing), {});
    int error = 0;
    {
        // The inner block ends the wait cursor before a failure is reported, so that it does not
        // stay on while the message box is open.
        const WaitCursor wait(doc_.ports_.waits);
        error = vc::shell::CopyFileNoFollow(work_file_, work_copy_.toStdString());
    }
    if (error == 0)
        return true;
    LogMessageFormat("CDocInterface::CompareChanges - CopyFile failed, GetLastError = %d", error);
    Failed(kCompareCopyFailed);
    return false;
}

bool CDocInterface::CompareRun::WriteVersion()
{
    bool aborted = false;
    bool needs_download = false;
    bool written = false;
    {
        // As in CopyWorkFile, the block limits the wait cursor to the slow call, and the results
        // are declared outside it so they can be examined afterwards.
        const WaitCursor wait(doc_.ports_.waits);
        written = doc_.WriteVersionsToDisk(nullptr, id_, version_, version_copy_, false, true, aborted,
                                           needs_download, doc_.ports_.dialog_parent);
    }
    if (written)
        return true;
    // The session ended under the reconstruction: nothing more to say.
    if (!doc_.IsSessionUp())
        return false;
    // An abort is shown in the status line alone, without the warning box that Failed would open.
    if (aborted) {
        doc_.ports_.frame.ShowStatusMessage(QString::fromLatin1(kComparePreparationAborted), {});
        return false;
    }
    // version_ is never above the newest downloaded version, so its content should be present; a
    // request to download it contradicts what CheckVersions and PrepareNames established.
    if (needs_download)
        VC_FATAL_TEXT("CDocInterface::CompareChanges", "WriteDocumentToDisk returned bNeedSynch true");
    LogMessageFormat("CDocInterface::CompareChanges - WriteDocumentToDisk returned false, GetLastError = %d",
                     errno);
    Failed(kCompareWriteFailed);
    return false;
}

bool CDocInterface::CompareRun::IsWorkFileNewer()
{
    // A locked document may have been edited here, so its work file counts as the newer side
    // whatever its permissions are.
    if (locked_)
        return true;
    // A view copy is written read-only; one the user made writable may hold
    // changes.
    if (!IsCompareWorkFileWritable(work_file_))
        return false;
    Ask(kCompareChangedViewCopy, PromptIcon::Information, PromptButtons::Ok);
    return true;
}

void CDocInterface::CompareRun::Failed(const char* box)
{
    // The box comes first, so the status line changes once the user has answered it and replaces
    // the "Preparing" text.
    Ask(box, PromptIcon::Warning, PromptButtons::Ok);
    doc_.ports_.frame.ShowStatusMessage(QString::fromLatin1(kComparePreparationFailed), {});
}
