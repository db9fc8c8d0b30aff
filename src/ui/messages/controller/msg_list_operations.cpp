// The message list's own operations: marking for deletion and restoring,
// emptying the Deleted Messages filter, the audit of one message, the e-mail
// notice about messages, and the double-click on a row.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/documents/properties/object_audit_context.h"
#include "ui/documents/properties/object_audit_dlg.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/messages/prompts/mark_hidden_msg_confirm_dialog.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"

#include <memory>
#include <set>

namespace {

constexpr int kYes = 1;
// EmptyDeletedFilter needs the private data for the deletion mark and the lock for the test of who
// holds it.
constexpr std::uint32_t kEmptyDeletedParts =
    vellumcrest_object_info::kPrivateData | vellumcrest_object_info::kLock;
constexpr std::uint32_t kAuditParts = 0x23C50;
constexpr std::uint32_t kNoticeParts = vellumcrest_object_info::kShareList | kVouchedHeaderParts;
constexpr char kVanishedOne[] = "One of the message you have selected no longer exists.";
constexpr char kNothingToDestroy[] = "There are no message that can be permanently destroyed at this time.";
constexpr char kAuditVanished[] = "Message no longer exists";
constexpr char kNoticeVanished[] = "One of the selected messages no longer exists.";
constexpr char kNotShared[] = "None of the selected messages are shared with other users.";

// Gives null when there is no private data or it is of another type; both callers then treat the
// message as not marked for deletion.
const VellumcrestMessagePrivateData* ListedMessagePrivateDataOf(const vellumcrest_object_info& info)
{
    return dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
}

} // namespace

bool CMsgInterface::RestoreSelection()
{
    const Ids ids = SelectedIds();
    return !ids.empty() && SetHiddenStatus(ids, false, 0);
}

// Queues one private-data change for each message whose mark differs from hide. It returns false
// when nothing was given, the session is not online, the user declines or no message needs a
// change; otherwise the result is that of the queueing. Restoring asks no question.
bool CMsgInterface::SetHiddenStatus(const Ids& ids, bool hide, std::uint32_t owner_id)
{
    Ids changed = ids;
    if (changed.empty() || !IsSessionOnline())
        return false;
    if (hide) {
        int answer = 0;
        // A supplied confirmation takes the place of the dialog; both must answer kYes to go on.
        if (ports_.system.mark_hidden_confirm) {
            answer = ports_.system.mark_hidden_confirm(ports_.dialog_parent);
        } else {
            MarkHiddenMsgConfirmDialog dialog(ports_.central, ports_.dialog_parent);
            dialog.SetPrompter(ports_.prompter);
            answer = dialog.DoModalUnlessSuppressed();
        }
        if (answer != kYes)
            return false;
    }
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    {
        const WaitCursor wait(ports_.waits);
        // The walk runs backwards so that erasing entry i moves only entries already visited. With
        // ids 5, 6, 7 to hide and 6 already marked, 7 gets a change, 6 is erased and 5 gets a
        // change, leaving 5 and 7.
        for (std::size_t i = changed.size(); i-- > 0;) {
            const std::int64_t id = changed[i];
            vellumcrest_object_info info;
            const bool exists =
                ports_.engine.get_object_info(id, vellumcrest_object_info::kPrivateData, info);
            // A vanished message is reported and dropped, and the rest are still processed.
            if (!exists) {
                RemoveFromAllFilters(id);
                Tell(QString::fromLatin1(kVanishedOne));
            }
            const VellumcrestMessagePrivateData* data = exists ? ListedMessagePrivateDataOf(info) : nullptr;
            const bool marked = data != nullptr && data->MarkedForDeletion;
            if (!exists || marked == hide) {
                changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            auto change = std::make_unique<VellumcrestMessagePrivateDataChanges>();
            change->MarkedForDeletion = hide;
            // The mask names the one field this change carries, the deletion mark.
            change->ChangeMask = VellumcrestMessagePrivateDataChanges::kMarkedForDeletion;
            // Inserting at the front undoes the backward walk, so that changes[i] belongs to
            // changed[i]. Appending would pair the changes with the ids in reverse.
            changes.insert(changes.begin(), std::move(change));
        }
    }
    if (changed.empty())
        return false;
    // The two lists are matched by position, so a difference in length is treated as fatal before
    // anything is queued.
    if (changes.size() != changed.size())
        VC_FATAL("CMsgInterface::SetHiddenStatus");
    const int count = static_cast<int>(changed.size());
    const char* plural = count > 1 ? "s" : "";
    return QueuePrivateDataAction(
        changed, std::move(changes), owner_id,
        hide ? QString::asprintf("Marking %d message%s for delete...", count, plural)
             : QString::asprintf("Restoring %d deleted message%s...", count, plural),
        hide ? QStringLiteral("Mark-for-delete complete") : QStringLiteral("Restore complete"));
}

// Reduces the Deleted filter to the messages that may be destroyed now and passes those on to
// DeleteMessagesPermanently. Messages that fail the test are left out without a notice unless none
// remain.
bool CMsgInterface::EmptyDeletedFilter()
{
    Ids ids;
    {
        const WaitCursor wait(ports_.waits);
        ids = IdsInFilter(kDeleted);
        const std::string current_user = GetCurrentUserName().toStdString();
        for (std::size_t i = ids.size(); i-- > 0;) {
            const std::int64_t id = ids[i];
            vellumcrest_object_info info;
            const bool exists = ports_.engine.get_object_info(id, kEmptyDeletedParts, info);
            if (!exists)
                RemoveFromAllFilters(id);
            const VellumcrestMessagePrivateData* data = exists ? ListedMessagePrivateDataOf(info) : nullptr;
            bool for_everyone = false;
            // The order matters: can_delete_object sets for_everyone, which the lock test then
            // reads. A message locked by another user is kept in the list when for_everyone is
            // true and left out when it is false; one locked by the current user passes either
            // way. A vanished message has null data and fails at the first test.
            const bool keep = data != nullptr && data->MarkedForDeletion &&
                              ports_.engine.can_delete_object(id, for_everyone) &&
                              (for_everyone || !info.is_locked || info.lock_user_name == current_user);
            if (!keep)
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (ids.empty()) {
        Tell(QString::fromLatin1(kNothingToDestroy));
        return false;
    }
    return DeleteMessagesPermanently(ids, 0);
}

// Fetches the message and the local users first, then shows the audit through the supplied handler
// or, without one, in the dialog.
void CMsgInterface::AuditSelection(std::int64_t id)
{
    vellumcrest_object_info info;
    std::unique_ptr<vellumcrest_user_info> users;
    {
        const WaitCursor wait(ports_.waits);
        if (!ports_.engine.get_object_info(id, kAuditParts, info)) {
            RemoveFromAllFilters(id);
            Tell(QString::fromLatin1(kAuditVanished));
            return;
        }
        if (!ports_.engine.get_local_users_info(users) || users == nullptr)
            return;
    }
    ObjectAuditContext context;
    // The context holds plain pointers to info and users, which are locals of this method. They
    // are valid only until it returns, so whatever shows the audit must be done with the context
    // by then.
    context.object = &info;
    context.engine = &ports_.engine;
    context.security = ports_.system.security;
    context.users = users.get();
    context.parent = ports_.dialog_parent;
    // A supplied handler is called before the check for security dialogs, so it may receive a null
    // security pointer.
    if (ports_.system.object_audit) {
        ports_.system.object_audit(context);
        return;
    }
    // The program always gives the security dialogs; a window without them
    // has no way to show a signature, so there is no audit to show.
    if (context.security == nullptr) {
        LogMessage("CMsgInterface::AuditSelection - no security dialogs");
        return;
    }
    CObjectAuditDlg dialog(context);
    dialog.DoModal();
}

// Gathers the subjects of the selected shared messages and one entry for each other user on their
// share lists, then passes both to the wizard. Users the engine doesn't know are named in a notice
// first.
void CMsgInterface::SendEmailNotification()
{
    const Ids ids = SelectedIds();
    if (ids.empty())
        return;
    EMAIL_NOTIFICATION_PARAMS params(&ports_.central, EMAIL_NOTIFICATION_PARAMS::kMessages, {}, {});
    QStringList left_out;
    {
        const WaitCursor wait(ports_.waits);
        const std::string current_user = GetCurrentUserName().toStdString();
        std::set<std::string> collected;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            // A successful call is not enough: all the requested parts must be present, since the
            // header and the share list are both used below.
            const bool read = ports_.engine.get_object_info(id, kNoticeParts, info) && info.has(kNoticeParts);
            const auto* header =
                read ? VouchedMessageHeader(info, "CMsgInterface::SendEmailNotification") : nullptr;
            // One unreadable message ends the whole notice, before any wizard opens. Only a failed
            // read takes the message out of the filters; one that was read but has no vouched
            // header stays in them.
            if (header == nullptr) {
                if (!read)
                    RemoveFromAllFilters(id);
                Tell(QString::fromLatin1(kNoticeVanished));
                return;
            }
            const vellumcrest_object_share_list& shares = info.get_share_list();
            // Fewer than two entries count as not shared: the message adds neither a subject nor
            // recipients, and the others go on.
            if (shares.get_share_count() < 2)
                continue;
            params.ItemNames.append(QString::fromStdString(header->Subject.str()));
            // Recipients from earlier messages are checked against this list before its own are
            // added. If the first message is shared with Ann and Bob and the second with Ann and
            // Carl, Bob loses the mark here, Carl is added with first_message false, and Ann keeps
            // hers.
            for (const std::unique_ptr<EMAIL_NOTIFICATION_PARAMS::RECIP>& recipient : params.Recipients) {
                std::int32_t permissions = 0;
                if (!shares.get_permissions(recipient->UserName.toStdString(), permissions) ||
                    permissions < 0)
                    recipient->OnEveryShareList = false;
            }
            // The subject was appended above, so a size of one means the first shared message,
            // which need not be the first selected one.
            const bool first_message = params.ItemNames.size() == 1;
            for (int index = shares.get_first_share(); index != -1;) {
                std::string name;
                std::int32_t permissions = 0;
                shares.get_next_share(index, name, permissions);
                // The insert comes last, so a name skipped for negative permissions isn't recorded
                // and can still be taken from a later message. A recorded name is handled once,
                // which also keeps an unknown user from being listed twice in left_out.
                if (permissions < 0 || name == current_user || !collected.insert(name).second)
                    continue;
                // A share list may name a user the engine no longer has (one
                // removed from the office since): the others are still told.
                std::unique_ptr<vellumcrest_user> user;
                if (!ports_.engine.get_local_user_info(name, user) || user == nullptr) {
                    LogMessage("CMsgInterface::SendEmailNotification - a user of the share list is not known "
                               "here; left out");
                    left_out.append(ShownOutsideName(name));
                    continue;
                }
                params.AddRecipient(QString::fromStdString(name),
                                    QString::fromStdString(user->get_full_name()),
                                    QString::fromStdString(user->get_email()), first_message);
            }
        }
    }
    // This comes before the check for an empty result, so when the only other users are unknown,
    // the user sees both notices.
    if (!left_out.isEmpty())
        Tell(UsersLeftOutNotice(left_out));
    if (params.ItemNames.isEmpty() || params.Recipients.empty()) {
        Tell(QString::fromLatin1(kNotShared));
        return;
    }
    // The program always gives the wizard; without one there is nothing to send with.
    if (!ports_.system.email_wizard) {
        LogMessage("CMsgInterface::SendEmailNotification - no notification wizard");
        return;
    }
    ports_.system.email_wizard(params, ports_.dialog_parent);
}

// Acts on the first selected message according to the user's double-click option: 0 views it, 1
// and 2 reply, with the flag passed to reply true for 2. The result is false when nothing could be
// done, otherwise that of the callback.
bool CMsgInterface::DblClickDefault(const std::function<bool(std::int64_t)>& view,
                                    const std::function<bool(std::int64_t, bool)>& reply)
{
    const Ids selected = SelectedIds();
    // Zero stands for no selection, and both branches below refuse it.
    const std::int64_t id = selected.empty() ? 0 : selected.front();
    std::uint32_t choice = ports_.central.GetUserOptions().Items().message_double_click;
    // The value is put right before it is used; otherwise a stored 7 would fall through to the
    // reply branch.
    if (choice > 2) {
        LogMessageFormat(
            "CMsgInterface::DblClickDefault: unknown double-click choice %u; the message is viewed", choice);
        choice = 0;
    }
    if (choice == 0)
        return id != 0 && view && view(id);
    // Replying needs an online session, while viewing above does not.
    if (!IsSessionOnline() || id == 0 || !reply)
        return false;
    return reply(id, choice == 2);
}
