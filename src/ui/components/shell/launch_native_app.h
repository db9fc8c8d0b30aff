#pragma once
// Opening a file in its application. Every file passes the refusal check
// (launch_refusal.h) first; a refused file is logged and never handed on. The
// desktop takes no command-line parameters for a default application, so a
// call with parameters is answered false (with a trace-log line) - a caller
// that needs parameters starts its program itself, with an argument vector.
// Asking for the chooser and passing parameters at once is a programming
// error and fatal.
#include "ui/components/shell/launch_outcome.h"

#include <QString>

class NativeAppLauncher;
class QWidget;

// Results of RunExecute, as the shell numbers them.
constexpr int kRunExecuteOk = 0;
constexpr int kRunExecuteFileNotFound = 2;
constexpr int kRunExecuteAccessDenied = 5; // refused, or parameters given
constexpr int kRunExecuteNoAssociation = 31;

// Hands the file to its default application.
int RunExecute(const QString& path, const QString& parameters, QWidget* owner, NativeAppLauncher& launcher);
int RunExecute(const QString& path, const QString& parameters, QWidget* owner);

// The application chooser for the file; false when the desktop has none.
bool ShowOpenWithDialog(const QString& path, QWidget* owner, NativeAppLauncher& launcher);

// The file to an application or to the chooser, and what became of it. A file
// that no application takes is offered to the chooser; without one, the
// answer is that of the default application (no application for the type, or
// a failure) with the reason. A refused file is a failure.
LaunchOutcome OpenInNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters,
                              NativeAppLauncher& launcher);

// True when the file went to an application or to the chooser.
bool LaunchNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters,
                     NativeAppLauncher& launcher);
bool LaunchNativeApp(const QString& path, QWidget* owner, bool open_with, const QString& parameters);
