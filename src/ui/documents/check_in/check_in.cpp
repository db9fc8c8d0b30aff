// The Check In command: which checked-out work files really changed (block
// checksums, with the delta test), the options prompt, and the requests:
// one unlock for the unchanged documents, then per changed document a new
// version and the upload of its work file.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/shell/open_regular_file.h"
#include "ui/documents/check_in/check_in_upload.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/prompts/check_in_options_dialog.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/main_frame_port.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kCheckInCode = 44;

const char* const kCannotCheckIn =
    "These documents cannot be checked in (probably because they are not locked by you).";
const char* const kFileNotFound =
    "The following file was not found on disk:\n\n%s\n\nThis document cannot be checked in.";
const char* const kCannotOpenForCheckIn = "The following file could not be opened for checking in:\n\n%s";
const char* const kOneUnchanged = "The selected document has not been changed and so will simply be "
                                  "unlocked.\n\nDo you wish to continue?";
const char* const kNoneChanged = "None of the selected documents have been changed and so they will simply "
                                 "be unlocked.\n\nDo you wish to continue?";

QString WithPath(const char* format, const std::string& path)
{
    return QString::asprintf(format, path.c_str());
}

// Opened for the upload's sequential read; the descriptor goes to the stream.
vc::platform::File OpenForUpload(const std::string& path, std::uint64_t& size)
{
    vc::platform::File file = vc::shell::OpenRegularFileToRead(path, size);
    if (file.is_open())
        static_cast<void>(::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL));
    return file;
}

} // namespace

bool CDocInterface::CheckInCommand(std::uint32_t owner_id, bool shift_held)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kCheckInCode, ids))
        return false;
    return CheckIn(ids, shift_held, owner_id);
}

bool CDocInterface::CheckInAll(std::uint32_t owner_id, bool shift_held)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    GetLocallyLockedDocumentIDs(ids);
    if (ids.empty())
        return false;
    return CheckIn(ids, shift_held, owner_id);
}

bool CDocInterface::CollectCheckInWorkFiles(std::vector<std::int64_t>& candidates,
                                            std::vector<std::int64_t>& to_check,
                                            std::vector<std::int64_t>& to_unlock)
{
    // Judged from the last to the first, listed in the order given.
    enum class Fate { Dropped, Unlock, Check };
    std::vector<Fate> fates(candidates.size(), Fate::Dropped);
    for (std::size_t i = candidates.size(); i-- > 0;) {
        const std::int64_t id = candidates[i];
        // An earlier upload left unfinished goes first; a resumed one takes
        // the document out of this check-in. So does a resume called off or
        // one whose file changed during its upload: the other documents are
        // checked in all the same.
        bool cancelled = false;
        std::vector<std::int64_t> changed_sources;
        if (ResumeTransfers({id}, cancelled, 0, &changed_sources))
            continue;
        if (cancelled) {
            if (!IsSessionUp())
                return false;
            continue;
        }
        if (!changed_sources.empty()) {
            OfferToDropUnfinishedVersion(id);
            if (!IsSessionUp())
                return false;
            continue;
        }
        std::string path;
        if (!IsOpenForEditing(id, path)) {
            fates[i] = Fate::Unlock;
            continue;
        }
        const QString shown = QString::fromStdString(path);
        int error = 0;
        bool skipped = false;
        while (!skipped && !vc::shell::LocalFolders::CanOpenFileExclusive(shown, &error)) {
            if (error == ENOENT || error == ENOTDIR) {
                Ask(WithPath(kFileNotFound, path), PromptIcon::Warning, PromptButtons::Ok);
                // It stays checked out; without its file there is nothing to check in.
                GetStateObject().RemoveWork(id);
                DisplayDocument(id);
                skipped = true;
                break;
            }
            switch (ports_.dialogs.CheckInProblem(shown, ports_.dialog_parent)) {
            case kPromptOk:
                break;
            case kIdSkipFile:
                skipped = true;
                break;
            case kPromptCancel:
            case kPromptKilled:
                return false;
            default:
                VC_FATAL_TEXT("CDocInterface::CheckIn", "unexpected prompt result");
            }
        }
        if (!skipped)
            fates[i] = Fate::Check;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (fates[i] == Fate::Check)
            to_check.push_back(candidates[i]);
        else if (fates[i] == Fate::Unlock)
            to_unlock.push_back(candidates[i]);
    }
    return true;
}

bool CDocInterface::OpenCheckInUploads(const std::vector<std::int64_t>& changed,
                                       const std::vector<bool>& delta, std::vector<CheckInUpload>& uploads)
{
    for (std::size_t i = 0; i < changed.size(); ++i) {
        CheckInUpload upload;
        upload.id = changed[i];
        upload.delta_candidate = delta[i];
        vellumcrest_object_info info;
        // A vanished document has left every filter.
        if (!FetchObjectInfo(info, true, upload.id, vellumcrest_object_info::kVersionSummary))
            continue;
        if (info.get_current_version_id() != info.get_last_complete_version_id()) {
            // Its unfinished upload was not resumed just now: it stays
            // checked out, and the next check-in offers the resume again.
            LogMessageFormat("CDocInterface::CheckIn: document %lld left out, its newest version %u is "
                             "incomplete",
                             static_cast<long long>(upload.id), info.get_current_version_id());
            continue;
        }
        // The options prompt ran the event loop: the lock may have gone meanwhile.
        if (!IsOpenForEditing(upload.id, upload.path)) {
            LogMessageFormat("CDocInterface::CheckIn: document %lld left out, no longer checked out here",
                             static_cast<long long>(upload.id));
            continue;
        }
        upload.timestamp = info.timestamp;
        upload.current_version = info.get_current_version_id();
        upload.file = OpenForUpload(upload.path, upload.size);
        if (!upload.file.is_open()) {
            Ask(WithPath(kCannotOpenForCheckIn, upload.path), PromptIcon::Warning, PromptButtons::Ok);
            return false;
        }
        uploads.push_back(std::move(upload));
    }
    return true;
}

bool CDocInterface::CheckIn(const std::vector<std::int64_t>& ids, bool shift_held, std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> candidates;
    SelectCheckInDocuments(ids, candidates, true, false);
    if (candidates.empty()) {
        Ask(QString::fromLatin1(kCannotCheckIn), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }
    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);

    std::vector<std::int64_t> to_check;
    std::vector<std::int64_t> to_unlock;
    if (!CollectCheckInWorkFiles(candidates, to_check, to_unlock))
        return false;

    std::vector<std::int64_t> changed;
    std::vector<bool> delta;
    if (!to_check.empty()) {
        std::vector<bool> changed_flags;
        std::vector<bool> delta_flags;
        bool cancelled = false;
        GetStateObject().CheckWorkFilesChanged(to_check, changed_flags, cancelled, &delta_flags);
        if (cancelled || !IsSessionUp() || changed_flags.size() != to_check.size())
            return false;
        for (std::size_t i = 0; i < to_check.size(); ++i) {
            if (changed_flags[i]) {
                changed.push_back(to_check[i]);
                delta.push_back(delta_flags[i]);
            } else {
                to_unlock.push_back(to_check[i]);
            }
        }
    }

    const bool show_options = shift_held || ports_.central.GetUserOptions().Items().show_check_in_options;
    CheckInChoices choices;
    if (!changed.empty() && show_options) {
        const bool shift_only = !ports_.central.GetUserOptions().Items().show_check_in_options;
        if (ports_.dialogs.CheckInOptions(changed.size() > 1, shift_only, choices, ports_.dialog_parent) !=
                kPromptOk ||
            !IsSessionUp())
            return false;
        if (StoreShowCheckInOptions(ports_.central, choices.shift_only))
            ports_.central.Pump().UpdateUserOptions(
                std::make_unique<COptions>(ports_.central.GetUserOptions()), 0);
    }

    // Every changed file is open before anything is wiped or queued, so
    // that one that cannot be read calls the check-in off with nothing done.
    std::vector<CheckInUpload> uploads;
    if (!OpenCheckInUploads(changed, delta, uploads)) {
        // A caller's owner may hold requests this check-in belonged to.
        ports_.central.Pump().OwnerFailed(owner.id());
        return false;
    }

    // Asked before anything is wiped: a No leaves every document checked out
    // with its work file. Whether anything changed counts, not whether an
    // upload is left to send (a changed document may have dropped out).
    if (changed.empty() && !to_unlock.empty() && show_options) {
        const char* question = candidates.size() == 1 ? kOneUnchanged : kNoneChanged;
        if (Ask(QString::fromLatin1(question), PromptIcon::Question, PromptButtons::YesNo) !=
                PromptAnswer::Yes ||
            !IsSessionUp())
            return false;
    }

    if (choices.secure_delete) {
        std::vector<std::int64_t> forgotten;
        QStringList doomed;
        for (const std::int64_t id : to_unlock) {
            std::string path;
            if (!GetStateObject().GetWorkFilename(id, path))
                continue;
            forgotten.push_back(id);
            doomed.append(QString::fromStdString(path));
        }
        GetStateObject().RemoveWork(forgotten);
        ports_.folders.DeleteFilesSecurely(doomed, false);
    }
    if (choices.keep_locked)
        to_unlock.clear();

    if (!to_unlock.empty()) {
        auto unlock = std::make_unique<Action>();
        unlock->SetUnlock(owner.id(), kCheckInDocumentKind, to_unlock);
        unlock->start_text = vc::documents::DocumentCountText("Unlocking %d document%s...", to_unlock.size());
        unlock->completion_text = QStringLiteral("Documents unlocked");
        if (!owner.Enqueue(std::move(unlock), true))
            return false;
    }
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        if (!QueueCheckInUpload(uploads[i], i + 1, uploads.size(), choices, owner)) {
            ports_.central.Pump().OwnerFailed(owner.id());
            return false;
        }
    }
    const bool queued = !to_unlock.empty() || !uploads.empty();
    owner.PumpIfOwn();
    return queued;
}
