#pragma once
// The main window's toolbar pictures, 16 x 16, drawn by the program itself
// like the status bar's: the documents' import, edit, view, latest version,
// check out and in, the work folder, the search lens, the three message
// envelopes and the chat bubble.
#include <QPixmap>

namespace vc::shell {

inline constexpr int kToolbarIconSize = 16;

// The picture of a toolbar command; a null pixmap for any other id.
QPixmap DrawToolbarIcon(int command_id);

} // namespace vc::shell
