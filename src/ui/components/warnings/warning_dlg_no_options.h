#pragma once
// A warning with the built-in text only (never an office's custom text) whose
// choice goes to the caller's own flag instead of the user's options: the
// connect dialog's warnings. Kinds 6 (trust list) and 12 (remembered
// password) show no box; kind 10 (data folder) offers it; any other kind is
// fatal ("CWarningDlgNoOptions::OnInitDialog"). OK writes the inverse of the
// box (false when ticked) into the caller's flag.
#include "ui/components/warnings/warning_dialog_base.h"

class CWarningDlgNoOptions : public WarningDialogBase
{
    Q_OBJECT

public:
    // The flag outlives the dialog.
    CWarningDlgNoOptions(bool* show_flag, int kind, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    bool* show_flag_;
};
