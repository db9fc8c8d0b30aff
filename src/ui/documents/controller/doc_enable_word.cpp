// The per-document command-enable word: which of the 31 per-document
// commands may be applied to one document, from its object information and
// the session, reduced further while the session is offline.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

namespace {

// Holds the same value as kTrulyUnreadFilter in doc_enabling.cpp, so the MarkAsRead bit and the
// MarkAllAsRead rule look at one filter. Change both together.
constexpr std::uint32_t kUnreadFilterForWord = 111;

// The pointer is borrowed from info and must not be used after info is gone. Null means that the
// private data was not loaded or is of another type, so each caller tests it before reading a
// field.
const VellumcrestDocumentPrivateData* PrivateDataOf(const vellumcrest_object_info& info)
{
    if (!info.has(vellumcrest_object_info::kPrivateData))
        return nullptr;
    return dynamic_cast<const VellumcrestDocumentPrivateData*>(info.private_data_object.get());
}

// A last complete version id of 0 means there is no finished version to open or copy, so such a
// document is not idle even when no transfer is running.
bool IsIdle(const vellumcrest_object_info& info)
{
    return !info.get_is_synchronizing() && !info.get_is_uploading() &&
           info.get_last_complete_version_id() != 0;
}

// What an offline session never allows: Mark as Read, Download, Check Out,
// Check In, Undo Check Out, Override Check Out, Delete, Restore Deleted
// Document and Move all need the office.
constexpr std::uint64_t kOnlineOnlyBits =
    CommandBit(DocCommand::MarkAsRead) | CommandBit(DocCommand::Download) | CommandBit(DocCommand::CheckOut) |
    CommandBit(DocCommand::CheckIn) | CommandBit(DocCommand::UndoCheckOut) |
    CommandBit(DocCommand::OverrideCheckOut) | CommandBit(DocCommand::Delete) |
    CommandBit(DocCommand::RestoreDeletedDocument) | CommandBit(DocCommand::Move);
// Both commands open the document for changes, so they are cleared together. The list overload
// below also uses this mask to find the words that need verified information.
constexpr std::uint64_t kEditBits = CommandBit(DocCommand::Edit) | CommandBit(DocCommand::EditWith);

// Both overloads below end here, so one document and a list are judged alike. It only clears bits,
// so applying it twice gives the same word. A document locked here but unsynchronized loses Edit
// and EditWith, and the online-only bits go whatever the two flags say.
std::uint64_t OfflineWord(std::uint64_t word, bool locked_locally, bool unsynchronized)
{
    // Offline a document can be edited only when it was checked out before
    // and every version of it is held here.
    if (!locked_locally || unsynchronized)
        word &= ~kEditBits;
    return word & ~kOnlineOnlyBits;
}

} // namespace

// Builds the word from zero, one rule for each command, and stores it under the document's id,
// where FindEnableWord looks it up. The selection rules end in VC_FATAL when they meet a document
// without a word, so this must have run for a row before its commands are judged.
void CDocInterface::ComputeCommandEnableWord(const vellumcrest_object_info& info)
{
    const auto id = static_cast<std::int64_t>(info.object_id);
    const bool online = IsOnlineStrict();
    const bool idle = IsIdle(info);
    const bool locked_locally = info.get_is_locked_locally();
    const VellumcrestDocumentPrivateData* private_data = PrivateDataOf(info);

    std::uint64_t word = 0;
    // A rule that is false leaves its bit at 0 and cannot take away one already set, so the order
    // of the calls below does not matter.
    const auto set = [&word](DocCommand code, bool on) {
        if (on)
            word |= CommandBit(code);
    };
    set(DocCommand::WorkWithLatest, idle);
    // The initial false does not enable ClearWorkFiles by itself: the result of GetWorkLocked is
    // tested first, so a failed lookup leaves the command off.
    bool work_locked = false;
    set(DocCommand::ClearWorkFiles,
        state_ != nullptr && state_->GetWorkLocked(id, work_locked) && !work_locked);
    const bool can_edit = CanEdit(info, true);
    set(DocCommand::Edit, can_edit);
    set(DocCommand::EditWith, can_edit);
    // Nothing about the document limits these seven. IsCommandEnabled still does, by asking for an
    // active pane, a selection or an office policy.
    for (const DocCommand always :
         {DocCommand::Properties, DocCommand::Versions, DocCommand::Sharing, DocCommand::Audit,
          DocCommand::Notes, DocCommand::Tasks, DocCommand::SendEmailNotification})
        set(always, true);
    set(DocCommand::View, !locked_locally && idle);
    set(DocCommand::ViewWith, !locked_locally && idle);
    // The tree may be missing, and then MarkAsRead stays off.
    const vc::shell::CHostTreeView* tree = FilterTree();
    set(DocCommand::MarkAsRead, online && tree != nullptr && tree->IsObjIDInFilter(id, kUnreadFilterForWord));
    set(DocCommand::Export, idle);
    set(DocCommand::ExportToOffice, idle);
    set(DocCommand::Archive, idle);
    set(DocCommand::Download, CanDownload(info, true));
    set(DocCommand::RemoveLocalCopy, CanRemoveLocalCopy(info, true));
    set(DocCommand::CheckOut, online && !locked_locally && CanCheckOut(info));
    set(DocCommand::CheckIn, CanCheckIn(info, true));
    set(DocCommand::UndoCheckOut, online && locked_locally);
    // Both the success of the engine call and the answer it fills in are needed. The engine is
    // asked only when the document is locked remotely, because the && stops before the call
    // otherwise.
    bool may_override = false;
    set(DocCommand::OverrideCheckOut, info.get_is_locked_remotely() &&
                                          ports_.engine.can_override_object_lock(id, may_override) &&
                                          may_override);
    set(DocCommand::LockInformation, info.is_locked);
    set(DocCommand::Flag, online || (private_data != nullptr && private_data->FlagColour != 0));
    set(DocCommand::Delete, CanDelete(info));
    set(DocCommand::RestoreDeletedDocument, online && private_data != nullptr && private_data->Hidden);
    set(DocCommand::Move, CanMove(info));
    set(DocCommand::Copy, online && idle);
    set(DocCommand::CompareChanges, IsTextDocument(info));
    set(DocCommand::Email, idle);

    // The reduction must follow all the rules above, since a bit set after it would survive
    // offline.
    if (IsOfflineStrict())
        ConvertOnlineToOfflineEnabledStatus(info, word);
    enable_words_.SetAt(id, word & kEnableWordMask);
}

// Lowers the word in place. A call outside a strictly offline session ends in VC_FATAL, so callers
// test IsOfflineStrict first. The info must carry the lock and the version summary, the two parts
// the list overload asks for.
void CDocInterface::ConvertOnlineToOfflineEnabledStatus(const vellumcrest_object_info& info,
                                                        std::uint64_t& word)
{
    if (!IsOfflineStrict())
        VC_FATAL("CDocInterface::ConvertOnlineToOfflineEnabledStatus");
    word = OfflineWord(word, info.get_is_locked_locally(), info.get_is_unsynchronized());
}

// The two vectors run in parallel: words[i] belongs to ids[i], and different sizes end in
// VC_FATAL. The results stay in words, and enable_words_ is not touched. One fetch of summaries
// serves the whole list, and the costlier single fetch is made only for documents that would keep
// an edit bit.
void CDocInterface::ConvertOnlineToOfflineEnabledStatus(const std::vector<std::int64_t>& ids,
                                                        std::vector<std::uint64_t>& words)
{
    if (!IsOfflineStrict() || ids.size() != words.size())
        VC_FATAL("CDocInterface::ConvertOnlineToOfflineEnabledStatus");
    const std::vector<vellumcrest_object_summary> summaries = FetchUnverifiedSummaries(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Relies on one summary for each id, in the order of ids.
        const vellumcrest_object_summary& summary = summaries[i];
        // A document no longer stored leaves the filters, and its word stays as it was.
        if (!summary.stored) {
            RemoveFromAllFilters(ids[i]);
            continue;
        }
        // The unverified summary may only take bits away: a word that keeps
        // Edit is judged from information whose signatures were checked.
        if ((words[i] & kEditBits) != 0 && summary.is_locked_locally && !summary.is_unsynchronized) {
            vellumcrest_object_info info;
            if (FetchObjectInfo(info, true, ids[i],
                                vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary))
                ConvertOnlineToOfflineEnabledStatus(info, words[i]);
            continue;
        }
        // Reached only when the word has no edit bit or the summary itself takes the edit bits
        // away, so Edit never survives on the summary's word alone.
        words[i] = OfflineWord(words[i], summary.is_locked_locally, summary.is_unsynchronized);
    }
}
