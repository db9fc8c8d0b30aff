#pragma once
// Mark for Deletion, per document: Yes (1), Yes to All (1132, only when
// several documents are concerned), No (1131), Cancel (2).
//
// Run it with DoModalUnlessSuppressed: while the user's "Show mark for
// deletion prompt" option is off it answers Yes to All without showing
// anything. Yes and Yes to All with "Don't ask me this again" ticked first
// switch that option off; No leaves it.
#include "ui/documents/prompts/document_prompt.h"

class CCentralInterface;
class QCheckBox;

class MarkHiddenDocConfirmDialog : public DocumentPrompt
{
public:
    MarkHiddenDocConfirmDialog(const QString& document_path, bool several, CCentralInterface& central,
                               QWidget* parent);

    int DoModalUnlessSuppressed();

protected:
    void OnButton(int id) override;

private:
    CCentralInterface& central_;
    QCheckBox* do_not_ask_;
};
