// The one way a local file becomes a new document: the file is opened once,
// its descriptor travels with the create request and, once the office has
// created the document, becomes the source of version 1's upload. Nothing
// of the file is read here.
#include "ui/documents/commands/doc_command_pattern.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks a source file, describes it as a new document with its first version, and puts that on
// the pump's queue as one action. QueueCreateRequest opens or takes over the descriptor, and the
// helpers then test that descriptor rather than the path, so what is checked is the same file that
// is uploaded. The file checks come first, then the unique id, then the queue, and each stage has
// its own result so that callers can choose their message. No box is shown here.
constexpr std::int64_t kCreateDocumentKind = 1;
constexpr std::uint32_t kCreateNumericField = 1;
constexpr std::int32_t kCreateFirstVersion = 1;

// O_NONBLOCK keeps a FIFO at the path from stalling the open; it is cleared
// again once the descriptor is known to name a regular file.
int OpenCreateSource(const CreateRequestSource& source)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    // With this flag a path that itself is a symbolic link fails to open, which callers see as
    // kOpenFailed.
    if (!source.follow_links)
        flags |= O_NOFOLLOW;
    return ::open(source.path.toStdString().c_str(), flags);
}

// A directory can be opened for reading, so a successful open proves little; this turns away
// anything but a regular file. length is set only on success, and an empty file passes with 0.
bool IsRegularFile(int fd, std::uint64_t& length)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool ClearNonBlocking(int fd)
{
    // The current flags are read first so that only O_NONBLOCK is dropped and the others stay.
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

// Takes over source.open_fd whatever the result, so a caller must not close it after this call.
// kSizeFailed also covers a source that is not a regular file.
CreateRequestResult CDocInterface::QueueCreateRequest(const DocumentCreateSettings& settings,
                                                      const CreateRequestSource& source,
                                                      const CreateRequestOptions& options)
{
    // The record owns the descriptor from here on; dropping it closes the file.
    auto action = std::make_unique<Action>();
    // A descriptor that was handed over wins, and the path is then not opened; it is still
    // recorded with the action below.
    const int fd = source.open_fd >= 0 ? source.open_fd : OpenCreateSource(source);
    if (fd < 0)
        return CreateRequestResult::kOpenFailed;
    // Stored before the first check, so that every early return below closes the file along with
    // the record.
    action->open_handles.push_back(fd);
    // LOCK_NB makes a lock held elsewhere fail at once instead of stalling the caller. The lock
    // lasts while the descriptor stays open, so it travels with the action.
    if (source.exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return CreateRequestResult::kOpenFailed;
    std::uint64_t length = 0;
    if (!IsRegularFile(fd, length) || !ClearNonBlocking(fd))
        return CreateRequestResult::kSizeFailed;

    CreateObjectEntry entry;
    auto header = std::make_unique<VellumcrestDocument>();
    header->SetDocumentName(settings.name);
    header->SetPathFolders(settings.folders);
    header->SetDescription(settings.description);
    header->SetStatus(settings.status);
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
    metadata->SetHeader(header.get());
    auto version_metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
    // The size is the one measured at this moment, before the request is queued.
    version_metadata->Size = length;
    version_metadata->Description = settings.first_version_description;
    version_metadata->ReceiptRequested = settings.request_read_receipt ? 1 : 0;

    std::vector<std::string> unique_id_parts;
    VellumcrestDocument::BuildUniqueIDFolders(settings.name, settings.folders, unique_id_parts);
    // The id is built from the name and folders by the same BuildUniqueIDFolders that the callers'
    // name checks use, so both speak of the same document.
    if (!ports_.engine.make_object_unique_id(entry.fields.unique_id, unique_id_parts))
        return CreateRequestResult::kUniqueIdFailed;

    entry.fields.user_directory_timestamp = settings.users_stamp;
    entry.fields.object_kind = static_cast<std::uint32_t>(kCreateDocumentKind);
    entry.fields.skip_unique_id_check = options.skip_existing_check;
    entry.fields.lock_after_creation = true;
    entry.fields.first_version_value = kCreateNumericField;
    entry.fields.share_list = settings.share_list;
    // Moving the pointer leaves the document at the same address, so the one given to SetHeader
    // above stays valid.
    entry.header = std::move(header);
    entry.metadata = std::move(metadata);
    entry.first_version_metadata = std::move(version_metadata);

    vc::documents::CommandOwner owner(ports_.central.Pump(), options.owner_id);
    std::vector<CreateObjectEntry> entries;
    entries.push_back(std::move(entry));
    action->SetCreateObjects(owner.id(), kCreateDocumentKind, std::move(entries), false);
    action->start_text = options.start_text;
    action->completion_text = options.completion_text;
    action->file_paths.append(source.path);
    action->version_numbers.push_back(kCreateFirstVersion);
    // The settings travel as plain flags on the action. A chat log, for instance, sets
    // secure_delete_source_files and so arrives with upload_flag true, while the New command
    // clears it to keep its work file.
    action->version_flag = settings.keep_locked_after_upload;
    action->upload_flag = settings.secure_delete_source_files;
    action->transfer_flag = settings.third_upload_option;
    action->SetFileIteratorID(options.file_iterator_id);
    action->area_flag = options.first_of_batch;
    action->copy_job_id = options.copy_job_id;
    if (options.login_sequence) {
        action->force_busy = true;
        action->login_sequence = true;
    }
    // The action is given away here, descriptor included, and must not be touched afterwards.
    if (!owner.Enqueue(std::move(action), true))
        return CreateRequestResult::kNotQueued;
    // Posted only once the action is in the queue, so that the pump finds it there.
    ports_.central.Pump().PostPumpActions();
    return CreateRequestResult::kQueued;
}
