#pragma once
// Mark for Deletion of the selected messages: Yes (1) or No (2), with
// "Don't ask me this again".
//
// Run it with DoModalUnlessSuppressed: while the user's "Show mark for
// deletion prompt" option of the messages is off it answers Yes without
// showing anything (the documents' prompt has an option of its own). Yes
// with the box ticked first switches the option off, so that the options are
// marked changed only when it was on; No leaves it.
#include "ui/documents/prompts/document_prompt.h"

class CCentralInterface;
class QCheckBox;

class MarkHiddenMsgConfirmDialog : public DocumentPrompt
{
public:
    MarkHiddenMsgConfirmDialog(CCentralInterface& central, QWidget* parent);

    int DoModalUnlessSuppressed();

protected:
    void OnButton(int id) override;

private:
    CCentralInterface& central_;
    QCheckBox* do_not_ask_;
};
