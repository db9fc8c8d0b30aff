#pragma once
// A name that comes from outside (a user record the office made, another
// user's text) as a box or label may show it: every control character,
// line or paragraph separator and bidirectional override made visible as
// U+FFFD, so that the name cannot break the text around it into lines of its
// own or reverse it, and cut to a bounded length with "..." so that it cannot
// push that text out of the box. Shown as plain text, never as rich text.
#include <QString>

#include <string_view>

// The most characters of an outside name a box shows.
inline constexpr qsizetype kMaximumShownNameLength = 64;

// The UTF-8 name as shown; invalid sequences become U+FFFD.
QString ShownOutsideName(std::string_view name);
