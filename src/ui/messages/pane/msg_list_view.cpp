#include "ui/messages/pane/msg_list_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/list/list_display.h"
#include "ui/components/messages/window_message.h"
#include "ui/messages/pane/messages_pane_host.h"

#include <QItemSelectionModel>
#include <QLocale>

#include <array>
#include <ctime>

namespace vc::messages {

namespace {

constexpr const char* kLayoutSection = "Message Type Settings";
constexpr const char* kLayoutEntry = "Message List";

struct MsgColumnSpec
{
    const char* title;
    std::int32_t type;
    std::int32_t header_image;
    std::int32_t width; // image columns take two header images
    bool resort_on_change;
    bool refresh_before_sort;
};

constexpr std::array<MsgColumnSpec, CMsgListView::kColumnCount> kMsgColumns = {{
    {"Subject", ColumnSubject, 0, 200, true, true},
    {"Flag", ColumnImage, 16, -1, true, true},
    {"Sender", ColumnText, -1, 95, true, true},
    {"Recipients", ColumnText, -1, 95, true, true},
    {"Date Sent", ColumnDateTime, -1, 140, true, false},
    {"Total Size", ColumnSize, -1, 80, false, true},
}};

QString Title(int column)
{
    return QString::fromUtf8(kMsgColumns[static_cast<std::size_t>(column)].title);
}

QString SizeText(std::int64_t size)
{
    const bool bytes = size < 1024;
    const qlonglong number = bytes ? size : size / 1024;
    return QLocale().toString(number) + QLatin1Char(' ') +
           (bytes ? QStringLiteral("bytes") : QStringLiteral("KB"));
}

} // namespace

CMsgListView::CMsgListView(QWidget* parent) : CVellumListView(0, parent)
{
    CVellumListCtrl& list = GetListCtrl();
    std::vector<QIcon> icons;
    for (int i = 0; i < images_.Count(); ++i)
        icons.emplace_back(images_.Image(i));
    list.SetImageList(icons);
    list.SetHeaderImageList(std::move(icons), QSize(16, 16));
    list.SetRowRefreshCallback(&CMsgListView::RefreshRow, this);
    // The owner fills a message's row again on every change to it, so a
    // re-sort after each new message need not read every message again.
    list.SetSortRefreshesStaleRowsOnly(true);
    connect(&list, &QAbstractItemView::doubleClicked, this, &CMsgListView::OnDoubleClick);
    connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ThrottledPostMessage(&target_, kSelectionChangedMessage, 0, 0); });
    list.installEventFilter(this);
    list.viewport()->installEventFilter(this);
}

CMsgListView::~CMsgListView()
{
    if (columns_defined_)
        GetListCtrl().SaveColumnSettings(QString::fromUtf8(kLayoutSection), QString::fromUtf8(kLayoutEntry));
    // The list outlives this part of the view while its base goes.
    GetListCtrl().viewport()->removeEventFilter(this);
    GetListCtrl().removeEventFilter(this);
    GetListCtrl().SetRowRefreshCallback(nullptr, nullptr);
}

void CMsgListView::InitColumns()
{
    if (columns_defined_)
        return;
    std::vector<ListColumnDesc> columns;
    for (const MsgColumnSpec& spec : kMsgColumns) {
        ListColumnDesc desc;
        desc.type = spec.type;
        desc.title = spec.title;
        desc.image = spec.header_image;
        desc.width = spec.width;
        desc.resort_on_change = spec.resort_on_change;
        desc.refresh_before_sort = spec.refresh_before_sort;
        columns.push_back(desc);
    }
    CVellumListCtrl& list = GetListCtrl();
    list.InitColumns(kColumnCount, kColDateSent, columns.data(), kColSubject, false);
    columns_defined_ = true;
    list.LoadColumnSettings(QString::fromUtf8(kLayoutSection), QString::fromUtf8(kLayoutEntry));
}

std::int32_t CMsgListView::SubjectImage(bool unread, bool replied, bool forwarded)
{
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
    return flag >= 1 && flag <= 5 ? kImageFirstFlag + static_cast<std::int32_t>(flag) - 1 : kImageNone;
}

// ---- rows ----

void CMsgListView::RefreshRow(std::uint64_t user_data, void* context)
{
    auto* view = static_cast<CMsgListView*>(context);
    if (view->host_ == nullptr || view->refreshing_row_)
        return;
    view->refreshing_row_ = true;
    view->host_->FillRowOnDemand(static_cast<std::int64_t>(user_data));
    view->refreshing_row_ = false;
}

void CMsgListView::SetRowIDs(const Ids& ids)
{
    CVellumListCtrl& list = GetListCtrl();
    list.InitRows(static_cast<int>(ids.size()));
    for (std::size_t row = 0; row < ids.size(); ++row)
        list.SetRowUserData(static_cast<int>(row), static_cast<std::uint64_t>(ids[row]));
}

void CMsgListView::SetRowOnDemand(std::int64_t id, std::int64_t create_time)
{
    GetListCtrl().SetRowOnDemand(static_cast<std::uint64_t>(id), create_time);
}

void CMsgListView::SetMessageRow(const MessageRowData& data)
{
    CVellumListCtrl& list = GetListCtrl();
    const auto user_data = static_cast<std::uint64_t>(data.id);
    int row = list.FindRow(user_data);
    if (row == -1) {
        row = list.AddRow();
        list.SetRowUserData(row, user_data);
    }
    const bool quiet = refreshing_row_;
    list.SetRowBold(row, data.unread, quiet);
    list.SetImage(row, kColSubject, SubjectImage(data.unread, data.replied, data.forwarded), quiet);
    list.SetText(row, kColSubject, data.subject.toStdString(), quiet);
    list.SetImage(row, kColFlag, FlagImage(data.flag), quiet);
    list.SetText(row, kColSender, data.sender.toStdString(), quiet);
    list.SetText(row, kColRecipients, data.recipients.toStdString(), quiet);
    list.SetDate(row, kColDateSent, data.create_time, quiet);
    list.SetSize(row, kColTotalSize, static_cast<std::int64_t>(data.size), quiet);
}

void CMsgListView::EmptyList()
{
    GetListCtrl().InitRows(0);
}

void CMsgListView::DeleteRowOf(std::int64_t id)
{
    if (const int row = FindRowOf(id); row != -1)
        GetListCtrl().DeleteRow(row);
}

int CMsgListView::FindRowOf(std::int64_t id) const
{
    return GetListCtrl().FindRow(static_cast<std::uint64_t>(id));
}

// ---- selection ----

void CMsgListView::GetSelectedObjectIDs(Ids& ids) const
{
    std::vector<std::uint64_t> selected;
    GetListCtrl().GetSelectedObjectIDs(selected);
    ids.assign(selected.begin(), selected.end());
}

int CMsgListView::SelectedCount() const
{
    const QItemSelectionModel* selection = GetListCtrl().selectionModel();
    return selection == nullptr ? 0 : static_cast<int>(selection->selectedRows().size());
}

void CMsgListView::SelectRows(const Ids& ids)
{
    CVellumListCtrl& list = GetListCtrl();
    QItemSelectionModel* selection = list.selectionModel();
    std::vector<int> rows;
    for (const std::int64_t id : ids) {
        if (const int row = FindRowOf(id); row != -1)
            rows.push_back(row);
    }
    if (rows.empty()) {
        selection->clearSelection();
        return;
    }
    QItemSelection wanted;
    for (const int row : rows)
        wanted.select(list.model()->index(row, 0), list.model()->index(row, 0));
    // One change of the selection, so one preview; the first row is also
    // where a Shift range starts.
    selection->setCurrentIndex(list.model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    selection->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CMsgListView::SelectAllRows()
{
    CVellumListCtrl& list = GetListCtrl();
    if (list.GetRowCount() == 0)
        return;
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0), QItemSelectionModel::NoUpdate);
    list.selectAll();
}

// ---- tool tip ----

void CMsgListView::GetToolTipText(int row, int /*column*/, QString& text)
{
    const CVellumListCtrl& list = GetListCtrl();
    if (row < 0 || row >= list.GetRowCount())
        return;
    auto cell = [&list, row](int column) { return QString::fromStdString(list.GetItemText(row, column)); };
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const QStringList lines{
        Title(kColSubject) + QStringLiteral(": ") + cell(kColSubject),
        Title(kColSender) + QStringLiteral(": ") + cell(kColSender),
        Title(kColRecipients) + QStringLiteral(": ") + cell(kColRecipients),
        Title(kColDateSent) + QStringLiteral(": ") +
            QString::fromStdString(ListValueText(ColumnDateTime, list.GetItemDate(row, kColDateSent), now)),
        Title(kColTotalSize) + QStringLiteral(": ") + SizeText(list.GetItemSize(row, kColTotalSize)),
    };
    QString joined = lines.join(QLatin1Char('\n'));
    qsizetype end = joined.size();
    while (end > 0 && joined.at(end - 1).isSpace())
        --end;
    joined.truncate(end);
    text = joined;
}

// ---- filter state ----

std::unique_ptr<MsgFilterStateData> CMsgListView::GetFilterStateData() const
{
    auto state = std::make_unique<MsgFilterStateData>();
    const CVellumListCtrl& list = GetListCtrl();
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    state->top_index = top.isValid() ? top.row() : (list.GetRowCount() > 0 ? 0 : -1);
    GetSelectedObjectIDs(state->selected_ids);
    return state;
}

void CMsgListView::SetFilterStateData(const shell::FilterStateData& state)
{
    const auto* messages = dynamic_cast<const MsgFilterStateData*>(&state);
    if (messages == nullptr || !IsMessagesFilter(state.filter_id))
        VC_FATAL_TEXT("CMsgListView::SetFilterStateData", "mismatched filter and filter state");
    CVellumListCtrl& list = GetListCtrl();
    const int count = list.GetRowCount();
    const int top = messages->top_index;
    if (top > 0 && top < count) {
        const int row_height = list.visualRect(list.model()->index(0, 0)).height();
        const int per_page = row_height > 0 ? std::max(1, list.viewport()->height() / row_height) : 1;
        const int bottom = top + per_page - 1;
        list.scrollTo(list.model()->index(bottom < count ? bottom : count - 1, 0),
                      QAbstractItemView::EnsureVisible);
    }
    SelectRows(messages->selected_ids);
}

// ---- preview and double click ----

void CMsgListView::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr || message->number() != kSelectionChangedMessage) {
        CVellumListView::customEvent(event);
        return;
    }
    if (host_ != nullptr)
        host_->UpdatePreview();
}

void CMsgListView::OnDoubleClick(const QModelIndex& index)
{
    if (host_ == nullptr || !index.isValid())
        return;
    if (index.column() == kColFlag && GetListCtrl().GetItemImage(index.row(), kColFlag) != kImageNone)
        host_->FlagMessages();
    else
        host_->DblClickDefault();
}

} // namespace vc::messages
