#pragma once
// The notice that names the files an import left out when it listed them:
// names that cannot be document names (holding "\" or a control character),
// links, pipes, sockets and devices, and files that could not be read.
#include "ui/backup/iterator/vellumcrest_file_iterator.h"

#include <QString>

#include <vector>

namespace vc::documents {

// Names this many at most, then counts the rest on a line of its own.
inline constexpr qsizetype kMostImportFilesNamedLeftOut = 20;
inline constexpr char kImportFilesLeftOut[] = "These files were left out of the import:\n\n%1";
inline constexpr char kImportFileLeftOutLine[] = "%1 (%2)";
inline constexpr char kMoreImportFilesLeftOut[] = "and %1 more";

// The notice for the files, named in the order given, each by its path below
// root (by its own name when it lies elsewhere), made safe for display.
QString ImportLeftOutNotice(const std::vector<VellumcrestFileIterator::UnlistedFile>& left_out,
                            const std::string& root);

} // namespace vc::documents
