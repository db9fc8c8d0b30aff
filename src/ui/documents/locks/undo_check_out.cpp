// Undo Check Out: the documents this user holds checked out here are
// unlocked without a new version. An unchanged work file stays (read-only
// once the unlock completes); a changed one is wiped when the user agrees,
// and a fresh read-only copy of the current version follows the unlock. A
// newest version that never finished uploading is rolled back by the
// unlock, or the document is deleted when it has no complete version.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kUndoCheckOutCode = 45;
constexpr const char* kUndoCheckOut = "CDocInterface::UndoCheckOut";

const char* const kFileNotFound = "The following file was not found on disk:\n\n%1\n\n"
                                  "The document will be unlocked, but the file will not be securely deleted.";
const char* const kCannotUndo =
    "You cannot undo check out for any of these documents (probably because they are not locked by you).";

// What the incomplete-version prompt decided for one document.
enum class Decision { Accept, Refuse, Stop };

// Yes and Yes to All accept, No and No to All refuse, Cancel and a prompt
// closed by the session's end stop the command.
Decision IncompleteVersionDecision(int answer)
{
    switch (answer) {
    case kPromptOk:
    case kIdYesToAll:
        return Decision::Accept;
    case kIdNo:
    case kIdNoToAll:
        return Decision::Refuse;
    case kPromptCancel:
    case kPromptKilled:
        return Decision::Stop;
    default:
        VC_FATAL_TEXT(kUndoCheckOut, "unexpected prompt result");
    }
}

bool Contains(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

bool CDocInterface::UndoCheckOutCommand(std::uint32_t owner_id)
{
    // Asked before documents are selected; UndoCheckOut asks again, because it also takes calls
    // with ready ids.
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    if (!SelectDocumentsForCommand(kUndoCheckOutCode, ids))
        return false;
    return UndoCheckOut(ids, owner_id);
}

bool CDocInterface::UndoCheckOutAll(std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    std::vector<std::int64_t> ids;
    GetLocallyLockedDocumentIDs(ids);
    // Ends quietly here; an empty list handed to UndoCheckOut would run through to the message
    // that nothing can be undone.
    if (ids.empty())
        return false;
    return UndoCheckOut(ids, owner_id);
}

// Works in three passes: sort each document into unlock, delete or check by its lock, versions and
// work file; ask about the changed files; then wipe and enqueue. A document the user refuses or
// skips enters no list and keeps its check-out. Cancelling in the first two passes returns before
// any file is wiped or any request is enqueued.
bool CDocInterface::UndoCheckOut(const std::vector<std::int64_t>& ids, std::uint32_t owner_id)
{
    if (IsLockedOut())
        return false;
    CDocState& state = GetStateObject();
    std::vector<std::int64_t> to_unlock;
    std::vector<std::int64_t> to_delete;
    std::vector<std::int64_t> to_check;

    // Counts the documents handed in, not those that will need a prompt: with three ids of which
    // one is locked here, the prompt is still told there are several.
    const bool several = ids.size() > 1;
    // An "All" answer to the incomplete-version prompt decides the later ones.
    int incomplete_all_answer = 0;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, false, id,
                             vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kLock |
                                 vellumcrest_object_info::kVersionSummary))
            continue;
        // Locks held elsewhere are left to Override, which in turn passes over locks of this
        // computer. The document is skipped without a message, as is one whose info cannot be
        // fetched.
        if (!info.get_is_locked_locally())
            continue;
        if (info.get_has_incomplete_version()) {
            // 0 means that no All answer was given yet. After Yes to All on the second of four
            // documents, the third and fourth take that answer without a prompt if they have an
            // incomplete version.
            int answer = incomplete_all_answer;
            if (answer == 0) {
                const auto* document = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
                const QString name =
                    document != nullptr ? QString::fromStdString(document->GetDocumentName()) : QString();
                answer = ports_.dialogs.UndoCheckOutIncompleteVersion(name, several, ports_.dialog_parent);
                if (answer == kIdYesToAll || answer == kIdNoToAll)
                    incomplete_all_answer = answer;
            }
            // Every branch leaves the document or the command, so the work file checks below are
            // not reached from here. For an unlocked document, ServerResponseObjectsUnlocked drops
            // the pending upload and wipes its work file.
            switch (IncompleteVersionDecision(answer)) {
            case Decision::Stop:
                return false;
            case Decision::Refuse:
                continue;
            case Decision::Accept:
                // The unlock rolls the incomplete version back; without a
                // complete version there is nothing to go back to.
                if (info.get_last_complete_version_id() != 0)
                    to_unlock.push_back(id);
                else
                    to_delete.push_back(id);
                continue;
            }
        }
        std::string work_file;
        if (!IsOpenForEditing(id, work_file)) {
            to_unlock.push_back(id);
            continue;
        }
        // The file is wiped or made read-only later: nobody may hold it.
        const QString path = QString::fromStdString(work_file);
        // Repeats until the file opens exclusively, is found missing, or the user skips it or
        // cancels; Ok means try again. A break ends only this loop, so a skipped file leaves its
        // document out of the lists and still checked out.
        for (;;) {
            int error = 0;
            if (vc::shell::LocalFolders::CanOpenFileExclusive(path, &error)) {
                to_check.push_back(id);
                break;
            }
            if (error == ENOENT || error == ENOTDIR) {
                Ask(QString::fromLatin1(kFileNotFound).arg(path), PromptIcon::Warning, PromptButtons::Ok);
                // The record goes before the unlock is requested, so that the completed unlock has
                // no work file to look after for this document.
                state.RemoveWork(id);
                DisplayDocument(id);
                to_unlock.push_back(id);
                break;
            }
            const int answer = ports_.dialogs.UndoCheckOutProblem(path, ports_.dialog_parent);
            if (answer == kPromptOk)
                continue;
            if (answer == kIdSkipFile)
                break;
            if (answer == kPromptCancel || answer == kPromptKilled)
                return false;
            VC_FATAL_TEXT(kUndoCheckOut, "unexpected prompt result");
        }
    }

    std::vector<std::int64_t> discarded;
    QStringList discarded_files;
    if (!to_check.empty()) {
        std::vector<bool> changed;
        bool cancelled = false;
        // The result runs parallel to the input: changed[i] belongs to to_check[i]. The session
        // may end while the files are compared, so it is looked at again before any prompt.
        state.CheckWorkFilesChanged(to_check, changed, cancelled);
        if (cancelled || !IsSessionUp())
            return false;
        const bool several_files = to_check.size() > 1;
        bool yes_to_all = false;
        for (std::size_t i = 0; i < to_check.size(); ++i) {
            const std::int64_t id = to_check[i];
            std::string work_file;
            if (!state.GetWorkFilename(id, work_file))
                VC_FATAL_TEXT(kUndoCheckOut, "no work record");
            if (!changed[i]) {
                to_unlock.push_back(id);
                continue;
            }
            const QString path = QString::fromStdString(work_file);
            // Preset to the All answer: once yes_to_all is set, the prompt is left out and the
            // switch takes the same path as a fresh Yes to All.
            int answer = kIdYesToAll;
            if (!yes_to_all)
                answer = ports_.dialogs.UndoCheckOutChangedFile(path, several_files, ports_.dialog_parent);
            switch (answer) {
            case kIdYesToAll:
                yes_to_all = true;
                [[fallthrough]];
            case kPromptOk:
                // The document is unlocked and also gets a new copy, so its id goes to both lists.
                // The file is only noted here: the wipe waits for the last answer, so a Cancel on
                // a later file keeps this one.
                to_unlock.push_back(id);
                discarded.push_back(id);
                discarded_files.append(path);
                break;
            case kIdSkipFile:
                break;
            case kPromptCancel:
            case kPromptKilled:
                return false;
            default:
                VC_FATAL_TEXT(kUndoCheckOut, "unexpected prompt result");
            }
        }
    }

    if (!discarded.empty()) {
        // With the records gone, the completed unlock has no work file to treat for these
        // documents; their fresh copies come from the discarded ids that the unlock request
        // carries.
        state.RemoveWork(discarded);
        ports_.folders.DeleteFilesSecurely(discarded_files, false);
    }
    if (to_unlock.empty() && to_delete.empty()) {
        Ask(QString::fromLatin1(kCannotUndo), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    if (!to_unlock.empty()) {
        std::vector<std::int64_t> rewritten;
        for (const std::int64_t id : discarded)
            if (!Contains(to_delete, id))
                rewritten.push_back(id);
        if (!owner.Enqueue(vc::documents::MakeUnlockRequest(owner.id(), to_unlock, rewritten), true))
            return false;
    }
    // Both requests can go out in one command: of two documents whose incomplete version the user
    // gives up, one with last complete version 7 is in the unlock, one with 0 is in this delete.
    if (!to_delete.empty() && !owner.Enqueue(vc::documents::MakeDeleteRequest(owner.id(), to_delete), true))
        return false;
    owner.PumpIfOwn();
    return true;
}
