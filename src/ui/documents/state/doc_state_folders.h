#pragma once
// The signed-in user's folders as the document state uses them: paths in
// the temporary and working folders are stored with a token in place of the
// folder, so the state stays valid when the data directory moves. Each
// answer is the folder of the moment (made on demand) and ends in "/"; an
// empty answer means the folder could not be made.
#include <string>

namespace vc::shell {
class LocalFolders;
}

namespace vc::documents {

class DocStateFolders
{
public:
    virtual ~DocStateFolders() = default;

    virtual std::string GetUserRootFolder() = 0;
    virtual std::string GetTempFolder() = 0;
    virtual std::string GetWorkingFolder() = 0;
    virtual std::string GetCopyFolder() = 0;
};

// The program's folders (the shell's LocalFolders), as UTF-8 paths.
class LocalDocStateFolders final : public DocStateFolders
{
public:
    explicit LocalDocStateFolders(vc::shell::LocalFolders& folders) : folders_(folders) {}

    std::string GetUserRootFolder() override;
    std::string GetTempFolder() override;
    std::string GetWorkingFolder() override;
    std::string GetCopyFolder() override;

private:
    vc::shell::LocalFolders& folders_;
};

} // namespace vc::documents
