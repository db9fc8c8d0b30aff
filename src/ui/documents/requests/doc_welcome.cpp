// The welcome document of a new user: the policy's welcome text as a rich
// text document in the user's own documents folder, shared with the user
// alone. Its file is made in the work folder and handed, open, to the create
// request; when the office has created the document, the create response
// uploads the same file as version 1.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/write_content.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kWelcomeDocumentName = "Welcome to Vellumcrest.rtf";
constexpr const char* kWelcomeDescription = "Vellumcrest welcome document";
constexpr std::int32_t kManagerPermissions = 4095;

void LogFailure(const char* what)
{
    LogMessageFormat("CDocInterface::CreateWelcomeDocument - %s", what);
}

// Whether a work or upload record of the session names the file.
bool IsSessionFile(const CDocState& state, const QString& path)
{
    const std::string wanted = path.toStdString();
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
    for (const bool locked : {false, true}) {
        state.GetWorkFiles(locked, ids, &names);
        if (std::find(names.begin(), names.end(), wanted) != names.end())
            return true;
    }
    state.GetUploads(ids, names);
    return std::find(names.begin(), names.end(), wanted) != names.end();
}

} // namespace

bool CDocInterface::CreateWelcomeDocument()
{
    if (!CanStartTransaction(false))
        return false;

    const std::string text = ports_.central.GetOfficeOptions().GetWelcomeDocumentText();
    const QString name = QString::fromLatin1(kWelcomeDocumentName);
    QStringList folder_names;
    GetUsersDocumentsFolder(folder_names);

    QString path;
    if (!ports_.central.CreateWorkingFileName(path, name, folder_names)) {
        LogFailure("unable to create working file name");
        return false;
    }
    // A first login that ended after the creation leaves the welcome
    // document's own work file here; making the file again would truncate it.
    if (state_ != nullptr && IsSessionFile(*state_, path)) {
        LogFailure("unable to create welcome file - the path is a document's work file");
        return false;
    }

    const int fd =
        ::open(path.toStdString().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogFailure("unable to create welcome file");
        return false;
    }
    const auto give_up = [this, &path](const char* what) {
        ports_.folders.SecureDeleteFile(path, false);
        LogFailure(what);
        return false;
    };
    if (!WriteContentAndRewind(fd, text.data(), text.size())) {
        ::close(fd);
        return give_up("unable to write welcome file");
    }

    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr) {
        ::close(fd);
        return give_up("unable to get local users information");
    }
    DocumentCreateSettings settings;
    settings.name = kWelcomeDocumentName;
    for (const QString& folder : folder_names)
        settings.folders.push_back(folder.toStdString());
    settings.description = kWelcomeDescription;
    settings.share_list.set_share(GetCurrentUserName().toStdString(), kManagerPermissions);
    settings.users_stamp = users->get_newest_user_timestamp();
    settings.secure_delete_source_files = true;
    users.reset();

    CreateRequestSource source;
    source.path = path;
    source.open_fd = fd;
    CreateRequestOptions options;
    options.start_text = QStringLiteral("Creating welcome document...");
    options.completion_text = QStringLiteral("Welcome document created");
    // A new user has no documents of their own to collide with.
    options.skip_existing_check = true;
    options.login_sequence = true;
    // The request owns the descriptor whatever the result.
    switch (QueueCreateRequest(settings, source, options)) {
    case CreateRequestResult::kQueued:
        return true;
    case CreateRequestResult::kUniqueIdFailed:
        return give_up("unable to make object unique id");
    case CreateRequestResult::kNotQueued:
        return give_up("unable to queue the create request");
    case CreateRequestResult::kOpenFailed:
    case CreateRequestResult::kSizeFailed:
        break;
    }
    return give_up("unable to write welcome file");
}
