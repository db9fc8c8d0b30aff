#pragma once
// Check In, when a work file is still open in its native application: Retry
// File (1) tests the file again, Skip File (1131) drops this document, Cancel
// (2) stops the whole check-in.
#include "ui/documents/prompts/document_prompt.h"

class CheckInProblemDialog : public DocumentPrompt
{
public:
    CheckInProblemDialog(const QString& work_file_path, QWidget* parent);
};
