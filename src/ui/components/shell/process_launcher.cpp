/*
 * Starts the program as a detached QProcess and turns a failed start into false plus a text for
 * the caller. DefaultProcessLauncher gives out one shared static launcher unless a scoped
 * replacement is in place.
 */
#include "ui/components/shell/process_launcher.h"

#include <QProcess>

bool DetachedProcessLauncher::StartDetached(const QString& program, const QStringList& arguments,
                                            QString* reason)
{
    if (program.isEmpty()) {
        if (reason != nullptr)
            *reason = QStringLiteral("no program was named");
        return false;
    }
    // This object may go out of scope at once: a detached program is not tied to its QProcess.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The started program reads nothing from us and writes where it likes.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (reason != nullptr)
        *reason = process.errorString().isEmpty() ? QStringLiteral("the program could not be started")
                                                  : process.errorString();
    return false;
}

ProcessLauncher& DefaultProcessLauncher()
{
    static DetachedProcessLauncher launcher;
    return ScopedDefaultProcessLauncher::InPlaceOr(launcher);
}
