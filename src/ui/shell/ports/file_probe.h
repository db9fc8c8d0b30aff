#pragma once
// Questions about local files before the shell deletes or reuses them.
#include <QString>

namespace vc::shell {

class FileProbe
{
public:
    virtual ~FileProbe() = default;

    virtual bool Exists(const QString& path) const = 0;
    // False while another program holds the file open (it cannot be moved
    // into the wipe queue then).
    virtual bool IsFileFree(const QString& path) const = 0;
    // False when the folder's volume would make secure deletion impossible;
    // true also when it cannot tell.
    virtual bool CanSecureDeleteIfCompressed(const QString& path) const = 0;
};

} // namespace vc::shell
