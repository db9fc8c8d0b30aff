// The dispatch of server notifications: changes made by other users,
// presence and chat reach the areas, with log lines and taskbar balloons.
// The payload is server data: one that lacks what its event needs is
// dropped with a logged reason, and objects of a kind the event cannot
// carry are skipped.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/dispatch_codes.h"
#include "ui/shell/central/dispatch_rules.h"
#include "ui/shell/central/session_stamp.h"
#include "ui/shell/central/transfer_timing.h"

#include <optional>

namespace vc::shell {

namespace {

const char* const kNotificationHelper = "CCentralInterface::ServerNotificationHelper";

// Change flags of a modified object.
constexpr std::uint32_t kLockOverriddenFlag = 0x4;
// A mask of three bits (0x40, 0x10 and 0x08): one of them is enough for a modified document to get
// a log line and a balloon.
constexpr std::uint32_t kContentChangeFlags = 0x58;
// Compared for equality, not as a mask: a change that carries further flags beside this one is
// handled as an ordinary modification.
constexpr std::uint32_t kUploadProgressFlags = 0x80;
constexpr std::uint32_t kUploadDoneFlag = 0x200;

// The click messages of the balloons; each dismiss message is the next number.
constexpr std::uint32_t kUserOnlineBalloon = 2026;
// The codes go up in steps of two to leave room for the dismiss message: 2028 is the click and
// 2029 the dismissal. A new balloon needs two free numbers.
constexpr std::uint32_t kDocumentBalloon = 2028;
constexpr std::uint32_t kMessageBalloon = 2030;
constexpr std::uint32_t kChatBalloon = 2032;
// What a document balloon hands back: a new or a modified document.
constexpr std::uintptr_t kNewDocument = 0;
constexpr std::uintptr_t kModifiedDocument = 1;

constexpr unsigned kBalloonAppear = 500;
constexpr unsigned kBalloonWait = 7000;
constexpr unsigned kBalloonHide = 200;

// Another user's upload of the i-th object, as its change left it; a
// payload without it counts as a running upload at an unknown share.
vellumcrest_client_notified_version OtherUpload(const vellumcrest_client_notification_data& data,
                                                std::size_t i)
{
    // The bounds check is needed because the dispatcher compares only the number of change flags
    // with the number of objects, not that of the uploaded versions.
    return i < data.uploaded_versions.size() ? data.uploaded_versions[i]
                                             : vellumcrest_client_notified_version{};
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Queues the notification and, unless a call further up the stack is already doing so, works the
// queue off in order of arrival. If B comes in while A is being handled, the inner call appends B
// and returns, and the outer loop takes B after A is finished, so no two notifications are handled
// inside one another.
void CentralInterface::OnServerNotification(std::int32_t index, std::uint32_t first, std::uint32_t data_id,
                                            std::uint32_t session_stamp)
{
    // Must be read before the push, after which the queue is never empty.
    const bool drain_running = !pending_notifications_.empty();
    pending_notifications_.push_back({index, first, data_id, session_stamp});
    if (drain_running)
        return;
    while (!pending_notifications_.empty()) {
        const NotificationInfo notification = pending_notifications_.front();
        ServerNotificationHelper(notification);
        // Popped only after the handling: while it runs, the entry at the front is what tells a
        // nested call that the queue is being worked off. Popping first would let a nested call
        // start a second loop.
        pending_notifications_.pop_front();
    }
}

// Checks one notification, fetches its payload and hands it to the handler for its index. A bad
// index or a payload reported as present but null is fatal; a payload that lacks what the event
// needs is only dropped.
void CentralInterface::ServerNotificationHelper(const NotificationInfo& notification)
{
    if (notification.index < 0 || notification.index >= kNotificationIndexCount)
        FatalErrorWithText(kCentralInterfaceFile, kNotificationHelper, __LINE__,
                           "illegal/unknown server response");
    // Comes before the payload is fetched, so that a data id from an earlier session is not looked
    // up in the present one.
    if (notification.session_stamp != CurrentSessionStamp()) {
        (void)vc::refuse(kNotificationHelper, "a notification of an earlier session dropped");
        return;
    }
    // Owned here until the function returns; the handlers get a reference, and the timestamps are
    // read from it after they are done.
    std::unique_ptr<vellumcrest_client_notification_data> data;
    // Some events come without a payload, so data may stay null from here on, and each case that
    // needs it checks for that.
    if (notification.data_id != kNoData) {
        if (!ports_.engine.pop_notification_data(static_cast<std::int32_t>(notification.data_id), data))
            return;
        if (data == nullptr)
            FatalErrorWithText(kCentralInterfaceFile, kNotificationHelper, __LINE__,
                               "notification data missing");
    }
    // Optional so that the cursor appears only for two or more objects, yet lasts to the end of
    // the function and not just to the end of the if.
    std::optional<WaitCursor> wait;
    if (data != nullptr && data->object_ids.size() >= 2)
        wait.emplace(ports_.waits);

    const auto drop = [&notification](const char* reason) {
        (void)vc::refuse(kNotificationHelper,
                         "notification " + std::to_string(notification.index) + " dropped: " + reason);
    };
    // Indexes without a case of their own fall to the chat handler, whose own default treats them
    // as a user leaving a chat. A new index therefore needs a case here, or one in
    // ChatNotification.
    switch (notification.index) {
    case kUserActivityIndex:
        if (data == nullptr)
            drop("no payload");
        else
            UserActivity(*data);
        break;
    case kUserModifiedIndex:
        // The user data is refreshed ahead of the document rows and the user list, so that those
        // two are updated after it.
        ports_.frame.RefreshUserData();
        ports_.documents.UpdateDocumentRows({});
        ports_.users.RefreshList();
        break;
    case kOfficeDataChangedIndex:
        ports_.frame.RefreshUserData();
        break;
    // Nothing to show for this one, but the case keeps it from the chat default, and timestamps in
    // a payload are still kept below.
    case kShareGroupsChangedIndex:
        break;
    case kObjectsCreatedIndex:
        if (data == nullptr || data->object_ids.empty())
            drop("no objects");
        else
            ObjectsCreated(*data);
        break;
    // ObjectsModified reads modify_flags with the index of object_ids and does no check of its
    // own, so the sizes must match before it is called.
    case kObjectsModifiedIndex:
        if (data == nullptr || data->object_ids.empty())
            drop("no objects");
        else if (data->modify_flags.size() != data->object_ids.size())
            drop("change flags do not match the objects");
        else
            ObjectsModified(*data);
        break;
    case kObjectsRemovedIndex:
        if (data == nullptr) {
            drop("no payload");
            break;
        }
        ports_.documents.ServerNotificationObjectsDeleted(data->object_ids, Text(data->user_name));
        ports_.messages.ServerNotificationObjectCreated(data->object_ids, Text(data->user_name));
        // Forgets the progress times of the removed objects, which would otherwise stay in the
        // map; erasing an id that is not there does nothing.
        for (const std::int64_t id : data->object_ids)
            upload_progress_ticks_.erase(id);
        break;
    default:
        if (data == nullptr)
            drop("no payload");
        else
            ChatNotification(notification.index, *data);
        break;
    }
    // Runs for a dropped event too, as long as it had a payload; the early returns above skip it.
    if (data != nullptr)
        KeepTimestamps(data->last_known_object_timestamp, data->last_known_private_data_timestamp);
}

// An option of 0 switches that kind of balloon off, and none appears while the frame is locked
// out. The callers write their log lines themselves, so these appear either way. first and second
// are passed through for the click to hand back.
void CentralInterface::ShowBalloon(const QString& text, std::uint32_t option, std::uint32_t click_message,
                                   std::uintptr_t first, std::intptr_t second)
{
    if (ports_.frame.IsLockedOut() || option == 0)
        return;
    ports_.frame.ShowBalloon(text, click_message, click_message + 1, first, second, kBalloonAppear,
                             kBalloonWait, kBalloonHide);
}

void CentralInterface::UserActivity(const vellumcrest_client_notification_data& data)
{
    const QString user = Text(data.user_name);
    const QString status = Text(data.status_text);
    // A user already online changed presence; otherwise one came or went.
    if (data.already_online) {
        // A mere change of presence gives no log line and no balloon, and the chat area hears of
        // it only if the status itself changed.
        ports_.users.UpdateUserPresence(user, status, data.activity_time, data.logout_time);
        if (data.status_changed)
            ports_.chat.ServerNotificationUserStatus(user, status);
        return;
    }
    ports_.users.UpdateUserOnlineState(user, status, data.online, data.activity_time, data.logout_time);
    // Our own account is updated in the list above but not announced. The comparison ignores case,
    // so "Anna" and "anna" count as the same user.
    if (user.compare(GetCurrentUserName(), Qt::CaseInsensitive) == 0)
        return;
    const QString text =
        (data.online ? QStringLiteral("%1 has connected") : QStringLiteral("%1 has disconnected")).arg(user);
    ports_.panes.PostLogLine(text, {});
    ShowBalloon(text, GetUserOptions().Items().user_online_balloons, kUserOnlineBalloon, 0, 0);
}

// Sorts the new objects into documents and messages first, so that each area is updated with one
// call. Documents are then announced one by one, messages with a single line for all.
void CentralInterface::ObjectsCreated(const vellumcrest_client_notification_data& data)
{
    Action::Ids documents;
    Action::Ids messages;
    for (const std::int64_t id : data.object_ids) {
        vellumcrest_object_info info;
        // An object the engine cannot describe is left out without a log entry, unlike one of an
        // unexpected kind.
        if (!ports_.engine.get_object_info(id, 0, info))
            continue;
        if (info.object_type == kDocumentKind)
            documents.push_back(id);
        else if (info.object_type == kMessageKind)
            messages.push_back(id);
        else
            (void)vc::refuse(kNotificationHelper, "created object " + std::to_string(id) + " of kind " +
                                                      std::to_string(info.object_type) + " skipped");
    }
    const QString user = Text(data.user_name);
    if (!documents.empty()) {
        ports_.documents.DisplayDocuments(documents);
        for (const std::int64_t id : documents) {
            // Both values go in through one arg call, which replaces the markers in a single pass:
            // a "%2" inside a user name stays plain text and does not swallow the document's name.
            const QString text =
                QStringLiteral("Document created by %1: %2").arg(user, ports_.documents.GetHeaderName(id));
            ports_.panes.PostLogLine(text, {});
            ShowBalloon(text, GetUserOptions().Items().new_document_balloons, kDocumentBalloon, kNewDocument,
                        0);
        }
    }
    if (!messages.empty()) {
        ports_.messages.UpdateMessages(messages, false);
        const QString text =
            messages.size() == 1
                ? QStringLiteral("New message from %1").arg(user)
                : QStringLiteral("%1 new messages from %2").arg(QString::number(messages.size()), user);
        // Three messages give the one line "3 new messages from" and the user, and one balloon,
        // not three.
        ports_.panes.PostLogLine(text, {});
        ShowBalloon(text, GetUserOptions().Items().new_message_balloons, kMessageBalloon, 0, 0);
    }
}

// Goes through the changed objects with their flags, passes messages on at once and gathers the
// documents to be redisplayed in one call at the end. Progress reports of a running upload take a
// path of their own and do not redisplay the document.
void CentralInterface::ObjectsModified(const vellumcrest_client_notification_data& data)
{
    const QString user = Text(data.user_name);
    Action::Ids modified_documents;
    for (std::size_t i = 0; i < data.object_ids.size(); ++i) {
        const std::int64_t id = data.object_ids[i];
        const std::uint32_t flags = data.modify_flags[i];
        vellumcrest_object_info info;
        if (!ports_.engine.get_object_info(id, 0, info)) {
            // The change took the user off its share list: the engine let
            // the document go, and redisplaying it takes its row away.
            modified_documents.push_back(id);
            continue;
        }
        if (info.object_type == kMessageKind) {
            ports_.messages.ServerNotificationObjectModified(id, flags);
            continue;
        }
        if (info.object_type != kDocumentKind) {
            (void)vc::refuse(kNotificationHelper, "modified object " + std::to_string(id) + " of kind " +
                                                      std::to_string(info.object_type) + " skipped");
            continue;
        }
        if (flags == kUploadProgressFlags) {
            const vellumcrest_client_notified_version upload = OtherUpload(data, i);
            if (!upload.complete) {
                // Reports of another user's upload reach the area at most once a second.
                const std::uint32_t now = Tick();
                const auto last = upload_progress_ticks_.find(id);
                // The time is stored only for a report that is passed on, so the interval counts
                // from the last one shown; otherwise a steady stream of reports would keep pushing
                // it back and none would get through. An object without an entry is reported at
                // once.
                if (last != upload_progress_ticks_.end() && now - last->second <= kProgressReportInterval)
                    continue;
                upload_progress_ticks_[id] = now;
                ports_.documents.ServerNotificationUploadProgressCheck(id, upload.share);
                continue;
            }
            // Its last chunk: the document is shown as modified.
            upload_progress_ticks_.erase(id);
        }
        // The final progress report also arrives here. Its flags are exactly 0x80, which meets
        // none of the three tests below, so the document is redisplayed without a log line or
        // balloon.
        modified_documents.push_back(id);
        if ((flags & kUploadDoneFlag) != 0)
            upload_progress_ticks_.erase(id);
        // The flag tests are independent of each other. Flags of 0x204, for example, clear the
        // progress time and report the overridden lock but log nothing, since 0x204 and 0x58 share
        // no bit.
        if ((flags & kContentChangeFlags) != 0) {
            const QString text =
                QStringLiteral("Document modified by %1: %2").arg(user, ports_.documents.GetHeaderName(id));
            ports_.panes.PostLogLine(text, {});
            ShowBalloon(text, GetUserOptions().Items().modified_document_balloons, kDocumentBalloon,
                        kModifiedDocument, 0);
        }
        if ((flags & kLockOverriddenFlag) != 0)
            ports_.documents.ServerNotificationLockOverridden(id, user);
    }
    // A colleague's deletion names thousands at once: one walk.
    if (!modified_documents.empty())
        ports_.documents.DisplayDocuments(modified_documents);
}

// Each chat event needs a user name and a chat id other than 0, so these are checked once up
// front; what only one kind needs is checked in its case.
void CentralInterface::ChatNotification(std::int32_t index, vellumcrest_client_notification_data& data)
{
    const QString user = Text(data.user_name);
    const std::int64_t chat_id = data.chat_id;
    const auto drop = [index, chat_id](const char* missing) {
        (void)vc::refuse(kNotificationHelper, "chat notification " + std::to_string(index) + " of chat " +
                                                  std::to_string(chat_id) + " dropped: no " + missing);
    };
    if (user.isEmpty()) {
        drop("user name");
        return;
    }
    if (chat_id == 0) {
        drop("chat id");
        return;
    }
    switch (index) {
    case kChatOpenedIndex: {
        // Checked before the chat area is called, so that no chat is opened without participants.
        if (data.participants.empty()) {
            drop("participants");
            return;
        }
        QStringList participants;
        for (const std::string& name : data.participants)
            participants.append(Text(name));
        ports_.chat.ServerNotificationOpenChat(participants, user, chat_id, data.trust_level);
        // The balloon hands the chat id back in two halves, high first.
        const auto id = static_cast<std::uint64_t>(chat_id);
        // Split because a pointer-sized value may hold only 32 bits. An id of 0x500000007 goes out
        // as 5 and 7, and the receiver rebuilds it as 5 shifted left by 32 plus 7. The shift works
        // on the unsigned copy, so the high half is filled with zeros.
        ShowBalloon(QStringLiteral("New chat from %1").arg(user), GetUserOptions().Items().new_chat_balloons,
                    kChatBalloon, static_cast<std::uintptr_t>(id >> 32),
                    static_cast<std::intptr_t>(id & 0xFFFFFFFFu));
        return;
    }
    case kChatMessageIndex:
        // The chat area is never called with a null message; the event is dropped with a logged
        // reason instead.
        if (data.chat_message == nullptr) {
            drop("message");
            return;
        }
        ports_.chat.ServerNotificationChatMessage(chat_id, user, data.chat_message);
        return;
    // Needs no more than the user and the chat id, both checked above.
    default:
        ports_.chat.ServerNotificationUserLeftChat(chat_id, user);
        return;
    }
}

} // namespace vc::shell
