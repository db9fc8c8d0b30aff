#pragma once
// The program's own 16 x 16 pictograms, drawn here rather than loaded: plain
// shapes in a colour of their own per index, on the magenta that counts as
// transparent. Strip 23 holds the general icons (document states, flags,
// folders, users), strip 61 the small set of the folder controls, strip 31
// the trust levels of keys (0 fully trusted, 3 indirectly trusted, 4
// untrusted) and a share group (2); 1 is left empty.
#include <QColor>
#include <QImage>

inline constexpr int kImageSide = 16;
inline constexpr QRgb kTransparentColour = 0xFFFF00FF;

inline constexpr int kGeneralStrip = 23;
inline constexpr int kFolderStrip = 61;
inline constexpr int kTrustStrip = 31;
inline constexpr int kTrustImageFull = 0;
inline constexpr int kTrustImageIndirect = 3;
inline constexpr int kTrustImageUntrusted = 4;
inline constexpr int kShareGroupImage = 2;
inline constexpr int kGeneralImageTick = 54;
inline constexpr int kGeneralImageCross = 55;
inline constexpr int kGeneralImageArrow = 56;

// The strip as one image of `count` squares side by side; an unknown strip is empty.
QImage DrawImageStrip(int strip);
