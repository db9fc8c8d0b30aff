/*
 * Collects the local files of one batch and works out where each goes in the store. A constructor
 * fixes the kind and its folder or destination first, because the name tests depend on them;
 * AddFiles and AddDirectory then put each file they are given either into the paired lists paths_
 * and sizes_ or among the unlisted. The caller steps index_ with AdvanceIndex and asks for the
 * current file, whose store path GetStorePath builds and SplitStorePath takes apart. bufferize
 * writes the path list in a compressed form that it keeps for later writes, and checks what it
 * reads against the kind.
 */
#include "ui/backup/iterator/vellumcrest_file_iterator.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "ui/backup/iterator/file_walk.h"
#include "ui/backup/iterator/path_block.h"

#include <QStandardPaths>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// LeaveOut words codes 1 and 2 itself and lets any other number fall to its last branch. Code 3
// also stands for a file refused for its name alone.
constexpr std::uint32_t kCodeAccessRefused = 1;
constexpr std::uint32_t kCodeNotFound = 2;
constexpr std::uint32_t kCodeOtherFailure = 3;

// {"Office", "Docs"} becomes Office\Docs; an empty list gives an empty string, which a folder
// import takes as "no destination".
std::string JoinStoreComponents(const std::vector<std::string>& components)
{
    std::string joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            joined.push_back('\\');
        joined.append(components[i]);
    }
    return joined;
}

// A local path below a folder, with its "/" turned into "\".
std::string ToStoreSeparators(std::string_view local)
{
    std::string converted(local);
    std::replace(converted.begin(), converted.end(), '/', '\\');
    return converted;
}

// The character after the folder must be "/", so /data/ab is not taken as lying below /data/a, and
// at least one character must follow it. An empty folder matches absolute paths: "/x" has its "/"
// at position 0, which is how an import of the file system's root works.
bool BeginsWithFolder(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == '/';
}

// The absolute path's components joined by "\" (empty components dropped).
std::string ComputerStorePath(std::string_view path)
{
    std::string joined;
    std::size_t start = 0;
    // For /data//a.txt the pieces are "", "data", "" and "a.txt", and the result is data\a.txt. A
    // start equal to the path's size is still allowed; it yields an empty piece, which is dropped,
    // and the next step ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!joined.empty())
                joined.push_back('\\');
            joined.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return joined;
}

} // namespace

VellumcrestFileIterator::VellumcrestFileIterator(const std::vector<std::string>& files,
                                                 const std::vector<std::string>& destination_components)
    : kind_(kFileList)
{
    if (destination_components.empty())
        VC_FATAL("VellumcrestFileIterator::VellumcrestFileIterator");
    // Must be set before AddFiles in the same way as kind_, so that the object is complete when
    // files are tested; for chosen files the test itself looks at the last component alone.
    destination_ = JoinStoreComponents(destination_components);
    AddFiles(files);
}

VellumcrestFileIterator::VellumcrestFileIterator(const std::string& root_folder, bool recursive,
                                                 const std::vector<std::string>& destination_components)
    : kind_(kDirectory), recursive_(recursive), root_folder_(root_folder)
{
    // BeginsWithFolder expects the "/" right after the folder's text, so a root that already ended
    // in one would match none of its own files. The file system's root is therefore given as an
    // empty string.
    if (!root_folder.empty() && root_folder.back() == '/')
        VC_FATAL("VellumcrestFileIterator::VellumcrestFileIterator");
    destination_ = JoinStoreComponents(destination_components);
    AddDirectory(root_folder, recursive);
}

VellumcrestFileIterator::VellumcrestFileIterator(const std::vector<std::string>& folders, std::int64_t job_id,
                                                 const std::string& job_name,
                                                 const std::vector<std::string>& files,
                                                 const std::string& destination)
    : kind_(kBackupJob), recursive_(true), job_id_(job_id), job_name_(job_name), destination_(destination)
{
    if (!destination.empty() && destination.back() == '\\')
        VC_FATAL("VellumcrestFileIterator::VellumcrestFileIterator");
    AddFiles(files);
    for (const std::string& folder : folders)
        AddDirectory(folder, true);
}

VellumcrestFileIterator::VellumcrestFileIterator(const std::vector<std::string>& files,
                                                 const std::string& working_folder)
    : kind_(kWorkingFolderFiles), destination_(working_folder)
{
    // Has to come before AddFiles: StoredPart skips the folder's length plus one for the "/", so
    // with the slash kept it would cut off the first character of each stored path.
    if (!destination_.empty() && destination_.back() == '/')
        destination_.pop_back();
    AddFiles(files);
}

// The order of these calls is the stored format, and reading and writing share it down to the
// index. The path list comes last and is handled apart, since it is stored compressed.
void VellumcrestFileIterator::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(kind_);
    serializer.bufferize(recursive_);
    serializer.bufferize(root_folder_);
    serializer.bufferize(job_id_);
    serializer.bufferize(job_name_);
    serializer.bufferize(destination_);
    serializer.bufferize(sizes_);
    serializer.bufferize(index_);
    if (serializer.is_writing()) {
        // The path list never changes after construction: it is compressed
        // once, by this check.
        if (!CanBeStored())
            VC_FATAL("VellumcrestFileIterator::bufferize");
        serializer.bufferize(compressed_paths_);
        return;
    }
    // The old compressed form must go with the old paths, or a later write would store the
    // previous list beside the new sizes. It is built again when CanBeStored is next called.
    paths_.clear();
    compressed_paths_.clear();
    std::vector<std::uint8_t> stored;
    serializer.bufferize(stored);
    paths_ = DecodePathBlock(stored);
    CheckReadFields();
}

bool VellumcrestFileIterator::CanBeStored()
{
    // An empty buffer means "not compressed yet". Even a list without files encodes to at least
    // the four bytes of its length, so the mark cannot be confused with a result.
    if (compressed_paths_.empty()) {
        // Both limits are tested before encoding because EncodePathBlock treats a block that is
        // too long as fatal, while this method has to answer false.
        if (paths_.size() > vellumcrest_serializer::kMaxPlainLength ||
            PathBlockLength(paths_) > kMaxPathBlockLength)
            return false;
        compressed_paths_ = EncodePathBlock(paths_);
    }
    // A compressed form that is too long stays in the buffer, so asking again costs no second
    // compression and bufferize still refuses to write it.
    return compressed_paths_.size() <= kMaxStoredPathListLength;
}

// Repeats for stored data the rules that the constructors and the name tests set up, so that
// damage is refused here with an exception and does not surface later as a fatal error in
// GetStorePath or CurrentPath.
void VellumcrestFileIterator::CheckReadFields() const
{
    const auto refuse = [](const char* reason) {
        LogMessageFormat("VellumcrestFileIterator::bufferize: %s", reason);
        vellumcrest_serializer::fail("VellumcrestFileIterator::bufferize: invalid object");
    };
    if (kind_ < kEmpty || kind_ > kWorkingFolderFiles)
        refuse("unknown kind");
    if (paths_.size() != sizes_.size())
        refuse("paths and sizes of different counts");
    // Both ends are valid: -1 is before the first file and the count itself is after the last.
    // With three files, -1 to 3 pass and 4 is refused.
    if (index_ < -1 || index_ > GetPathCount())
        refuse("index outside the paths");
    if ((kind_ == kEmpty && !paths_.empty()) || (kind_ == kFileList && destination_.empty()) ||
        (kind_ == kDirectory && !root_folder_.empty() && root_folder_.back() == '/') ||
        (kind_ == kBackupJob && !destination_.empty() && destination_.back() == '\\'))
        refuse("fields its kind does not allow");
    for (const std::string& path : paths_) {
        // Kinds without a folder to lie below count as placed. For the other two this check
        // matters because the store path is cut out by the folder's length.
        const bool placed = (kind_ != kDirectory || BeginsWithFolder(path, root_folder_)) &&
                            (kind_ != kWorkingFolderFiles || BeginsWithFolder(path, destination_));
        if (path.empty() || path.back() == '/' || !placed || !IsStorable(path))
            refuse("a path its kind cannot store");
    }
}

void VellumcrestFileIterator::AddFiles(const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        // The name is tested before the file is measured, so a file that could not be listed
        // anyway is not measured, and it is reported with code 3.
        if (!IsStorable(path) || HoldsControlName(path)) {
            LeaveOut(path, kCodeOtherFailure);
            continue;
        }
        std::uint64_t size = 0;
        std::uint32_t code = 0;
        if (vc::backup::MeasureChosenFile(path, size, code))
            Append(path, size);
        else
            LeaveOut(path, code);
    }
}

void VellumcrestFileIterator::AddDirectory(const std::string& folder, bool recursive)
{
    // The first callback receives files with their size, the second what the walk could not list.
    // A non-null kind there describes a special entry and becomes the reason as it stands.
    vc::backup::WalkFolder(
        folder, recursive,
        [this](std::string path, std::uint64_t size) { AppendOrLeaveOut(std::move(path), size); },
        [this](const std::string& path, std::uint32_t code, const char* kind) {
            LeaveOut(path, code, kind);
        });
}

void VellumcrestFileIterator::AppendOrLeaveOut(std::string path, std::uint64_t size)
{
    if (IsStorable(path) && !HoldsControlName(path))
        Append(std::move(path), size);
    else
        LeaveOut(path, kCodeOtherFailure);
}

// Keeps paths_ and sizes_ the same length, so one index serves both. Clearing the compressed form
// makes CanBeStored encode again with the new path included.
void VellumcrestFileIterator::Append(std::string path, std::uint64_t size)
{
    paths_.push_back(std::move(path));
    sizes_.push_back(size);
    compressed_paths_.clear();
}

void VellumcrestFileIterator::LeaveOut(const std::string& path, std::uint32_t code, const char* kind)
{
    // The first match wins: a kind from the walk, then the name, then the code. An entry with code
    // 1 whose name also holds "\" is thus explained by its name, while the recorded code stays 1.
    std::string why;
    if (kind != nullptr)
        why = kind;
    else if (!IsStorable(path))
        why = "its name holds \"\\\"";
    else if (HoldsControlName(path))
        why = "its name holds a line break or another control character";
    else if (code == kCodeAccessRefused)
        why = "access refused";
    else if (code == kCodeNotFound)
        why = "not found";
    else
        why = "not a file that can be read";
    // The walk's own line names what a special entry is.
    if (kind_ != kBackupJob && kind == nullptr)
        LogMessageFormat("VellumcrestFileIterator: %s left out: %s", path.c_str(), why.c_str());
    // Comes last because it moves the reason away, and the log line above still needs it.
    unlisted_.push_back({path, code, std::move(why)});
}

// Returns a view into the given path, so the path must outlive the result. With the root /home/a,
// the path /home/a/b/c.txt gives b/c.txt. A path outside the root is returned whole, and so is
// each path of a backup job, whose parent folders are stored too.
std::string_view VellumcrestFileIterator::StoredPart(const std::string& path) const
{
    const std::string_view whole(path);
    switch (kind_) {
    case kFileList: {
        const std::size_t slash = whole.rfind('/');
        return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
    }
    case kDirectory:
        return BeginsWithFolder(whole, root_folder_) ? whole.substr(root_folder_.size() + 1) : whole;
    case kWorkingFolderFiles:
        return whole.size() > destination_.size() ? whole.substr(destination_.size() + 1) : whole;
    default:
        return whole;
    }
}

bool VellumcrestFileIterator::IsStorable(const std::string& path) const
{
    // For chosen files a "\" in a parent folder does no harm, since the last component alone
    // reaches the store; for a backup job one anywhere in the path rules the file out.
    return StoredPart(path).find('\\') == std::string_view::npos;
}

bool VellumcrestFileIterator::HoldsControlName(const std::string& path) const
{
    // A backup stores what the disk holds, as its own report names it.
    return kind_ != kBackupJob && vc::HoldsControlCharacter(StoredPart(path));
}

// The caller passes its own name so that the fatal error points at the public method. Before the
// first AdvanceIndex and after the last file there is no current path.
const std::string& VellumcrestFileIterator::CurrentPath(const char* function) const
{
    if (index_ < 0 || index_ >= GetPathCount())
        VC_FATAL(function);
    return paths_[static_cast<std::size_t>(index_)];
}

const std::string& VellumcrestFileIterator::GetCurrentFileLocalPath() const
{
    return CurrentPath("VellumcrestFileIterator::GetCurrentFileLocalPath");
}

const std::string& VellumcrestFileIterator::GetCurrentFileUntranslatedPath() const
{
    return CurrentPath("VellumcrestFileIterator::GetCurrentFileUntranslatedPath");
}

void VellumcrestFileIterator::GetCurrentFileVellumcrestPath(std::vector<std::string>& folders,
                                                            std::string& name) const
{
    const std::string& path = CurrentPath("VellumcrestFileIterator::GetCurrentFileVellumcrestPath");
    // The desktop folder is looked up for backup jobs alone; the other kinds do not use it.
    SplitStorePath(GetStorePath(path, kind_ == kBackupJob ? DesktopFolder() : std::string()), folders, name);
}

std::string VellumcrestFileIterator::GetStorePath(const std::string& path,
                                                  const std::string& desktop_folder) const
{
    constexpr const char* kFunction = "VellumcrestFileIterator::GetCurrentFileVellumcrestPath";
    switch (kind_) {
    case kFileList:
        return destination_ + '\\' + std::string(StoredPart(path));
    case kDirectory: {
        if (!BeginsWithFolder(path, root_folder_))
            VC_FATAL(kFunction);
        const std::string below = ToStoreSeparators(StoredPart(path));
        // No destination component: the folders below the root alone.
        return destination_.empty() ? below : destination_ + '\\' + below;
    }
    case kBackupJob: {
        // Job "Docs" with id 7 and destination Office gives Office\Backup Job - Docs [7]\, to
        // which one of the two branches below adds the rest.
        std::string store =
            destination_ + "\\Backup Job - " + job_name_ + " [" + std::to_string(job_id_) + "]\\";
        std::string_view desktop(desktop_folder);
        // Trailing slashes are removed because BeginsWithFolder looks for the separator itself:
        // with /home/u/Desktop/ the file /home/u/Desktop/a.txt would not match.
        while (desktop.size() > 1 && desktop.back() == '/')
            desktop.remove_suffix(1);
        // The test for an empty desktop folder is needed, as an empty folder matches every
        // absolute path and would send the whole computer to Desktop.
        if (!desktop.empty() && BeginsWithFolder(path, desktop))
            return store + "Desktop\\" + ToStoreSeparators(std::string_view(path).substr(desktop.size() + 1));
        return store + "My Computer\\" + ComputerStorePath(path);
    }
    case kWorkingFolderFiles:
        if (path.size() <= destination_.size())
            VC_FATAL(kFunction);
        return ToStoreSeparators(std::string_view(path).substr(destination_.size() + 1));
    default:
        VC_FATAL(kFunction);
    }
}

const std::string& VellumcrestFileIterator::GetRootDirectory() const
{
    if (kind_ != kDirectory)
        VC_FATAL("VellumcrestFileIterator::GetRootDirectory");
    return root_folder_;
}

std::size_t VellumcrestFileIterator::GetJobFolderCount() const
{
    if (kind_ != kBackupJob)
        VC_FATAL("VellumcrestFileIterator::GetJobFolderCount");
    // A "\" in the destination or the job's name splits it into more folders.
    const auto separators = std::count(destination_.begin(), destination_.end(), '\\') +
                            std::count(job_name_.begin(), job_name_.end(), '\\');
    // Each part has one component more than it has separators, hence the 2. Destination A\B and
    // job "Docs" give 1 + 2 = 3: A, B and the job's folder.
    return static_cast<std::size_t>(separators) + 2;
}

std::uint64_t VellumcrestFileIterator::GetTotalSize() const
{
    return std::accumulate(sizes_.begin(), sizes_.end(), std::uint64_t{0});
}

std::uint64_t VellumcrestFileIterator::GetProcessedSize() const
{
    // Also keeps -1 away from the iterator arithmetic below. The current file is not counted:
    // sizes 10, 20, 30 at index 2 give 30, and the index after the last file gives the total.
    if (index_ <= 0)
        return 0;
    return std::accumulate(sizes_.begin(), sizes_.begin() + index_, std::uint64_t{0});
}

void VellumcrestFileIterator::AdvanceIndex()
{
    // The step from the last file to the count is allowed and marks the end; one more is fatal. A
    // new iterator needs one call before it has a current file.
    if (index_ >= GetPathCount())
        VC_FATAL("VellumcrestFileIterator::AdvanceIndex");
    ++index_;
}

const std::string& VellumcrestFileIterator::DesktopFolder() const
{
    // A flag records the lookup because the answer itself may be an empty string. The result is
    // kept for the object's life, so files of one run are sorted by the same desktop folder.
    if (!desktop_known_) {
        desktop_folder_ = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
        desktop_known_ = true;
    }
    return desktop_folder_;
}

void SplitStorePath(const std::string& store_path, std::vector<std::string>& folders, std::string& name)
{
    constexpr const char* kFunction = "VellumcrestFileIterator::GetCurrentFileVellumcrestPath";
    if (!store_path.empty() && store_path.front() == '\\')
        VC_FATAL(kFunction);
    folders.clear();
    std::size_t start = 0;
    // Office\sub\a.txt gives the folders Office and sub, and what follows the last "\" becomes the
    // name a.txt. A path ending in "\" leaves an empty name and is fatal below.
    for (std::size_t slash = store_path.find('\\'); slash != std::string::npos;
         slash = store_path.find('\\', start)) {
        folders.push_back(store_path.substr(start, slash - start));
        start = slash + 1;
    }
    name = store_path.substr(start);
    if (folders.empty() || name.empty())
        VC_FATAL_TEXT(kFunction, "invalid path");
}
