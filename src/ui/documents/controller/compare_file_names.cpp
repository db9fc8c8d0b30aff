/*
 * Fills the numbered places of each pattern in a single arg call, so a "%2" that happens to be
 * part of a document's name stays plain text.
 */
#include "ui/documents/controller/compare_file_names.h"

QString CompareWorkFileName(const QString& base, const QString& extension)
{
    return QStringLiteral("%1 (work).%2").arg(base, extension);
}

QString CompareVersionFileName(const QString& base, const QString& extension, std::uint32_t version)
{
    return QStringLiteral("%1 (version %2).%3").arg(base, QString::number(version), extension);
}

QString CompareOutputFileName(const QString& base, const QString& extension, std::uint32_t version,
                              bool work_file_newer)
{
    // For "Plan", "txt" and version 3, true gives "Plan (version 3 to file on disk).txt".
    const QString format = work_file_newer ? QStringLiteral("%1 (version %2 to file on disk).%3")
                                           : QStringLiteral("%1 (file on disk to version %2).%3");
    return format.arg(base, QString::number(version), extension);
}
