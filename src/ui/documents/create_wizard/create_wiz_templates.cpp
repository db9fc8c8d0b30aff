#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/shell/file_types.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

// The system's data folders, as the desktop names them.
QStringList SystemDataFolders()
{
    const char* variable = std::getenv("XDG_DATA_DIRS");
    const QString folders = variable != nullptr && *variable != '\0'
                                ? QString::fromLocal8Bit(variable)
                                : QStringLiteral("/usr/local/share:/usr/share");
    return folders.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The first file in the folder whose name matches the pattern without case,
// in name order.
std::optional<QString> FirstMatch(const QString& folder, const QString& pattern)
{
    // QDir::match compares without case, whatever the file system does.
    const QStringList filters{pattern};
    QFileInfoList entries =
        QDir(folder, QString(), QDir::NoSort, QDir::Files | QDir::Readable | QDir::Hidden).entryInfoList();
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& left, const QFileInfo& right) {
        return left.fileName() < right.fileName();
    });
    for (const QFileInfo& entry : entries) {
        if (QDir::match(filters, entry.fileName()))
            return entry.absoluteFilePath();
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> CCreateWizDlg::FindDefFile(const QString& key)
{
    WaitCursor wait;
    // The New menu names its type's template file by its path.
    if (const QFileInfo named(key); named.isAbsolute() && named.isFile() && named.isReadable())
        return named.absoluteFilePath();
    for (const QString& data_folder : SystemDataFolders()) {
        if (auto found = FirstMatch(QDir(data_folder).filePath(QStringLiteral("templates")), key))
            return found;
    }
    QString templates;
    if (!GetSpecialFolderPath(kSpecialFolderTemplates, templates) || templates.isEmpty()) {
        LogMessage("CCreateWizDlg::FindDefFile - GetSystemFolder returned false or empty path");
        return std::nullopt;
    }
    return FirstMatch(templates, key);
}
