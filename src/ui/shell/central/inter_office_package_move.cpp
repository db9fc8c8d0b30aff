#include "ui/shell/central/inter_office_package_move.h"

#include "platform/vc_file.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::shell {
namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A package path: no empty, "." or ".." component, not absolute.
bool IsSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Makes the folders of the relative path's parent below target.
bool MakeParentFolders(const QString& target, const QString& relative_path, QString& why)
{
    QStringList parts = relative_path.split(QLatin1Char('/'));
    parts.removeLast();
    QString folder = target;
    for (const QString& part : parts) {
        folder += part + QLatin1Char('/');
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            why = QStringLiteral("cannot make %1 - %2").arg(folder, SystemText(errno));
            return false;
        }
        struct stat made
        {
        };
        if (::lstat(name.constData(), &made) != 0 || !S_ISDIR(made.st_mode)) {
            why = QStringLiteral("%1 is not a folder").arg(folder);
            return false;
        }
    }
    return true;
}

// The folder that holds a package file, reached from the package folder one
// name at a time without following a link: a version folder that is a link
// (to a folder of the user's, say) must not lead a move or a wipe out of the
// package. On success leaf is the file's own name inside the folder.
vc::platform::File OpenHoldingFolder(const QByteArray& package_folder, const QString& relative_path,
                                     QByteArray& leaf, QString& why)
{
    QStringList parts = relative_path.split(QLatin1Char('/'));
    leaf = QFile::encodeName(parts.takeLast());
    // The package folder itself was found canonical: no link on its way.
    vc::platform::File folder(::open(package_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open()) {
        why = QStringLiteral("cannot open the package folder - %1").arg(SystemText(errno));
        return folder;
    }
    for (const QString& part : parts) {
        // O_NOFOLLOW: a link in a folder's place fails (ELOOP, or ENOTDIR with O_DIRECTORY).
        vc::platform::File next(::openat(folder.fd(), QFile::encodeName(part).constData(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.is_open()) {
            why = QStringLiteral("cannot reach %1 inside the package - %2")
                      .arg(relative_path, SystemText(errno));
            return next;
        }
        folder = std::move(next);
    }
    return folder;
}

// The file as it is now, seen from its holding folder without following a link.
bool StatusBeneath(const vc::platform::File& folder, const QByteArray& leaf, struct stat& info)
{
    return ::fstatat(folder.fd(), leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Copies the regular file leaf of folder to the new file to; source receives
// what was copied, so that the caller wipes that file and no other.
bool CopyRegularFile(const vc::platform::File& folder, const QByteArray& leaf, const QByteArray& to,
                     struct stat& source, QString& why)
{
    // O_NONBLOCK: a FIFO swapped in since the look must not hold the window's thread.
    const vc::platform::File in(
        ::openat(folder.fd(), leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int flags = in.is_open() ? ::fcntl(in.fd(), F_GETFL) : -1;
    if (flags < 0 || ::fstat(in.fd(), &source) != 0 || !S_ISREG(source.st_mode) ||
        ::fcntl(in.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = QStringLiteral("cannot open %1 as a file").arg(QFile::decodeName(leaf));
        return false;
    }
    const vc::platform::File out(
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.is_open()) {
        why = QStringLiteral("cannot create %1 - %2").arg(QFile::decodeName(to), SystemText(errno));
        return false;
    }
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        if (const int error = vc::platform::read_fully(in.fd(), buffer, sizeof buffer, got); error != 0) {
            why = QStringLiteral("cannot read %1 - %2").arg(QFile::decodeName(leaf), SystemText(error));
            return false;
        }
        if (got == 0)
            return true;
        if (const int error = vc::platform::write_fully(out.fd(), buffer, got); error != 0) {
            why = QStringLiteral("cannot write %1 - %2").arg(QFile::decodeName(to), SystemText(error));
            return false;
        }
    }
}

} // namespace

bool IsOwnPrivateFolder(const QByteArray& folder, QString& why)
{
    QByteArray path = folder;
    // The sender's folders end in a separator; the canonical form does not.
    if (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path.isEmpty() || path.contains('\0') || !path.startsWith('/')) {
        why = QStringLiteral("the path is not absolute");
        return false;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
    if (real == nullptr || path != QByteArray(real.get())) {
        why = QStringLiteral("the path is not in its canonical form");
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = QStringLiteral("the path is not a folder");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        why = QStringLiteral("the folder is not ours");
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = QStringLiteral("others may write the folder");
        return false;
    }
    return true;
}

bool MovePackageFiles(const QString& source, const QStringList& relative_paths, const QString& target,
                      const std::function<void(const QString&)>& secure_delete, QString& why)
{
    const QString from_folder = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
    const QByteArray package_folder = QFile::encodeName(from_folder);
    for (const QString& relative : relative_paths) {
        if (!IsSafeRelativePath(relative)) {
            why = QStringLiteral("unsafe file name %1").arg(relative);
            return false;
        }
        const QByteArray to = QFile::encodeName(target + relative);
        QByteArray leaf;
        const vc::platform::File folder = OpenHoldingFolder(package_folder, relative, leaf, why);
        if (!folder.is_open())
            return false;
        struct stat info
        {
        };
        if (!StatusBeneath(folder, leaf, info) || !S_ISREG(info.st_mode)) {
            why = QStringLiteral("%1 is not a regular file").arg(relative);
            return false;
        }
        if (!MakeParentFolders(target, relative, why))
            return false;
        // Named from the folder held open: a folder on the way swapped for a
        // link since the walk cannot redirect the move.
        if (::renameat(folder.fd(), leaf.constData(), AT_FDCWD, to.constData()) != 0) {
            if (errno != EXDEV) {
                why = QStringLiteral("cannot move %1 - %2").arg(relative, SystemText(errno));
                return false;
            }
            struct stat copied
            {
            };
            if (!CopyRegularFile(folder, leaf, to, copied, why))
                return false;
            // The wipe goes by path: the path must still name the file copied.
            QByteArray again;
            const vc::platform::File now = OpenHoldingFolder(package_folder, relative, again, why);
            struct stat there
            {
            };
            if (!now.is_open() || !StatusBeneath(now, again, there) || there.st_dev != copied.st_dev ||
                there.st_ino != copied.st_ino) {
                why = QStringLiteral("%1 changed while it was copied").arg(relative);
                return false;
            }
            secure_delete(from_folder + relative);
        }
        // The source could have been swapped for a link between the look and the move.
        struct stat moved
        {
        };
        if (::lstat(to.constData(), &moved) != 0 || !S_ISREG(moved.st_mode)) {
            why = QStringLiteral("%1 did not arrive as a regular file").arg(relative);
            return false;
        }
    }
    return true;
}

} // namespace vc::shell
