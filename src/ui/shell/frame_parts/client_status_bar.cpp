/*
 * Fills a QStatusBar with a row of panes: a stretching first one, then permanent ones, one of them
 * carrying stacked progress bars placed by hand. A connection state sets the texts, icons and tips
 * of several panes together; the transaction state also starts a timer that swaps two icons until
 * another state stops it. The secure-delete pane blinks on a timer and phase of its own. Layout
 * requests reach QStatusBar's handling only when something affecting the panes' heights has
 * changed.
 */
#include "ui/shell/frame_parts/client_status_bar.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/shell/frame_parts/status_pane.h"

#include <QEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>

namespace vc::shell {

namespace {

// Indexed by pane number. The first pane has no width of its own because it is added with a
// stretch factor and takes the room the others leave.
constexpr int kPaneWidths[CClientStatusBar::kPaneCount] = {0, 90, 90, 90, 90, 150, 60};
constexpr int kProgressPane = 2;
constexpr int kSentPane = 3;
constexpr int kReceivedPane = 4;

// The longest texts each fixed pane shows, which it must show whole at the
// default font: a count of sent or received kilobytes of six figures, the
// connection states, the secure-delete state.
QStringList WidestTexts(int pane)
{
    switch (pane) {
    case kSentPane:
    case kReceivedPane:
        // Built by the same function that formats the live counts, so the measured text includes
        // the locale's digit grouping, such as "999,999 KB" in an English locale.
        return {CClientStatusBar::CountText(true, 999999)};
    case CClientStatusBar::kConnectionPane:
        return {QStringLiteral("Disconnected"), QStringLiteral("Working Offline/Read-only"),
                QStringLiteral("Transaction in progress...")};
    case CClientStatusBar::kSecureDeletePane:
        return {QStringLiteral("Deleting")};
    default:
        return {};
    }
}

// Lays the three progress bars out again whenever their pane changes size.
class ProgressStackFilter : public QObject
{
public:
    ProgressStackFilter(QObject* parent, std::function<void()> lay_out)
        : QObject(parent), lay_out_(std::move(lay_out))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A resize event arrives after the widget has its new geometry, so the callback already
        // reads the new size. The event is only watched here, and the pane still receives it.
        if (event->type() == QEvent::Resize)
            lay_out_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> lay_out_;
};

} // namespace

CClientStatusBar::CClientStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    setMinimumHeight(kMinimumHeight);
    for (int pane = 0; pane < kPaneCount; ++pane) {
        panes_[pane] = new StatusPane(kPaneWidths[pane], this);
        panes_[pane]->WidenToShow(WidestTexts(pane));
        if (pane == 0)
            addWidget(panes_[pane], 1);
        else
            addPermanentWidget(panes_[pane]);
    }
    // The loop variable is a reference to the array slot, so each new bar is stored in the member.
    // The bars are children of the progress pane but in no layout, which is why their geometry has
    // to be set by hand.
    for (QProgressBar*& bar : progress_bars_) {
        bar = new QProgressBar(panes_[kProgressPane]);
        bar->setRange(0, kProgressMaximum);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->show();
    }
    panes_[kProgressPane]->installEventFilter(
        new ProgressStackFilter(this, [this] { LayOutProgressBars(); }));
    panes_[kSentPane]->SetIcon(StatusIcon::BytesSent);
    panes_[kReceivedPane]->SetIcon(StatusIcon::BytesReceived);

    // Only the intervals are set here; the timers start with the transaction state and with the
    // secure-delete animation.
    connection_timer_.setInterval(kBlinkMilliseconds);
    secure_delete_timer_.setInterval(kBlinkMilliseconds);
    connect(&connection_timer_, &QTimer::timeout, this, [this] { OnTimer(kConnectionTimer); });
    connect(&secure_delete_timer_, &QTimer::timeout, this, [this] { OnTimer(kSecureDeleteTimer); });
}

void CClientStatusBar::SetStatusMenuHandler(std::function<void(const QPoint& global)> handler)
{
    status_menu_handler_ = std::move(handler);
}

// The pane accessors below all come through here, so an index outside 0 to kPaneCount - 1 is fatal
// for each of them.
StatusPane& CClientStatusBar::Pane(int pane) const
{
    if (pane < 0 || pane >= kPaneCount)
        VC_FATAL("CClientStatusBar::Pane");
    return *panes_[pane];
}

void CClientStatusBar::SetConnectionState(std::int32_t state, const QString& user_status)
{
    // Every state change empties the bars, even one that repeats the current state or is unknown.
    for (QProgressBar* bar : progress_bars_)
        bar->setValue(0);
    StatusPane& connection = Pane(kConnectionPane);
    switch (state) {
    case static_cast<std::int32_t>(ConnectionDisplay::Disconnected):
        connection.SetIcon(StatusIcon::Disconnected);
        connection.SetText(QStringLiteral("Disconnected"));
        for (int pane : {0, 1, kSentPane, kReceivedPane})
            SetPaneText(pane, {});
        SetPaneTip(0, {});
        SetPaneTip(1, {});
        // The secure-delete pane loses its icon and tip here, but its text and its timer are not
        // touched.
        for (int pane : {kSentPane, kReceivedPane, kSecureDeletePane})
            SetPaneIcon(pane, std::nullopt);
        SetPaneTip(kSecureDeletePane, {});
        StopConnectionAnimation();
        break;
    case static_cast<std::int32_t>(ConnectionDisplay::Offline):
        connection.SetIcon(StatusIcon::Offline);
        connection.SetText(QStringLiteral("Working Offline/Read-only"));
        for (int pane : {0, kSentPane, kReceivedPane})
            SetPaneText(pane, {});
        SetPaneTip(0, {});
        SetPaneIcon(kSentPane, std::nullopt);
        SetPaneIcon(kReceivedPane, std::nullopt);
        StopConnectionAnimation();
        break;
    case static_cast<std::int32_t>(ConnectionDisplay::Online):
        connection.SetIcon(StatusIcon::Online);
        // A status of "Busy" reads "Online (Busy)"; the plain status is taken apart so that it
        // does not read "Online (Online)".
        connection.SetText(user_status == QLatin1String("Online")
                               ? QStringLiteral("Online")
                               : QStringLiteral("Online (%1)").arg(user_status));
        // The disconnected and offline states remove these two icons, so both states with traffic
        // must put them back.
        SetPaneIcon(kSentPane, StatusIcon::BytesSent);
        SetPaneIcon(kReceivedPane, StatusIcon::BytesReceived);
        SetPaneTip(0, {});
        StopConnectionAnimation();
        break;
    case static_cast<std::int32_t>(ConnectionDisplay::Transaction):
        connection.SetIcon(StatusIcon::TransactionFirst);
        connection.SetText(QStringLiteral("Transaction in progress..."));
        SetPaneIcon(kSentPane, StatusIcon::BytesSent);
        SetPaneIcon(kReceivedPane, StatusIcon::BytesReceived);
        // Requests follow each other closely; a restart would keep the icon from ever changing.
        if (!connection_timer_.isActive()) {
            // The first icon was set above, so phase 0 makes the first tick show the second one.
            connection_phase_ = 0;
            connection_timer_.start();
        }
        break;
    default:
        // An unknown state keeps the text and icon already shown and only ends the blinking.
        StopConnectionAnimation();
        break;
    }
}

void CClientStatusBar::StopConnectionAnimation()
{
    connection_timer_.stop();
    // Phase -1 makes OnTimer ignore a tick. The icon stays as the last tick left it, so the caller
    // sets the one it wants.
    connection_phase_ = -1;
}

QString CClientStatusBar::CountText(bool kilobytes, std::uint32_t count)
{
    // The count is printed as given, without conversion: the flag only picks the unit, so 2048
    // with kilobytes set reads as 2048 KB, not 2 KB.
    return QStringLiteral("%1 %2").arg(QLocale().toString(static_cast<qulonglong>(count)),
                                       kilobytes ? QStringLiteral("KB") : QStringLiteral("bytes"));
}

void CClientStatusBar::SetSentText(bool kilobytes, std::uint32_t count)
{
    SetPaneText(kSentPane, CountText(kilobytes, count));
}

void CClientStatusBar::SetReceivedText(bool kilobytes, std::uint32_t count)
{
    SetPaneText(kReceivedPane, CountText(kilobytes, count));
}

void CClientStatusBar::SetPaneText(int pane, const QString& text)
{
    Pane(pane).SetText(text);
}

QString CClientStatusBar::PaneText(int pane) const
{
    return Pane(pane).Text();
}

void CClientStatusBar::SetPaneTip(int pane, const QString& tip)
{
    Pane(pane).setToolTip(PlainToolTip(tip));
}

QString CClientStatusBar::PaneTip(int pane) const
{
    return Pane(pane).toolTip();
}

void CClientStatusBar::SetPaneIcon(int pane, std::optional<StatusIcon> icon)
{
    Pane(pane).SetIcon(icon);
}

std::optional<StatusIcon> CClientStatusBar::PaneIcon(int pane) const
{
    return Pane(pane).Icon();
}

QRect CClientStatusBar::PaneRect(int pane) const
{
    return Pane(pane).geometry();
}

QProgressBar& CClientStatusBar::ProgressBar(int index) const
{
    if (index < 0 || index >= static_cast<int>(progress_bars_.size()))
        VC_FATAL("CClientStatusBar::ProgressBar");
    return *progress_bars_[index];
}

void CClientStatusBar::StartSecureDeleteAnimation()
{
    // A repeated start while the timer runs must not set the phase back, or the blinking would
    // lose its rhythm.
    if (secure_delete_timer_.isActive())
        return;
    // No icon is set here, so the pane changes only at the first tick, one interval later.
    secure_delete_phase_ = 0;
    secure_delete_timer_.start();
}

void CClientStatusBar::StopSecureDeleteAnimation()
{
    secure_delete_timer_.stop();
    secure_delete_phase_ = -1;
}

bool CClientStatusBar::IsTimerRunning(TimerId timer) const
{
    return (timer == kConnectionTimer ? connection_timer_ : secure_delete_timer_).isActive();
}

void CClientStatusBar::OnTimer(TimerId timer)
{
    if (timer == kConnectionTimer) {
        if (connection_phase_ < 0)
            return;
        // The phase names the icon due next: from 0 the ticks show second, first, second, while
        // the phase goes 1, 0, 1.
        SetPaneIcon(kConnectionPane,
                    connection_phase_ == 1 ? StatusIcon::TransactionFirst : StatusIcon::TransactionSecond);
        connection_phase_ = connection_phase_ == 1 ? 0 : 1;
        return;
    }
    if (secure_delete_phase_ < 0)
        return;
    SetPaneIcon(kSecureDeletePane, secure_delete_phase_ == 1 ? StatusIcon::SecureDeleteWorkingFirst
                                                             : StatusIcon::SecureDeleteWorkingSecond);
    secure_delete_phase_ = secure_delete_phase_ == 1 ? 0 : 1;
}

bool CClientStatusBar::event(QEvent* event)
{
    // Every new pane text asks the bar to lay out again, and the bar answers
    // by repainting every pane. The bar lays its panes out by their heights
    // alone, which do not follow their texts: while those stay, the layout
    // has done its work and the changed panes repaint themselves.
    if (event->type() == QEvent::LayoutRequest) {
        std::vector<int> heights = PaneHeights();
        // QWidget::event is called directly to pass over QStatusBar's own answer to the request,
        // which is the repaint to be avoided. The first request does not match an empty record,
        // because the list holds at least the font height.
        if (heights == laid_out_heights_)
            return QWidget::event(event);
        laid_out_heights_ = std::move(heights);
    }
    return QStatusBar::event(event);
}

std::vector<int> CClientStatusBar::PaneHeights() const
{
    // One entry for the font, then six for each pane. These are the inputs to the height the bar
    // computes; another property that affects it must be added here, or a change in it would go
    // unnoticed.
    std::vector<int> heights{fontMetrics().height()};
    for (const StatusPane* pane : panes_) {
        if (pane == nullptr)
            continue;
        heights.insert(heights.end(),
                       {pane->isHidden() ? 1 : 0, pane->sizeHint().height(), pane->minimumSizeHint().height(),
                        pane->minimumHeight(), pane->maximumHeight(),
                        static_cast<int>(pane->sizePolicy().verticalPolicy())});
    }
    return heights;
}

void CClientStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayOutProgressBars();
}

void CClientStatusBar::LayOutProgressBars()
{
    // The division rounds down: a pane 20 pixels high gives strips of 6 at offsets 0, 6 and 12,
    // leaving 2 pixels free at the bottom.
    const QRect area = panes_[kProgressPane]->contentsRect();
    const int strip = area.height() / 3;
    for (int index = 0; index < static_cast<int>(progress_bars_.size()); ++index)
        progress_bars_[index]->setGeometry(area.left(), area.top() + index * strip, area.width(), strip);
}

void CClientStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    const bool either_button = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    const QPoint point = event->position().toPoint();
    // The point and the pane's rectangle are both in the bar's coordinates; only the handler gets
    // a global position, to open a menu there. Without a handler, or with the release outside the
    // connection pane, QStatusBar handles the event as usual.
    if (either_button && PaneRect(kConnectionPane).contains(point) && status_menu_handler_) {
        status_menu_handler_(mapToGlobal(point));
        event->accept();
        return;
    }
    QStatusBar::mouseReleaseEvent(event);
}

} // namespace vc::shell
