#pragma once
// Recreates the files of a compound stream below a root folder. The metadata
// (SetMetadata, before the first data) lists the files; the content is their
// bytes back to back. A selection of entry numbers picks the files to
// restore; an empty selection restores every file.
//
// The metadata comes from another client and is checked in full before
// anything is created: a malformed block or a name that would leave the root
// fails the stream (false, logged, failure() says why). Below the root,
// folders are made and entered one level at a time and a component that is a
// symbolic link is refused (FileSystem::open_beneath), so no link leads a file
// out of the root, even one put in the way during the restore. Files are created
// new (never an existing one opened or replaced), without following a link,
// with permission bits 0600; a file that already exists stops the restore
// with a message for the user and is kept. Read-only files lose their write
// bits when the data ends. Abort hands every file the stream created to secure
// deletion. Every file operation goes through the given FileSystem.
#include "engine/storage/compound/vellumcrest_compound_metadata.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "platform/vc_file.h"

#include <string>
#include <vector>

class CompoundFileOutputStream : public OutputStream
{
public:
    // `root` is a local folder (a '/' is appended when missing); it is
    // created when missing (CreateDirectoryTree when `secure_folder`, else
    // EnsureDirectory). `files` is empty or holds one open file per selected
    // entry, written from its start instead of creating one.
    CompoundFileOutputStream(bool secure_folder, std::vector<std::uint32_t> selection,
                             const std::string& root, std::vector<vc::platform::File> files = {},
                             vc::platform::FileSystem& file_system = vc::platform::real_file_system());
    // Closes every open file, applying its read-only state; wipes the paths.
    ~CompoundFileOutputStream() override;

    // Restoring the user's own secured files: a file (or link) already at a
    // target's place is handed to secure deletion and the target made anew
    // instead of stopping the restore. Folders in the way still stop it.
    void SetReplaceExisting(bool replace) { replace_existing_ = replace; }

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    bool SetEndOfData() override;
    void Abort() override;

private:
    struct Target
    {
        std::uint32_t entry = 0;
        std::uint64_t start = 0;
        std::uint64_t size = 0;
        bool read_only = false;
        std::vector<std::string> components;
        std::string path;
        vc::platform::File file;
    };

    bool Initialize();
    vc::Status ReadTargets();
    bool CreateTargetFile(Target& target);
    void CloseAll(bool apply_read_only);

    bool secure_folder_;
    bool replace_existing_ = false;
    vc::platform::FileSystem& file_system_;
    std::vector<std::uint32_t> selection_;
    std::string root_;
    std::vector<vc::platform::File> given_files_;
    std::vector<Target> targets_;
    std::uint64_t position_ = 0;
    bool initialized_ = false;
    bool failed_ = false;
};
