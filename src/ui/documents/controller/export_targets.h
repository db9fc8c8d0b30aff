#pragma once
// Where the documents of an export land: the folders below the chosen one,
// made from folder names other users chose, file names kept apart when
// several documents of one name land in one folder, and the notice naming the
// documents whose names could not be used as they were.
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace vc::documents {

// One document whose folder or name could not be used as another user
// chose it: its path below the export as chosen and, unless it was left out,
// the path it was written to, both as a message may show them.
struct ExportNameChange
{
    QString shown;
    std::optional<QString> written;
};

// The notice closing an export that changed names or left documents out:
// names this many at most, then counts the rest on a line of its own.
inline constexpr qsizetype kMostExportNameChangesNamed = 20;
inline constexpr char kExportNamesChanged[] =
    "These documents have names that cannot be file names here; they were written under changed names "
    "or left out:\n\n%1";
inline constexpr char kExportNameWrittenAs[] = "%1 written as %2";
inline constexpr char kExportNameLeftOut[] = "%1 left out";
inline constexpr char kMoreExportNamesChanged[] = "and %1 more";

// The notice for the changes, named in the order given.
QString ExportNameChangesNotice(const std::vector<ExportNameChange>& changes);

// The name with "(number)" before its last "." (at its end without one),
// its stem shortened so it stays one file name.
QString NumberedExportName(const QString& name, int number);

// The name shortened, its extension kept, to the bytes one file name may
// have; unchanged when it fits.
QString FittedExportName(const QString& name);

// A folder or document name another user chose, as one file name here.
struct UsableExportName
{
    QString name;
    bool changed;
};

// chosen itself when it is one file name here; else its control and reserved
// characters turned into "-" and it shortened, its extension kept, to the
// bytes of one name; nothing when even that is no name.
std::optional<UsableExportName> UsableExportNameOf(const std::string& chosen);

// The paths one call has written to so far; a name that would land on one of
// them gets the first free number from 2 on.
class ExportPathRegistry
{
public:
    // ignore_case: paths equal but for ASCII letter case count as one.
    explicit ExportPathRegistry(bool ignore_case) : ignore_case_(ignore_case) {}

    // The path the document is written to (directory ends in "/"), recorded.
    QString Claim(const QString& directory, const QString& name);

    // Records each folder of directory below target (both end in "/") as
    // taken, so a document named as a folder beside it gets a number.
    void ReserveFolders(const QString& target, const QString& directory);

private:
    bool IsTaken(const QString& path) const;

    bool ignore_case_;
    QStringList paths_;
};

// Makes the folder and its missing parents (0700); a bare root is only
// checked. 0, or the errno value that stopped it.
int MakeExportDirectory(const QString& path);

// Creates and removes a new file at path, so one that cannot be written is
// known before the write of all of them starts. 0, or the errno value.
int ProbeNewExportFile(const QString& path);

} // namespace vc::documents
