#pragma once
// The banner pictures of the user security wizard, drawn by the program:
// 75 the opening page, 82 the input pages, 74 the last page. A null pixmap
// for any other id.
#include <QPixmap>

namespace vc::security {

QPixmap UserSecurityWizardImage(int image_id);

} // namespace vc::security
