#pragma once
// Check In of changed documents: the version description and the options of
// the upload. OK (1) records the entries (Choices); Cancel (2) stops the
// check-in. The placement is restored when the prompt opens and stored when
// it ends by OK or Cancel.
//
// "Show these options only when the Shift key is held down" is the inverse
// of the user's "Show check-in options" option: the caller passes the
// inverse in, and after OK hands the box back to StoreShowCheckInOptions.
#include "ui/documents/prompts/check_in_choices.h"
#include "ui/documents/prompts/document_prompt.h"

class CCentralInterface;
class QCheckBox;
class QPlainTextEdit;

class CheckInOptionsDialog : public ResizableDocumentPrompt
{
public:
    using Choices = CheckInChoices;

    CheckInOptionsDialog(bool several, bool shift_only, QWidget* parent);

    // What OK recorded (all false and an empty description before).
    const Choices& GetChoices() const { return choices_; }
    const QString& GetDescription() const { return choices_.description; }

protected:
    void OnInitDialog() override;
    void OnButton(int id) override;
    void OnCancel() override;

private:
    void SavePlacement();

    Choices choices_;
    QCheckBox* keep_locked_ = nullptr;
    QCheckBox* secure_delete_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QCheckBox* read_receipt_ = nullptr;
    QCheckBox* shift_only_ = nullptr;
};

// After OK: sets "Show check-in options" to the inverse of the box when the
// two agree (the box was changed). Answers whether the option changed, so
// that the caller stores the options.
bool StoreShowCheckInOptions(CCentralInterface& central, bool shift_only);
