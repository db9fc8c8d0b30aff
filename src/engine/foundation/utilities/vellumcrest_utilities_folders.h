#pragma once
// Folder creation and verification, with the user's consent where asked.
#include "platform/vc_file.h"

#include <string>
#include <vector>

// How the folder helpers ask the user; the user interface installs its own.
// Without one, every question is answered "No" and warnings go nowhere.
class FolderPrompter
{
public:
    virtual ~FolderPrompter() = default;
    // A Yes/No question with a warning icon; true for Yes.
    virtual bool ask_yes_no(const std::string& text, const std::string& caption) = 0;
    virtual void show_warning(const std::string& text, const std::string& caption) = 0;
};

// Installs the process-wide prompter (null restores the default); answers
// the one installed before, so that a scope can put it back.
FolderPrompter* SetFolderPrompter(FolderPrompter* prompter);

// True for the file system root: a path made of "/" only.
bool IsDriveRoot(const std::string& path);
// Creates a folder and every missing parent (an existing one is fine);
// 0 or the errno value that stopped it (ENOENT when no parent is left to
// create). With `made`, every folder this call created is appended to it,
// outermost first, as the path it was created by.
int MakeDirectoryTree(const std::string& path, vc::platform::FileSystem& file_system,
                      std::vector<std::string>* made = nullptr);
// Creates a folder and every missing parent; false for the root.
bool CreateDirectoryTree(const std::string& path,
                         vc::platform::FileSystem& file_system = vc::platform::real_file_system());
// Like CreateDirectoryTree, but the root is only verified to exist.
bool EnsureDirectory(const std::string& path,
                     vc::platform::FileSystem& file_system = vc::platform::real_file_system());
// True when the path is valid (not empty, none of , * ? " < > | or NUL) and
// names an existing folder; when asked, offers to create a missing one.
bool VerifyDirectory(const std::string& path, bool ask);
