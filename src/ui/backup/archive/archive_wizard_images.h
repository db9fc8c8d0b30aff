#pragma once
// The banner pictures of the archive wizard, drawn by the program: 91 the
// file list, 84 the secret phrase, 120 the build. A null pixmap for any other
// id.
#include <QPixmap>

namespace vc::backup {

QPixmap ArchiveWizardImage(int image_id);

} // namespace vc::backup
