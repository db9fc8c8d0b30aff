// A temporary folder of copies (what the Copy command exported) imported
// again: each copy moves to its working path under a name that neither an
// existing document, an earlier copy of this run nor a file on disk holds,
// and the moved files are imported as work files. The names tried one after
// the other all differ and fit a file name; a copy that runs out of them
// stops the import with the reason. Every move refuses to
// replace a file, and a working path that a work or upload entry names is
// refused; after a failure the copies already moved into the work folder are
// wiped. Nothing else in the work folder is ever wiped here.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/components/shell/folder_files.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/documents/creation/name_taken_box.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <QSet>

#include <cerrno>
#include <limits>

namespace {

const char* const kCopyNotRenamedLog = "CDocInterface::ImportDirectory - MoveFile failed, GetLastError = %d";
const char* const kCopyNotRenamedBox =
    "Unable to import new files because one of the files could not be moved renamed.";
const char* const kCopyNoFolderLog =
    "CDocInterface::ImportDirectory - BuildRestrictedDirectoryStructure failed, GetLastError = %d";
const char* const kCopyNoFolderBox =
    "Unable to import new files because one of the work directories could not be created.";
const char* const kCopyNotMovedLog = "CDocInterface::ImportDirectory - MoveFile failed, GetLastError = %d";
const char* const kCopyNotMovedBox =
    "Unable to import new files because one of the files could not be moved to its work location.";
const char* const kCopyLastCountLog = "CDocInterface::ImportDirectory - no copy name left for %s";
const char* const kCopyLastCountBox =
    "Unable to import new files because no further copy name is left for the following file:\n\n";
const char* const kCopyNameTooLongLog = "CDocInterface::ImportDirectory - copy name too long for %s";
const char* const kCopyNameTooLongBox =
    "Unable to import new files because the name of the following file is too long for the name of a "
    "copy:\n\n";

QString CopyFileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString CopyFolderOf(const QString& path)
{
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

std::size_t CopyNameBytes(const QString& text)
{
    return static_cast<std::size_t>(text.toUtf8().size());
}

// prefix + rest within the bytes of one file name: rest loses whole
// characters before its extension; empty when the prefix and the extension
// leave no room for a byte of the rest. The prefix stays whole, so names with
// different prefixes stay different.
QString FittedCopyName(const QString& prefix, const QString& rest)
{
    const QString whole = prefix + rest;
    if (CopyNameBytes(whole) <= vc::kMostFileNameBytes)
        return whole;
    const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? rest.mid(dot) : QString();
    if (CopyNameBytes(prefix) + CopyNameBytes(extension) >= vc::kMostFileNameBytes)
        return QString();
    const QString stem = prefix + rest.left(rest.size() - extension.size());
    return QString::fromStdString(vc::FittedFileName(stem.toStdString(), extension.toStdString()));
}

} // namespace

QString CDocInterface::NextCopyName(const QString& name, const QString& listed_name, NoNextCopyName* why)
{
    const auto fitted = [why](const QString& prefix, const QString& rest) {
        const QString next = FittedCopyName(prefix, rest);
        if (next.isEmpty() && why != nullptr)
            *why = NoNextCopyName::kTooLong;
        return next;
    };
    const QString plain_prefix = QStringLiteral("Copy of ");
    if (name.startsWith(plain_prefix, Qt::CaseInsensitive))
        return fitted(name.left(5) + QStringLiteral("(2) ") + name.mid(5, 3), name.mid(plain_prefix.size()));
    const QString numbered_prefix = QStringLiteral("Copy (");
    const QString numbered_suffix = QStringLiteral(") of ");
    if (name.startsWith(numbered_prefix, Qt::CaseInsensitive)) {
        qsizetype end = numbered_prefix.size();
        while (end < name.size() && name[end].isDigit() && name[end].unicode() < 128)
            ++end;
        const QString digits = name.mid(numbered_prefix.size(), end - numbered_prefix.size());
        if (!digits.isEmpty() &&
            name.mid(end, numbered_suffix.size()).compare(numbered_suffix, Qt::CaseInsensitive) == 0) {
            constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
            bool fits = false;
            std::uint64_t number = digits.toULongLong(&fits);
            // The largest count has no next one: the same name again would
            // be taken again, for ever.
            if (fits && number == kLargest) {
                if (why != nullptr)
                    *why = NoNextCopyName::kLastCount;
                return QString();
            }
            // A number too long to count with is counted as the one below the largest.
            if (!fits || number > kLargest)
                number = kLargest - 1;
            if (number < 1)
                number = 1;
            return fitted(name.left(numbered_prefix.size()) + QString::number(number + 1) +
                              name.mid(end, numbered_suffix.size()),
                          name.mid(end + numbered_suffix.size()));
        }
    }
    return fitted(plain_prefix, listed_name);
}

bool CDocInterface::ImportTemporaryCopies(const QString& directory, CreateWizRun& run)
{
    const std::uint32_t owner = run.key_signature_owner;
    QStringList folders;
    for (const std::string& folder : run.settings.folders)
        folders.append(QString::fromStdString(folder));
    QString work_folder;
    if (!ports_.central.CreateWorkingFileName(work_folder, QStringLiteral("x.x"), folders) ||
        work_folder.isEmpty()) {
        EndCreateAfterBox(run);
        return false;
    }
    work_folder.chop(3);

    std::vector<std::string> listed;
    GetFolderFiles(directory.toStdString(), run.recursive, listed);

    QStringList moved;
    QSet<QString> used;
    const auto fail = [&](const char* log_line, int error, const QString& box) {
        if (log_line != nullptr)
            LogMessageFormat(log_line, error);
        if (!box.isEmpty())
            Ask(box, PromptIcon::None, PromptButtons::Ok);
        if (IsSessionUp())
            ports_.folders.DeleteFilesSecurely(moved, false);
        EndCreateAfterBox(run);
        return false;
    };

    const QString prefix = directory + QLatin1Char('/');
    for (const std::string& listed_file : listed) {
        const QString listed_path = QString::fromStdString(listed_file);
        if (!listed_path.startsWith(prefix))
            continue;
        QString candidate = listed_path;
        QString working_path;
        for (;;) {
            const QString relative = candidate.mid(prefix.size());
            std::vector<std::string> document_folders = run.settings.folders;
            const QStringList parts = relative.split(QLatin1Char('/'));
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                document_folders.push_back(parts[i].toStdString());
            std::vector<std::string> unique_id_parts;
            VellumcrestDocument::BuildUniqueIDFolders(parts.back().toStdString(), document_folders,
                                                      unique_id_parts);
            vellumcrest_object_unique_id unique_id;
            std::int64_t existing = 0;
            if (!ports_.engine.make_object_unique_id(unique_id, unique_id_parts) ||
                !ports_.engine.fetch_matching_object_unique_id(unique_id, existing))
                return fail(nullptr, 0, QString());
            working_path = work_folder + relative;
            // A file there that no entry names was not written by this
            // program (the user saved it under this name, say): it keeps
            // its place, as one of theirs, and the copy takes the next name.
            const bool users_file =
                !IsWorkOrUploadPath(working_path) && FileExists(working_path.toStdString());
            if (existing == 0 && !used.contains(working_path) && !users_file)
                break;
            NoNextCopyName why = NoNextCopyName::kLastCount;
            const QString next = NextCopyName(CopyFileName(candidate), CopyFileName(listed_path), &why);
            if (next.isEmpty()) {
                const QString shown = listed_path.mid(prefix.size());
                const bool last_count = why == NoNextCopyName::kLastCount;
                LogMessageFormat(last_count ? kCopyLastCountLog : kCopyNameTooLongLog,
                                 shown.toUtf8().constData());
                return fail(nullptr, 0,
                            QString::fromLatin1(last_count ? kCopyLastCountBox : kCopyNameTooLongBox) +
                                shown);
            }
            candidate = CopyFolderOf(candidate) + QLatin1Char('/') + next;
        }

        // The path may name another document's work file (its old name
        // after a rename, checked out with unsaved edits) or an upload's
        // source, even while no file is there: a copy there would pass for
        // that file, so the import stops.
        if (IsWorkOrUploadPath(working_path))
            return fail(nullptr, 0, QString::fromLatin1(kNameTakenBox));
        if (candidate != listed_path) {
            if (const int error = vc::shell::RenameNoReplace(listed_file, candidate.toStdString());
                error != 0)
                return fail(kCopyNotRenamedLog, error, QString::fromLatin1(kCopyNotRenamedBox));
        }
        if (!CreateDirectoryTree(CopyFolderOf(working_path).toStdString()))
            return fail(kCopyNoFolderLog, errno, QString::fromLatin1(kCopyNoFolderBox));
        if (const int error = vc::shell::RenameNoReplace(candidate.toStdString(), working_path.toStdString());
            error != 0)
            return fail(kCopyNotMovedLog, error, QString::fromLatin1(kCopyNotMovedBox));
        moved.append(working_path);
        used.insert(working_path);
    }

    if (!ImportWorkFiles(owner, moved, std::make_unique<DocumentCreateSettings>(std::move(run.settings)))) {
        EndCreateAfterBox(run);
        return false;
    }
    ports_.central.Pump().PostPumpActions();
    return true;
}
