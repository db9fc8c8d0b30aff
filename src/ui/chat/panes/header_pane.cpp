/*
 * Shows a chat's trust level and one row per participant with presence picture, name, full name
 * and status. Initialize fills the rows and the name index; after that each event finds its row by
 * user name through Row, changes picture or text, and ends in RowChanged, which refits the
 * columns. The picture number stored in a row doubles as its state: once it is kPresenceLeft,
 * later lines and status changes leave the row alone. Column widths come from counts of measured
 * cell widths, so that one changed row does not need all the others measured again.
 */
#include "ui/chat/panes/header_pane.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/presence_images.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/text/shown_outside_text.h"

#include <QBitmap>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>
#include <string>

namespace {

// The row's own index, by which RowChanged finds its kept widths.
constexpr int kRowRole = Qt::UserRole;
// The number of the picture shown, since an icon cannot be asked which picture it is.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kHeaderMargin = 5;

// Cuts one square picture out of a strip of pictures laid side by side: index 2 starts at x = 2 *
// kImageSide. Pixels of the transparent colour are masked out.
QPixmap Pictogram(const QImage& strip, int index)
{
    QPixmap image = QPixmap::fromImage(strip.copy(index * kImageSide, 0, kImageSide, kImageSide));
    image.setMask(image.createMaskFromColor(QColor::fromRgb(kTransparentColour), Qt::MaskInColor));
    return image;
}

int TrustImageOf(std::int32_t trust_level)
{
    switch (trust_level) {
    case 1:
        return kTrustImageUntrusted;
    case 2:
        return kTrustImageIndirect;
    case 3:
        return kTrustImageFull;
    default:
        // The engine checks the level before a chat window exists.
        VC_FATAL("CHeaderPane::Initialize");
    }
}

QLabel* BoldLabel(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    SetControlId(label, id);
    return label;
}

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CHeaderPane::CHeaderPane(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kHeaderMargin, kHeaderMargin, kHeaderMargin, kHeaderMargin);
    layout->addWidget(BoldLabel(QStringLiteral("Trust Level:"), kTrustLabelId, this), 0, 0);
    trust_icon_ = new QLabel(this);
    SetControlId(trust_icon_, kTrustIconId);
    layout->addWidget(trust_icon_, 0, 1);
    trust_name_ = new QLabel(this);
    SetControlId(trust_name_, kTrustNameId);
    layout->addWidget(trust_name_, 0, 2);
    layout->setColumnStretch(2, 1);
    layout->addWidget(BoldLabel(QStringLiteral("Participants:"), kParticipantsLabelId, this), 1, 0, 1, 3);

    list_ = new QTreeWidget(this);
    SetControlId(list_, kParticipantsListId);
    list_->setColumnCount(3);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIconSize(QSize(kImageSide, kImageSide));
    list_->header()->setStretchLastSection(false);
    layout->addWidget(list_, 2, 0, 1, 3);
    layout->setRowStretch(2, 1);

    const QImage strip = DrawPresenceStrip();
    for (int index = 0; index < kPresenceImageCount; ++index)
        presence_images_.emplace_back(Pictogram(strip, index));
}

CHeaderPane::~CHeaderPane() = default;

void CHeaderPane::Initialize(const ChatStateInfo& record, const std::vector<ChatParticipantDetails>& details,
                             ChatPaneWindow* window)
{
    // Details belong to participants by position, so both lists must have the same length and
    // order.
    if (window == nullptr || details.size() != record.Participants.size())
        VC_FATAL("CHeaderPane::Initialize");
    window_ = window;
    trust_image_ = TrustImageOf(record.TrustLevel);
    trust_icon_->setPixmap(Pictogram(DrawImageStrip(kTrustStrip), trust_image_));
    trust_name_->setText(QString::fromLatin1(vellumcrest_user::get_trust_level_name(record.TrustLevel)));

    list_->clear();
    rows_by_name_.clear();
    for (std::size_t row = 0; row < record.Participants.size(); ++row) {
        auto* item = new QTreeWidgetItem(list_);
        item->setData(0, kRowRole, static_cast<int>(row));
        item->setText(0, Utf8(record.Participants[row].view()));
        // If a name is listed twice, the first row keeps it: with ann, bob, ann, events for ann
        // change row 0 and never row 2.
        if (!rows_by_name_.contains(item->text(0)))
            rows_by_name_.insert(item->text(0), static_cast<int>(row));
        // The full name and the status are the participant's own words (the
        // office keeps any status a client sets): shown cut to a label's bound.
        item->setText(1, ShownOutsideTextFromUtf8(details[row].full_name));
        item->setText(2, ShownOutsideTextFromUtf8(details[row].status_text));
        item->setToolTip(0, PlainToolTip(item->text(0)));
        SetRowImage(*item, PresenceImage(details[row].status_text, false));
    }
    Autosize();
}

// Finds the row by exact name, case included. A name that is not listed gives null and a log line
// under the caller's function name; callers must then drop the event.
QTreeWidgetItem* CHeaderPane::Row(std::string_view user_name, const char* function) const
{
    if (const auto found = rows_by_name_.constFind(Utf8(user_name)); found != rows_by_name_.cend())
        return list_->topLevelItem(*found);
    LogMessageFormat("%s: %s is no participant of this chat; the event is dropped", function,
                     std::string(user_name).c_str());
    return nullptr;
}

// Sets number and icon together, so that the stored state matches what is shown. The image must be
// an index into presence_images_, as it is not checked here.
void CHeaderPane::SetRowImage(QTreeWidgetItem& row, int image)
{
    row.setData(0, kImageRole, image);
    row.setIcon(0, presence_images_[static_cast<std::size_t>(image)]);
}

void CHeaderPane::NewChatMessage(const VellumcrestChat& message)
{
    // A line whose kind was never set says nothing about presence.
    if (message.Kind == VellumcrestChat::kUnset)
        return;
    QTreeWidgetItem* row = Row(message.Sender.view(), "CHeaderPane::NewChatMessage");
    // Someone who left stays shown as gone, whatever still arrives from them.
    if (row == nullptr || row->data(0, kImageRole).toInt() == kPresenceLeft)
        return;
    const std::string status = row->text(2).toStdString();
    // Kind 2 asks for the typing picture; kind 1, with or without text, goes back to the picture
    // for the status shown in the row.
    SetRowImage(*row, PresenceImage(status, message.Kind == VellumcrestChat::kTypingNotice));
    RowChanged(*row);
}

// Marks the participant as gone. No other event undoes this; only a new Initialize rebuilds the
// row.
void CHeaderPane::UserLeftChat(std::string_view user_name)
{
    QTreeWidgetItem* row = Row(user_name, "CHeaderPane::UserLeftChat");
    if (row == nullptr)
        return;
    SetRowImage(*row, kPresenceLeft);
    row->setText(2, QString());
    RowChanged(*row);
}

void CHeaderPane::UpdateUserStatus(std::string_view user_name, std::string_view status_text)
{
    QTreeWidgetItem* row = Row(user_name, "CHeaderPane::UpdateUserStatus");
    if (row == nullptr || row->data(0, kImageRole).toInt() == kPresenceLeft)
        return;
    SetRowImage(*row, PresenceImage(status_text, false));
    row->setText(2, ShownOutsideTextFromUtf8(status_text));
    RowChanged(*row);
}

// Replays the departures that came before the window; orphaned lines are skipped here. Call it
// after Initialize, because without rows each name would be dropped by Row.
void CHeaderPane::SetOrphans(const ChatOrphans& orphans)
{
    for (const std::unique_ptr<ChatOrphan>& orphan : orphans)
        if (orphan && !orphan->UserName.empty())
            UserLeftChat(orphan->UserName.view());
}

int CHeaderPane::RowCount() const
{
    return list_->topLevelItemCount();
}

int CHeaderPane::RowImage(int row) const
{
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    // -1 stands for a row that does not exist.
    return item == nullptr ? -1 : item->data(0, kImageRole).toInt();
}

QString CHeaderPane::RowText(int row, int column) const
{
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    return item == nullptr ? QString() : item->text(column);
}

QString CHeaderPane::TrustName() const
{
    return trust_name_->text();
}

std::array<int, CHeaderPane::kColumns> CHeaderPane::MeasureRow(int row) const
{
    // As the view sizes a column to its contents: the item's size hint for
    // each cell (a top-level row of a list without root decoration has no
    // indentation).
    std::array<int, kColumns> widths{};
    for (int column = 0; column < kColumns; ++column)
        widths[static_cast<std::size_t>(column)] =
            std::max(0, list_->sizeHintForIndex(list_->model()->index(row, column)).width());
    return widths;
}

// Measures all rows and rebuilds the kept widths and their counts from nothing. Needed when the
// rows themselves change; RowChanged is the cheaper way for a single row.
void CHeaderPane::Autosize()
{
    // Style and font must be settled before measuring, or the size hints could be those of another
    // font.
    list_->ensurePolished();
    row_widths_.clear();
    for (std::map<int, int>& counts : width_counts_)
        counts.clear();
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        row_widths_.push_back(MeasureRow(row));
        // Counts how many rows have each width: widths 40, 60 and 60 in a column give {40: 1, 60:
        // 2}.
        for (std::size_t column = 0; column < kColumns; ++column)
            ++width_counts_[column][row_widths_.back()[column]];
    }
    SetColumnWidths();
}

// Swaps one row's old widths for its new ones in the counts. If a row goes from 60 to 50 in {40:
// 1, 60: 2}, the counts become {40: 1, 50: 1, 60: 1} and the column stays 60 wide. Call it after
// the row's text and picture have been changed, since it measures them as they are.
void CHeaderPane::RowChanged(const QTreeWidgetItem& row)
{
    const int index = row.data(0, kRowRole).toInt();
    // Without kept widths for this row there is nothing to swap, so everything is measured.
    if (index < 0 || static_cast<std::size_t>(index) >= row_widths_.size()) {
        Autosize();
        return;
    }
    std::array<int, kColumns>& kept = row_widths_[static_cast<std::size_t>(index)];
    const std::array<int, kColumns> measured = MeasureRow(index);
    for (std::size_t column = 0; column < kColumns; ++column) {
        std::map<int, int>& counts = width_counts_[column];
        // A width no row has any more must be erased, not left at 0, because SetColumnWidths takes
        // the largest key without looking at its count.
        if (const auto old = counts.find(kept[column]); old != counts.end() && --old->second == 0)
            counts.erase(old);
        ++counts[measured[column]];
    }
    // Stored only now, as the loop still needed the old widths to take them out of the counts.
    kept = measured;
    SetColumnWidths();
}

void CHeaderPane::SetColumnWidths()
{
    for (int column = 0; column < kColumns; ++column) {
        const std::map<int, int>& counts = width_counts_[static_cast<std::size_t>(column)];
        // The map is sorted by width, so its last key is the widest cell; an empty list gives 0.
        const int width = counts.empty() ? 0 : counts.rbegin()->first;
        // Leaves a column alone when its width is already right, which spares the header a
        // needless resize.
        if (list_->columnWidth(column) != width)
            list_->setColumnWidth(column, width);
    }
}

void CHeaderPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Autosize();
    // The pane can be resized before Initialize has given it a window.
    if (window_ != nullptr)
        window_->RecordRowHeights();
}

void CHeaderPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The pane takes focus only to hand it to the list, where the keys are of use.
    list_->setFocus();
}
