/*
 * Filters a drop's URL list down to non-empty file-system paths, so a caller gets no blank
 * entries.
 */
#include "ui/shell/commands/dropped_paths.h"

#include <QMimeData>
#include <QUrl>

namespace vc::shell {

QStringList DroppedPaths(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace vc::shell
