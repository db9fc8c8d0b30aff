#pragma once
// The rule for outside text (shown_outside_text.h) for a rich text read from
// outside RTF (an office's warning texts): the document keeps at most
// kMostShownLines lines (each paragraph and each line break within one) and
// kMostShownCharacters characters, each run's text shown by the rule, and
// whatever follows the cut is dropped from it and only counted. A note
// paragraph (LeftOutNote) after the cut is the caller's to add.
#include "ui/components/rtf/rtf_document.h"
#include "ui/components/text/shown_outside_text.h"

// Bounds the document in place; answers what was left out (the shown text
// is not filled in).
ShownText BoundOutsideRichText(RtfDocument& document, ShownTextBound bound = {});
