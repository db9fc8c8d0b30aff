#pragma once
// Telling the files of the work folder that belong to documents from those
// that appeared there by other means (saved under a new name, copied in).
// Paths compare exactly: names on this system are case-sensitive, so
// "Report.doc" beside a document's "report.doc" is a file of its own.
//
// The lookups go through hash sets, so a work folder of many files is not
// compared with every record.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vc::documents {

// A document's working entry as the session state keeps it.
struct WorkEntryPath
{
    std::int64_t object_id = 0;
    std::string path;
};

struct NewWorkFileScan
{
    // The files that are not documents', in the listing's order.
    std::vector<std::string> candidates;
    // Documents not checked out whose file at their working path is
    // writable: the file is the user's now, and the entry is to be forgotten.
    std::vector<std::int64_t> released_ids;
};

// Whether the owner may not write the file (what SetFileReadOnly sets); a
// file whose status cannot be read counts as read-only.
bool IsReadOnlyWorkFile(const std::string& path);

// listed: every file below the work folder. checked_out: the working files
// of documents checked out here; viewing: the other working entries;
// iterator_paths: the files of stored imports and backups.
NewWorkFileScan ScanNewWorkFiles(const std::vector<std::string>& listed,
                                 const std::vector<std::string>& checked_out,
                                 const std::vector<WorkEntryPath>& viewing,
                                 const std::vector<std::string>& iterator_paths);

// One candidate as the detection prompt shows it.
struct NewWorkFileRow
{
    QString name;
    // The folder below the work folder ("/" separated); for a file straight
    // in the work folder, the user's documents folder.
    QString folder;
    // Lies straight in the work folder: it moves to the user's documents
    // folder before it is imported.
    bool root = false;
};

// work_folder ends in "/" and begins path; users_documents is the user's
// documents folder as the row shows it.
NewWorkFileRow SplitNewWorkFile(const QString& path, const QString& work_folder,
                                const QString& users_documents);

} // namespace vc::documents
