#include "ui/documents/controller/export_targets.h"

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
    const auto count = static_cast<qsizetype>(changes.size());
    if (count > kMostExportNameChangesNamed)
        lines.append(QString::fromLatin1(kMoreExportNamesChanged).arg(count - kMostExportNameChangesNamed));
    return QString::fromLatin1(kExportNamesChanged).arg(lines.join(QLatin1Char('\n')));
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
