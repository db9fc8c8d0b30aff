#pragma once
// What the notifier draws of its text in its box: the text word-wrapped and
// centred when its lines fit the box's height, else its longest start that
// fits with "…" after it, cut between two characters as a person sees them
// (nothing when not even "…" fits).
//
// The start is found in two steps that each lay out a few candidates once:
// starts of doubling length until one does not fit, then halving between
// none of the text and that start. No candidate is longer than about twice
// the part shown, so the time grows with the box (a few lines in the
// notifier) and not with the text; only a text that fits is laid out whole.
#include <QString>

class QFontMetrics;
class QRect;

// How the notifier lays out its text in its box.
inline constexpr int kNotifierTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

QString FitNotifierText(const QFontMetrics& metrics, const QRect& box, const QString& text);
