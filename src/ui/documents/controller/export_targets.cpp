#include "ui/documents/controller/export_targets.h"

#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"

#include <cerrno>

namespace vc::documents {

namespace {

QString AsciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return lowered;
}

} // namespace

std::optional<QString> ExportDirectory(const QString& target, const std::vector<std::string>& folders,
                                       std::size_t skipped)
{
    QString directory = target;
    for (std::size_t i = skipped; i < folders.size(); ++i) {
        if (!vc::IsSafePathName(folders[i]))
            return std::nullopt;
        directory += QString::fromStdString(folders[i]) + QLatin1Char('/');
    }
    return directory;
}

QString NumberedExportName(const QString& name, int number)
{
    const QString mark = QStringLiteral("(%1)").arg(number);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + mark;
    QString numbered = name;
    numbered.insert(dot, mark);
    return numbered;
}

QString ExportPathRegistry::Claim(const QString& directory, const QString& name)
{
    QString path = directory + name;
    for (int number = 2; IsTaken(path); ++number)
        path = directory + NumberedExportName(name, number);
    paths_.append(path);
    return path;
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

} // namespace vc::documents
