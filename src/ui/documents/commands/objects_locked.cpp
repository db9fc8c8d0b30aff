// The locks of a check-out are granted: each read-only viewing copy of the
// documents becomes the writable work file under the document's working
// name, unless it was changed and the user aborts the changes, or it
// belongs to an older version (then it is wiped: the next edit writes the
// current one).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/commands/file_name_part.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kObjectsLocked = "CDocInterface::ServerResponseObjectsLocked";

// Read-only as SetFileReadOnly makes it: nobody may write.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

QStringList FolderNames(const std::vector<std::string>& folders)
{
    QStringList names;
    for (const std::string& folder : folders)
        names.append(QString::fromStdString(folder));
    return names;
}

} // namespace

void CDocInterface::MakeWorkFileWritable(std::int64_t id, const std::string& path)
{
    if (!SetFileReadOnly(path, false))
        LogMessageFormat("%s: the work file could not be made writable - %s", kObjectsLocked, path.c_str());
    GetStateObject().SetWorkLocked(id, true);
}

void CDocInterface::DropViewingCopy(std::int64_t id, const std::string& path)
{
    ports_.folders.SecureDeleteFile(QString::fromStdString(path), false);
    GetStateObject().RemoveWork(id);
}

void CDocInterface::ServerResponseObjectsLocked(const std::vector<std::int64_t>& ids, bool property_change)
{
    // The rows and filters (Locked By Me among them) follow the locks.
    DisplayDocument(ids);
    // Locks of the property commands are short-lived: no work file changes.
    if (property_change)
        return;

    CDocState& state = GetStateObject();
    std::vector<ViewingCopy> copies;
    for (const std::int64_t id : ids) {
        std::uint32_t version = 0;
        bool locked = false;
        std::string path;
        if (!state.GetWorkInfo(id, version, locked, path))
            continue;
        if (locked)
            VC_FATAL_TEXT(kObjectsLocked, "the work file is checked out already");
        if (!FileExists(path)) {
            state.RemoveWork(id);
            DisplayDocument(id);
            continue;
        }
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, false, id,
                             vellumcrest_object_info::kHeaderObject |
                                 vellumcrest_object_info::kVersionSummary))
            continue;
        const bool outdated = info.get_last_complete_version_id() != version;
        const QString reason =
            QStringLiteral("It must be closed so that its changed status can be determined.");
        if (!CanOpenFile(kOpenRead, QString::fromStdString(path), &reason, nullptr, ports_.dialog_parent)) {
            // The user gave up: the copy becomes the work file as it is.
            if (IsSessionUp() && state.HasWork(id))
                MakeWorkFileWritable(id, path);
            continue;
        }
        // Another user's header that does not read leaves the copy alone.
        const auto* document = info.has(vellumcrest_object_info::kHeaderObject)
                                   ? dynamic_cast<const VellumcrestDocument*>(info.get_header_object())
                                   : nullptr;
        if (document == nullptr)
            continue;
        QString working_name;
        if (!ports_.central.CreateWorkingFileName(working_name,
                                                  QString::fromStdString(document->GetDocumentName()),
                                                  FolderNames(document->GetPathFolders())))
            continue;
        copies.push_back({id, outdated, working_name});
    }
    if (!copies.empty())
        TakeOverViewingCopies(copies);
}

bool CDocInterface::TakeOverViewingCopies(const std::vector<ViewingCopy>& copies)
{
    CDocState& state = GetStateObject();
    std::vector<std::int64_t> ids;
    for (const ViewingCopy& copy : copies)
        ids.push_back(copy.id);
    std::vector<bool> changed;
    bool cancelled = false;
    state.CheckWorkFilesChanged(ids, changed, cancelled);
    if (!IsSessionUp())
        return false;

    const bool several = copies.size() > 1;
    // An "All" answer, once given, decides every later changed copy.
    int all_answer = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const ViewingCopy& copy = copies[i];
        std::string path;
        if (!state.GetWorkFilename(copy.id, path))
            VC_FATAL_TEXT(kObjectsLocked, "no work record");
        // A cancelled check reports every copy changed; one still read-only
        // cannot have been written.
        const bool is_changed = changed[i] && !(cancelled && IsReadOnlyFile(path));
        if (is_changed) {
            int answer = all_answer;
            if (answer == 0) {
                answer = ports_.dialogs.EditDocViewFileChanged(GetFileNamePart(QString::fromStdString(path)),
                                                               copy.outdated, false, several, true,
                                                               ports_.dialog_parent);
                if (answer == kIdKeepChangesAll || answer == kIdAbortChangesAll)
                    all_answer = answer;
            }
            switch (answer) {
            case kIdKeepChanges:
            case kIdKeepChangesAll:
                MakeWorkFileWritable(copy.id, path);
                break;
            case kIdAbortChanges:
            case kIdAbortChangesAll:
                DropViewingCopy(copy.id, path);
                break;
            case kPromptKilled:
                return false;
            default:
                VC_FATAL_TEXT(kObjectsLocked, "unexpected prompt result");
            }
        } else if (copy.outdated) {
            DropViewingCopy(copy.id, path);
        } else if (QString::fromStdString(path) == copy.working_name) {
            MakeWorkFileWritable(copy.id, path);
        } else {
            const std::string target = copy.working_name.toStdString();
            // Never over a file that is already at the working name.
            const int error = vc::shell::RenameNoReplace(path, target);
            if (error == 0) {
                state.SetWorkFilename(copy.id, target);
                MakeWorkFileWritable(copy.id, target);
            } else {
                LogMessageFormat("%s: move to the working name failed - %s: %s", kObjectsLocked,
                                 target.c_str(), std::strerror(error));
                Ask(QStringLiteral("Failed to move file to new name"), PromptIcon::Warning,
                    PromptButtons::Ok);
                DropViewingCopy(copy.id, path);
            }
        }
        DisplayDocument(copy.id);
    }
    return true;
}
