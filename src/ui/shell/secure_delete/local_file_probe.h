#pragma once
// The program's answers to the shell's questions about local files (see
// open_file_probe.h for how "in use" is found out on Linux). Exists sees the
// name itself: a link, even a dangling one, exists.
#include "ui/shell/ports/file_probe.h"

namespace vc::shell {

class LocalFileProbe final : public FileProbe
{
public:
    bool Exists(const QString& path) const override;
    // Opens exclusively, with a fresh look at the other processes' files.
    bool IsFileFree(const QString& path) const override;
    bool CanSecureDeleteIfCompressed(const QString& path) const override;
};

} // namespace vc::shell
