#pragma once
// Which files the program never hands to the desktop to open. Opening a file
// through the desktop runs it when it is a program, a script or a launcher
// (.desktop) file, and the files opened come from other users. Refused are:
// anything but a regular file (after links), a file with any execute bit, a
// ".desktop" file, and a file whose type - by its name or by its content - is
// or inherits one of the executable types below. Trusting a sender is the
// callers' business; this check holds for every caller.
#include <QString>
#include <QStringList>

// Every MIME type that runs code when opened, in one place.
const QStringList& ExecutableMimeTypes();

// Empty when the file may be opened, else why not (for the trace log).
QString LaunchRefusalReason(const QString& path);
