#pragma once
// The names of a comparison's temporary files, from the document's name
// without its extension and the extension: the copy of the work file, the
// stored version, and the comparison's result, whose name says which way it
// reads (from the version to the file on disk when the work file is the
// newer side, else from the file on disk to the version). The temporary
// folder makes each unique.
#include <QString>

#include <cstdint>

QString CompareWorkFileName(const QString& base, const QString& extension);
QString CompareVersionFileName(const QString& base, const QString& extension, std::uint32_t version);
QString CompareOutputFileName(const QString& base, const QString& extension, std::uint32_t version,
                              bool work_file_newer);
