#pragma once
// The font of texts that are read in columns, such as message bodies: the
// theme's fixed font, never bold. Where the theme's fixed font does not
// resolve to a face the font database knows as fixed pitch, the request
// names the fixed-pitch family explicitly ("monospace", fixed pitch, the
// monospace style hint), so that the font matcher prefers a fixed-pitch face
// where the machine has one. Which face the machine finally gives is its own
// affair: some monospaced faces (Noto Sans Mono among them) declare
// themselves proportional.
#include <QFont>

// The request made from the theme's fixed font, given whether it resolves
// to a fixed-pitch face.
QFont FixedPitchRequest(QFont theme_fixed_font, bool resolves_to_fixed_pitch);

// The request for this machine's theme.
QFont FixedPitchFont();
