#pragma once
// A sound path is a profile value the user typed: opening a device or a FIFO
// could block the program for good, so only a regular file (or a link to
// one) is ever handed to the sound player.
#include <QString>

namespace vc::shell {

// False, with a trace-log line, for anything but an existing regular file.
bool IsPlayableSoundFile(const QString& path);

} // namespace vc::shell
