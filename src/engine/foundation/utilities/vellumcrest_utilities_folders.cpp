/*
 * Creates folder trees and checks that folders exist, asking the user through a replaceable
 * prompter. Creation tries the full path first, climbs to the parent only on ENOENT, and makes the
 * missing folders on the way back down. VerifyDirectory hands creation to EnsureDirectory, which
 * calls it back only for the root and without asking, so the two cannot loop. The prompter pointer
 * is process-wide.
 */
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"

#include "platform/vc_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace {

class DecliningPrompter final : public FolderPrompter
{
public:
    bool ask_yes_no(const std::string&, const std::string&) override { return false; }
    void show_warning(const std::string&, const std::string&) override {}
};

// Borrowed, not owned: nothing here deletes it, so an installed prompter must stay alive until it
// is replaced and no call is still using it.
std::atomic<FolderPrompter*> g_prompter{nullptr};

FolderPrompter& prompter()
{
    static DecliningPrompter declining;
    FolderPrompter* installed = g_prompter.load();
    return installed ? *installed : declining;
}

std::string with_path(const char* format, const std::string& path)
{
    // The first pass only measures. The second may write size() + 1 characters because the
    // terminator lands on the string's own.
    const int length = std::snprintf(nullptr, 0, format, path.c_str());
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, path.c_str());
    return text;
}

int make_directory(const std::string& path, vc::platform::FileSystem& file_system,
                   std::vector<std::string>* made)
{
    const int error = file_system.create_directory(path);
    if (error == 0 && made != nullptr)
        made->push_back(path);
    // An existing entry counts as success but is not added to made, so a caller can tell new
    // folders from old ones.
    return error == EEXIST ? 0 : error;
}

} // namespace

FolderPrompter* SetFolderPrompter(FolderPrompter* prompter)
{
    return g_prompter.exchange(prompter);
}

bool IsDriveRoot(const std::string& path)
{
    return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

int MakeDirectoryTree(const std::string& path, vc::platform::FileSystem& file_system,
                      std::vector<std::string>* made)
{
    const int error = make_directory(path, file_system, made);
    // Only ENOENT points to a missing parent; success and other errors are final.
    if (error != ENOENT)
        return error;
    std::string parent = path;
    while (!parent.empty() && parent.back() == ' ')
        parent.pop_back();
    auto slash = parent.find_last_of('/');
    // A trailing slash would make the folder its own parent: "a/b/" is cut to "a/b" first, so that
    // the parent becomes "a".
    if (slash != std::string::npos && slash + 1 == parent.size()) {
        parent.pop_back();
        slash = parent.find_last_of('/');
    }
    if (slash == std::string::npos)
        return ENOENT;
    parent.resize(slash);
    // For "/x" nothing is left before the slash. Stopping here also ends the recursion.
    if (parent.empty() || IsDriveRoot(parent))
        return ENOENT;
    if (const int parent_error = MakeDirectoryTree(parent, file_system, made))
        return parent_error;
    return make_directory(path, file_system, made);
}

bool CreateDirectoryTree(const std::string& path, vc::platform::FileSystem& file_system)
{
    return !IsDriveRoot(path) && MakeDirectoryTree(path, file_system) == 0;
}

bool EnsureDirectory(const std::string& path, vc::platform::FileSystem& file_system)
{
    if (IsDriveRoot(path))
        return VerifyDirectory(path, false);
    return CreateDirectoryTree(path, file_system);
}

bool VerifyDirectory(const std::string& path, bool ask)
{
    // The explicit length keeps the NUL in the set; a view made from the bare literal would end
    // before it.
    const bool valid =
        !path.empty() && path.find_first_of(std::string_view(",*?\"<>|\0", 9)) == std::string::npos;
    if (valid) {
        std::string folder = path;
        // Stops at one character so that "/" itself survives.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat info
        {
        };
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
    }
    if (!ask)
        return false;
    if (!prompter().ask_yes_no(with_path("The directory \"%s\" does not exist.  Create it?", path),
                               "Vellumcrest"))
        return false;
    // An invalid path skips creation and goes straight to the warning.
    if (valid && EnsureDirectory(path))
        return true;
    prompter().show_warning(with_path("The directory \"%s\" could not be created.", path), "Vellumcrest");
    return false;
}
