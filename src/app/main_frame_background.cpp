/*
 * Runs the window's two periodic checks and its lockout command. Both timers feed OnTimer, which
 * sends the idle check to lockout_ and the maintenance check to backup_. Window messages go
 * straight to indicators_, whose answer tells the caller whether to handle them itself.
 */
#include "app/main_frame_background.h"

#include "ui/shell/central/central_interface.h"
#include "ui/shell/commands/access_control.h"
#include "ui/shell/ports/backup_area.h"
#include "ui/shell/ports/main_frame_port.h"

namespace vc::app {
namespace {

// The given timer, or a new one of the window's kept in own.
RepeatingTimer& TimerOrOwn(RepeatingTimer* given, std::unique_ptr<QtRepeatingTimer>& own)
{
    if (given != nullptr)
        return *given;
    own = std::make_unique<QtRepeatingTimer>();
    return *own;
}

} // namespace

// The own_ pointers are declared before the timer references, so they already exist when
// TimerOrOwn fills them. Declared later, they would be initialised to null afterwards and destroy
// the timer just made.
MainFrameBackground::MainFrameBackground(const MainFrameBackgroundPorts& ports)
    : frame_(ports.indicators.frame), central_(ports.indicators.central),
      command_guard_(ports.indicators.command_guard), backup_(ports.backup), lockout_(ports.lockout),
      indicators_(ports.indicators),
      idle_check_timer_(TimerOrOwn(ports.idle_check_timer, own_idle_check_timer_)),
      maintenance_timer_(TimerOrOwn(ports.maintenance_timer, own_maintenance_timer_))
{
    idle_check_timer_.Start(kIdleCheckMilliseconds, [this] { OnTimer(kIdleCheckTimer); });
    maintenance_timer_.Start(kMaintenanceMilliseconds, [this] { OnTimer(kMaintenanceTimer); });
}

MainFrameBackground::~MainFrameBackground()
{
    // The callbacks capture this, and a timer passed in through the ports can outlive this object.
    idle_check_timer_.Stop();
    maintenance_timer_.Stop();
}

void MainFrameBackground::OnTimer(int timer_id)
{
    if (timer_id == kIdleCheckTimer)
        lockout_.OnIdleCheckTimer();
    else if (timer_id == kMaintenanceTimer)
        backup_.MaintenanceCheck();
}

bool MainFrameBackground::OnWindowMessage(std::uint32_t number, std::uintptr_t first, std::intptr_t second)
{
    // The indicators' messages carry 32-bit words.
    return indicators_.OnWindowMessage(number, static_cast<std::uint32_t>(first),
                                       static_cast<std::uint32_t>(second));
}

void MainFrameBackground::RunLockoutCommand()
{
    // Held until Lockout returns, so other commands stay refused meanwhile.
    shell::AccessControl guard(command_guard_);
    if (!guard.Acquired() || frame_.IsLockedOut() || frame_.IsTransactionRunning())
        return;
    if (!central_.IsOnline(false) && !frame_.IsOffline(false))
        return;
    lockout_.Lockout();
}

} // namespace vc::app
