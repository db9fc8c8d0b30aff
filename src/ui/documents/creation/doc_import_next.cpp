// One file of an import batch at a time: the batch's next file becomes a
// create request, the advance stored first so that a restart neither
// creates a file's document twice nor passes over a file not yet created.
// The next file follows once the upload of this one has left the queue.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/components/text/shown_outside_name.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/local_folders/local_folders.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kExistingDocumentQuestion =
    "A document already exists at the same path and name as this file:\n\n%1%2\n\nDo you wish to skip "
    "this file and continuing importing the remaining files?";
const char* const kCaseOnlyQuestion =
    "A document already exists whose path and name differ from this file's only in upper and lower "
    "case:\n\n%1%2\n\nThe file %3 cannot become a document beside it, as Vellumcrest does not tell such "
    "names apart.\n\nDo you wish to skip this file and continue importing the remaining files?";
const char* const kSameIdQuestion =
    "The file %3 cannot become a document because the document\n\n%1%2\n\nhas the same identity: its "
    "folder and file names run together to the same text as this file's.\n\nDo you wish to skip this "
    "file and continue importing the remaining files?";
const char* const kDeletedDocumentNote = "\n\n(Note that the existing document is marked as deleted and "
                                         "can be found in your Deleted Documents filter.)";

// The path of a document as a box shows it: "\Folder\...\Name", each
// part made safe for display.
QString ShownDocumentPath(const std::vector<std::string>& folders, const std::string& name)
{
    QString shown;
    for (const std::string& folder : folders)
        shown += QLatin1Char('\\') + ShownOutsideName(folder);
    return shown + QLatin1Char('\\') + ShownOutsideName(name);
}

// The status line of a file that cannot be imported, by the system error.
QString ImportErrorText(int error, const QString& path)
{
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("Import error: file not found: %1").arg(path);
    if (error == EACCES || error == EPERM)
        return QStringLiteral("Import error: file access denied: %1").arg(path);
    return QStringLiteral("Import error: unable to open file: %1").arg(path);
}

// Opens the batch's file for the create request: a regular file only, held
// exclusively when it is to be wiped after its upload (nobody else may
// hold it meanwhile). A FIFO at the path must not stall the open. -1 with
// error set on failure.
int OpenImportFile(const std::string& path, bool follow_links, bool exclusive, int& error)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (!follow_links)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat status
    {
    };
    if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    else
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

bool CDocInterface::ImportWorkFiles(std::uint32_t owner_id, const QStringList& paths,
                                    std::unique_ptr<DocumentCreateSettings> settings)
{
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        files.push_back(path.toStdString());
    auto iterator = std::make_unique<VellumcrestFileIterator>(
        files, ports_.folders.GetWorkingFolder(false).toStdString());
    const std::int64_t batch =
        StoreImportBatch(std::move(iterator), std::move(settings), "CDocInterface::ImportWorkFiles");
    return batch != 0 && ImportNextFile(batch, owner_id, false);
}

bool CDocInterface::FindImportDocument(const VellumcrestFileIterator& iterator,
                                       const DocumentCreateSettings& settings,
                                       std::vector<std::string>& folders, std::string& name,
                                       std::int64_t& existing)
{
    iterator.GetCurrentFileVellumcrestPath(folders, name);
    if (!settings.name.empty())
        name = settings.name;
    std::vector<std::string> unique_id_parts;
    VellumcrestDocument::BuildUniqueIDFolders(name, folders, unique_id_parts);
    vellumcrest_object_unique_id unique_id;
    existing = 0;
    return ports_.engine.make_object_unique_id(unique_id, unique_id_parts) &&
           ports_.engine.fetch_matching_object_unique_id(unique_id, existing);
}

std::optional<VellumcrestDocument::PathMatch>
CDocInterface::MatchImportDocument(std::int64_t existing, const std::vector<std::string>& folders,
                                   const std::string& name, QString& held_path)
{
    held_path = ShownOutsideName(name);
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, true, existing, vellumcrest_object_info::kHeaderObject))
        return std::nullopt;
    const auto* held = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    if (held == nullptr)
        return std::nullopt;
    held_path = ShownDocumentPath(held->GetPathFolders(), held->GetDocumentName());
    return held->MatchPath(folders, name);
}

bool CDocInterface::AskToSkipImportFile(std::int64_t existing,
                                        const std::optional<VellumcrestDocument::PathMatch>& match,
                                        const QString& held_path, const std::vector<std::string>& folders,
                                        const std::string& name)
{
    const bool deleted = GetPrivateDataHiddenFlag(nullptr, existing);
    const QString note = deleted ? QString::fromLatin1(kDeletedDocumentNote) : QString();
    QString question;
    // A document whose header does not read is asked about as one at this path.
    if (!match || *match == VellumcrestDocument::PathMatch::kSame) {
        question = QString::fromLatin1(kExistingDocumentQuestion).arg(ShownOutsideName(name), note);
    } else {
        const char* text =
            *match == VellumcrestDocument::PathMatch::kCaseOnly ? kCaseOnlyQuestion : kSameIdQuestion;
        question = QString::fromLatin1(text).arg(held_path, note, ShownDocumentPath(folders, name));
    }
    const PromptAnswer answer = Ask(question, PromptIcon::Question, PromptButtons::YesNo);
    return IsSessionUp() && answer == PromptAnswer::Yes;
}

bool CDocInterface::ImportNextFile(std::int64_t batch_id, std::uint32_t owner_id, bool resume)
{
    CDocState& state = GetStateObject();
    std::vector<std::int64_t> batches;
    state.GetFileIteratorIDs(batches);
    // The id comes from a stored upload record: a batch forgotten meanwhile
    // has nothing left to import.
    if (std::find(batches.begin(), batches.end(), batch_id) == batches.end()) {
        LogMessageFormat("CDocInterface::ImportNextFile: batch %lld is not known",
                         static_cast<long long>(batch_id));
        return false;
    }
    VellumcrestFileIterator* iterator = nullptr;
    DocumentCreateSettings* settings = nullptr;
    state.GetFileIteratorInfo(batch_id, iterator, settings);

    // A loop, not a call per skipped file: a batch of thousands of files
    // that all exist already must not deepen the stack.
    for (;;) {
        if (resume && iterator->GetIndex() < 0)
            resume = false;
        if (!resume) {
            iterator->AdvanceIndex();
            if (iterator->GetIndex() >= iterator->GetPathCount()) {
                if (settings->secure_delete_source_files &&
                    iterator->GetKind() == VellumcrestFileIterator::kDirectory) {
                    const std::string& root = iterator->GetRootDirectory();
                    if (root.empty())
                        VC_FATAL("CDocInterface::ImportNextFile");
                    ports_.folders.RemoveEmptyImportFolders(QString::fromStdString(root));
                }
                state.RemoveFileIteratorInfo(batch_id);
                return false;
            }
        }

        std::vector<std::string> folders;
        std::string name;
        std::int64_t existing = 0;
        if (!FindImportDocument(*iterator, *settings, folders, name, existing))
            return false;

        if (existing != 0) {
            QString held_path;
            const std::optional<VellumcrestDocument::PathMatch> match =
                MatchImportDocument(existing, folders, name, held_path);
            // Only the document of this very path and name can be the one the
            // batch made before the restart; one that merely shares its id
            // is asked about as in a running batch.
            if (resume && match == VellumcrestDocument::PathMatch::kSame) {
                // Created before the restart: its upload carried the batch on.
                state.FileIteratorChanged(batch_id);
                resume = false;
                continue;
            }
            resume = false;
            if (!AskToSkipImportFile(existing, match, held_path, folders, name)) {
                if (IsSessionUp())
                    state.RemoveFileIteratorInfo(batch_id);
                return false;
            }
            state.FileIteratorChanged(batch_id);
            continue;
        }

        const std::string& local_path = iterator->GetCurrentFileLocalPath();
        // Chosen files may be links the user made; a directory's walk and
        // working paths never follow one.
        const bool follow_links = iterator->GetKind() == VellumcrestFileIterator::kFileList;
        int error = 0;
        const int fd = OpenImportFile(local_path, follow_links, settings->secure_delete_source_files, error);
        if (fd < 0) {
            ports_.frame.ShowStatusMessage(ImportErrorText(error, QString::fromStdString(local_path)), {});
            resume = false;
            continue;
        }

        state.FileIteratorChanged(batch_id);

        DocumentCreateSettings file_settings = *settings;
        file_settings.name = name;
        file_settings.folders = folders;
        CreateRequestSource source;
        source.path = QString::fromStdString(local_path);
        source.open_fd = fd;
        source.follow_links = follow_links;
        CreateRequestOptions options;
        options.owner_id = owner_id;
        options.start_text = QStringLiteral("Creating new document (%1 of %2): %3...")
                                 .arg(iterator->GetIndex() + 1)
                                 .arg(iterator->GetPathCount())
                                 .arg(QString::fromStdString(name));
        options.file_iterator_id = batch_id;
        options.first_of_batch = iterator->GetIndex() == 0;
        return QueueCreateRequest(file_settings, source, options) == CreateRequestResult::kQueued;
    }
}
