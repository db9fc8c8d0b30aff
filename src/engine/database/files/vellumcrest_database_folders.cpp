/*
 * Creates, empties and moves folder trees through the FileSystem passed in. The public functions
 * check their arguments first and then hand over to helpers, some of them recursive, that return
 * the first refusal they meet. A call on the file system gives an error number, with 0 for
 * success, which is turned into a refusal that names the operation. New names are flushed to disk
 * before anything that depends on them, so the order of copying, flushing and deleting must be
 * kept.
 */
#include "engine/database/files/vellumcrest_database_folders.h"

#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

using vc::platform::EntryKind;
using vc::platform::FileSystem;

// An empty folder gives "/name". That is what makes the root work as a base:
// RemoveTrailingBackslash turns "/" into an empty string, and the separator comes back here.
std::string join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

// The components of a path, without the empty ones that repeated or
// trailing separators leave.
std::vector<std::string_view> components_of(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The last pass may start at the very end of the path, where it finds an empty component and
    // adds nothing. "a//b/" gives "a" and "b".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Refuses a path that is not strictly below the base folder as written, or
// that climbs with "." or ".." below it. Lexical only: no file is touched.
vc::Status check_strictly_below(const std::string& base, const std::string& path)
{
    // components_of drops the leading separator, so without this test "/a/b" would pass as lying
    // below the relative base "a". The caller has already refused an empty path, so front() has a
    // character to read.
    if (base.empty() || (base.front() == '/') != (path.front() == '/'))
        return vc::refuse("DeleteAllFiles", "path is not below the base folder");
    const auto base_parts = components_of(base);
    const auto path_parts = components_of(path);
    // An equal count would at best be the base folder itself, which must not be emptied.
    if (path_parts.size() <= base_parts.size())
        return vc::refuse("DeleteAllFiles", "path is not below the base folder");
    // Whole components are compared, not leading characters: "/data/dbx/y" does not lie below
    // "/data/db", because "dbx" differs from "db".
    for (std::size_t i = 0; i < path_parts.size(); ++i) {
        if (i < base_parts.size()) {
            if (path_parts[i] != base_parts[i])
                return vc::refuse("DeleteAllFiles", "path is not below the base folder");
        } else if (path_parts[i] == "." || path_parts[i] == "..") {
            // "/db/u/../.." has more components than "/db" and starts with it, yet it leads to the
            // root. Dots inside the base are the caller's choice and only have to match.
            return vc::refuse("DeleteAllFiles", "path is not below the base folder");
        }
    }
    return vc::Status::ok();
}

// Every component of the path below the base must be a real folder: a link
// on the way would lead the walk out of the tree. `missing` is set when a
// component does not exist, so there is nothing to delete.
vc::Status check_no_link_below(const std::string& base, const std::string& path, FileSystem& file_system,
                               bool& missing)
{
    missing = false;
    const auto base_parts = components_of(base);
    const auto path_parts = components_of(path);
    std::string prefix = RemoveTrailingBackslash(base);
    // The walk starts after the base's own components, so a link inside the base is accepted and
    // one below it is not. The prefix grows by one component per pass, and a parent is therefore
    // examined before its child.
    for (std::size_t i = base_parts.size(); i < path_parts.size(); ++i) {
        prefix = join(prefix, std::string(path_parts[i]));
        vc::platform::EntryStatus entry;
        if (const int error = file_system.status(prefix, entry)) {
            // Only a missing entry means that there is nothing to delete. After another error the
            // kind of the entry is unknown, and it could be a link, so the deletion is refused.
            if (error == ENOENT) {
                missing = true;
                return vc::Status::ok();
            }
            return vc::refuse("DeleteAllFiles", "cannot examine " + prefix + " - " + GetErrorText(error));
        }
        if (entry.kind == EntryKind::symbolic_link)
            return vc::refuse("DeleteAllFiles", prefix + " is a symbolic link");
        if (entry.kind != EntryKind::directory)
            return vc::refuse("DeleteAllFiles", prefix + " is not a folder");
    }
    return vc::Status::ok();
}

// Works depth first, because a folder can be removed only once it is empty. The listing is
// complete before the first deletion, so the walk does not read a folder while changing it.
vc::Status delete_below(const std::string& folder, std::string_view keep, FileSystem& file_system)
{
    std::vector<vc::platform::DirectoryEntry> entries;
    if (const int error = file_system.list_directory(folder, entries)) {
        // For the folder named by the caller this makes a missing folder a success. In a nested
        // call the remove_directory that follows still has to succeed.
        if (error == ENOENT)
            return vc::Status::ok();
        return vc::refuse("DeleteAllFiles", "cannot list " + folder + " - " + GetErrorText(error));
    }
    for (const auto& entry : entries) {
        const std::string full_name = join(folder, entry.name);
        // A symbolic link has a kind of its own and so is not entered, even when it leads to a
        // folder. The test for `keep` comes after this branch, so a folder of that name is not
        // spared.
        if (entry.kind == EntryKind::directory) {
            if (vc::Status status = delete_below(full_name, keep, file_system); !status)
                return status;
            if (file_system.remove_directory(full_name) != 0)
                return vc::refuse("DeleteAllFiles", "cannot delete " + full_name);
            continue;
        }
        // Files, symbolic links (the link itself) and anything else.
        if (!keep.empty() && entry.name == keep)
            continue;
        if (file_system.remove(full_name) != 0)
            return vc::refuse("DeleteAllFiles", "cannot delete " + full_name);
    }
    return vc::Status::ok();
}

// Makes the copy's folder entry durable before the original goes away, so
// that a power loss leaves at least one of the two names.
vc::Status sync_new_entry(const std::string& new_name, FileSystem& file_system)
{
    if (const int error = file_system.sync_directory(vc::platform::parent_directory(new_name)))
        return vc::refuse("MoveFileWithCopyAllowed", "flush directory failed - " + GetErrorText(error));
    return vc::Status::ok();
}

// Copies the text of the link and not what it points to, so a link whose target is missing can be
// moved as well. The new entry is flushed here because the caller deletes the original next.
vc::Status copy_link(const std::string& existing_name, const std::string& new_name, FileSystem& file_system)
{
    std::string target;
    if (const int error = file_system.read_link(existing_name, target))
        return vc::refuse("MoveFileWithCopyAllowed", "read link failed - " + GetErrorText(error));
    if (const int error = file_system.create_link(target, new_name))
        return vc::refuse("MoveFileWithCopyAllowed", "create link failed - " + GetErrorText(error));
    return sync_new_entry(new_name, file_system);
}

// Reads until a read gives no bytes. With full reads, a file of 150000 bytes goes over in pieces
// of 65536, 65536 and 18928 bytes, and the fourth read ends the loop.
vc::Status copy_contents(const vc::platform::File& source, const vc::platform::File& copy,
                         FileSystem& file_system)
{
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t offset = 0;
    for (;;) {
        std::size_t got = 0;
        if (const int error = file_system.read_at(source, offset, buffer.data(), buffer.size(), got))
            return vc::refuse("MoveFileWithCopyAllowed", "read file failed - " + GetErrorText(error));
        // A read shorter than the buffer is not taken as the end of the file. That is why `got`,
        // and not the buffer size, sets both the length written and the next offset.
        if (got == 0)
            break;
        if (const int error = file_system.write_at(copy, offset, buffer.data(), got))
            return vc::refuse("MoveFileWithCopyAllowed", "write file failed - " + GetErrorText(error));
        offset += got;
    }
    // The contents have to be on the disk before the caller deletes the original; otherwise a
    // power loss could leave a name with incomplete data behind it.
    if (const int error = file_system.sync(copy))
        return vc::refuse("MoveFileWithCopyAllowed", "flush file failed - " + GetErrorText(error));
    return vc::Status::ok();
}

vc::Status copy_file(const std::string& existing_name, const std::string& new_name, FileSystem& file_system)
{
    vc::platform::OpenOptions reading;
    // The caller looked up the kind before this open. If a link has taken the name since then, the
    // open must fail and not copy the link's target.
    reading.no_follow = true;
    vc::platform::File source;
    if (const int error = file_system.open(existing_name, reading, source))
        return vc::refuse("MoveFileWithCopyAllowed", "open file failed - " + GetErrorText(error));

    vc::platform::OpenOptions creating;
    creating.access = vc::platform::Access::write_only;
    // An existing file makes the open fail, so nothing is overwritten. It also means that past
    // this open the file under the new name is the one made here, which the removal below relies
    // on.
    creating.disposition = vc::platform::Disposition::create_new;
    creating.no_follow = true;
    creating.create_mode = 0600;
    vc::platform::File copy;
    if (const int error = file_system.open(new_name, creating, copy))
        return vc::refuse("MoveFileWithCopyAllowed", "create file failed - " + GetErrorText(error));
    vc::Status status = copy_contents(source, copy, file_system);
    copy.close();
    // The new name is flushed only after its contents were. The status then holds the first
    // failure, and the result of the removal below does not replace it.
    if (status)
        status = sync_new_entry(new_name, file_system);
    if (!status)
        file_system.remove(new_name); // The partial copy was ours; the original stays.
    return status;
}

// Moves a tree from the top down, making each target folder before anything is moved into it. The
// source folders are left in place, so running it again after a refusal goes on with the files
// that are still there.
vc::Status move_tree(const std::string& source, const std::string& target, FileSystem& file_system)
{
    std::vector<vc::platform::DirectoryEntry> entries;
    if (const int error = file_system.list_directory(source, entries)) {
        if (error == ENOENT)
            return vc::Status::ok();
        return vc::refuse("MoveAllFiles", "cannot list " + source + " - " + GetErrorText(error));
    }
    for (const auto& entry : entries) {
        const std::string source_name = join(source, entry.name);
        const std::string target_name = join(target, entry.name);
        // Links and special files take this way too. Within one file system they are renamed like
        // files; across file systems only files and links can go.
        if (entry.kind != EntryKind::directory) {
            if (!MoveFileWithCopyAllowed(source_name, target_name, file_system))
                return vc::refuse("MoveAllFiles", "move file failed");
            continue;
        }
        // Creating first and looking afterwards needs no separate test for a missing folder, and
        // EEXIST then covers the case of merging into a folder that is already there.
        const int error = file_system.create_directory(target_name);
        if (error != 0 && error != EEXIST)
            return vc::refuse("MoveAllFiles", "create directory failed - " + GetErrorText(error));
        if (error == EEXIST) {
            // An existing name is only entered when it is a folder itself.
            vc::platform::EntryStatus existing;
            // A link to a folder gives EEXIST as well. Entering it would put the moved files
            // outside the target tree.
            if (file_system.status(target_name, existing) != 0 || existing.kind != EntryKind::directory)
                return vc::refuse("MoveAllFiles",
                                  "create directory failed - " + target_name + " is not a folder");
        }
        if (vc::Status status = move_tree(source_name, target_name, file_system); !status)
            return status;
    }
    return vc::Status::ok();
}

// The folder whose entry a made path is: a folder's name ignores trailing
// separators.
std::string folder_holding(std::string path)
{
    // "a/b//" is cut down to "a/b" before its parent is taken. The size test keeps the root from
    // becoming an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return vc::platform::parent_directory(path);
}

// A new folder's name is on the disk only once the folder holding it is
// flushed; until then a power loss takes the folder and every file below it,
// however often those were flushed themselves.
vc::Status sync_made_folders(const std::vector<std::string>& made, FileSystem& file_system)
{
    for (const std::string& folder : made)
        if (const int error = file_system.sync_directory(folder_holding(folder)))
            return vc::refuse("CreateAllDirectories", "flush directory failed - " + GetErrorText(error));
    return vc::Status::ok();
}

} // namespace

// "/" becomes an empty string and "a//" becomes "a/". The join helper in this file copes with
// both, but other callers have to expect them.
std::string RemoveTrailingBackslash(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

vc::Status CreateAllDirectories(const std::string& path, FileSystem& file_system)
{
    if (path.empty())
        return vc::refuse("CreateAllDirectories", "empty path");
    std::vector<std::string> made;
    // `made` receives the folders that this call created. The error is held back and not returned
    // at once, because those folders have to be flushed first.
    const int error = MakeDirectoryTree(path, file_system, &made);
    // Even after a failure further down, the folders made stay and must not
    // vanish in a power loss with what is later put in them.
    if (vc::Status status = sync_made_folders(made, file_system); !status)
        return status;
    if (error)
        return vc::refuse("CreateAllDirectories", "create directory failed - " + GetErrorText(error));
    // Success depends on what stands at the path now, not only on the absence of an error.
    vc::platform::EntryStatus entry;
    if (const int error = file_system.status(path, entry))
        return vc::refuse("CreateAllDirectories", "cannot examine " + path + " - " + GetErrorText(error));
    // A link the user made in place of the folder is accepted here; the
    // folders of a database below it are checked one by one.
    if (entry.kind != EntryKind::directory && entry.kind != EntryKind::symbolic_link)
        return vc::refuse("CreateAllDirectories", path + " is not a folder");
    return vc::Status::ok();
}

// The checks go from cheap to costly: first the text of the paths, then the entries on the disk,
// and only then the first deletion. Moving delete_below ahead of either check would lose the
// guarantee that a refused path is left untouched.
vc::Status DeleteAllFiles(const std::string& base, const std::string& path, std::string_view keep,
                          FileSystem& file_system)
{
    if (path.empty())
        return vc::refuse("DeleteAllFiles", "empty path");
    if (IsDriveRoot(path))
        return vc::refuse("DeleteAllFiles", "path is drive root");
    if (vc::Status status = check_strictly_below(base, path); !status)
        return status;
    bool missing = false;
    // A missing component comes with an ok status, so this line returns success for it and a
    // refusal for the rest.
    if (vc::Status status = check_no_link_below(base, path, file_system, missing); !status || missing)
        return status;
    return delete_below(RemoveTrailingBackslash(path), keep, file_system);
}

// Tries a rename first, which moves the entry in one step without copying data. The slower way of
// copying and deleting is taken only when the two names lie on different file systems.
vc::Status MoveFileWithCopyAllowed(const std::string& existing_name, const std::string& new_name,
                                   FileSystem& file_system)
{
    if (existing_name.empty() || new_name.empty())
        return vc::refuse("MoveFileWithCopyAllowed", "empty name");
    const int error = file_system.rename(existing_name, new_name, false);
    if (error == 0)
        return vc::Status::ok();
    // Other errors, such as a name already taken or a missing permission, say that the move itself
    // is not possible, so a copy is not tried.
    if (error != EXDEV)
        return vc::refuse("MoveFileWithCopyAllowed", "move file failed - " + GetErrorText(error));

    // Another file system: copy, then delete the original.
    vc::platform::EntryStatus entry;
    if (const int status_error = file_system.status(existing_name, entry))
        return vc::refuse("MoveFileWithCopyAllowed",
                          "cannot examine the file - " + GetErrorText(status_error));
    // The kind chooses the way to copy. A folder or a special file is refused here while the
    // original is still untouched.
    vc::Status copied = entry.kind == EntryKind::file ? copy_file(existing_name, new_name, file_system)
                        : entry.kind == EntryKind::symbolic_link
                            ? copy_link(existing_name, new_name, file_system)
                            : vc::refuse("MoveFileWithCopyAllowed", "only files and links can be copied");
    if (!copied)
        return copied;
    // The copy is complete and flushed by now. If this deletion fails, both names exist and the
    // caller gets a refusal, but no data is lost.
    if (const int remove_error = file_system.remove(existing_name))
        return vc::refuse("MoveFileWithCopyAllowed", "delete file failed - " + GetErrorText(remove_error));
    return vc::Status::ok();
}

vc::Status MoveAllFiles(const std::string& source, const std::string& target, FileSystem& file_system)
{
    if (source.empty() || target.empty())
        return vc::refuse("MoveAllFiles", "empty path");
    if (IsDriveRoot(source) || IsDriveRoot(target))
        return vc::refuse("MoveAllFiles", "path is drive root");
    // The target folder itself has to exist already, since move_tree creates only the folders
    // below it.
    return move_tree(RemoveTrailingBackslash(source), RemoveTrailingBackslash(target), file_system);
}
