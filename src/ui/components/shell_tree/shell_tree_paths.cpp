/*
 * Plain string operations on "/"-separated paths that never touch the disk; all but
 * NormalShellTreePath expect paths already normalised.
 */
#include "ui/components/shell_tree/shell_tree_paths.h"

#include <QDir>

namespace {

// The root "/" already ends in a separator; adding another would make "//", which no normal path
// starts with.
QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString NormalShellTreePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    return QDir::cleanPath(path);
}

bool PathIsOrIsBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(WithSeparator(folder));
}

QString NextPathComponent(const QString& folder, const QString& path)
{
    const QString prefix = WithSeparator(folder);
    if (path == folder || !path.startsWith(prefix) || path.size() == prefix.size())
        return {};
    // Searching after the prefix skips the folder's own slashes: "/a" and "/a/b/c" give "/a/b".
    const qsizetype end = path.indexOf(QLatin1Char('/'), prefix.size());
    return end < 0 ? path : path.left(end);
}

QString LastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
