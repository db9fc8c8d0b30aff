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
    if (!gathering_)
        held_after_gathering_ = topLevelItemCount();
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
    const QString prefix =
        show_times_ ? QString::fromStdString(DateTimeFormat(static_cast<std::int64_t>(std::time(nullptr)))) +
                          QStringLiteral(" - ")
                    : QString();
    const auto add = [this, &prefix](const QString& part) {
        for (const QString& line : part.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            gathered_.push_back(new QTreeWidgetItem(QStringList{prefix + line}));
            ++held_after_gathering_;
        }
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
    // do not depend on how many posts were gathered together. Dropping a
    // block at a time keeps a chatty engine from paying for a removal at the
    // front on every line.
    if (held_after_gathering_ > kMostItems) {
        dropped_from_front_ += kItemsDroppedAtOnce;
        held_after_gathering_ -= kItemsDroppedAtOnce;
    }
}

void CHostLogView::InsertGatheredLines()
{
    QList<QTreeWidgetItem*> lines = std::exchange(gathered_, {});
    const int dropped = std::exchange(dropped_from_front_, 0);
    const int dropped_held = std::min(dropped, topLevelItemCount());
    for (int item = dropped_held - 1; item >= 0; --item)
        delete takeTopLevelItem(item);
    const int dropped_new = std::min(dropped - dropped_held, static_cast<int>(lines.size()));
    for (int item = 0; item < dropped_new; ++item)
        delete lines[item];
    lines.remove(0, dropped_new);
    addTopLevelItems(lines);
    if (dropped > 0) {
        MeasureLongestLine();
    } else {
        for (const QTreeWidgetItem* item : std::as_const(lines))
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
