#pragma once
// Where the documents of an export land: the folders below the chosen one,
// made from folder names other users chose, and file names kept apart when
// several documents of one name land in one folder.
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace vc::documents {

// The folder a document is written to: the target (ending in "/") with the
// document's folder names below it, the first skipped ones left out, each
// followed by "/". Nothing when a name that would be used could leave its
// folder or is no single name at all.
std::optional<QString> ExportDirectory(const QString& target, const std::vector<std::string>& folders,
                                       std::size_t skipped);

// The name with "(number)" before its last "." (at its end without one).
QString NumberedExportName(const QString& name, int number);

// The paths one call has written to so far; a name that would land on one of
// them gets the first free number from 2 on.
class ExportPathRegistry
{
public:
    // ignore_case: paths equal but for ASCII letter case count as one.
    explicit ExportPathRegistry(bool ignore_case) : ignore_case_(ignore_case) {}

    // The path the document is written to (directory ends in "/"), recorded.
    QString Claim(const QString& directory, const QString& name);

private:
    bool IsTaken(const QString& path) const;

    bool ignore_case_;
    QStringList paths_;
};

// Makes the folder and its missing parents (0700); a bare root is only
// checked. 0, or the errno value that stopped it.
int MakeExportDirectory(const QString& path);

} // namespace vc::documents
