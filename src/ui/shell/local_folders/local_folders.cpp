// The folder layout, unique names and the user names of the local folders.
#include "ui/shell/local_folders/local_folders.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "platform/vc_unique_fd.h"

#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vc::shell {

namespace {

constexpr int kUniqueAttempts = 64;
// Number 0 stands for the plain name, so the highest number tried is 9999.
constexpr int kFileNameAttempts = 10000;

// (tick count << 16) | 16 random bits, as a 32-bit value.
std::uint32_t TickAndRandomNumber()
{
    // Seeded once, on the first call; later calls continue the same sequence.
    static std::mt19937 generator{std::random_device{}()};
    const auto tick = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                     .count());
    // The shift drops the upper half of the tick, so the time part repeats after 65536 ms, about
    // 65 seconds. The random half tells apart calls within one millisecond. Tick 0x00012345 with
    // random bits 0x00AB gives 0x234500AB.
    return (tick << 16) | (generator() & 0xFFFFu);
}

bool IsRealFolder(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The user's folders are his alone: one made wider (by an earlier version,
// by hand) is narrowed when it is opened, not only when it is made. The
// folder itself, never a link in its place.
void KeepToOwner(std::string folder)
{
    // O_NOFOLLOW guards only the last path component, and a trailing "/" would make open go
    // through a link there. A lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The mode is read and changed through one handle, so both steps concern the same folder even
    // if the path is renamed in between.
    const vc::platform::UniqueFd handle(
        open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {
    };
    // Nothing to do when the folder cannot be opened or when group and others have no rights
    // already.
    if (!handle.valid() || fstat(handle.get(), &status) != 0 || (status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    // The mask only takes rights away: 0755 becomes 0700, and 0550 becomes 0500. A failure is
    // logged, and MakeFolder still reports success.
    if (fchmod(handle.get(), status.st_mode & S_IRWXU) != 0)
        LogMessageFormat("CCentralInterface - cannot make folder %s private - %s", folder.c_str(),
                         std::strerror(errno));
}

// "report.doc" and 2 make "report(2).doc"; without a dot the number ends it.
// The part before the dot is shortened when the number would take the name
// past the bytes of one file name.
QString NumberedName(const QString& name, int number)
{
    if (number == 0)
        return name;
    const std::string mark = "(" + std::to_string(number) + ")";
    return QString::fromStdString(vc::FittedFileNameWithMark(name.toStdString(), mark));
}

} // namespace

// An empty source falls back to TickAndRandomNumber. The ports are held as references, so the
// objects behind them must outlive this one.
LocalFolders::LocalFolders(const LocalFoldersPorts& ports, NumberSource numbers)
    : ports_(ports), numbers_(numbers ? std::move(numbers) : NumberSource(TickAndRandomNumber))
{}

QString LocalFolders::DataDirectory() const
{
    return ports_.session.DataDirectory();
}

bool LocalFolders::HasUserFolders() const
{
    // The same three values that GetUserRootFolder treats as fatal when empty. Work that may run
    // without a session has to test this before it asks for a folder.
    return !DataDirectory().isEmpty() && !ports_.session.UserName().isEmpty() &&
           !ports_.session.OfficeName().isEmpty();
}

void LocalFolders::ShowMessage(const QString& text)
{
    ports_.prompter.Prompt(nullptr, text, QStringLiteral("Vellumcrest"), PromptIcon::Error,
                           PromptButtons::Ok);
}

bool LocalFolders::MakeFolder(LocalFolderKind kind, const QString& path, int* error_out)
{
    const std::string folder = path.toStdString();
    int error = MakeDirectoryTree(folder, vc::platform::real_file_system());
    // mkdir answers EEXIST for a file as well as for a folder.
    if (error == 0 && !IsRealFolder(folder))
        error = ENOTDIR;
    if (error == 0) {
        KeepToOwner(folder);
        return true;
    }
    // The caller's error is filled before the message box opens. Callers that pass no pointer
    // learn of the failure from the false result alone.
    if (error_out != nullptr)
        *error_out = error;
    LogMessageFormat("CCentralInterface - cannot create folder %s - %s", folder.c_str(),
                     std::strerror(error));
    ShowMessage(FolderFailureText(kind, error));
    return false;
}

QString LocalFolders::GetUserRootFolder(bool create)
{
    QString data_directory = DataDirectory();
    const QString user = ports_.session.UserName();
    const QString office = ports_.session.OfficeName();
    // Tested before the path is built: with an empty user or office the root would get a name that
    // belongs to nobody.
    if (data_directory.isEmpty() || user.isEmpty() || office.isEmpty())
        VC_FATAL("CCentralInterface::GetUserRootFolder");
    const QString root_name = user + QStringLiteral(" - ") + office;
    // User and office are checked as the one joined component that goes into the path. A refusal
    // is logged without a message box, and the callers see an empty path.
    if (!vc::IsSafePathName(root_name.toStdString())) {
        LogMessage("CCentralInterface::GetUserRootFolder - the user or office name cannot name a folder");
        return QString();
    }
    // Data directories "/data" and "/data/" both lead to "/data/u1 - north/" for user "u1" and
    // office "north".
    if (!data_directory.endsWith(QLatin1Char('/')))
        data_directory += QLatin1Char('/');
    const QString root = data_directory + root_name + QLatin1Char('/');
    if (create && !MakeFolder(LocalFolderKind::UserRoot, root))
        return QString();
    return root;
}

QString LocalFolders::SubFolder(const char* name, LocalFolderKind kind, bool create)
{
    // Only the path is wanted here, hence false. An empty answer means the root name was refused,
    // which is already logged.
    const QString root = GetUserRootFolder(false);
    if (root.isEmpty())
        return QString();
    const QString folder = root + QLatin1String(name);
    // Without create the path is returned untested; the folder may not exist.
    if (!create)
        return folder;
    // Making the sub-folder makes the root; a root that is a link or a file
    // is refused like a sub-folder that cannot be made.
    if (!MakeFolder(kind, folder))
        return QString();
    if (!IsRealFolder(root.toStdString())) {
        ShowMessage(FolderFailureText(LocalFolderKind::UserRoot, ENOTDIR));
        return QString();
    }
    return folder;
}

QString LocalFolders::GetTempFolder(bool create)
{
    return SubFolder("temp/", LocalFolderKind::Temporary, create);
}

QString LocalFolders::GetWorkingFolder(bool create)
{
    return SubFolder("work/", LocalFolderKind::Working, create);
}

QString LocalFolders::GetCopyFolder(bool create)
{
    return SubFolder("copy/", LocalFolderKind::Copy, create);
}

QString LocalFolders::GetSecureDeleteTempFolder()
{
    return SubFolder("wipe/", LocalFolderKind::SecureDeleteTemporary, true);
}

QString LocalFolders::MakeUniqueSubdir(const QString& parent, const char* prefix, const char* failure_text,
                                       const char* function)
{
    // The getter that supplied the parent has already reported its failure, so no second message
    // is shown.
    if (parent.isEmpty())
        return QString();
    for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
        // %8x pads with spaces, not zeros: 0x1a2b gives "TEMP", four spaces, then "1a2b/".
        const QString folder =
            parent + QString::asprintf("%s%8x", prefix, static_cast<unsigned>(numbers_())) + QLatin1Char('/');
        // mkdir tests and takes the name in one step. A separate check for existence would let
        // another client take the same name in between.
        if (::mkdir(folder.toStdString().c_str(), 0700) == 0)
            return folder;
        // Only a taken name is worth a fresh number; errors such as a full disk or missing rights
        // would come back on the next try.
        if (errno != EEXIST) {
            LogMessageFormat("%s - mkdir failed - %s", function, std::strerror(errno));
            break;
        }
    }
    // Reached after 64 taken names or after another mkdir error. Only the second case has written
    // a log line.
    ShowMessage(QLatin1String(failure_text));
    return QString();
}

QString LocalFolders::MakeUniqueTempSubdir()
{
    return MakeUniqueSubdir(GetTempFolder(true), "TEMP", kUniqueTempFailure,
                            "CCentralInterface::MakeUniqueTempSubdir");
}

QString LocalFolders::MakeUniqueCopySubdir()
{
    return MakeUniqueSubdir(GetCopyFolder(true), "COPY", kUniqueCopyFailure,
                            "CCentralInterface::MakeUniqueCopySubdir");
}

QString LocalFolders::CreateTempFileName(const QString& file_name, const QStringList& subfolders,
                                         const QString& prefix)
{
    // Document and folder names come from other users.
    const QString name = prefix + file_name;
    // Prefix and file name are checked joined, as they will stand on disk. All the names are
    // checked before the first folder is made, so a refusal leaves nothing behind.
    bool safe = vc::IsSafePathName(name.toStdString());
    for (const QString& subfolder : subfolders)
        safe = safe && vc::IsSafePathName(subfolder.toStdString());
    if (!safe) {
        LogMessage("CCentralInterface::CreateTempFileName - refused a file or folder name");
        return QString();
    }
    QString folder = GetTempFolder(true);
    if (folder.isEmpty())
        return QString();
    for (const QString& subfolder : subfolders)
        folder += subfolder + QLatin1Char('/');
    int error = 0;
    // Without sub-folders the temporary folder already exists from the call above. With them,
    // MakeFolder shows the message box itself, and this branch adds the errno value to the log.
    if (!subfolders.isEmpty() && !MakeFolder(LocalFolderKind::Temporary, folder, &error)) {
        LogMessageFormat("CCentralInterface::CreateTempFileName - BuildDirectoryStructure returned false - "
                         "GetLastError = %d",
                         error);
        return QString();
    }
    for (int number = 0; number < kFileNameAttempts; ++number) {
        const QString candidate = folder + NumberedName(name, number);
        struct stat status
        {
        };
        // lstat also finds a dangling link, so its name counts as taken. With "a.doc" and
        // "a(1).doc" present, the third try returns "a(2).doc".
        if (lstat(candidate.toStdString().c_str(), &status) == 0)
            continue;
        // ENOENT is the one error that means the name is free. Any other, such as EACCES, says
        // nothing about the name and ends the search.
        if (errno == ENOENT)
            return candidate;
        LogMessageFormat("CCentralInterface::CreateTempFileName - %s", std::strerror(errno));
        return QString();
    }
    LogMessage("CCentralInterface::CreateTempFileName - every numbered name is taken");
    return QString();
}

void LocalFolders::GetUserNames(QStringList& names)
{
    // The main window's session appends to the list, so old names would otherwise stay in front of
    // the new ones.
    names.clear();
    // Cleared again because a session may have added names before it failed; the caller gets the
    // whole list or none.
    if (!ports_.session.UserNames(names))
        names.clear();
}

bool FileExistsByFind(const QString& path, QString* full_path)
{
    struct stat status
    {
    };
    // On false full_path is left as it was.
    if (path.isEmpty() || lstat(path.toStdString().c_str(), &status) != 0)
        return false;
    // absoluteFilePath does not resolve links, so for a link the caller gets the path of the link,
    // not of its target.
    if (full_path != nullptr)
        *full_path = QFileInfo(path).absoluteFilePath();
    return true;
}

} // namespace vc::shell
