// The message commands on the list: Download, Download All, Delete (marks
// for deletion, or deletes and unshares for good), Mark As Read, Mark All As
// Read and Flag. Nothing changes locally here: the queued actions carry the
// changes, and the answers sort the messages again.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/prompts/message_flag_dialog.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <memory>

namespace {

// Turns the list's selection or a tree filter into ids, checks each id against the engine, asks
// the user where the command calls for it, and queues actions for what remains. Ids the engine no
// longer knows are taken out of the filters on the way. Queued actions start moving only after
// PostPumpActions. For the mark, flag and permanent delete methods an owner id of 0 means the
// method posts them itself, while any other value groups them under the caller's owner and leaves
// the posting to the caller.
constexpr std::int32_t kDelete = 14;
constexpr std::int32_t kUnshare = 15;
// The two dialog results that FlagMessages acts on; any other value counts as a cancel.
constexpr int kSetFlag = 1200;
constexpr int kClearFlag = 1241;
constexpr char kCommandsCaption[] = "Vellumcrest";
constexpr char kVanished[] = "One of the messages you have selected no longer exists.";
constexpr char kDownloadQuestion[] = "If you choose to continue, the attachments of %d message%s will be "
                                     "downloaded.\n\nDo you wish to continue?";
constexpr char kLockedOne[] =
    "This message is locked by another user and so cannot be unshared at this time.";
constexpr char kLockedSeveral[] =
    "One or more of these messages is locked by another user and so cannot be unshared at this time.";
constexpr char kUnshareOne[] =
    "Are you sure you want to permanently delete this message?\n\nThis message was "
    "not sent by you, and so will only be deleted for you.";
constexpr char kUnshareSeveral[] = "Are you sure you want to permanently delete these %d messages?\n\nThese "
                                   "messages were not sent by you, and so will only be deleted for you.";
constexpr char kDeleteOne[] = "Are you sure you want to permanently delete this message?\n\nThis message was "
                              "sent by you, and so will be deleted for everyone.";
constexpr char kDeleteSeveral[] = "Are you sure you want to permanently delete these %d messages?\n\nThese "
                                  "messages were sent by you, and so will be deleted for everyone.";
constexpr char kDeleteBoth[] = "Are you sure you want to permanently delete these %d messages?\n\nMessages "
                               "that were sent by you will be deleted for everyone.\nMessages that were "
                               "not sent by you will only be deleted for you.";
constexpr char kMarkAllQuestion[] = "Are you sure you want to mark all messages as read?";
constexpr char kFlagNotShown[] =
    "The flag data for the messages you have selected cannot be displayed.\n\nThis is because either:\n"
    "  a) you have selected a message with no flag set; or\n"
    "  b) you have selected multiple messages with non-identical flag data.\n\n"
    "Because you are currently not online, you can only view the flag data in read-only mode.\n\n"
    "Select a single message which is already flagged,\nor select multiple messages with identical flag "
    "data,\nor go online, and try again.\n";

const char* Plural(std::size_t count)
{
    return count > 1 ? "s" : "";
}

// The texts are filled in through "%d" in a variable argument list, which expects an int; passing
// a std::size_t there would be undefined behaviour.
int Count(std::size_t count)
{
    return static_cast<int>(count);
}

// Null when the info carries no private data or an object of another type. The object stays owned
// by the info, so the pointer must not outlive it.
const VellumcrestMessagePrivateData* PrivateDataOf(const vellumcrest_object_info& info)
{
    return dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
}

} // namespace

CMsgInterface::Ids CMsgInterface::SelectedIds() const
{
    Ids ids;
    View().GetSelectedObjectIDs(ids);
    return ids;
}

// Without a filter tree the result is empty, which the callers treat like a filter that holds no
// messages.
CMsgInterface::Ids CMsgInterface::IdsInFilter(std::uint32_t filter) const
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return {};
    Ids ids;
    tree->GetObjIDsInFilter(filter, ids, false);
    return ids;
}

// Only an explicit Yes counts; every other answer, whatever closed the prompt, is a no.
bool CMsgInterface::AskYes(const QString& text, PromptIcon icon) const
{
    return ports_.prompter.Prompt(ports_.dialog_parent, text, QString::fromLatin1(kCommandsCaption), icon,
                                  PromptButtons::YesNo) == PromptAnswer::Yes;
}

void CMsgInterface::Tell(const QString& text) const
{
    ports_.prompter.Prompt(ports_.dialog_parent, text, QString::fromLatin1(kCommandsCaption),
                           PromptIcon::None, PromptButtons::Ok);
}

// Queues one action that carries a change for each id; the changes must stand in the same order as
// the ids. Ownership of the changes passes to the action. False means the action was not accepted,
// and then nothing is posted.
bool CMsgInterface::QueuePrivateDataAction(const Ids& ids,
                                           std::vector<std::unique_ptr<PrivateDataChange>> changes,
                                           std::uint32_t owner_id, const QString& start, const QString& done)
{
    auto action = std::make_unique<Action>();
    action->SetPrivateData(owner_id, kMessageKind, ids, std::move(changes));
    action->start_text = start;
    action->completion_text = done;
    if (!QueueSystemAction(std::move(action)))
        return false;
    // A caller that passed its own owner id may still have more to queue under it, so the posting
    // is left to that caller.
    if (owner_id == 0)
        ports_.central.Pump().PostPumpActions();
    return true;
}

bool CMsgInterface::DownloadSelectedMessages()
{
    const Ids ids = SelectedIds();
    return !ids.empty() && DownloadMessages(ids, false);
}

bool CMsgInterface::DownloadAllMessages()
{
    const Ids ids = IdsInFilter(kDownload);
    return !ids.empty() && DownloadMessages(ids, true);
}

// Narrows the ids to messages that still exist and are not yet synchronized, then queues one
// download for each. The question is asked after the narrowing, so its count is the number really
// to be fetched: of 5 ids with 2 already downloaded, it speaks of "3 messages".
bool CMsgInterface::DownloadMessages(const Ids& ids, bool ask)
{
    Ids wanted = ids;
    {
        const WaitCursor wait(ports_.waits);
        // Walks from the end so that an erase moves only entries already visited. With ids 5, 7,
        // 9, erasing 7 at index 1 shifts 9 down, and the next index, 0, still points at 5.
        for (std::size_t i = wanted.size(); i-- > 0;) {
            vellumcrest_object_info info;
            const bool exists =
                ports_.engine.get_object_info(wanted[i], vellumcrest_object_info::kVersionSummary, info);
            if (!exists)
                RemoveFromAllFilters(wanted[i]);
            if (!exists || !info.is_unsynchronized)
                wanted.erase(wanted.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (wanted.empty())
        return false;
    if (ask && !AskYes(QString::asprintf(kDownloadQuestion, Count(wanted.size()), Plural(wanted.size())),
                       PromptIcon::Question))
        return false;
    for (const std::int64_t id : wanted) {
        auto action = std::make_unique<Action>();
        // Every message gets an action and an owner id of its own, unlike the mark and delete
        // commands, which put many ids into one action.
        action->SetDownloadVersions(ports_.central.Pump().NewOwnerID(), kMessageKind, id, false);
        if (!QueueSystemAction(std::move(action)))
            return false;
    }
    ports_.central.Pump().PostPumpActions();
    return true;
}

// Without permanent, the selection is split by its present state: a message already marked for
// deletion goes for good, the others only get the mark. So deleting the same message twice first
// marks it and then, after a question, removes it. With permanent, the whole selection takes the
// second route at once.
bool CMsgInterface::DeleteSelectedMessages(bool permanent)
{
    const Ids selected = SelectedIds();
    if (selected.empty())
        return false;
    Ids permanent_ids;
    Ids mark_ids;
    if (permanent) {
        permanent_ids = selected;
    } else {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : selected) {
            vellumcrest_object_info info;
            if (!ports_.engine.get_object_info(id, vellumcrest_object_info::kPrivateData, info)) {
                RemoveFromAllFilters(id);
                continue;
            }
            // A message whose private data can't be read as such counts as not marked, so it takes
            // the milder route.
            const VellumcrestMessagePrivateData* data = PrivateDataOf(info);
            (data != nullptr && data->MarkedForDeletion ? permanent_ids : mark_ids).push_back(id);
        }
    }
    // Both halves share one owner id that is not 0, so neither posts by itself and the single post
    // below covers both.
    const std::uint32_t owner = ports_.central.Pump().NewOwnerID();
    const bool marked = !mark_ids.empty() && SetHiddenStatus(mark_ids, true, owner);
    const bool deleted = !permanent_ids.empty() && DeleteMessagesPermanently(permanent_ids, owner);
    // One half is enough to go on: if the user answers no to the permanent deletion, the messages
    // that were only to be marked are still sent.
    if (!marked && !deleted)
        return false;
    ports_.central.Pump().PostPumpActions();
    return true;
}

// Sorts the ids into those deleted for everyone and those only unshared from the current user,
// asks once for both groups, and queues at most one action per group. False means nothing was
// found to delete, a lock stood in the way, the user declined or the queue refused.
bool CMsgInterface::DeleteMessagesPermanently(const Ids& ids, std::uint32_t owner_id)
{
    Ids delete_ids;
    Ids unshare_ids;
    const std::string current_user = GetCurrentUserName().toStdString();
    {
        const WaitCursor wait(ports_.waits);
        for (const std::int64_t id : ids) {
            bool for_everyone = false;
            // The engine decides both whether the message may go and whether it goes for everyone;
            // a message it refuses is left out without a word to the user.
            if (!ports_.engine.can_delete_object(id, for_everyone))
                continue;
            vellumcrest_object_info info;
            if (!ports_.engine.get_object_info(id, vellumcrest_object_info::kLock, info)) {
                RemoveFromAllFilters(id);
                continue;
            }
            if (for_everyone) {
                // The lock matters only for unsharing: this branch comes first, so a message
                // deleted for everyone is not held back by it. A lock held by the current user
                // does not stop unsharing either.
                delete_ids.push_back(id);
            } else if (info.is_locked && info.lock_user_name != current_user) {
                Tell(QString::fromLatin1(ids.size() == 1 ? kLockedOne : kLockedSeveral));
                // A single foreign lock ends the whole command. Nothing has been queued at this
                // point, so there is nothing to take back.
                return false;
            } else {
                unshare_ids.push_back(id);
            }
        }
    }
    if (delete_ids.empty() && unshare_ids.empty())
        return false;
    const std::size_t total = delete_ids.size() + unshare_ids.size();
    QString question;
    // The wording follows which groups are filled. Two messages to delete and one to unshare give
    // the mixed text with "these 3 messages"; that text needs no singular, as two filled groups
    // make at least 2.
    if (delete_ids.empty())
        question =
            total == 1 ? QString::fromLatin1(kUnshareOne) : QString::asprintf(kUnshareSeveral, Count(total));
    else if (unshare_ids.empty())
        question =
            total == 1 ? QString::fromLatin1(kDeleteOne) : QString::asprintf(kDeleteSeveral, Count(total));
    else
        question = QString::asprintf(kDeleteBoth, Count(total));
    if (!AskYes(question, PromptIcon::Warning))
        return false;

    const bool own_owner = owner_id == 0;
    const std::uint32_t owner = own_owner ? ports_.central.Pump().NewOwnerID() : owner_id;
    // An empty group reports success without queuing anything, so the chained test below fails
    // only when the queue really refused an action.
    const auto queue = [&](std::int32_t type, const Ids& list, const char* start, const char* done) {
        if (list.empty())
            return true;
        auto action = std::make_unique<Action>();
        action->type = type;
        action->owner_id = owner;
        action->object_kind = kMessageKind;
        action->object_ids = list;
        action->start_text = QString::asprintf(start, Count(list.size()), Plural(list.size()));
        // The completion texts have one placeholder, for the plural ending only: 1 gives "Message
        // deleted", 4 gives "Messages deleted". The start texts take the count as well.
        action->completion_text = QString::asprintf(done, Plural(list.size()));
        return QueueSystemAction(std::move(action));
    };
    if (!queue(kDelete, delete_ids, "Deleting %d message%s...", "Message%s deleted") ||
        !queue(kUnshare, unshare_ids, "Unsharing %d message%s...", "Message%s unshared")) {
        // If the delete was accepted and the unshare refused, the delete must not run alone, so
        // what is queued under this owner is removed again.
        ports_.central.Pump().Queue().RemoveOwnerActions(owner);
        return false;
    }
    if (own_owner)
        ports_.central.Pump().PostPumpActions();
    return true;
}

bool CMsgInterface::MarkSelectionAsRead(std::uint32_t owner_id)
{
    const Ids ids = SelectedIds();
    return !ids.empty() && MarkAsRead(ids, owner_id);
}

// The empty test comes first, so the user is not asked about marking when the filter has no unread
// messages.
bool CMsgInterface::MarkAllAsRead(std::uint32_t owner_id)
{
    const Ids ids = IdsInFilter(kUnread);
    if (ids.empty() || !AskYes(QString::fromLatin1(kMarkAllQuestion), PromptIcon::Question))
        return false;
    return MarkAsRead(ids, owner_id);
}

bool CMsgInterface::MarkMessageAsRead(std::int64_t id, std::uint32_t owner_id)
{
    return MarkAsRead({id}, owner_id);
}

// Keeps only the ids that the tree lists as unread and builds one change for each. Already read
// messages drop out quietly, but one that has vanished stops the command with a notice before
// anything is queued. False also comes back when nothing was left to mark.
bool CMsgInterface::MarkAsRead(const Ids& ids, std::uint32_t owner_id)
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return false;
    Ids unread = ids;
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    {
        const WaitCursor wait(ports_.waits);
        for (std::size_t i = unread.size(); i-- > 0;) {
            const std::int64_t id = unread[i];
            if (!tree->IsObjIDInFilter(id, kUnread)) {
                unread.erase(unread.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            vellumcrest_object_info info;
            // The fetched info is not used further: the call only proves that the message still
            // exists.
            if (!ports_.engine.get_object_info(id, vellumcrest_object_info::kPrivateData, info)) {
                RemoveFromAllFilters(id);
                Tell(QString::fromLatin1(kVanished));
                return false;
            }
            auto change = std::make_unique<VellumcrestMessagePrivateDataChanges>();
            change->Unread = false;
            change->ChangeMask = VellumcrestMessagePrivateDataChanges::kUnread;
            // The walk runs backwards, so each change goes in at the front to keep both lists in
            // step. For ids 4, 6, 8 with 6 already read, the changes grow from that of 8 to those
            // of 4 and 8, matching the remaining ids 4, 8.
            changes.insert(changes.begin(), std::move(change));
        }
    }
    if (changes.size() != unread.size())
        VC_FATAL("CMsgInterface::MarkAsRead");
    if (unread.empty())
        return false;
    return QueuePrivateDataAction(
        unread, std::move(changes), owner_id,
        QString::asprintf("Marking %d message%s as read...", Count(unread.size()), Plural(unread.size())),
        QStringLiteral("Mark-as-read complete"));
}

bool CMsgInterface::FlagSelection(std::uint32_t owner_id)
{
    const Ids ids = SelectedIds();
    return !ids.empty() && FlagMessages(ids, owner_id);
}

// Shows one flag and note for all the messages and then gives each of them the result. The dialog
// starts from the values they have in common, or from no flag and an empty note when they differ.
// Offline it serves only for viewing, so it opens read-only.
bool CMsgInterface::FlagMessages(const Ids& ids, std::uint32_t owner_id)
{
    if (ids.empty())
        return false;
    std::uint32_t flag = 0;
    QString note;
    bool mixed = false;
    {
        const WaitCursor wait(ports_.waits);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            vellumcrest_object_info info;
            if (!ports_.engine.get_object_info(ids[i], vellumcrest_object_info::kPrivateData, info)) {
                RemoveFromAllFilters(ids[i]);
                Tell(QString::fromLatin1(kVanished));
                return false;
            }
            // Once the values differ there is nothing left to compare, but the loop goes on so
            // that the remaining messages are still checked for existence.
            if (mixed)
                continue;
            const VellumcrestMessagePrivateData* data = PrivateDataOf(info);
            const std::uint32_t this_flag = data != nullptr ? data->Flag : 0;
            const QString this_note =
                data != nullptr ? QString::fromStdString(data->FlagText.str()) : QString();
            if (i == 0) {
                flag = this_flag;
                note = this_note;
            } else if (this_flag != flag || this_note != note) {
                // One difference in flag or note is enough: flags 2, 2, 3 become mixed at the
                // third message, and the dialog then starts from flag 0 and not from the first
                // message's 2.
                mixed = true;
                flag = 0;
                note.clear();
            }
        }
    }
    const bool online = IsSessionOnline();
    // Flag 0 stands here for an unflagged selection as well as for a mixed one, which is why the
    // notice names both reasons.
    if (!online && flag == 0) {
        Tell(QString::fromLatin1(kFlagNotShown));
        return false;
    }
    int result = 0;
    if (ports_.system.flag_dialog) {
        result = ports_.system.flag_dialog(ports_.dialog_parent, flag, note, mixed, !online);
    } else {
        MessageFlagDialog dialog(ports_.dialog_parent, flag, note, mixed, !online);
        dialog.SetPrompter(ports_.prompter);
        result = dialog.DoModal();
        flag = dialog.GetFlag();
        note = dialog.GetFlagText();
    }
    // Clearing overrides whatever flag and note the dialog still holds, so a clear is sent as flag
    // 0 with an empty note through the same code as a set.
    if (result == kClearFlag) {
        flag = 0;
        note.clear();
    } else if (result != kSetFlag) {
        // Cancel, or a dialog the session's end closed.
        return false;
    }
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto change = std::make_unique<VellumcrestMessagePrivateDataChanges>();
        change->Flag = flag;
        change->FlagText = note.toStdString();
        // The mask names only the flag, so the change makes no claim about the unread state, which
        // a new change object also has a field for.
        change->ChangeMask = VellumcrestMessagePrivateDataChanges::kFlag;
        changes.push_back(std::move(change));
    }
    return QueuePrivateDataAction(
        ids, std::move(changes), owner_id,
        QString::asprintf("Updating flag for %d message%s...", Count(ids.size()), Plural(ids.size())),
        QStringLiteral("Flag update complete"));
}
