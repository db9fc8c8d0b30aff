// The message list: the rows of the current filter (filled at once, or when
// the list displays them), the rows of messages that responses and
// notifications changed, the shown message's header and text, and the
// status line.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_read_rules.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"
#include "ui/shell/ports/row_removal_batch.h"

namespace {

// Each fetch that leads to FillRow asks for at least these parts: FillRow writes no row when the
// header or the private data is absent.
constexpr std::uint32_t kRowParts =
    kVouchedHeaderParts | vellumcrest_object_info::kVersionSummary | vellumcrest_object_info::kPrivateData;

QString RowText(const WipedText& text)
{
    return QString::fromStdString(text.str());
}

} // namespace

// Clears the list, the header and the text, collects the ids of the current filter and fills the
// list in one of two ways. An on-demand list gets the ids and creation times here, and
// FillRowOnDemand supplies a full row later; any other list gets complete rows at once.
void CMsgInterface::RefreshList()
{
    const WaitCursor wait(ports_.waits);
    const std::uint32_t start_tick = ports_.clock.TickCount();
    MessagePaneView& view = View();
    view.EmptyList();
    view.ClearHeaderView();
    view.ClearTextView();
    Ids ids;
    // Without a session, or while the area is inactive, ids stays empty, so the code below sets up
    // an empty list instead of keeping old rows.
    if ((IsSessionOnline() || IsSessionOffline()) && active_)
        if (const vc::shell::CHostTreeView* tree = FilterTree(); tree != nullptr)
            tree->GetObjIDsInFilter(current_filter_, ids, false);

    if (view.IsOnDemand()) {
        view.InitList(ids);
        // Messages that vanished under the fill leave the list together.
        vc::shell::RowRemovalBatch removals(view);
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!ports_.engine.get_object_info(id, vellumcrest_object_info::kCreation, info)) {
                RemoveFromAllFilters(id);
                removals.Remove(id);
                continue;
            }
            // The batch is told of the id before its row is written, the same order UpdateMessages
            // keeps; a write that skips this step would bypass the pending removals.
            removals.BeforeWrite(id);
            view.SetRowOnDemand(id, info.create_time);
        }
    } else {
        // A message that vanished under the fill shortens the list, and the
        // list is filled again without it.
        bool removed = true;
        // With ids 1, 2, 3 and 2 gone, the first pass fills 1 and 3 and sets removed; the second
        // starts a list of two rows, fills both and ends the loop. Another pass needs another
        // vanished id, so the loop ends at the latest when ids is empty.
        while (removed) {
            removed = false;
            view.InitList(ids);
            Ids present;
            present.reserve(ids.size());
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                if (!ports_.engine.get_object_info(id, kRowParts, info)) {
                    RemoveFromAllFilters(id);
                    removed = true;
                    continue;
                }
                // FillRow takes the row's id from info, so the id asked for is written into it
                // before the call.
                info.object_id = static_cast<std::uint64_t>(id);
                FillRow(info, false);
                present.push_back(id);
            }
            ids.swap(present);
        }
    }
    view.Redisplay();
    Log(QString::asprintf("CMsgInterface::RefreshList: %d messages: %d ms", static_cast<int>(ids.size()),
                          static_cast<int>(ports_.clock.TickCount() - start_tick)));
    UpdateStatusText();
}

// Turns fetched parts into one row and, if that message is the one on show, renews its header and
// text as well. The caller must have fetched kRowParts and set object_id.
void CMsgInterface::FillRow(const vellumcrest_object_info& info, bool update)
{
    const Parts parts = PartsOf(info, "CMsgInterface::FillRow");
    const auto id = static_cast<std::int64_t>(info.object_id);
    // Unread, replied, forwarded and flag can't be worked out without both parts, so nothing in
    // the view is touched.
    if (parts.header == nullptr || parts.private_data == nullptr) {
        LogMessageFormat("CMsgInterface::FillRow: message %lld has no readable header or private data",
                         static_cast<long long>(id));
        return;
    }
    MessageRowData row;
    row.update = update;
    row.id = id;
    row.sender = RowText(parts.header->Sender);
    row.recipients = QString::fromStdString(parts.header->GetRecipientsText());
    row.subject = RowText(parts.header->Subject);
    row.create_time = info.create_time;
    row.unread = IsMessageUnread(*parts.header, *parts.private_data, GetCurrentUserName().toStdString());
    row.replied = parts.private_data->Replied;
    row.forwarded = parts.private_data->Forwarded;
    row.flag = parts.private_data->Flag;
    // The cast widens the first size before the addition, so the sum is not cut to a narrower
    // type.
    row.size = static_cast<std::uint64_t>(info.header_metadata_size) + info.versions_size;
    MessagePaneView& view = View();
    view.FillRow(row);
    // The message text is fetched for the shown message alone; other rows stop here and are spared
    // a second engine call.
    if (view.ShownMessage() != id)
        return;

    view.FillHeaderView(
        {parts.header->HasAttachments, id, row.sender, row.recipients, row.subject, !info.is_unsynchronized});
    vellumcrest_object_info text;
    // This is a second fetch, and the message may have gone since the row's parts were read.
    if (!ports_.engine.get_object_info(id, vellumcrest_object_info::kMetadataObject, text)) {
        RemoveFromAllFilters(id);
        return;
    }
    const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(text.metadata_object.get());
    // A missing text object, or one of another type, clears the text pane, so the text of an
    // earlier message doesn't stay under this header.
    view.SetText(metadata != nullptr ? RowText(metadata->Text) : QString());
}

void CMsgInterface::FillRowOnDemand(std::int64_t id)
{
    vellumcrest_object_info info;
    if (!ports_.engine.get_object_info(id, kRowParts, info)) {
        RemoveFromAllFilters(id);
        return;
    }
    info.object_id = static_cast<std::uint64_t>(id);
    FillRow(info, false);
}

// Chooses one filter for a message that may be in several: Deleted comes before Inbox, and Inbox
// before Sent. A message in both Inbox and Sent is therefore shown in Inbox.
void CMsgInterface::ShowInFilterOf(const vellumcrest_object_info& info)
{
    const vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    const auto id = static_cast<std::int64_t>(info.object_id);
    std::uint32_t filter = 0;
    if (tree->IsObjIDInFilter(id, kDeleted))
        filter = kDeleted;
    else if (tree->IsObjIDInFilter(id, kInbox))
        filter = kInbox;
    else if (tree->IsObjIDInFilter(id, kSent))
        filter = kSent;
    if (filter == 0) {
        // Only a message without a readable header lands in no filter.
        LogMessageFormat("CMsgInterface::UpdateMessages: message %lld is in no filter to show",
                         static_cast<long long>(id));
        return;
    }
    ports_.central.SetFilter(filter);
}

// Sorts each changed message into its filters again, then writes its row, drops it, or with
// switch_to_message moves the program to a filter that holds it. Ids of other object kinds are
// skipped.
void CMsgInterface::UpdateMessages(const Ids& ids, bool switch_to_message)
{
    if (!started_)
        return;
    MessagePaneView& view = View();
    const vc::shell::CHostTreeView* tree = FilterTree();
    std::int64_t last_id = 0;
    // The rows that go leave the list together after the walk: one pass
    // over the list instead of one for each.
    vc::shell::RowRemovalBatch removals(view);
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        // The lock is fetched beyond the row parts because the same info also goes to
        // AssignToFilters and StoreEnableWord.
        if (!ports_.engine.get_object_info(id, kRowParts | vellumcrest_object_info::kLock, info)) {
            RemoveFromAllFilters(id);
            removals.Remove(id);
            continue;
        }
        if (info.object_type != kMessageKind)
            continue;
        info.object_id = static_cast<std::uint64_t>(id);
        // Sorting has to come before the listed test below, which asks the tree where the message
        // is now; the other way round it would answer for the old filter.
        AssignToFilters(info);
        StoreEnableWord(info);
        const bool listed = active_ && tree != nullptr && tree->IsObjIDInFilter(id, current_filter_);
        if (!listed) {
            if (!switch_to_message) {
                removals.Remove(id);
                continue;
            }
            // The list is filled afresh with the message's filter.
            removals.Flush();
            // Waiting removals were collected for the list as it stood, so they are carried out
            // before the filter changes.
            ShowInFilterOf(info);
        }
        removals.BeforeWrite(id);
        FillRow(info, false);
        last_id = id;
    }
    removals.Flush();
    view.Redisplay();
    // Zero means no row was written. After several messages the list scrolls to the last one
    // handled.
    if (last_id != 0)
        view.EnsureObjectVisible(last_id);
    UpdateStatusText();
    AfterFilterChanges();
}

void CMsgInterface::UpdateStatusText()
{
    // The status line belongs to the main frame, so an inactive area leaves it alone.
    if (!active_)
        return;
    const MessagePaneView& view = View();
    const int selected = view.SelectedCount();
    QString text;
    // A selection takes precedence over the row count: three selected rows out of ten give "3
    // selected", none selected gives "10 messages", and an empty list "0 messages".
    if (selected == 0) {
        const int rows = view.RowCount();
        text = rows == 1 ? QStringLiteral("1 message") : QString::asprintf("%d messages", rows);
    } else {
        text = QString::asprintf("%d selected", selected);
    }
    ports_.frame.SetStatusText(text);
}

void CMsgInterface::SelectAll()
{
    MessagePaneView& view = View();
    if (view.TextViewHasFocus())
        view.SelectAllText();
    else
        view.SelectAllRows();
}

bool CMsgInterface::IsExactlyOneSelected() const
{
    return View().SelectedCount() == 1;
}
