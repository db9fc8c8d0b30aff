#pragma once
// Puts a warning's text into the dialog's read-only rich text control. Texts
// can be an office's own, which is outside input: they go through the bounded
// RTF reader, so whatever the bytes hold the control shows what could be read
// of them, and nothing in them runs or opens by itself (links open only as
// the control allows, after asking). When the reader had to drop or guess
// (unbalanced groups, text after the document's end, characters, groups or
// table entries beyond its limits) one trace-log line says so. The text is
// shown by the rule for outside text (shown_outside_rich_text.h), with a
// note on what is left out; Copy of all of it then takes the whole text.
#include <string_view>

class CSecureRichEditCtrl;

void ShowWarningText(CSecureRichEditCtrl& control, std::string_view bytes, int kind);

// Whether RTF bytes close their outermost group exactly at their end (white
// space after it aside), never closing more groups than they opened. Escaped
// braces and the data of \binN do not count.
bool RtfGroupsWellFormed(std::string_view bytes);
