// The Folder command: a small text document that describes a folder, named
// after it and filed in it. The typed text is the document's content; the
// file is made in a temporary folder and wiped once its upload has left.
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/documents/creation/write_content.h"
#include "ui/shell/local_folders/local_folders.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kFolderDescription = "This document contains a description of this folder.";
const char* const kNotOpenedFolderBox = "Unable to open folder description file.";
const char* const kNotWrittenFolderBox = "Unable to write to folder description file.";
const char* const kNoSizeFolderBox = "Unable to get folder description file size.";

} // namespace

QString CDocInterface::FolderDocumentName(const QString& folder_name)
{
    if (folder_name.endsWith(QStringLiteral("Folder"), Qt::CaseInsensitive))
        return folder_name + QStringLiteral(".txt");
    return folder_name + QStringLiteral(" Folder.txt");
}

bool CDocInterface::CreateFolderDocument()
{
    CreateWizRun run;
    run.mode = kCreateWizNewFolder;
    run.default_folders_path = QStringLiteral("x.x");
    if (!RunCreateWizard(run))
        return false;
    const auto give_up = [this, &run](const char* box) {
        if (box != nullptr)
            Ask(QString::fromLatin1(box), PromptIcon::None, PromptButtons::Ok);
        EndCreateAfterBox(run);
        return false;
    };
    if (run.settings.folders.empty())
        return give_up(nullptr);

    const QString name = FolderDocumentName(QString::fromStdString(run.settings.folders.back()));
    run.settings.name = name.toStdString();
    const QString folder = ports_.folders.MakeUniqueTempSubdir();
    if (folder.isEmpty())
        return give_up(kNotOpenedFolderBox);
    const QString path = folder + (folder.endsWith('/') ? QString() : QStringLiteral("/")) + name;
    // A file left behind by a failure below stays for the temporary
    // folder's clean-up; its descriptor is always closed.
    const int fd =
        ::open(path.toStdString().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return give_up(kNotOpenedFolderBox);
    if (!WriteContentAndRewind(fd, run.settings.description.data(), run.settings.description.size())) {
        ::close(fd);
        return give_up(kNotWrittenFolderBox);
    }

    DocumentCreateSettings record = run.settings;
    record.description = kFolderDescription;
    record.status.clear();
    record.first_version_description.clear();
    record.request_read_receipt = false;
    record.secure_delete_source_files = true;
    CreateRequestSource source;
    source.path = path;
    source.open_fd = fd;
    CreateRequestOptions options;
    options.start_text = QStringLiteral("Creating new document: %1...").arg(name);
    options.completion_text = QStringLiteral("Document created");
    switch (QueueCreateRequest(record, source, options)) {
    case CreateRequestResult::kQueued:
        return true;
    case CreateRequestResult::kSizeFailed:
        return give_up(kNoSizeFolderBox);
    case CreateRequestResult::kOpenFailed:
    case CreateRequestResult::kUniqueIdFailed:
    case CreateRequestResult::kNotQueued:
        break;
    }
    return give_up(nullptr);
}
