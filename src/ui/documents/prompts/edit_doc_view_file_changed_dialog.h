#pragma once
// Check Out, Edit or Work with Latest Version, when an earlier viewing copy
// of the document changed on disk (or, not being such a copy, a file of the
// document's name exists): Abort Changes (1221), Abort Changes All (1507),
// Keep Changes (1220), Keep Changes All (1508) or Cancel (2).
//
// The "All" buttons only when several documents are concerned. Without
// leave to cancel, Cancel is disabled and Escape and the close box do
// nothing either.
#include "ui/documents/prompts/document_prompt.h"

class CEditDocViewFileChangedDialog : public DocumentPrompt
{
public:
    CEditDocViewFileChangedDialog(const QString& document_name, bool version_differs, bool allow_cancel,
                                  bool several, bool is_view_copy, QWidget* parent);

protected:
    void OnCancel() override;

private:
    bool allow_cancel_;
};
