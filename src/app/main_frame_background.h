#pragma once
// What the main window runs beside the session, composed for it: the idle
// lockout (every event of the program counted as activity or not, timer 0
// checking every 30 seconds, the "&Lockout..." command), the indicators
// (transfer progress, the secure-delete pane, the unread icon in the
// notification area, the balloons' clicks and dismissals, the pump
// message) and timer 1, the backup controller's one-minute tick. The
// timers run from construction, which comes with the window's central
// interface, until the object goes.
//
// The window hands its messages to OnWindowMessage first; the ones that
// are not the indicators' go on to the session logic. Everything runs on
// the user-interface thread.
#include "app/repeating_timer.h"
#include "ui/shell/indicators/main_frame_indicators.h"
#include "ui/shell/lockout/lockout_activity_filter.h"
#include "ui/shell/lockout/main_frame_lockout.h"

#include <cstdint>
#include <memory>

namespace vc::shell {
class BackupArea;
} // namespace vc::shell

namespace vc::app {

struct MainFrameBackgroundPorts
{
    shell::MainFrameLockoutPorts lockout;
    // Their frame, central interface and command guard also serve the
    // "&Lockout..." command.
    shell::MainFrameIndicatorsPorts indicators;
    // Timer 1 runs its maintenance check.
    shell::BackupArea& backup;
    // Timer 0 and timer 1; null: the window's own.
    RepeatingTimer* idle_check_timer;
    RepeatingTimer* maintenance_timer;
};

class MainFrameBackground
{
public:
    static constexpr int kIdleCheckTimer = shell::CMainFrameLockout::kIdleCheckTimer;
    static constexpr int kIdleCheckMilliseconds = shell::CMainFrameLockout::kIdleCheckMilliseconds;
    static constexpr int kMaintenanceTimer = 1;
    static constexpr int kMaintenanceMilliseconds = 60000;

    // Starts both timers.
    explicit MainFrameBackground(const MainFrameBackgroundPorts& ports);
    MainFrameBackground(const MainFrameBackground&) = delete;
    MainFrameBackground& operator=(const MainFrameBackground&) = delete;
    ~MainFrameBackground();

    // The window's timer: 0 the idle check, 1 the backup maintenance.
    void OnTimer(int timer_id);
    // Engine codes 46 to 48 (messages 3071 to 3073), the secure-delete
    // queue's 4025 to 4030, the tray's and balloons' 2025 to 2033 and the
    // pump message 2034; false for any other message.
    bool OnWindowMessage(std::uint32_t number, std::uintptr_t first, std::intptr_t second);

    // The whole handler of "&Lockout..." (32860): takes the window's command
    // guard itself (nothing happens while another command holds it), then
    // locks the session when it is online or offline, not locked out and no
    // transaction runs; returns when the lockout has ended.
    void RunLockoutCommand();
    // Whether the lockout dialog holds the session.
    bool IsLockedOut() const { return lockout_.IsLockedOut(); }
    void UpdateUnreadIndicator() { indicators_.UpdateUnreadIndicator(); }

    shell::CMainFrameLockout& Lockout() { return lockout_; }
    shell::CMainFrameIndicators& Indicators() { return indicators_; }

private:
    shell::MainFramePort& frame_;
    shell::CentralInterface& central_;
    bool& command_guard_;
    shell::BackupArea& backup_;
    shell::CMainFrameLockout lockout_;
    shell::LockoutActivityFilter activity_filter_{lockout_};
    shell::CMainFrameIndicators indicators_;
    std::unique_ptr<QtRepeatingTimer> own_idle_check_timer_;
    std::unique_ptr<QtRepeatingTimer> own_maintenance_timer_;
    RepeatingTimer& idle_check_timer_;
    RepeatingTimer& maintenance_timer_;
};

} // namespace vc::app
