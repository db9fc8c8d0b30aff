#pragma once
// The main window's status bar. Seven panes, left to right:
//   0  status messages (stretches)
//   1  a status text with tool tip                              90 px
//   2  three stacked progress bars, 0 to 1000: sent, received,
//      background work                                          90 px
//   3  bytes sent: icon and text                                90 px
//   4  bytes received: icon and text                            90 px
//   5  connection state: icon and text; a left or right click
//      opens the status menu                                    150 px
//   6  secure-delete state: icon, text and tool tip             60 px
//
// While a transaction runs, pane 5's icon blinks every second; asking for
// the transaction state again does not restart the blinking, any other state
// stops it. The secure-delete handlers start and stop pane 6's animation and
// set its picture, text and tip; the bar only animates it.
#include "ui/shell/frame_parts/status_icons.h"

#include <QStatusBar>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;

namespace vc::shell {

// The states of pane 5, in this order (not the order of the window's session states).
enum class ConnectionDisplay : std::int32_t {
    Disconnected = 0,
    Offline = 1,
    Online = 2,
    Transaction = 3,
};

class StatusPane;

class CClientStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    static constexpr int kPaneCount = 7;
    static constexpr int kConnectionPane = 5;
    static constexpr int kSecureDeletePane = 6;
    static constexpr int kProgressMaximum = 1000;
    static constexpr int kBlinkMilliseconds = 1000;
    static constexpr int kMinimumHeight = 20;
    enum TimerId { kConnectionTimer = 1, kSecureDeleteTimer = 2 };

    explicit CClientStatusBar(QWidget* parent = nullptr);

    // Opens the status menu at a screen point (the main window's status menu).
    void SetStatusMenuHandler(std::function<void(const QPoint& global)> handler);

    // A state outside 0-3 only stops the blinking.
    void SetConnectionState(std::int32_t state, const QString& user_status);
    void SetConnectionState(ConnectionDisplay state, const QString& user_status)
    {
        SetConnectionState(static_cast<std::int32_t>(state), user_status);
    }
    // "<count in the user's locale> KB" or "<count> bytes".
    void SetSentText(bool kilobytes, std::uint32_t count);
    void SetReceivedText(bool kilobytes, std::uint32_t count);

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    void SetPaneTip(int pane, const QString& tip);
    QString PaneTip(int pane) const;
    // No icon removes the pane's picture.
    void SetPaneIcon(int pane, std::optional<StatusIcon> icon);
    std::optional<StatusIcon> PaneIcon(int pane) const;
    QRect PaneRect(int pane) const;

    // 0 top (sent), 1 middle (received), 2 bottom (background work).
    QProgressBar& ProgressBar(int index) const;

    void StartSecureDeleteAnimation();
    void StopSecureDeleteAnimation();

    // -1 while the timer is stopped, else the phase of the next picture.
    int ConnectionAnimationPhase() const { return connection_phase_; }
    int SecureDeleteAnimationPhase() const { return secure_delete_phase_; }
    bool IsTimerRunning(TimerId timer) const;
    // One tick of a timer (the timers call it every second).
    void OnTimer(TimerId timer);

    // "<count in the user's locale> KB" or "<count> bytes".
    static QString CountText(bool kilobytes, std::uint32_t count);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    StatusPane& Pane(int pane) const;
    void LayOutProgressBars();
    void StopConnectionAnimation();
    // What the bar's layout reads of its panes' heights.
    std::vector<int> PaneHeights() const;

    std::array<StatusPane*, kPaneCount> panes_{};
    std::array<QProgressBar*, 3> progress_bars_{};
    QTimer connection_timer_;
    QTimer secure_delete_timer_;
    int connection_phase_ = -1;
    int secure_delete_phase_ = -1;
    std::function<void(const QPoint&)> status_menu_handler_;
    std::vector<int> laid_out_heights_;
};

} // namespace vc::shell
