#pragma once
// Taking an inter-office package out of the folder another client names.
// The path comes over the hand-over channel, so it is outside input even
// though only our own user's clients can reach us: the folder must be an
// absolute path equal to its canonical form (no link on the way), a real
// folder owned by us that no one else may write. Only the files the package
// names move, each a regular file reached without a link at any level (a
// version folder linked to a folder elsewhere refuses the package), by
// rename, or across file systems by a copy and the secure deletion of the
// source.
#include <QString>
#include <QStringList>

#include <functional>

namespace vc::shell {

// True when the folder may be taken from; else why not.
bool IsOwnPrivateFolder(const QByteArray& folder, QString& why);

// Moves each relative path of the source folder to the same relative path
// below target (which ends in '/'), making the sub-folders (0700). Stops at
// the first failure with the reason; the caller removes target then.
// secure_delete removes a source file that had to be copied.
bool MovePackageFiles(const QString& source, const QStringList& relative_paths, const QString& target,
                      const std::function<void(const QString&)>& secure_delete, QString& why);

} // namespace vc::shell
