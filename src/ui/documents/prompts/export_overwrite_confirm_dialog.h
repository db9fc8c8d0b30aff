#pragma once
// Export, when the target file exists: Yes (1148), Yes to All (1132), No
// (1150), No to All (1471), Cancel (2); the two "All" buttons only when
// several documents are concerned.
#include "ui/documents/prompts/document_prompt.h"

class ExportOverwriteConfirmDialog : public DocumentPrompt
{
public:
    ExportOverwriteConfirmDialog(const QString& target_path, bool several, QWidget* parent);
};
