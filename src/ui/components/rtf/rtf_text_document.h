#pragma once
// RTF into and out of a QTextDocument, the rich edit's text, through the
// Qt-free reader and writer. Indents and spacing are twips in RTF and pixels
// (at 96 per inch, 15 twips each) in the text document; sizes are half-points
// and points.
#include "ui/components/rtf/rtf_document.h"
#include "ui/components/rtf/rtf_reader.h"

#include <string>
#include <string_view>

class QTextDocument;

// Replaces the document's contents with what the bytes hold (RTF, or plain
// text when they do not start with "{\rtf"). Runs in the RTF's default font
// get that font by name.
RtfReadResult ReadRtfIntoDocument(std::string_view bytes, QTextDocument& document);

// The whole document as RTF; the same document always gives the same bytes.
std::string WriteRtfFromDocument(const QTextDocument& document);

// The conversions underneath.
void FillTextDocument(const RtfDocument& rich_text, QTextDocument& document);
RtfDocument RichTextFromDocument(const QTextDocument& document);
