#pragma once
// Writes an RtfDocument as RTF of the subset the reader understands: the
// header "{\rtf1\ansi\ansicpg1252\deff0", a table of the fonts used (font 0 is
// the document's default), a colour table, then each paragraph with its
// alignment and indents, ended by \par, and its runs with bold, italic,
// underline, strike, size, font and colour. The output is 7-bit: Windows-1252
// characters as \'hh, others as \uN? (pairs beyond the first plane), and
// backslashes and braces escaped.
//
// The same document always gives the same bytes, and reading them back gives
// a document that writes to the same bytes again: values are kept to the
// reader's ranges and table sizes, runs that read back merged are written
// without a format change between them, and characters the reader drops are
// not written.
#include "ui/components/rtf/rtf_document.h"

#include <memory>
#include <string>
#include <string_view>

// The text is built in a block that is zeroed before a larger one takes it,
// as it may hold another user's text; the result is the caller's to wipe.
std::string WriteRtf(const RtfDocument& document);

// The same RTF written paragraph by paragraph, for a document that only
// grows: each paragraph is written as it comes, so the whole document costs
// no more than a copy. Document() gives the bytes WriteRtf gives for the
// paragraphs added so far. The written text is zeroed before a larger block
// takes it and when the writer goes, as it may hold another user's text.
class RtfWriter
{
public:
    explicit RtfWriter(std::string_view default_font = {});
    ~RtfWriter();
    RtfWriter(const RtfWriter&) = delete;
    RtfWriter& operator=(const RtfWriter&) = delete;

    // Font 0 takes this name, also for the paragraphs already added; a run
    // that names a font was matched against the default when it was added.
    void SetDefaultFont(std::string_view name);
    void AddParagraph(const RtfParagraph& paragraph);
    std::string Document() const;

    class Writer;

private:
    std::unique_ptr<Writer> writer_;
};
