#pragma once
// A tool tip shows its text as rich text whenever the text looks like markup
// (Qt::mightBeRichText), so a tip that carries text from outside (another
// user's or a document's name, the office's values, a path named after them)
// goes through here: markup in it shows as written, never rendered, and no
// image it names is ever read.
#include <QString>

// The tip, bounded by the rule for outside text (ShownOutsideText) so that a
// tip of megabytes is not laid out whole: as it is when Qt shows it as plain
// text, otherwise escaped inside a paragraph that keeps its spaces and line
// breaks.
QString PlainToolTip(const QString& text);
