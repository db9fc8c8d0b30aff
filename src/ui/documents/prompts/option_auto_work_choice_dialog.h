#pragma once
// View and Edit, when the auto-work level is "prompt user for behavior":
// which related files to work with for this one command.
//
// Answers 0 (no other files), 1 (current folder), 3 (current folder and
// subfolders; 2 is Cancel) or Cancel (2); ChosenLevel() is then the level
// itself, 0, 1 or 2 (-1 without a choice). With "Use this as my default
// option" ticked, the level is first stored as the user's auto-work level.
#include "ui/documents/prompts/document_prompt.h"

class CCentralInterface;
class QCheckBox;

class OptionAutoWorkChoiceDialog : public DocumentPrompt
{
public:
    OptionAutoWorkChoiceDialog(CCentralInterface& central, QWidget* parent);

    int ChosenLevel() const { return chosen_level_; }

protected:
    void OnInitDialog() override;

private:
    void Choose(int level, int result);

    CCentralInterface& central_;
    QCheckBox* default_box_;
    int chosen_level_ = -1;
};
