#pragma once
// The question a chat window asks before it closes: "Exit and Save" answers
// kIdOk, "E&xit Without Saving" kExitWithoutSaving, Cancel (or Escape)
// kIdCancel; a dialog the session's end closed answers -2. Help opens the
// program's help pages.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

class Prompter;

class ChatExitDialog : public Dialog
{
    Q_OBJECT

public:
    static constexpr int kExitWithoutSaving = 1325;

    explicit ChatExitDialog(QWidget* parent = nullptr, Prompter* prompter = nullptr);

private:
    RegisteredDialog registration_{this, false};
};
