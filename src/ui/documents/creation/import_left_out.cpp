#include "ui/documents/creation/import_left_out.h"

#include "ui/components/text/shown_outside_name.h"

#include <QStringList>

namespace vc::documents {

namespace {

// The part of the path a user recognises: below the imported folder, or the
// file's own name for a chosen file.
std::string_view PathBelowRoot(std::string_view path, const std::string& root)
{
    if (!root.empty() && path.size() > root.size() + 1 && path.substr(0, root.size()) == root &&
        path[root.size()] == '/')
        return path.substr(root.size() + 1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

QString ImportLeftOutNotice(const std::vector<VellumcrestFileIterator::UnlistedFile>& left_out,
                            const std::string& root)
{
    QStringList lines;
    const auto total = static_cast<qsizetype>(left_out.size());
    for (qsizetype i = 0; i < total && i < kMostImportFilesNamedLeftOut; ++i) {
        const VellumcrestFileIterator::UnlistedFile& file = left_out[static_cast<std::size_t>(i)];
        lines.append(
            QString::fromLatin1(kImportFileLeftOutLine)
                .arg(ShownOutsideName(PathBelowRoot(file.path, root)), QString::fromStdString(file.why)));
    }
    if (total > kMostImportFilesNamedLeftOut)
        lines.append(QString::fromLatin1(kMoreImportFilesLeftOut).arg(total - kMostImportFilesNamedLeftOut));
    return QString::fromLatin1(kImportFilesLeftOut).arg(lines.join(QLatin1Char('\n')));
}

} // namespace vc::documents
