#include "ui/shell/frame_parts/host_log_view.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/cell_pictures/kept_picture_item_delegate.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/profile/profile.h"
#include "ui/components/scrolling/steady_scroll_bar.h"

#include <QCoreApplication>
#include <QHeaderView>

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>

namespace vc::shell {

namespace {

class LogLinePayload : public WindowMessagePayload
{
public:
    LogLinePayload(std::optional<QString> posted_text, std::optional<QStringList> posted_details)
        : text(std::move(posted_text)), details(std::move(posted_details))
    {}

    std::optional<QString> text;
    std::optional<QStringList> details;
};

bool ReadShowTimes()
{
    return Profile().GetProfileString(QStringLiteral("Main Window Settings"),
                                      QStringLiteral("Show Log Times"),
                                      QStringLiteral("false")) == QLatin1String("true");
}

} // namespace

CHostLogView::CHostLogView(QWidget* parent) : QTreeWidget(parent), show_times_(ReadShowTimes())
{
    setFrameShape(QFrame::NoFrame);
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("Message")});
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each new line scrolls to the bottom, where a long log's handle stays put.
    setVerticalScrollBar(new CSteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CSteadyScrollBar(Qt::Horizontal, this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideNone);
    // A new line repaints the lines above it, which only moved up.
    setItemDelegate(new CKeptPictureItemDelegate(this));
    setAccessibleName(QStringLiteral("Message"));
    FitColumn();
}

void CHostLogView::PostLogLine(const std::optional<QString>& text, const std::optional<QStringList>& details,
                               CHostLogView* view)
{
    if (view == nullptr)
        return;
    PostWindowMessage(view, kPostLogLineMessage, 0, 0, std::make_unique<LogLinePayload>(text, details));
}

void CHostLogView::customEvent(QEvent* event)
{
    WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr || message->number() != kPostLogLineMessage) {
        QTreeWidget::customEvent(event);
        return;
    }
    if (const auto* lines = dynamic_cast<const LogLinePayload*>(message->payload()))
        GatherLines(lines->text, lines->details);
    if (gathering_)
        return;
    // Lines already waiting in the queue join this one, so that a burst of
    // lines is inserted, laid out and scrolled to once rather than per line.
    gathering_ = true;
    QCoreApplication::sendPostedEvents(this, event->type());
    gathering_ = false;
    InsertGatheredLines();
}

void CHostLogView::GatherLines(const std::optional<QString>& text, const std::optional<QStringList>& details)
{
    // The post's lines, as views into its texts: one text may hold any number
    // of another user's lines (a document's name), of which the pane keeps
    // only the newest.
    QList<QStringView> lines;
    const auto add = [&lines](const QString& part) {
        lines.append(QStringView(part).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    };
    if (text && !text->isEmpty())
        add(*text);
    if (details) {
        for (const QString& detail : *details) {
            if (!detail.isEmpty())
                add(detail);
        }
    }
    // Each post trims on its own as it would have alone, so the lines kept
    // do not depend on how many posts were gathered together: the oldest go
    // in blocks until the pane holds no more than it may. Dropping a block at
    // a time keeps a chatty engine from paying for a removal at the front on
    // every line.
    const qsizetype held = topLevelItemCount() - dropped_held_;
    const qsizetype lines_after = held + gathered_.size() + lines.size();
    qsizetype dropped = 0;
    if (lines_after > kMostItems) {
        const qsizetype blocks = (lines_after - kMostItems + kItemsDroppedAtOnce - 1) / kItemsDroppedAtOnce;
        dropped = blocks * kItemsDroppedAtOnce;
    }
    // The oldest go first: held lines, then those gathered from earlier
    // posts, then this post's own, which then never become items.
    const qsizetype from_held = std::min(dropped, held);
    dropped_held_ += static_cast<int>(from_held);
    const qsizetype from_gathered = std::min(dropped - from_held, gathered_.size());
    gathered_.remove(0, from_gathered);
    const qsizetype from_post = dropped - from_held - from_gathered;
    if (from_post >= lines.size())
        return;
    const QString prefix =
        show_times_ ? QString::fromStdString(DateTimeFormat(static_cast<std::int64_t>(std::time(nullptr)))) +
                          QStringLiteral(" - ")
                    : QString();
    for (qsizetype line = from_post; line < lines.size(); ++line)
        gathered_.push_back(prefix + lines[line].toString());
}

void CHostLogView::InsertGatheredLines()
{
    const QStringList lines = std::exchange(gathered_, {});
    const int dropped = std::exchange(dropped_held_, 0);
    if (dropped >= topLevelItemCount()) {
        clear();
    } else {
        for (int item = dropped - 1; item >= 0; --item)
            delete takeTopLevelItem(item);
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(lines.size());
    for (const QString& line : lines)
        items.push_back(new QTreeWidgetItem(QStringList{line}));
    addTopLevelItems(items);
    if (dropped > 0) {
        MeasureLongestLine();
    } else {
        for (const QTreeWidgetItem* item : std::as_const(items))
            longest_line_ = std::max(longest_line_, LineWidth(item));
    }
    scrollToBottom();
    FitColumn();
}

void CHostLogView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumn();
}

void CHostLogView::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        MeasureLongestLine();
        FitColumn();
    }
}

void CHostLogView::FitColumn()
{
    setColumnWidth(0, std::max(longest_line_, viewport()->width()));
}

int CHostLogView::LineWidth(const QTreeWidgetItem* item) const
{
    // Top-level items in a view without root decoration take no indentation.
    return sizeHintForIndex(indexFromItem(item)).width();
}

void CHostLogView::MeasureLongestLine()
{
    longest_line_ = 0;
    for (int row = 0; row < topLevelItemCount(); ++row)
        longest_line_ = std::max(longest_line_, LineWidth(topLevelItem(row)));
}

QStringList CHostLogView::Lines() const
{
    QStringList lines;
    lines.reserve(topLevelItemCount());
    for (int row = 0; row < topLevelItemCount(); ++row)
        lines.push_back(topLevelItem(row)->text(0));
    return lines;
}

} // namespace vc::shell
