/*
 * Takes a file through checks, then to its default application or the desktop's chooser.
 * ExecuteDefault does the work for both RunExecute and OpenInNativeApp and yields two answers: a
 * numeric result and a LaunchOutcome with the reason. OpenInNativeApp reads the number to decide
 * whether the chooser is worth offering, and LaunchNativeApp reduces the outcome to a bool. The
 * overloads without a launcher use the process's default one.
 */
#include "ui/components/shell/launch_native_app.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/launch_refusal.h"
#include "ui/components/shell/native_app_launcher.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// Empty when the file may go to the desktop; else logs the refusal under the
// name of the function that refused and answers why.
QString RefusalOf(const char* function, const QString& path)
{
    const QString reason = LaunchRefusalReason(path);
    if (!reason.isEmpty())
        LogMessageFormat("%s: refused to open a file - %s", function, reason.toUtf8().constData());
    return reason;
}

// The file handed to its default application, with the result RunExecute
// answers.
LaunchOutcome ExecuteDefault(const QString& path, const QString& parameters, NativeAppLauncher& launcher,
                             int& result)
{
    // Set first, so that the refusal and parameter exits below answer "access denied" without
    // setting it again.
    result = kRunExecuteAccessDenied;
    // Checked ahead of the refusal, which would also report a missing file, because callers get a
    // separate number for it.
    if (!QFileInfo::exists(path)) {
        LogMessage("RunExecute: refused to open a file - the file does not exist");
        result = kRunExecuteFileNotFound;
        return LaunchOutcome::Failed(QStringLiteral("the file does not exist"));
    }
    const QString refusal = RefusalOf("RunExecute", path);
    if (!refusal.isEmpty())
        return LaunchOutcome::Failed(refusal);
    if (!parameters.isEmpty()) {
        LogMessage("RunExecute: parameters cannot be passed to a default application");
        return LaunchOutcome::Failed(QStringLiteral("parameters cannot be passed to a default application"));
    }
    const LaunchOutcome outcome = launcher.OpenWithDefault(QUrl::fromLocalFile(path));
    if (outcome.opened()) {
        result = kRunExecuteOk;
        return outcome;
    }
    LogMessageFormat("RunExecute - ShellExecuteEx failed - ShExecInfo.hInstApp: %d, GetLastError: %d",
                     kRunExecuteNoAssociation, 0);
    // Every outcome other than opened ends in this number, both "no application" and a failure of
    // the opener; only the outcome keeps them apart.
    result = kRunExecuteNoAssociation;
    return outcome;
}

} // namespace

int RunExecute(const QString& path, const QString& parameters, QWidget* /*owner*/,
               NativeAppLauncher& launcher)
{
    // The number is all this function answers; the outcome with its reason is dropped, though
    // refusals and failures have been logged by then.
    int result = kRunExecuteAccessDenied;
    ExecuteDefault(path, parameters, launcher, result);
    return result;
}

int RunExecute(const QString& path, const QString& parameters, QWidget* owner)
{
    return RunExecute(path, parameters, owner, DefaultNativeAppLauncher());
}

bool ShowOpenWithDialog(const QString& path, QWidget* owner, NativeAppLauncher& launcher)
{
    // The check is repeated here because this function is also called directly, without
    // ExecuteDefault before it.
    if (!RefusalOf("ShowOpenWithDialog", path).isEmpty())
        return false;
    return launcher.OfferOpenWith(QUrl::fromLocalFile(path), owner);
}

LaunchOutcome OpenInNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters,
                              NativeAppLauncher& launcher)
{
    if (open_with && !parameters.isEmpty())
        VC_FATAL("LaunchNativeApp");
    // Constructed before either route is taken, so it lives until the function returns, through
    // the calls to the desktop.
    const WaitCursor wait;
    if (open_with) {
        if (ShowOpenWithDialog(path, owner, launcher))
            return LaunchOutcome::Opened();
        return LaunchOutcome::Failed(
            QStringLiteral("the desktop offers no application chooser for the file"));
    }
    int result = kRunExecuteAccessDenied;
    LaunchOutcome outcome = ExecuteDefault(path, parameters, launcher, result);
    // Only a file that passed the checks and was not opened goes on to the chooser. A missing or
    // refused file, or a call with parameters, ends here with its own reason.
    if (result != kRunExecuteNoAssociation || !parameters.isEmpty())
        return outcome;
    if (ShowOpenWithDialog(path, owner, launcher))
        return LaunchOutcome::Opened();
    // The default application's result is kept and only its reason grows, so a caller can still
    // tell "no application" from a failure.
    outcome.reason += QStringLiteral("; the desktop offers no application chooser either");
    return outcome;
}

bool LaunchNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters,
                     NativeAppLauncher& launcher)
{
    return OpenInNativeApp(path, owner, open_with, parameters, launcher).opened();
}

bool LaunchNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters)
{
    return LaunchNativeApp(path, owner, open_with, parameters, DefaultNativeAppLauncher());
}
