/*
 * Turns document names into paths an export can write, words the notice about changed names, and
 * makes and tests the places on disk. UsableExportNameOf makes a name fit for one file, and
 * ExportPathRegistry then keeps the paths apart by numbering. The registry only compares strings
 * and never looks at the disk, so it knows just the paths claimed or reserved through the same
 * object. Folders have to be reserved before the documents beside them are claimed, since a path
 * already handed out is not renumbered.
 */
#include "ui/documents/controller/export_targets.h"

#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "platform/vc_file.h"
#include "ui/documents/controller/doc_interface.h"

#include <cerrno>

namespace vc::documents {

namespace {

// Only A to Z are folded, so "É" and "é" stay different and the result does not depend on the
// locale.
QString AsciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return lowered;
}

} // namespace

QString ExportNameChangesNotice(const std::vector<ExportNameChange>& changes)
{
    QStringList lines;
    for (const ExportNameChange& change : changes) {
        if (lines.size() == kMostExportNameChangesNamed)
            break;
        lines.append(change.written
                         ? QString::fromLatin1(kExportNameWrittenAs).arg(change.shown, *change.written)
                         : QString::fromLatin1(kExportNameLeftOut).arg(change.shown));
    }
    // Signed like the limit, so the two compare and subtract directly: 25 changes give 20 named
    // lines and "and 5 more", exactly 20 give no extra line.
    const auto count = static_cast<qsizetype>(changes.size());
    if (count > kMostExportNameChangesNamed)
        lines.append(QString::fromLatin1(kMoreExportNamesChanged).arg(count - kMostExportNameChangesNamed));
    return QString::fromLatin1(kExportNamesChanged).arg(lines.join(QLatin1Char('\n')));
}

QString NumberedExportName(const QString& name, int number)
{
    const std::string mark = "(" + std::to_string(number) + ")";
    return QString::fromStdString(vc::FittedFileNameWithMark(name.toStdString(), mark));
}

QString FittedExportName(const QString& name)
{
    const std::string bytes = name.toStdString();
    if (bytes.size() <= vc::kMostFileNameBytes)
        return name;
    return QString::fromStdString(vc::FittedFileNameWithMark(bytes, {}));
}

QString ExportPathRegistry::Claim(const QString& directory, const QString& name)
{
    QString path = directory + name;
    // Each try numbers the original name, not the last result, so a third "a.txt" becomes
    // "a(3).txt" and not "a(2)(3).txt".
    for (int number = 2; IsTaken(path); ++number)
        path = directory + NumberedExportName(name, number);
    paths_.append(path);
    return path;
}

std::optional<UsableExportName> UsableExportNameOf(const std::string& chosen)
{
    UsableExportName usable{.name = QString::fromStdString(chosen), .changed = false};
    if (!vc::IsSafePathName(chosen)) {
        usable.changed = true;
        usable.name = CDocInterface::FileNameSafeText(usable.name);
        // Replacing characters cannot rescue every name, so the result is checked again before it
        // is used.
        if (!vc::IsSafePathName(usable.name.toStdString()))
            return std::nullopt;
    }
    if (const QString fitted = FittedExportName(usable.name); fitted != usable.name) {
        usable.changed = true;
        usable.name = fitted;
    }
    return usable;
}

void ExportPathRegistry::ReserveFolders(const QString& target, const QString& directory)
{
    // Starting at target's length skips the chosen folder itself: target "/x/" and directory
    // "/x/a/b/" record "/x/a" and "/x/a/b". They are stored without the closing slash, the form a
    // document's path has, or the comparison would never match.
    for (qsizetype slash = directory.indexOf(QLatin1Char('/'), target.size()); slash >= 0;
         slash = directory.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = directory.left(slash);
        if (!IsTaken(folder))
            paths_.append(folder);
    }
}

bool ExportPathRegistry::IsTaken(const QString& path) const
{
    if (!ignore_case_)
        return paths_.contains(path);
    const QString lowered = AsciiLower(path);
    for (const QString& taken : paths_)
        if (AsciiLower(taken) == lowered)
            return true;
    return false;
}

int MakeExportDirectory(const QString& path)
{
    const std::string folder = path.toStdString();
    if (IsDriveRoot(folder))
        return VerifyDirectory(folder, false) ? 0 : ENOENT;
    return MakeDirectoryTree(folder, vc::platform::real_file_system());
}

int ProbeNewExportFile(const QString& path)
{
    vc::platform::FileSystem& files = vc::platform::real_file_system();
    const std::string file_path = path.toStdString();
    vc::platform::File file;
    // With create_new an existing file makes the open fail, so the remove below only reaches the
    // file made here.
    const vc::platform::OpenOptions options{.access = vc::platform::Access::write_only,
                                            .disposition = vc::platform::Disposition::create_new,
                                            .no_follow = true};
    if (const int error = files.open(file_path, options, file); error != 0)
        return error;
    file.close();
    return files.remove(file_path);
}

} // namespace vc::documents
