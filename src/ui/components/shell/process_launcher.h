#pragma once
// The one door through which the program starts another program that the
// user named (the comparison program): the program and its arguments go to
// the system as an argument vector, never through a shell or a command line,
// so a file name with quotes, blanks or semicolons stays one argument. The
// program runs on by itself; nothing waits for it. Tests record instead.
#include "ui/components/ports/scoped_default.h"

#include <QString>
#include <QStringList>

class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program with the arguments, detached. False when it could
    // not be started; reason (when given) then says why.
    virtual bool StartDetached(const QString& program, const QStringList& arguments, QString* reason) = 0;
};

// Starts through QProcess::startDetached (fork and exec, the program found on
// the PATH when it names no folder).
class DetachedProcessLauncher : public ProcessLauncher
{
public:
    bool StartDetached(const QString& program, const QStringList& arguments, QString* reason) override;
};

// The launcher used when none is given (the detached one, or the one a
// ScopedDefaultProcessLauncher put in its place).
ProcessLauncher& DefaultProcessLauncher();

// While it lives, DefaultProcessLauncher answers the given launcher: the
// windows made meanwhile start their programs through it (tests record
// them). The launcher must outlive those windows.
using ScopedDefaultProcessLauncher = ScopedDefault<ProcessLauncher>;
