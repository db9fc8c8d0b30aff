#pragma once
// The list of local files that one batch turns into documents of the office
// (class tag 0x10011): a backup run, or an import of files, of a folder or
// of working-folder files. It is built once when the batch starts; it then
// holds every file's local path and size, the position of the file in hand,
// and the rule that turns a local path into the file's store path (its
// folder components and name in the office, joined by "\").
//
// Kinds: -1 empty (before reading), 0 chosen files, 1 a folder, 2 a backup
// job (its single files first, then each folder's contents), 3 files of a
// working folder.
//
// Store paths, by kind (local paths use "/"):
//   0  destination\name
//   1  destination\the path below the root folder ("/" becomes "\"); with an
//      empty destination, the path below the root alone
//   2  destination\Backup Job - NAME [ID]\Desktop\the path below the desktop
//      folder, for a file below it; else
//      destination\Backup Job - NAME [ID]\My Computer\the absolute path's
//      components (/data/a.txt gives My Computer\data\a.txt). Stored
//      backups depend on these folder names.
//   3  the path below the working folder
// A file name may hold "\", which would split it in the office: such a file
// is never listed. Nor is a file of an import (kinds 0, 1, 3) whose name or
// folder below the root holds a control character (C0, DEL or C1): it would
// reach other users' lists and messages. Every kind keeps aside what it left
// out, with the files it could not open or size (codes 1 access refused, 2
// not found, 3 anything else) and the links, pipes, sockets and devices its
// walk met (code 3), and why in words: a backup run records them as
// failures, an import names them when it starts.
//
// Stored fields, in order (class version 3):
//   kind         u32 varint of the signed value
//   recursive    bool
//   root folder  string      kind 1, without a trailing "/"
//   job id       u64 varint  kind 2, else -1
//   job name     string      kind 2
//   destination  string      store folder ("\"-joined), or kind 3's working folder
//   sizes        u64 array
//   index        u32 varint of the signed value, -1 before the first file
//   paths        byte array: u32 LE block length, then the zlib stream of
//                every path followed by a zero byte
// The path list is compressed on the first write and written again
// unchanged afterwards. A list whose stored form the serializer would not
// read back (see CanBeStored) is never written: the whole state that holds
// it would fail at every later session start, so writing one is fatal and a
// batch checks before it is stored. A stored iterator that does not read
// back whole (a path block that does not inflate to its length, sizes and
// paths of different counts, an index or kind out of range, a path its kind
// cannot store) is refused with the serializer's exception.
//
// Fatal (our own misuse): kind 0 without a destination component, a kind-1
// root folder ending in "/", a kind-2 destination ending in "\", a current
// path with the index outside the paths, a kind-1 path outside the root, a
// kind-3 path not longer than the working folder, a store path of an empty
// iterator or one beginning with "\"; "invalid path" for a store path
// without a folder component or with an empty name.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>
#include <vector>

class VellumcrestFileIterator : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10011;
    static constexpr std::uint32_t kMinimumClassVersion = 3;
    static constexpr std::uint32_t kClassVersion = 3;

    static constexpr std::int32_t kEmpty = -1;
    static constexpr std::int32_t kFileList = 0;
    static constexpr std::int32_t kDirectory = 1;
    static constexpr std::int32_t kBackupJob = 2;
    static constexpr std::int32_t kWorkingFolderFiles = 3;

    // A file a backup iterator could not list, with the run report's code.
    struct UnlistedFile
    {
        std::string path;
        std::uint32_t code;
        // Why, in words ("a symbolic link", "access refused"...).
        std::string why;
    };

    // Kind -1, as the object factory builds it before reading.
    VellumcrestFileIterator() = default;
    // Kind 0: the files, under the destination's components (at least one).
    VellumcrestFileIterator(const std::vector<std::string>& files,
                            const std::vector<std::string>& destination_components);
    // Kind 1: the root folder's files (and its subfolders' when recursive).
    VellumcrestFileIterator(const std::string& root_folder, bool recursive,
                            const std::vector<std::string>& destination_components);
    // Kind 2: a backup job's single files, then its folders' contents.
    VellumcrestFileIterator(const std::vector<std::string>& folders, std::int64_t job_id,
                            const std::string& job_name, const std::vector<std::string>& files,
                            const std::string& destination);
    // Kind 3: files of the working folder.
    VellumcrestFileIterator(const std::vector<std::string>& files, const std::string& working_folder);

    VellumcrestFileIterator(const VellumcrestFileIterator&) = default;
    VellumcrestFileIterator& operator=(const VellumcrestFileIterator&) = default;
    ~VellumcrestFileIterator() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Whether the stored form reads back: at most the serializer's array
    // limit of files, a path block within kMaxPathBlockLength and a
    // compressed list within kMaxStoredPathListLength. Compresses the list
    // to find out (once: the write reuses it).
    bool CanBeStored();

    // Appends each file that opens as a regular file, with its size.
    void AddFiles(const std::vector<std::string>& files);
    // Appends the folder's files, walking subfolders when recursive.
    void AddDirectory(const std::string& folder, bool recursive);

    // The local path of the file at the index (both give the same text).
    const std::string& GetCurrentFileLocalPath() const;
    const std::string& GetCurrentFileUntranslatedPath() const;
    // The store path of the file at the index, split into folder components
    // and name. The desktop folder is the user's (QStandardPaths).
    void GetCurrentFileVellumcrestPath(std::vector<std::string>& folders, std::string& name) const;
    // The store path of a local path by this iterator's kind, with the given
    // desktop folder for kind 2.
    std::string GetStorePath(const std::string& path, const std::string& desktop_folder) const;

    const std::string& GetRootDirectory() const;
    std::uint64_t GetTotalSize() const;
    // The sizes of the files before the index.
    std::uint64_t GetProcessedSize() const;

    // The position: -1 before the first file; it only grows, up to the count.
    std::int32_t GetIndex() const { return index_; }
    void AdvanceIndex();
    std::int32_t GetPathCount() const { return static_cast<std::int32_t>(paths_.size()); }
    const std::vector<std::string>& GetPaths() const { return paths_; }
    const std::vector<std::uint64_t>& GetSizes() const { return sizes_; }

    std::int32_t GetKind() const { return kind_; }
    bool IsRecursive() const { return recursive_; }
    std::int64_t GetJobID() const { return job_id_; }
    const std::string& GetJobName() const { return job_name_; }
    const std::string& GetDestination() const { return destination_; }
    // Kind 2: how many leading folders of a store path the job names (the
    // destination's components and the job's folder); the folders after
    // them and the name come from the file's local path. Fatal for another
    // kind.
    std::size_t GetJobFolderCount() const;

    // The files left out while the iterator was built; kept in memory
    // only, for the run to record or the import to name right after it
    // starts.
    const std::vector<UnlistedFile>& GetUnlistedFiles() const { return unlisted_; }

private:
    void Append(std::string path, std::uint64_t size);
    // kind: what a special entry is in words, nullptr for a failure.
    void LeaveOut(const std::string& path, std::uint32_t code, const char* kind = nullptr);
    // Appends the file unless its stored part is no name for it; a walked
    // file that opened in the walk and a chosen file that measured.
    void AppendOrLeaveOut(std::string path, std::uint64_t size);
    // The part of a local path that its store path keeps; empty when the
    // path lies outside what this kind stores.
    std::string_view StoredPart(const std::string& path) const;
    bool IsStorable(const std::string& path) const;
    // An import's file whose name or folder below its root holds a control
    // character.
    bool HoldsControlName(const std::string& path) const;
    void CheckReadFields() const;
    const std::string& CurrentPath(const char* function) const;
    const std::string& DesktopFolder() const;

    std::int32_t kind_ = kEmpty;
    bool recursive_ = false;
    std::string root_folder_;
    std::int64_t job_id_ = -1;
    std::string job_name_;
    std::string destination_;
    std::vector<std::string> paths_;
    std::vector<std::uint64_t> sizes_;
    std::int32_t index_ = -1;
    std::vector<std::uint8_t> compressed_paths_;
    std::vector<UnlistedFile> unlisted_;
    mutable std::string desktop_folder_;
    mutable bool desktop_known_ = false;
};

// Splits a store path at every "\" into folder components and the name.
// Fatal for a path beginning with "\"; "invalid path" without a folder
// component or with an empty name.
void SplitStorePath(const std::string& store_path, std::vector<std::string>& folders, std::string& name);
