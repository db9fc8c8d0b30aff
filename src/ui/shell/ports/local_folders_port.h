#pragma once
// The per-user local folders the central interface uses at session start
// and stop. Paths end in a separator. A folder that cannot be made is
// reported by the implementation, which then answers an empty path.
#include <QString>

namespace vc::shell {

class LocalFoldersPort
{
public:
    virtual ~LocalFoldersPort() = default;

    // <data directory><user> - <office>/, made when create is set.
    virtual QString GetUserRootFolder(bool create) = 0;
    virtual QString GetWorkingFolder(bool create) = 0;
    // Always made.
    virtual QString GetSecureDeleteTempFolder() = 0;
    // Securely deletes everything in the temporary folder: at a session's
    // start (what a session that ended without a logout left) and stop.
    virtual void CleanTempFolder() = 0;
    // Removes, securely, every folder of the tree with no file anywhere below
    // it; an empty folder means the user root. True when the folder itself went.
    virtual bool RemoveEmptyFolders(const QString& folder) = 0;
};

} // namespace vc::shell
