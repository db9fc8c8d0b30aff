#pragma once
// One number for all the colours of a palette, for the key of a picture drawn
// often (an item view's cell): palettes whose words (AddPaletteWords) are
// equal get the same number and all others a different one, so that a key
// compares one word instead of every group's and role's colour. A palette
// seen again under the same identity is answered without reading its colours.
#include <QtGlobal>

class QPalette;

// 0 for a palette holding a brush other than a plain colour (or none).
quint64 PaletteColoursSerial(const QPalette& palette);
