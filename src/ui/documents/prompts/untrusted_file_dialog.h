#pragma once
// View and Edit of a file type that is not on the user's trust list: Make
// Trusted (1331, only when the caller may store the options), Open With
// (1420), Export (1374) or Cancel (2).
//
// The type line is the extension in upper case with the desktop's name of
// the type, "PDF (PDF document)", or "ZZQ (ZZQ File)" for a type the MIME
// database does not know.
#include "ui/documents/prompts/document_prompt.h"

class UntrustedFileDialog : public DocumentPrompt
{
public:
    // The extension is the text after the last '.' of the document's name.
    UntrustedFileDialog(QWidget* parent, const QString& extension, bool can_make_trusted);

    static QString TypeLine(const QString& extension);
};
