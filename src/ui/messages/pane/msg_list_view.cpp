/*
 * Turns message data into list rows and the user's gestures into calls on the host. A request to
 * fill a row goes out through FillRowOnDemand, and the data is written by SetMessageRow, which
 * finds the row by the message id kept as its user data. A change of selection takes a detour: it
 * is posted to the list itself, and customEvent then asks the host for the preview. SetHost has to
 * come before rows are filled or double-clicked, since both lead straight to the host.
 */
#include "ui/messages/pane/msg_list_view.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/list/list_display.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_menu.h"

#include <QLocale>

#include <array>
#include <ctime>

namespace vc::messages {

namespace {

// The entries stand in the order of the Column enum, whose values address the cells in
// SetMessageRow and in the tool tip, so the two must change together.
constexpr std::array<shell::AreaListColumn, CMsgListView::kColumnCount> kMsgColumns = {{
    {"Subject", ColumnSubject, 0, 200, true, true},
    {"Flag", ColumnImage, 16, -1, true, true},
    {"Sender", ColumnText, -1, 95, true, true},
    {"Recipients", ColumnText, -1, 95, true, true},
    {"Date Sent", ColumnDateTime, -1, 140, true, false},
    {"Total Size", ColumnSize, -1, 80, false, true},
}};

shell::AreaListTraits MsgListTraits()
{
    shell::AreaListTraits traits;
    traits.columns = kMsgColumns;
    traits.sort_column = CMsgListView::kColSubject;
    traits.ascending = false;
    traits.tie_break_column = CMsgListView::kColDateSent;
    traits.layout_section = "Message Type Settings";
    traits.layout_entry = "Message List";
    traits.menu = kMessageRowMenu;
    traits.tab_to_filter_tree = false;
    traits.menu_key_passes_unselected = false;
    traits.select_in_one_step = true;
    traits.rows_on_demand = true;
    // Ties the saved list state to the filters IsMessagesFilter accepts, so a filter number added
    // outside 201 to 207 needs that range widened too.
    traits.filter_state = shell::RowIdsStateKindOf<MsgFilterStateData, &IsMessagesFilter>();
    traits.class_name = "CMsgListView";
    return traits;
}

QString SizeText(std::int64_t size)
{
    // Whole kilobytes are shown with the rest dropped: 1023 gives bytes, 1024 gives 1 KB, and so
    // does 2047.
    const bool bytes = size < 1024;
    const qlonglong number = bytes ? size : size / 1024;
    return QLocale().toString(number) + QLatin1Char(' ') +
           (bytes ? QStringLiteral("bytes") : QStringLiteral("KB"));
}

} // namespace

CMsgListView::CMsgListView(QWidget* parent) : CAreaListView(MsgListTraits(), 0, parent) {}

CMsgListView::~CMsgListView() = default;

void CMsgListView::SetHost(MessagesPaneHost* host)
{
    host_ = host;
    // The base class is given the host as well, so a change of host has to go through this method
    // to reach both.
    SetAreaHost(host);
}

std::int32_t CMsgListView::SubjectImage(bool unread, bool replied, bool forwarded)
{
    // An answer outranks the unread state: an unread message that was replied to shows the replied
    // picture, and only its bold row still tells that it is unread.
    if (replied && forwarded)
        return kImageRepliedAndForwarded;
    if (replied)
        return kImageReplied;
    if (forwarded)
        return kImageForwarded;
    return unread ? kImageUnread : kImageRead;
}

std::int32_t CMsgListView::FlagImage(std::uint32_t flag)
{
    // The five flag pictures follow one another in the strip, so flag 3 gives 23 + 3 - 1 = 25. The
    // range test comes first, which keeps the cast and the sum within bounds.
    return flag >= 1 && flag <= 5 ? kImageFirstFlag + static_cast<std::int32_t>(flag) - 1 : kImageNone;
}

// ---- rows ----

void CMsgListView::FillRowOnDemand(std::int64_t id)
{
    host_->FillRowOnDemand(id);
}

void CMsgListView::SetMessageRow(const MessageRowData& data)
{
    CVellumListCtrl& list = GetListCtrl();
    const auto user_data = static_cast<std::uint64_t>(data.id);
    int row = list.FindRow(user_data);
    if (row == -1) {
        row = list.AddRow();
        // The new row gets its id at once, so the next call for the same message finds it instead
        // of adding a second row.
        list.SetRowUserData(row, user_data);
    }
    // Read once before the first cell, so the whole row is written in the same mode.
    const bool quiet = RefreshingRow();
    list.SetRowBold(row, data.unread, quiet);
    list.SetImage(row, kColSubject, SubjectImage(data.unread, data.replied, data.forwarded), quiet);
    // Other users' words, as a cell shows them (the rule for outside text).
    list.SetText(row, kColSubject, ShownOutsideText(data.subject).toStdString(), quiet);
    list.SetImage(row, kColFlag, FlagImage(data.flag), quiet);
    list.SetText(row, kColSender, ShownOutsideText(data.sender).toStdString(), quiet);
    list.SetText(row, kColRecipients, ShownOutsideText(data.recipients).toStdString(), quiet);
    // Date and size are stored as values and not as text; the tool tip reads them back and formats
    // them itself.
    list.SetDate(row, kColDateSent, data.create_time, quiet);
    list.SetSize(row, kColTotalSize, static_cast<std::int64_t>(data.size), quiet);
}

// ---- tool tip ----

void CMsgListView::GetToolTipText(int row, int /*column*/, QString& text)
{
    const CVellumListCtrl& list = GetListCtrl();
    // For a row outside the list the caller's text is left as it was.
    if (row < 0 || row >= list.GetRowCount())
        return;
    auto cell = [&list, row](int column) { return QString::fromStdString(list.GetItemText(row, column)); };
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // The tool tip always describes the whole row, whichever column is under the pointer. The flag
    // has no line, since its cell holds a picture and no text.
    const QStringList lines{
        ColumnTitle(kColSubject) + QStringLiteral(": ") + cell(kColSubject),
        ColumnTitle(kColSender) + QStringLiteral(": ") + cell(kColSender),
        ColumnTitle(kColRecipients) + QStringLiteral(": ") + cell(kColRecipients),
        ColumnTitle(kColDateSent) + QStringLiteral(": ") +
            QString::fromStdString(ListValueText(ColumnDateTime, list.GetItemDate(row, kColDateSent), now)),
        ColumnTitle(kColTotalSize) + QStringLiteral(": ") + SizeText(list.GetItemSize(row, kColTotalSize)),
    };
    QString joined = lines.join(QLatin1Char('\n'));
    qsizetype end = joined.size();
    while (end > 0 && joined.at(end - 1).isSpace())
        --end;
    joined.truncate(end);
    text = joined;
}

// ---- preview and double click ----

void CMsgListView::OnSelectionChanged()
{
    // Posting lets the selection change finish first; the preview is updated when the message
    // comes back through customEvent.
    ThrottledPostMessage(&target_, kSelectionChangedMessage, 0, 0);
}

void CMsgListView::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    // Events other than this one message must reach the base class, which would otherwise lose its
    // own.
    if (message == nullptr || message->number() != kSelectionChangedMessage) {
        CVellumListView::customEvent(event);
        return;
    }
    // The host is looked at when the message arrives, not when it was posted, so one removed in
    // between is skipped.
    if (host_ != nullptr)
        host_->UpdatePreview();
}

void CMsgListView::OnRowDoubleClick(const QModelIndex& index)
{
    // The flag cell of a message without a flag holds kImageNone, so a double click there counts
    // as one on the rest of the row.
    if (index.column() == kColFlag && GetListCtrl().GetItemImage(index.row(), kColFlag) != kImageNone)
        host_->FlagMessages();
    else
        host_->DblClickDefault();
}

} // namespace vc::messages
