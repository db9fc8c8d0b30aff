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

#include <string>

std::string WriteRtf(const RtfDocument& document);
