#pragma once
// A longer text from outside (the office's comment on a client version, an
// address it names) as a dialog shows it: as written, but cut to a bounded
// length with "…", for a label lays out and wraps all it is given on the
// interface thread, and a text of megabytes would hold the window for
// minutes. The cut falls between two characters as a person sees them, never
// inside a surrogate pair or before a combining mark.
#include <QString>

// The most UTF-16 units (the "…" included) an outside text is shown with.
inline constexpr qsizetype kMaximumShownOutsideTextLength = 4096;

// The text itself when it fits in `most` units, else its longest start that
// ends on a character boundary and leaves room for the "…" that follows it.
QString ShownOutsideText(const QString& text, qsizetype most = kMaximumShownOutsideTextLength);
