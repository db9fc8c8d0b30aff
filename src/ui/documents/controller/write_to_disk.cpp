// Writing stored versions to files, and what a failed write leaves behind.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/local_folders/local_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {

// What identifies a file's content without reading it.
struct FileIdentity
{
    // Device and inode tell which file it is; size and modification time, down to nanoseconds,
    // show whether that same file was written to in place.
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified_seconds;
    long modified_nanoseconds;
    bool operator==(const FileIdentity&) const = default;
};

// Empty when the path cannot be examined, which the callers treat as no file there.
std::optional<FileIdentity> IdentityOf(const QString& path)
{
    struct stat status
    {
    };
    // lstat describes a symbolic link itself, not its target, so a link replaced by a regular file
    // shows up as a change.
    if (::lstat(path.toStdString().c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                        status.st_mtim.tv_nsec};
}

std::vector<std::string> ToStrings(const QStringList& texts)
{
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        strings.push_back(text.toStdString());
    return strings;
}

} // namespace

// Writes each document's version to the path at the same index through the reconstruction dialog.
// True means the dialog reported success for the whole request; after a failure, whatever the run
// created or changed at the targets is securely deleted. When the dialog was killed the function
// returns at once: aborted and needs_download keep the values the caller gave them, and no target
// is touched.
bool CDocInterface::WriteDocumentToDisk(bool& aborted, const std::vector<std::uint32_t>& version_ids,
                                        const std::vector<std::int64_t>& object_ids,
                                        const QStringList& file_paths, const QStringList* display_names,
                                        bool with_metadata, bool secure_folders,
                                        std::vector<ChecksumList>* checksums, bool& needs_download,
                                        QWidget* parent)
{
    // The lists run in parallel, so their lengths must agree, and a checksum list must arrive
    // empty; a mismatch is a caller's error and fatal.
    const std::size_t count = object_ids.size();
    if (version_ids.size() != count || static_cast<std::size_t>(file_paths.size()) != count ||
        (display_names != nullptr && static_cast<std::size_t>(display_names->size()) != count) ||
        (checksums != nullptr && !checksums->empty()))
        VC_FATAL("CDocInterface::WriteDocumentToDisk");
    if (count == 0) {
        aborted = false;
        needs_download = false;
        return true;
    }

    // A file the user already has at a target (an export after "Yes to
    // All") is theirs until the write replaces it.
    std::vector<std::optional<FileIdentity>> before;
    // This has to be taken before the dialog runs, since afterwards an old file and a new one
    // could not be told apart.
    before.reserve(count);
    for (const QString& path : file_paths)
        before.push_back(IdentityOf(path));

    const std::vector<std::string> paths = ToStrings(file_paths);
    const std::vector<std::string> names =
        display_names ? ToStrings(*display_names) : std::vector<std::string>{};
    const ReconstructionRequest request{
        object_ids,    version_ids,          paths,          display_names ? &names : nullptr,
        with_metadata, checksums != nullptr, secure_folders, parent};
    ReconstructionOutcome outcome;
    if (ports_.dialogs.RunReconstruction(request, outcome) == kKilledResult)
        return false;

    aborted = outcome.cancelled;
    // One document that needs a download is enough to set the flag for the whole request.
    needs_download = std::any_of(outcome.needs_download.begin(), outcome.needs_download.end(),
                                 [](bool needed) { return needed; });
    if (outcome.success) {
        if (checksums != nullptr) {
            // Sized to the number of documents even if the outcome brings fewer checksums; the
            // remaining entries stay empty, so the caller can index by document.
            checksums->assign(count, ChecksumList{});
            for (std::size_t i = 0; i < count && i < outcome.checksums.size(); ++i)
                (*checksums)[i] = outcome.checksums[i];
        }
        return true;
    }

    QStringList to_wipe;
    for (std::size_t i = 0; i < count; ++i) {
        const QString& path = file_paths[static_cast<qsizetype>(i)];
        const std::optional<FileIdentity> now = IdentityOf(path);
        // Skips targets that do not exist and those unchanged since the start. A file with the
        // same inode, size and time as before is still the user's; one that was absent before, or
        // whose size went from 100 to 40 bytes, holds output of the failed write and is wiped.
        if (!now || (before[i] && *before[i] == *now))
            continue;
        to_wipe.append(path);
    }
    if (!to_wipe.isEmpty())
        ports_.folders.DeleteFilesSecurely(to_wipe, false);
    return false;
}

// Runs the list version with one document and no display name.
bool CDocInterface::WriteVersionsToDisk(ChecksumList* checksum, std::int64_t object_id,
                                        std::uint32_t version_id, const QString& file_path,
                                        bool with_metadata, bool secure_folders, bool& aborted,
                                        bool& needs_download, QWidget* parent)
{
    std::vector<ChecksumList> checksums;
    const bool written = WriteDocumentToDisk(
        aborted, {version_id}, {object_id}, QStringList{file_path}, nullptr, with_metadata, secure_folders,
        checksum != nullptr ? &checksums : nullptr, needs_download, parent);
    // The list is filled only on success, so after a failure the caller's checksum stays as it
    // was.
    if (checksum != nullptr && !checksums.empty())
        *checksum = checksums.front();
    return written;
}
