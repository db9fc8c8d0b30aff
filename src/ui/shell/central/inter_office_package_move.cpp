#include "ui/shell/central/inter_office_package_move.h"

#include "ui/components/shell/open_regular_file.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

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

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool CopyRegularFile(const QByteArray& from, const QByteArray& to, QString& why)
{
    // A FIFO swapped in since the look must not hold the window's thread.
    std::uint64_t size = 0;
    const vc::platform::File in = OpenRegularFileToRead(from.toStdString(), size);
    if (!in.is_open()) {
        why = QStringLiteral("cannot open %1 as a file").arg(QFile::decodeName(from));
        return false;
    }
    const FileDescriptor out(
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        why = QStringLiteral("cannot create %1 - %2").arg(QFile::decodeName(to), SystemText(errno));
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.fd(), buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            why = QStringLiteral("cannot read %1 - %2").arg(QFile::decodeName(from), SystemText(errno));
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.get(), buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                why = QStringLiteral("cannot write %1 - %2").arg(QFile::decodeName(to), SystemText(errno));
                return false;
            }
            written += put;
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
    for (const QString& relative : relative_paths) {
        if (!IsSafeRelativePath(relative)) {
            why = QStringLiteral("unsafe file name %1").arg(relative);
            return false;
        }
        const QByteArray from = QFile::encodeName(from_folder + relative);
        const QByteArray to = QFile::encodeName(target + relative);
        struct stat info
        {
        };
        if (::lstat(from.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            why = QStringLiteral("%1 is not a regular file").arg(relative);
            return false;
        }
        if (!MakeParentFolders(target, relative, why))
            return false;
        if (::rename(from.constData(), to.constData()) != 0) {
            if (errno != EXDEV) {
                why = QStringLiteral("cannot move %1 - %2").arg(relative, SystemText(errno));
                return false;
            }
            if (!CopyRegularFile(from, to, why))
                return false;
            secure_delete(QFile::decodeName(from));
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
