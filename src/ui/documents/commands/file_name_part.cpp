/*
 * Cuts a path after its last slash; with none, lastIndexOf gives -1 and mid(0) returns it whole.
 */
#include "ui/documents/commands/file_name_part.h"

QString GetFileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
