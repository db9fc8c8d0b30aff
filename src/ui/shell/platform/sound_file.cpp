#include "ui/shell/platform/sound_file.h"

#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <QFileInfo>

namespace vc::shell {

bool IsPlayableSoundFile(const QString& path)
{
    // QFileInfo follows links, and answers isFile() only for regular files.
    const QFileInfo info(path);
    if (info.exists() && info.isFile())
        return true;
    (void)vc::refuse("IsPlayableSoundFile", "not a regular file, not played: " + path.toStdString());
    return false;
}

} // namespace vc::shell
