#pragma once
// A double-click on a document row (or a click in its notes, tasks or share
// list column) while the double-click choice is "prompt for behavior": Edit
// answers 0, View 1, Cancel 2. Each button is enabled only when the
// documents controller allows that command for the document; when it allows
// neither, the prompt answers 2 without showing. With "Use this as my
// default option" ticked, the answer is first stored as the double-click
// choice.
#include "ui/documents/prompts/document_prompt.h"

#include <cstdint>

class CCentralInterface;
class DocumentCommandQuery;
class QCheckBox;

class DoubleClickDialog : public DocumentPrompt
{
public:
    DoubleClickDialog(CCentralInterface& central, DocumentCommandQuery& commands, std::int64_t object_id,
                      QWidget* parent);

protected:
    void OnInitDialog() override;

private:
    void Choose(int choice);

    CCentralInterface& central_;
    DocumentCommandQuery& commands_;
    std::int64_t object_id_;
    QPushButton* view_;
    QPushButton* edit_;
    QCheckBox* default_box_;
};
