/*
 * Answers questions about local paths by turning each into a system call or a one-off probe.
 */
#include "ui/shell/secure_delete/local_file_probe.h"

#include "ui/components/shell/secure_delete_check.h"
#include "ui/shell/secure_delete/open_file_probe.h"

#include <sys/stat.h>

namespace vc::shell {

bool LocalFileProbe::Exists(const QString& path) const
{
    struct stat status
    {
    };
    return !path.isEmpty() && lstat(path.toStdString().c_str(), &status) == 0;
}

bool LocalFileProbe::IsFileFree(const QString& path) const
{
    return ProbeOpenFile(path.toStdString(), ProbeMode::Exclusive, OpenFilesSnapshot::Take()).outcome ==
           ProbeOutcome::Free;
}

bool LocalFileProbe::CanSecureDeleteIfCompressed(const QString& path) const
{
    // The leading :: reaches the free function; without it the name would find this method itself.
    return ::CanSecureDeleteIfCompressed(path.toStdString());
}

} // namespace vc::shell
