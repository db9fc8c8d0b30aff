#include "ui/shell/connect/connect_validation.h"

#include "engine/foundation/utilities/vellumcrest_path_names.h"

#include <QStringList>

namespace vc::shell {

namespace {

constexpr char kForbiddenNameCharacters[] = {'\\', '/', ':', '*', '?', '"', '<', '>', '|', ',', ';'};
// Longer digit strings are out of every range here.
constexpr qsizetype kMaxNumberDigits = 9;

std::optional<std::int32_t> ParseDecimalInRange(const QString& text, std::int32_t low, std::int32_t high)
{
    if (text.isEmpty() || text.size() > kMaxNumberDigits)
        return std::nullopt;
    std::int32_t value = 0;
    for (const QChar character : text) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (character.unicode() - u'0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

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

std::optional<std::int32_t> ParsePort(const QString& text)
{
    return ParseDecimalInRange(text, kMinPort, kMaxPort);
}

std::optional<std::int32_t> ParseKeepAliveSeconds(const QString& text)
{
    return ParseDecimalInRange(text, kMinKeepAliveSeconds, kMaxKeepAliveSeconds);
}

bool IsAcceptableHostName(const QString& host)
{
    // By code point, so that a format character beyond the basic plane (a
    // tag character, two UTF-16 units) is seen as what it is.
    for (const char32_t character : host.toUcs4()) {
        const QChar::Category category = QChar::category(character);
        if (QChar::isSpace(character) || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
        // The transport looks names up as IPv4 only and takes the port from
        // its own field: a port written after the host or an IPv6 address
        // could never connect.
        if (character == U':' || character == U'[' || character == U']')
            return false;
    }
    return true;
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
