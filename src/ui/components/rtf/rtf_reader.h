#pragma once
// Reads RTF from other users (composed chat lines, an office's warning texts)
// into an RtfDocument. The bytes are outside input: whatever they hold, the
// reader returns a document, in time linear in their length and with bounded
// state. It keeps an explicit stack of at most 100 group states (deeper groups
// are read flat), clamps every number to 32 bits and sizes to their ranges,
// stops after 1,048,576 characters (with one trace-log line) and keeps at most
// 1,024 font and colour table entries. It builds at most 65,536 paragraphs and
// 65,536 runs of changed format (kMaxParagraphs, kMaxRuns): beyond them each
// paragraph break becomes a line break in the last paragraph, and the text
// keeps the format of the run it follows (plus, at most, the first run of each
// paragraph), so all the text is kept without the structure.
//
// Bytes that do not start with "{\rtf" are plain text: UTF-8 when they are
// valid UTF-8, Windows-1252 otherwise, one paragraph per line.
//
// Understood: groups, \par \line \tab \pard \plain, \b \i \ul \ulnone \strike
// (each with 0 to switch off), \fs, \f over \fonttbl and \deff, \cf and
// \highlight over \colortbl, \ql \qc \qr \qj \li \ri \fi \sb \sa, \'hh in the
// \ansicpg code page (1252; other code pages give "?"), \uN with \ucN, and the
// symbols \\ \{ \} \~ \- \_. Skipped: {\*...} groups, the style sheet, the
// document information, pictures, objects, headers and footers, field
// instructions (a field shows its result) and the data of \binN. Other
// control words are ignored.
#include "ui/components/rtf/rtf_document.h"

#include <cstddef>
#include <string_view>

struct RtfReadResult
{
    RtfDocument document;
    bool truncated = false;            // characters beyond the cap were dropped
    std::size_t flattened_groups = 0;  // groups read flat beyond the depth limit
    std::size_t dropped_fonts = 0;     // font table entries beyond the cap
    std::size_t dropped_colors = 0;    // colour table entries beyond the cap
    std::size_t merged_paragraphs = 0; // paragraph breaks read as line breaks beyond the cap
    std::size_t merged_runs = 0;       // format changes ignored beyond the cap

    // Whether anything of the text was dropped or read flat.
    bool Partial() const
    {
        return truncated || flattened_groups > 0 || dropped_fonts > 0 || dropped_colors > 0 ||
               merged_paragraphs > 0 || merged_runs > 0;
    }
};

// How many paragraphs and runs a reading may build.
struct RtfReadLimits
{
    std::size_t paragraphs = rtf_limits::kMaxParagraphs;
    std::size_t runs = rtf_limits::kMaxRuns;
};

RtfReadResult ReadRtf(std::string_view bytes, const RtfReadLimits& limits = {});
