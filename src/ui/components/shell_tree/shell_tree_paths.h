#pragma once
// Paths as the folder tree compares them: absolute, "/" separated, without a
// trailing "/" (except the file-system root itself), compared letter for
// letter. A folder contains a path only along whole components, so "Data"
// never contains "Data2/x".
#include <QString>

// The path cleaned of "." and ".." components, doubled and trailing "/";
// empty for a relative or empty path.
QString NormalShellTreePath(const QString& path);

// True when path is the folder itself or lies below it.
bool PathIsOrIsBelow(const QString& path, const QString& folder);

// The child of folder on the way to path ("/a" for folder "/" and path
// "/a/b"); empty when path does not lie strictly below folder.
QString NextPathComponent(const QString& folder, const QString& path);

// The last component of the path ("b" for "/a/b").
QString LastPathComponent(const QString& path);
