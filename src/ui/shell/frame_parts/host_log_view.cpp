#include "ui/shell/frame_parts/host_log_view.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/profile/profile.h"

#include <QHeaderView>

#include <algorithm>
#include <ctime>
#include <memory>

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
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideNone);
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
    const auto* lines = dynamic_cast<const LogLinePayload*>(message->payload());
    if (lines == nullptr)
        return;
    if (lines->text && !lines->text->isEmpty())
        AddText(*lines->text);
    if (lines->details) {
        for (const QString& detail : *lines->details) {
            if (!detail.isEmpty())
                AddText(detail);
        }
    }
    scrollToBottom();
    if (topLevelItemCount() > kMostItems) {
        // Dropping a block at a time keeps a chatty engine from paying for a
        // removal at the front on every line.
        for (int item = kItemsDroppedAtOnce - 1; item >= 0; --item)
            delete takeTopLevelItem(item);
        MeasureLongestLine();
    }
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

void CHostLogView::AddText(const QString& text)
{
    const QString prefix =
        show_times_ ? QString::fromStdString(DateTimeFormat(static_cast<std::int64_t>(std::time(nullptr)))) +
                          QStringLiteral(" - ")
                    : QString();
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        auto* item = new QTreeWidgetItem(QStringList{prefix + line});
        addTopLevelItem(item);
        longest_line_ = std::max(longest_line_, LineWidth(item));
    }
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
