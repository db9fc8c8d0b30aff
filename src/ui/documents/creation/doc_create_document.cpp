// The New commands: the wizard makes the new file (from the document type's
// template or empty), which then moves to the document's working path and is
// created there, so that the new document starts out as the user's work file.
// A file already at that path is never replaced: New stops and says so.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/documents/creation/name_taken_box.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/secure_delete/rename_no_replace.h"

#include <algorithm>
#include <cerrno>

namespace {

const char* const kUsersFileBox =
    "Unable to create new document because the following file already exists on disk:\n\n%1\n\n"
    "The file has been left as it is. Rename or move it, or give the new document another name.";
const char* const kNoFolderBox =
    "Unable to create new document because the work directory could not be created.";
const char* const kNotMovedBox =
    "Unable to create new document because one the file could not be moved to its work location.";
const char* const kNotOpenedBox = "Unable to open new document file.";
const char* const kNoSizeBox = "Unable to get file size for new document.";

QStringList NewDocumentFolderList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list.append(QString::fromStdString(text));
    return list;
}

} // namespace

bool CDocInterface::IsNameOfExistingDocument(const DocumentCreateSettings& settings, const QString& path)
{
    std::vector<std::string> parts;
    VellumcrestDocument::BuildUniqueIDFolders(settings.name, settings.folders, parts);
    vellumcrest_object_unique_id unique_id;
    std::int64_t object_id = 0;
    if (ports_.engine.make_object_unique_id(unique_id, parts) &&
        ports_.engine.fetch_matching_object_unique_id(unique_id, object_id) && object_id != 0)
        return true;
    return IsWorkOrUploadPath(path);
}

bool CDocInterface::IsWorkOrUploadPath(const QString& path) const
{
    if (state_ == nullptr)
        return false;
    const std::string wanted = path.toStdString();
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
    for (const bool locked : {false, true}) {
        state_->GetWorkFiles(locked, ids, &names);
        if (std::find(names.begin(), names.end(), wanted) != names.end())
            return true;
    }
    state_->GetUploads(ids, names);
    return std::find(names.begin(), names.end(), wanted) != names.end();
}

bool CDocInterface::CreateDocWizard(const QString& proposed_name, const QString& template_key)
{
    CreateWizRun run;
    run.mode = kCreateWizNewDocument;
    run.settings.name = proposed_name.toStdString();
    run.template_key = template_key;
    run.default_folders_path = proposed_name;
    if (!RunCreateWizard(run))
        return false;
    const auto give_up = [this, &run](const QString& box) {
        if (!box.isEmpty())
            Ask(box, PromptIcon::None, PromptButtons::Ok);
        EndCreateAfterBox(run);
        return false;
    };
    if (run.files.isEmpty())
        return give_up(QString());

    const QString name = QString::fromStdString(run.settings.name);
    QString path;
    if (!ports_.central.CreateWorkingFileName(path, name, NewDocumentFolderList(run.settings.folders)) ||
        path.isEmpty())
        return give_up(QString());
    // The path may hold the checked-out file, with unsaved edits, of a
    // document of the same name: the engine would refuse the create anyway,
    // so nothing there may be wiped for it.
    if (IsNameOfExistingDocument(run.settings, path))
        return give_up(QString::fromLatin1(kNameTakenBox));
    // No entry names the path, so nothing there was written by this program:
    // it is a file the user saved under the new document's name (which
    // the detection of new work files offers them as their own). It stays.
    if (FileExists(path.toStdString())) {
        LogMessage("CDocInterface::CreateDocWizard - a file of the user's lies at the working path");
        return give_up(QString::fromLatin1(kUsersFileBox).arg(path));
    }
    const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 0));
    if (!CreateDirectoryTree(folder.toStdString())) {
        LogMessageFormat("CDocInterface::CreateDocWizard - BuildRestrictedDirectoryStructure failed, "
                         "GetLastError = %d",
                         errno);
        return give_up(QString::fromLatin1(kNoFolderBox));
    }
    if (const int error = vc::shell::RenameNoReplace(run.files.front().toStdString(), path.toStdString());
        error != 0) {
        LogMessageFormat("CDocInterface::CreateDocWizard - MoveFile failed, GetLastError = %d", error);
        return give_up(QString::fromLatin1(kNotMovedBox));
    }

    // The wizard always asks for the source to be wiped after its upload (it
    // thinks of a template copy), but the file now is the document's work
    // file, checked out and perhaps edited while the upload runs: it stays,
    // as a read-only copy once unlocked or checked out when kept locked.
    run.settings.secure_delete_source_files = false;

    CreateRequestSource source;
    source.path = path;
    CreateRequestOptions options;
    options.start_text = QStringLiteral("Creating new document: %1...").arg(name);
    options.completion_text = QStringLiteral("Document created");
    switch (QueueCreateRequest(run.settings, source, options)) {
    case CreateRequestResult::kQueued:
        return true;
    case CreateRequestResult::kOpenFailed:
        return give_up(QString::fromLatin1(kNotOpenedBox));
    case CreateRequestResult::kSizeFailed:
        return give_up(QString::fromLatin1(kNoSizeBox));
    case CreateRequestResult::kUniqueIdFailed:
    case CreateRequestResult::kNotQueued:
        break;
    }
    return give_up(QString());
}
