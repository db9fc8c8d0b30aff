// The welcome document of a new user: the policy's welcome text as a rich
// text document in the user's own documents folder, shared with the user
// alone. Its file is made in the work folder and handed, open, to the create
// request; when the office has created the document, the create response
// uploads the same file as version 1.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/security/office_options.h"
#include "ui/shell/actions/action.h"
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
constexpr std::int64_t kDocumentKind = 1;
constexpr std::uint32_t kCreateOnce = 1;
constexpr std::int32_t kManagerPermissions = 4095;
constexpr std::int32_t kFirstVersion = 1;

void LogFailure(const char* what)
{
    LogMessageFormat("CDocInterface::CreateWelcomeDocument - %s", what);
}

// The whole text, however the kernel splits the write; false on an error.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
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

    // The record owns the descriptor from here on: dropping it closes the
    // file before any wipe.
    auto action = std::make_unique<Action>();
    const int fd =
        ::open(path.toStdString().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogFailure("unable to create welcome file");
        return false;
    }
    action->open_handles.push_back(fd);
    const auto give_up = [this, &action, &path](const char* what) {
        action.reset();
        ports_.folders.SecureDeleteFile(path, false);
        LogFailure(what);
        return false;
    };
    if (!WriteAll(fd, text) || ::lseek(fd, 0, SEEK_SET) != 0)
        return give_up("unable to write welcome file");

    std::vector<std::string> folders;
    for (const QString& folder : folder_names)
        folders.push_back(folder.toStdString());
    CreateObjectEntry entry;
    auto header = std::make_unique<VellumcrestDocument>();
    header->SetDocumentName(kWelcomeDocumentName);
    header->SetPathFolders(folders);
    header->SetDescription(kWelcomeDescription);
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
    metadata->SetHeader(header.get());
    auto version_metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
    // What the file holds: the text, without a terminating zero.
    version_metadata->Size = text.size();
    std::vector<std::string> unique_id_parts;
    VellumcrestDocument::BuildUniqueIDFolders(kWelcomeDocumentName, folders, unique_id_parts);

    std::unique_ptr<vellumcrest_user_info> users;
    if (!ports_.engine.get_local_users_info(users) || users == nullptr)
        return give_up("unable to get local users information");
    entry.fields.user_directory_timestamp = users->get_newest_user_timestamp();
    users.reset();
    if (!ports_.engine.make_object_unique_id(entry.fields.unique_id, unique_id_parts))
        return give_up("unable to make object unique id");

    entry.fields.object_kind = static_cast<std::uint32_t>(kDocumentKind);
    // A new user has no documents of their own to collide with.
    entry.fields.skip_unique_id_check = true;
    entry.fields.lock_after_creation = true;
    entry.fields.first_version_value = kCreateOnce;
    entry.fields.share_list.set_share(GetCurrentUserName().toStdString(), kManagerPermissions);
    entry.header = std::move(header);
    entry.metadata = std::move(metadata);
    entry.first_version_metadata = std::move(version_metadata);

    vc::documents::CommandOwner owner(ports_.central.Pump(), 0);
    std::vector<CreateObjectEntry> entries;
    entries.push_back(std::move(entry));
    action->SetCreateObjects(owner.id(), kDocumentKind, std::move(entries), false);
    action->start_text = QStringLiteral("Creating welcome document...");
    action->completion_text = QStringLiteral("Welcome document created");
    action->file_paths.append(path);
    action->version_numbers.push_back(kFirstVersion);
    action->upload_flag = true;
    action->force_busy = true;
    action->login_sequence = true;
    if (!owner.Enqueue(std::move(action), true))
        return give_up("unable to queue the create request");
    owner.PumpIfOwn();
    return true;
}
