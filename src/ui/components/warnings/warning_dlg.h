#pragma once
// The warning before the user weakens the protection of the data, and after
// a few security events. Whether it shows is decided by DoModal (the gate):
//
// - the show flag of the kind: the user's option for kinds 0 to 5, 11 and 13,
//   always set for kinds 6 to 9, the policy's "Display Login Warning" for 17;
//   any other kind is fatal ("CWarningDlg::DoModal");
// - when the policy in force allows suppression and the flag is off, DoModal
//   answers 3 without showing anything; otherwise it shows the dialog and
//   answers its result (-2 when the session ended under it).
//
// The text is the policy's custom text of the kind or the built-in one. The
// box "Do not show this warning again" is usable only while the user is
// logged in, online and the program is not shutting down (changing an option
// needs the server); it is hidden when the policy does not allow suppression
// and always for kinds 6 to 9 and 17. OK stores the inverse of the box into
// the kind's show flag, only when suppression is allowed.
#include "ui/components/warnings/warning_dialog_base.h"

class CCentralInterface;

// What DoModal answers when the gate kept the warning hidden.
inline constexpr int kWarningSuppressed = 3;

class CWarningDlg : public WarningDialogBase
{
    Q_OBJECT

public:
    CWarningDlg(CCentralInterface& central, int kind, QWidget* parent = nullptr);

    int DoModal();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    CCentralInterface& central_;
};
