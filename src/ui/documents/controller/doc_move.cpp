// Move and Jump to Folder. A document's place is the folder path in its
// header, so a move rewrites the headers of the documents (for a folder, of
// every document below it) under a lock, through the edit-lock cycle.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/unique_id_set.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/pane_host_port.h"

#include <algorithm>

namespace {

constexpr int kMoveStep = 47;
// Header and metadata are fetched together because each change entry sends both back; a document
// missing either one is left out of the move.
constexpr std::uint32_t kMoveChangeMask =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject;

const char* const kMoveEmptyFolder = "There are no documents in this folder.";
const char* const kMoveOffline = "This action requires you to be online.";
const char* const kMoveLockedLine = "  - %1 locked by other users (or locked by you non-locally)\n";
const char* const kMovePermissionLine = "  - you do not have sufficient permissions to move %1\n";
const char* const kMoveEditingLine = "  - %1 currently on disk for editing\n";
const char* const kMoveViewingLine = "  - %1 currently on disk for viewing\n";
const char* const kMoveOneViewing =
    "This document is currently on disk for viewing.\nIt must be removed from "
    "disk before it can be moved.\n\nDo you wish to remove this document from "
    "disk?";
// Filled in two steps: the count first, then four words that agree with it. With two documents it
// begins "2 of these documents are currently on disk for viewing. They must be removed", and with
// one "1 of these documents is".
const char* const kMoveSomeViewing = "%1 of these documents %2 currently on disk for viewing.\n%3 must be "
                                     "removed from disk before %4 can be moved.\n\nDo you wish to remove %5 "
                                     "from disk?";
// %2 takes the reason lines, each of which ends in its own newline, so the question after it
// starts on a fresh line.
const char* const kMoveContinueWithout = "You cannot move %1 of these documents because:\n%2\nDo you wish to "
                                         "continue without these documents?";
const char* const kMoveNoneLeft = "You cannot move %1 because:\n%2";
const char* const kMoveConflict =
    "The changes you have attempted to make will result in multiple\ndocuments with the same folder and "
    "name. This is not allowed.\n\nYou will have to resolve this conflict before moving these documents.";
const char* const kMoveUpdateStart = "Updating properties for %d document%s...";

QStringList MoveToQStrings(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list.append(QString::fromStdString(name));
    return list;
}

std::vector<std::string> MoveToStrings(const QStringList& names)
{
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        list.push_back(name.toStdString());
    return list;
}

// Folder names compare as the folder tree does: ASCII letters without case.
bool MoveSameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal takes no end for b and would
    // read past a shorter one. Bytes outside A to Z must match exactly, so accented letters that
    // differ in case count as different.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Whether the first names of path are those of prefix.
bool MoveStartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix)
{
    // Without this test the loop would index past the end of a shorter path. An empty prefix
    // matches every path. Whole names are compared, so {"Workshop"} does not start with {"Work"},
    // while {"work", "May"} does.
    if (path.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!MoveSameName(path[i], prefix[i]))
            return false;
    return true;
}

bool MoveSamePath(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return a.size() == b.size() && MoveStartsWith(a, b);
}

} // namespace

// A folder selected in the tree moves as a whole; otherwise the selected rows of the list move.
// Neither way names a destination, so the user picks one in the dialog that MoveDocuments shows.
bool CDocInterface::MoveDocumentsCommand()
{
    if (IsLockedOut() || !HasStateObject())
        return false;
    if (IsDocumentTreeSelection(true)) {
        const vc::shell::CHostTreeView* tree = FilterTree();
        if (tree == nullptr)
            return false;
        const QStringList path = tree->GetSelectedPath();
        // The empty new path makes MoveFolderToFolder offer the folder's present path as the
        // starting choice.
        return !path.isEmpty() && MoveFolderToFolder({}, path);
    }
    std::vector<std::int64_t> ids;
    View().GetSelectedObjectIDs(ids);
    return MoveDocuments(ids, nullptr, {}, nullptr);
}

// Turns a folder move into a document move: it collects the ids in the folder and passes old_path
// on as the source, which tells MoveDocuments to keep the subfolders below it.
bool CDocInterface::MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path)
{
    if (IsLockedOut())
        return false;
    if (old_path.isEmpty())
        VC_FATAL_TEXT("CDocInterface::MoveFolderToFolder", "no folder to move");
    const QStringList destination = new_path.isEmpty() ? old_path : new_path;
    std::vector<std::int64_t> ids;
    {
        // The inner block ends the wait cursor before the prompt below can appear. A folder that
        // is no longer in the tree leaves ids empty and so gets the same message as an empty
        // folder.
        const WaitCursor wait(ports_.waits);
        if (const FolderTreeNode* node = FindFolderNode(old_path); node != nullptr)
            node->GetObjIDs(ids, true);
    }
    if (ids.empty()) {
        Ask(QString::fromLatin1(kMoveEmptyFolder), PromptIcon::None, PromptButtons::Ok);
        return false;
    }
    return MoveDocuments(ids, nullptr, destination, &old_path);
}

// Sifts out what cannot move, takes missing locks, asks for the folder and queues the header
// changes. If a lock is missing it stops after queueing the lock, with a follow-up step that
// carries the ids, flags and paths needed to go on. keep_lock_flags is null when no such flags
// exist yet, and a non-empty source makes it a folder move. True means that an action was queued,
// not that the documents have moved.
bool CDocInterface::MoveDocuments(const std::vector<std::int64_t>& given_ids,
                                  const std::vector<bool>* keep_lock_flags, const QStringList& destination,
                                  const QStringList* source)
{
    if (IsLockedOut())
        return false;
    if (!CanStartTransaction(false)) {
        Ask(QString::fromLatin1(kMoveOffline), PromptIcon::Information, PromptButtons::Ok);
        return false;
    }
    std::vector<std::int64_t> ids = given_ids;
    if (ids.empty())
        return false;
    // flags[i] belongs to ids[i] throughout, so a different count would pair documents with the
    // wrong flag or read past the end.
    if (keep_lock_flags != nullptr && keep_lock_flags->size() != ids.size())
        VC_FATAL_TEXT("CDocInterface::MoveDocuments", "keep-lock flags of another count than the documents");
    std::vector<bool> flags = keep_lock_flags != nullptr ? *keep_lock_flags : std::vector<bool>();
    // Also tells the cancel branch below whether locks may have been taken for this move.
    const bool flags_given = keep_lock_flags != nullptr;
    // Counted from the given documents, not from those still left, so the wording of the prompts
    // fits what the user selected.
    const bool one = given_ids.size() == 1;

    // --- which documents can be moved ---
    if (CanStartTransaction(true)) {
        bool locked = false;
        bool editing = false;
        bool no_permission = false;
        std::vector<std::int64_t> viewing;
        std::vector<bool> viewing_flags;
        // Erases the document and its flag at the same index, which keeps the two lists in step.
        const auto drop = [&](std::size_t i) {
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
            if (flags_given)
                flags.erase(flags.begin() + static_cast<std::ptrdiff_t>(i));
        };
        {
            const WaitCursor wait(ports_.waits);
            // Runs from the back so that an erase shifts only entries already visited. The test
            // comes before the decrement, so with three documents i takes 2, 1, 0 and the unsigned
            // index never wraps within the body.
            for (std::size_t i = ids.size(); i-- > 0;) {
                const std::int64_t id = ids[i];
                vellumcrest_object_info info;
                bool permitted = false;
                // A document that cannot be read, or whose permission cannot be asked, is dropped
                // without a reason line. It still counts among the excluded ones if a prompt
                // follows.
                if (!FetchObjectInfo(info, true, id, vellumcrest_object_info::kLock) ||
                    !ports_.engine.can_modify_object_metadata(id, permitted)) {
                    drop(i);
                } else if (info.get_is_locked_remotely()) {
                    // The remote lock is tested before the permission, so a document that fails
                    // both is reported as locked. The two on-disk branches require permission, so
                    // a document the user may not move is never offered for removal from disk.
                    drop(i);
                    locked = true;
                } else if (permitted && IsOpenForEditing(id)) {
                    drop(i);
                    editing = true;
                } else if (permitted && IsOpenForViewing(id)) {
                    // Walked backwards: the front keeps the documents' order.
                    viewing.insert(viewing.begin(), id);
                    if (flags_given)
                        viewing_flags.insert(viewing_flags.begin(), flags[i]);
                    drop(i);
                } else if (!permitted) {
                    drop(i);
                    no_permission = true;
                }
            }
        }
        if (locked || editing || no_permission || !viewing.empty()) {
            const QString it_is = one ? QStringLiteral("it is") : QStringLiteral("they are");
            QString reasons;
            if (locked)
                reasons += QString::fromLatin1(kMoveLockedLine).arg(it_is);
            if (no_permission)
                reasons += QString::fromLatin1(kMovePermissionLine)
                               .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
            if (editing)
                reasons += QString::fromLatin1(kMoveEditingLine).arg(it_is);
            if (!viewing.empty()) {
                const bool single = viewing.size() == 1;
                const QString question =
                    one ? QString::fromLatin1(kMoveOneViewing)
                        : QString::fromLatin1(kMoveSomeViewing)
                              .arg(viewing.size())
                              .arg(single ? QStringLiteral("is") : QStringLiteral("are"),
                                   single ? QStringLiteral("It") : QStringLiteral("They"),
                                   single ? QStringLiteral("it") : QStringLiteral("they"),
                                   single ? QStringLiteral("it") : QStringLiteral("them"));
                // Cancel ends the whole move before any lock or change is queued. The session is
                // checked as well because it can end while the prompt is open.
                const PromptAnswer answer = Ask(question, PromptIcon::Question, PromptButtons::YesNoCancel);
                if (!IsSessionUp() || answer == PromptAnswer::Cancel)
                    return false;
                if (answer == PromptAnswer::Yes) {
                    if (!ClearWorkFiles(viewing))
                        return false;
                    // Cleared documents rejoin at the end: from 1, 2, 3 with 2 on disk for
                    // viewing, the list becomes 1, 3, 2. The flags are appended in the same order,
                    // and both flag lists are empty when none were given.
                    ids.insert(ids.end(), viewing.begin(), viewing.end());
                    flags.insert(flags.end(), viewing_flags.begin(), viewing_flags.end());
                } else {
                    // After No the documents stay dropped, so this reason joins the others in the
                    // prompt that follows.
                    reasons += QString::fromLatin1(kMoveViewingLine).arg(it_is);
                }
            }
            // Cannot go below zero, since ids holds nothing but given documents. With five given,
            // one locked remotely and one cleared from disk, four remain and excluded is 1.
            const std::size_t excluded = given_ids.size() - ids.size();
            if (excluded >= 1) {
                if (ids.empty()) {
                    Ask(QString::fromLatin1(kMoveNoneLeft)
                            .arg(one ? QStringLiteral("this document")
                                     : QStringLiteral("any of these documents"),
                                 reasons),
                        PromptIcon::None, PromptButtons::Ok);
                    return false;
                }
                // Moving fewer documents than were selected needs the user's consent, and anything
                // but Ok stops here with no lock taken.
                const PromptAnswer answer =
                    Ask(QString::fromLatin1(kMoveContinueWithout).arg(QString::number(excluded), reasons),
                        PromptIcon::Question, PromptButtons::OkCancel);
                if (answer != PromptAnswer::Ok || !IsSessionUp())
                    return false;
            }
        }
    }

    // --- the lock ---
    std::vector<std::int64_t> lock_ids;
    {
        const WaitCursor wait(ports_.waits);
        // The lock state is read afresh because the prompts above may have stood open for a while.
        // Documents that can no longer be read drop out silently.
        std::vector<std::int64_t> present;
        std::vector<bool> present_flags;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            vellumcrest_object_info info;
            if (!FetchObjectInfo(info, true, ids[i], vellumcrest_object_info::kLock))
                continue;
            present.push_back(ids[i]);
            // Without given flags, the flag records whether the document was already locked here
            // before the move. It has to be noted now, because once the move's own locks are taken
            // the two cases look alike.
            present_flags.push_back(flags_given ? flags[i] : info.get_is_locked_locally());
            if (!info.get_is_locked_locally())
                lock_ids.push_back(ids[i]);
        }
        // From here on flags has one entry for each id, even when the caller gave none, so later
        // code can index it freely.
        ids = std::move(present);
        flags = std::move(present_flags);
    }
    if (ids.empty())
        return false;
    // The dialog is reached only when all remaining documents are locked locally. Otherwise the
    // lock request goes out first and this call ends.
    if (!lock_ids.empty()) {
        auto step = std::make_unique<Action>();
        step->type = kMoveStep;
        step->object_kind = vc::documents::kDocumentKind;
        // The step takes the whole set, not just the documents to lock. With three documents of
        // which the first is already locked, lock_ids holds two, while the step holds three ids
        // and the flags true, false, false.
        step->object_ids = ids;
        step->selection_flags = flags;
        step->folder_path = destination;
        // For a plain document move the second path is left unset. An empty source is treated
        // below like none, so it does not turn into a folder move.
        if (source != nullptr)
            step->second_folder_path = *source;
        return QueueEditLock(lock_ids, std::move(step),
                             vc::documents::DocumentCountText("Locking %d document%s...", lock_ids.size()),
                             QStringLiteral("Documents locked"));
    }

    // --- the dialog ---
    const bool folder_move = source != nullptr && !source->isEmpty();
    // Goes into the dialog as the starting folder; what it holds afterwards is the target of the
    // move.
    QStringList chosen = destination;
    int result = kIdCancel;
    {
        // The dialog works on a copy of the folder tree, or on an empty tree when no live one is
        // at hand.
        CFolderTree folders;
        if (ports_.folder_tree)
            if (const CFolderTree* live = ports_.folder_tree(); live != nullptr)
                folders.CopyFrom(*live);
        result = ports_.dialogs.MoveDocuments(ports_.dialog_parent, folders, chosen, folder_move);
    }
    // With the session gone no unlock is queued; the locks stay as they are.
    if (result == kKilledResult || !IsSessionUp())
        return false;

    vc::shell::ActionPump& pump = ports_.central.Pump();
    // Documents that stay where they are give back the locks taken for the move.
    const auto queue_unlock = [&](const std::vector<std::int64_t>& unlock_ids) {
        // False here means that nothing was queued, which both callers carry into their own
        // result.
        if (unlock_ids.empty())
            return false;
        auto unlock = std::make_unique<Action>();
        unlock->SetUnlock(pump.NewOwnerID(), vc::documents::kDocumentKind, unlock_ids);
        unlock->start_text =
            vc::documents::DocumentCountText("Unlocking %d document%s...", unlock_ids.size());
        unlock->completion_text = QStringLiteral("Documents unlocked");
        return pump.EnqueueAction(std::move(unlock), true);
    };
    if (result != kIdOk) {
        // Without given flags, every document that got this far was already locked when the call
        // began, so there is no lock from this move to give back.
        if (!flags_given)
            return false;
        std::vector<std::int64_t> unlock_ids;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!KeepsLockAfterEdit(ids[i], flags[i], true))
                unlock_ids.push_back(ids[i]);
        if (!queue_unlock(unlock_ids))
            return false;
        pump.PostPumpActions();
        return true;
    }

    // --- the changes ---
    const std::vector<std::string> target = MoveToStrings(chosen);
    const std::vector<std::string> source_names =
        folder_move ? MoveToStrings(*source) : std::vector<std::string>();
    // All groups of this move share one owner id, which lets abandon withdraw them together.
    const std::uint32_t owner = pump.NewOwnerID();
    // Collects the unique ids that the moved documents will have, so that two of them landing on
    // the same folder and name are noticed.
    UniqueIdSet made;
    bool queued = false;
    // One action in the making. A document move fills a single group, while a folder move starts a
    // new one whenever the old path changes from one document to the next.
    std::unique_ptr<Action> group;
    std::vector<std::string> group_old_path;
    std::vector<std::string> group_new_path;
    // A move ended part way withdraws what it queued: the documents stay
    // where they were (and locked, for the user to retry or undo).
    const auto abandon = [&] {
        // Removes only what already reached the queue; a group still being filled is simply
        // destroyed on return.
        if (queued)
            pump.Queue().RemoveOwnerActions(owner);
        return false;
    };
    // Only the last group carries the completion text, so a move split into several groups
    // announces its end once. The group is moved into the pump, so the caller must make a new one
    // before adding more documents.
    const auto queue_group = [&](bool last) {
        group->start_text = vc::documents::DocumentCountText(kMoveUpdateStart, group->object_ids.size());
        if (last)
            group->completion_text = QStringLiteral("Properties update complete");
        if (!pump.EnqueueAction(std::move(group), true))
            return false;
        queued = true;
        return true;
    };
    std::vector<std::int64_t> left_out;
    // Leaves one document behind without ending the move. Its lock is noted for release unless it
    // is to be kept, and the release is queued after the loop.
    const auto leave_out = [&](std::size_t i, const char* reason) {
        LogMessageFormat("CDocInterface::MoveDocuments: document %lld %s, not moved",
                         static_cast<long long>(ids[i]), reason);
        if (!KeepsLockAfterEdit(ids[i], flags[i], true))
            left_out.push_back(ids[i]);
    };
    const WaitCursor wait(ports_.waits);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int64_t id = ids[i];
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id, kMoveChangeMask))
            continue;
        // The cast also gives null for an absent header, so one test covers a missing and an
        // unsuitable object.
        auto* header = dynamic_cast<VellumcrestDocument*>(info.header_object.get());
        if (header == nullptr) {
            leave_out(i, "has no readable header");
            continue;
        }
        // The change sends the metadata back with the new header: metadata
        // that another user's change left unreadable leaves nothing to send.
        if (dynamic_cast<const VellumcrestDocumentMetadata*>(info.metadata_object.get()) == nullptr) {
            leave_out(i, "has no readable metadata");
            continue;
        }
        // Copied before SetPathFolders overwrites the path in this same header.
        const std::vector<std::string> old_path = header->GetPathFolders();
        std::vector<std::string> new_path = target;
        if (folder_move) {
            // Another user may have moved the document since the folder was read.
            if (!MoveStartsWith(old_path, source_names)) {
                leave_out(i, "left the moved folder");
                continue;
            }
            // Neighbours from the same old folder share a group and its new path. Documents
            // ordered A/x, A/y, A/x give three groups, since only the current group is compared.
            if (group == nullptr || !MoveSamePath(old_path, group_old_path)) {
                // Keeps the part below the moved folder. With source {"Work", "2020"}, target
                // {"Archive"} and old path {"Work", "2020", "May"}, the new path is {"Archive",
                // "May"}.
                new_path.insert(new_path.end(),
                                old_path.begin() + static_cast<std::ptrdiff_t>(source_names.size()),
                                old_path.end());
                if (new_path.empty())
                    VC_FATAL_TEXT("CDocInterface::MoveDocuments", "a folder move to no folder");
                if (group != nullptr && !queue_group(false))
                    return abandon();
                group = std::make_unique<Action>();
                group->SetModifyMetadata(owner, vc::documents::kDocumentKind, {}, {}, {});
                group_old_path = old_path;
                group_new_path = new_path;
            }
            // Taken from the group rather than built again: old paths that differ only in ASCII
            // case count as the same, so all documents of the group get the spelling of its first
            // one.
            new_path = group_new_path;
        } else if (group == nullptr) {
            group = std::make_unique<Action>();
            group->SetModifyMetadata(owner, vc::documents::kDocumentKind, {}, {}, {});
        }
        header->SetPathFolders(new_path);
        MetadataChangeEntry entry;
        entry.fields.object_id = id;
        entry.fields.keep_locked = KeepsLockAfterEdit(id, flags[i], true);
        std::vector<std::string> key;
        // The unique id comes from the document's name and its new folders, so it has to be made
        // again for the new place. If that fails, the whole move is withdrawn rather than half
        // done.
        VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), new_path, key);
        if (!ports_.engine.make_object_unique_id(entry.fields.unique_id, key))
            return abandon();
        // A refused insert means that an earlier document of this move has the same id, as when
        // A/x/Report and A/y/Report both go to B. The queued groups are withdrawn before the
        // prompt opens.
        if (!made.Insert(entry.fields.unique_id)) {
            abandon();
            Ask(QString::fromLatin1(kMoveConflict), PromptIcon::None, PromptButtons::Ok);
            return false;
        }
        // Header and metadata move on as a pair, since FetchObjectInfo handed this header to this
        // metadata.
        entry.header = std::move(info.header_object);
        entry.metadata = std::move(info.metadata_object);
        // The three lists run in parallel, so each document must add exactly one element to each.
        group->object_ids.push_back(id);
        group->timestamps.push_back(info.timestamp);
        group->metadata_changes.push_back(std::move(entry));
    }
    // The group is null when no document came through the loop.
    if (group != nullptr && !group->object_ids.empty() && !queue_group(true))
        return abandon();
    // The call stands first so that it runs even when queued is already true; the other way round,
    // || would skip it and the left-out documents would stay locked.
    queued = queue_unlock(left_out) || queued;
    if (queued)
        pump.PostPumpActions();
    return queued;
}

// Opens the folder of the selected document and selects the document there. The folder is read
// from the header, not taken from the filter now shown.
bool CDocInterface::JumpToFolder()
{
    if (IsLockedOut() || !HasStateObject())
        return false;
    const std::int64_t id = View().GetSelectedRowUserData();
    // Zero stands for no usable row.
    if (id == 0)
        return false;
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, false, id, vellumcrest_object_info::kHeaderObject))
        return false;
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    if (header == nullptr)
        return false;
    SelectDocumentsInFolder(MoveToQStrings(header->GetPathFolders()), {id});
    return true;
}

// Shows the folder in the documents area and selects those ids that its list contains. Without a
// tree, a folder path or a filter nothing changes.
void CDocInterface::SelectDocumentsInFolder(const QStringList& folder, const std::vector<std::int64_t>& ids)
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr || folder.isEmpty())
        return;
    const std::uint32_t filter = tree->RegisterFolderPath(folder);
    if (filter == 0)
        return;
    // Must come before the row lookups below, which search the list that the view then shows.
    ports_.central.SetActiveType(vc::shell::AreaType::Documents, filter);
    std::vector<std::int64_t> listed;
    // Ids without a row are passed over, so the folder is still shown when none of them is listed.
    for (const std::int64_t id : ids)
        if (View().FindRow(id) >= 0)
            listed.push_back(id);
    if (listed.empty())
        return;
    View().SelectRows(listed);
    View().EnsureObjectVisible(listed.front());
}
