#pragma once
// The presence pictograms of chat participants: a strip of nine 16 x 16
// images on the transparent magenta. Each presence has an image and, one
// above it, the same presence while the participant types.
#include <QImage>

#include <string_view>

inline constexpr int kPresenceImageCount = 9;
inline constexpr int kPresenceLeft = 0;
inline constexpr int kPresenceOnline = 1;
inline constexpr int kPresenceAway = 3;
inline constexpr int kPresenceBusy = 5;
inline constexpr int kPresenceOther = 7;

// The image of a status text, compared exactly (case included): "Online";
// "Be Right Back", "Away", "Out To Lunch"; "Logging In", "Busy", "On The
// Phone"; any other text. The typing variant is the index one above.
int PresenceImage(std::string_view status_text, bool typing);

QImage DrawPresenceStrip();
