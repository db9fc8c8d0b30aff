/*
 * Checks names and paths without changing anything. The name check returns the text to show the
 * user, with an empty string meaning the name is fine, and builds on the two character helpers for
 * both the test and the message. The folder check asks the file system, so its answer holds only
 * for the moment of the call.
 */
#include "ui/documents/create_wizard/create_wiz_checks.h"

#include "engine/foundation/utilities/vellumcrest_path_names.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

bool ContainsAnyOf(const QString& text, std::u16string_view characters)
{
    return std::any_of(text.begin(), text.end(), [characters](QChar character) {
        return characters.find(character.unicode()) != std::u16string_view::npos;
    });
}

QString ListOfCharacters(std::u16string_view characters)
{
    QStringList list;
    for (const char16_t character : characters)
        list.append(QString(QChar(character)));
    return list.join(QLatin1Char(' '));
}

// The checks run in order and the first failure is the one reported, so the user sees a single
// problem at a time.
QString DocumentNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("The document name cannot be empty");
    if (ContainsAnyOf(name, kDocumentNameForbidden))
        return QStringLiteral("A document name cannot contain the following characters:\n\n    ") +
               ListOfCharacters(kDocumentNameForbidden);
    // Every member writes the document under this name: one their file
    // names refuse would leave it unusable to all of them.
    const std::string bytes = name.toStdString();
    // The limit counts UTF-8 bytes, not characters: 200 letters "é" make 400 bytes and are
    // refused.
    if (bytes.size() > vc::kMostFileNameBytes)
        return QStringLiteral("The document name is too long: a file name can have at most %1 bytes")
            .arg(vc::kMostFileNameBytes);
    if (!vc::IsNameAFileCanCarry(bytes))
        return QStringLiteral("A document name cannot be \".\" or \"..\" or contain control characters");
    return {};
}

QString ExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz" and "name." gives an empty text, the same as a name without a dot.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // The canonical form resolves symbolic links and ".." parts, and is empty for a path that does
    // not exist.
    const QString canonical_path = QFileInfo(path).canonicalFilePath();
    QString canonical_folder = QFileInfo(folder).canonicalFilePath();
    if (canonical_path.isEmpty() || canonical_folder.isEmpty())
        return false;
    if (canonical_path == canonical_folder)
        return true;
    // Without the closing slash "/a/bc" would count as inside "/a/b". The root folder already ends
    // in one.
    if (!canonical_folder.endsWith(QLatin1Char('/')))
        canonical_folder += QLatin1Char('/');
    return canonical_path.startsWith(canonical_folder);
}
