#pragma once
// The pictograms of the note types, drawn here rather than loaded: one image
// per type in the order of CNote::NoteType (general, alert, info, question,
// problem), 14 pixels wide, on white, which counts as transparent. The notes
// tree and the type box of the note dialog each take their own copy.
#include "ui/components/treelist/list_image_list.h"

#include <QIcon>
#include <QList>

#include <cstdint>

inline constexpr int kNoteImageSide = 14;
inline constexpr int kNoteTypeCount = 5;

ListImageList MakeNoteImages();
QList<QIcon> MakeNoteTypeIcons();

// Notes come from other users: a type without a picture has none.
bool IsKnownNoteType(std::uint32_t type);
