#include "ui/components/shell/launch_native_app.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/launch_refusal.h"
#include "ui/components/shell/native_app_launcher.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// True when the file may go to the desktop; else logs the refusal under the name
// of the function that refused.
bool MayOpen(const char* function, const QString& path)
{
    const QString reason = LaunchRefusalReason(path);
    if (reason.isEmpty())
        return true;
    LogMessageFormat("%s: refused to open a file - %s", function, reason.toUtf8().constData());
    return false;
}

} // namespace

int RunExecute(const QString& path, const QString& parameters, QWidget* /*owner*/,
               NativeAppLauncher& launcher)
{
    if (!QFileInfo::exists(path)) {
        LogMessage("RunExecute: refused to open a file - the file does not exist");
        return kRunExecuteFileNotFound;
    }
    if (!MayOpen("RunExecute", path))
        return kRunExecuteAccessDenied;
    if (!parameters.isEmpty()) {
        LogMessage("RunExecute: parameters cannot be passed to a default application");
        return kRunExecuteAccessDenied;
    }
    if (launcher.OpenWithDefault(QUrl::fromLocalFile(path)))
        return kRunExecuteOk;
    LogMessageFormat("RunExecute - ShellExecuteEx failed - ShExecInfo.hInstApp: %d, GetLastError: %d",
                     kRunExecuteNoAssociation, 0);
    return kRunExecuteNoAssociation;
}

int RunExecute(const QString& path, const QString& parameters, QWidget* owner)
{
    return RunExecute(path, parameters, owner, DefaultNativeAppLauncher());
}

bool ShowOpenWithDialog(const QString& path, QWidget* owner, NativeAppLauncher& launcher)
{
    if (!MayOpen("ShowOpenWithDialog", path))
        return false;
    return launcher.OfferOpenWith(QUrl::fromLocalFile(path), owner);
}

bool LaunchNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters,
                     NativeAppLauncher& launcher)
{
    if (open_with && !parameters.isEmpty())
        VC_FATAL("LaunchNativeApp");
    const WaitCursor wait;
    if (open_with)
        return ShowOpenWithDialog(path, owner, launcher);
    const int result = RunExecute(path, parameters, owner, launcher);
    if (result == kRunExecuteOk)
        return true;
    if (result == kRunExecuteNoAssociation && parameters.isEmpty())
        return ShowOpenWithDialog(path, owner, launcher);
    return false;
}

bool LaunchNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters)
{
    return LaunchNativeApp(path, owner, open_with, parameters, DefaultNativeAppLauncher());
}
