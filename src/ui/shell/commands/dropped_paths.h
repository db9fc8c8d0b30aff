#pragma once
// The local paths of a drop onto the main window, in the order of the drop.
// Only local files count: other URLs (web addresses, remote files) are left
// out, since the import reads from the file system.
#include <QStringList>

class QMimeData;

namespace vc::shell {

QStringList DroppedPaths(const QMimeData& data);

} // namespace vc::shell
