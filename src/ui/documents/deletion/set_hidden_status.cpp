// Marking documents for deletion and restoring them: the hidden mark in the
// user's own private data, which moves a document between the ordinary
// filters and the Deleted filter for this user alone.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/deletion/deletion_texts.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/options/user_options.h"

#include <algorithm>

namespace texts = vc::documents::deletion;

bool CDocInterface::SetHiddenStatus(bool hidden, const std::vector<std::int64_t>& ids, std::uint32_t owner_id)
{
    if (IsLockedOut() || ids.empty() || !CanStartTransaction(true))
        return false;
    CDocState& state = GetStateObject();
    std::vector<std::int64_t> accepted;
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    std::vector<std::int64_t> wiped_ids;
    QStringList wiped_files;
    bool yes_to_all = false;
    bool told_locked = false;
    const bool several = ids.size() > 1;
    {
        const WaitCursor wait(ports_.waits);
        for (std::size_t i = ids.size(); i-- > 0;) {
            const std::int64_t id = ids[i];
            vellumcrest_object_info info;
            if (!FetchObjectInfo(info, true, id, texts::kHiddenFetchMask)) {
                Ask(QString::fromLatin1(texts::kDocumentVanished), PromptIcon::Warning, PromptButtons::Ok);
                return false;
            }
            if (GetPrivateDataHiddenFlag(&info, id) == hidden)
                continue;
            if (hidden) {
                if (info.get_is_locked_locally()) {
                    if (!told_locked) {
                        told_locked = true;
                        if (Ask(QString::fromLatin1(texts::kCannotMarkLocked), PromptIcon::Warning,
                                PromptButtons::OkCancel) != PromptAnswer::Ok ||
                            !IsSessionUp())
                            return false;
                    }
                    continue;
                }
                // While the user does not want the question, every document is taken.
                if (!yes_to_all && !ports_.central.GetUserOptions().Items().confirm_document_deletion)
                    yes_to_all = true;
                if (!yes_to_all) {
                    const int answer = ports_.dialogs.MarkHiddenDocConfirm(
                        GetHeaderName(id), several, ports_.central, ports_.dialog_parent);
                    switch (answer) {
                    case kPromptOk:
                        break;
                    case kIdYesToAll:
                        yes_to_all = true;
                        break;
                    case kIdSkipFile:
                        continue;
                    case kPromptCancel:
                    case kPromptKilled:
                        return false;
                    default:
                        VC_FATAL_TEXT("CDocInterface::SetHiddenStatus", "unexpected prompt result");
                    }
                }
            }
            // Only a viewing copy goes with the mark: a checked-out work
            // file (a document marked elsewhere while edited here) holds the
            // user's edits and keeps its file and its record.
            std::uint32_t version = 0;
            bool locked = false;
            std::string work_file;
            if (state.GetWorkInfo(id, version, locked, work_file) && !locked) {
                wiped_ids.push_back(id);
                wiped_files.append(QString::fromStdString(work_file));
            }
            auto change = std::make_unique<VellumcrestDocumentPrivateDataChanges>();
            change->ChangeMask = VellumcrestDocumentPrivateDataChanges::kHidden;
            change->Hidden = hidden;
            changes.push_back(std::move(change));
            accepted.push_back(id);
        }
    }
    if (accepted.empty())
        return false;
    if (accepted.size() != changes.size())
        VC_FATAL("CDocInterface::SetHiddenStatus");
    // Gathered from the last document to the first: turned round once.
    std::reverse(accepted.begin(), accepted.end());
    std::reverse(changes.begin(), changes.end());

    if (!wiped_files.isEmpty()) {
        // A copy the user changed is asked about; Cancel ends the command
        // before anything is wiped or queued. A copy kept is the user's own
        // file now, no longer the document's.
        QStringList wipe;
        if (!ReleaseViewingCopies(wiped_ids, wiped_files, ChangedViewingCopy::AskOrCancel, wipe))
            return false;
        if (!wipe.isEmpty())
            ports_.folders.DeleteFilesSecurely(wipe, false);
        state.Store();
        DisplayDocument(wiped_ids);
    }

    vc::documents::CommandOwner owner(ports_.central.Pump(), owner_id);
    auto action = std::make_unique<Action>();
    const std::size_t count = accepted.size();
    action->SetPrivateData(owner.id(), vc::documents::kDocumentKind, accepted, std::move(changes));
    action->start_text =
        vc::documents::DocumentCountText(hidden ? texts::kMarkStart : texts::kRestoreStart, count);
    action->completion_text = QString::fromLatin1(hidden ? texts::kMarkComplete : texts::kRestoreComplete);
    if (!owner.Enqueue(std::move(action), true))
        return false;
    owner.PumpIfOwn();
    return true;
}

bool CDocInterface::RestoreDeletedDocument()
{
    std::vector<std::int64_t> ids;
    View().GetSelectedObjectIDs(ids);
    if (ids.empty())
        return false;
    return SetHiddenStatus(false, ids, 0);
}
