#pragma once
// The words of a kept picture's key that tell apart the style and the
// palette it was drawn with, compared exactly by the stores that keep
// pictures for reuse.
#include <QtGlobal>

#include <vector>

class QBrush;
class QPalette;
class QStyle;

// A number per style object, the style first and then each style it wraps:
// a style made where a deleted one lived is not taken for it.
void AddStyleWords(std::vector<quint64>& words, QStyle* style);

// The current colour group and the brush style and colour of every group and
// role: windows whose palettes were resolved apart hold equal palettes under
// different identities. Answers whether every brush is a plain colour (or
// none); a gradient or a texture is not told apart by its colour.
bool AddPaletteWords(std::vector<quint64>& words, const QPalette& palette);

// The brush's style and colour. Answers whether it is a plain colour (or
// none): a gradient or a texture is not told apart by its colour.
bool AddBrushWords(std::vector<quint64>& words, const QBrush& brush);
