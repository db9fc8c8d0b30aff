#pragma once
// The main window's toolbar pictures, 16 x 16, drawn by the program itself
// like the status bar's: the documents' import, edit, view, latest version,
// check out and in, the work folder, the search lens, the three message
// envelopes and the chat bubble.
#include "ui/components/menus/menu_resources.h"

#include <QPixmap>

#include <cstdint>
#include <vector>

namespace vc::shell {

inline constexpr int kToolbarIconSize = 16;
// The id the main toolbar's strip is registered under; menus that show the
// toolbar's pictures beside their commands load it.
inline constexpr int kMainToolbarStrip = 9;

// The picture of a toolbar command; a null pixmap for any other id.
QPixmap DrawToolbarIcon(int command_id);

// The toolbar's buttons (0 for a separator) as a registrable strip of their
// pictures, in order.
ToolbarDescription MainToolbarStrip(const std::vector<std::uint32_t>& buttons);

} // namespace vc::shell
