#include "ui/shell/connect/connect_validation.h"

#include "engine/foundation/utilities/vellumcrest_path_names.h"

#include <QStringList>

namespace vc::shell {

namespace {

constexpr char kForbiddenNameCharacters[] = {'\\', '/', ':', '*', '?', '"', '<', '>', '|', ',', ';'};

} // namespace

QString ForbiddenNameCharacterList()
{
    QString list;
    for (const char character : kForbiddenNameCharacters) {
        if (!list.isEmpty())
            list += QLatin1Char(' ');
        list += QLatin1Char(character);
    }
    return list;
}

bool IsAcceptableAccountName(const QString& name)
{
    for (const char character : kForbiddenNameCharacters) {
        if (name.contains(QLatin1Char(character)))
            return false;
    }
    const QByteArray bytes = name.toUtf8();
    return IsSafePathName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

RelativePathResult ResolveRelativeDatabasePath(const QString& program_folder, QString& path)
{
    if (!path.startsWith(QLatin1Char('.')))
        return RelativePathResult::NotRelative;
    if (path.size() > 1 && path[1] == QLatin1Char('.'))
        return RelativePathResult::ParentRefused;
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return RelativePathResult::ParentRefused;
    QString folder = program_folder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString rest = path.mid(1);
    path = rest.startsWith(QLatin1Char('/')) ? folder + rest : folder + QLatin1Char('/') + rest;
    return RelativePathResult::Resolved;
}

} // namespace vc::shell
