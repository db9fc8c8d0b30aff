#pragma once
// The one layout of the three warning dialogs: a warning icon, a read-only
// rich text control (id 1462) with the text, the check box "Do not show this
// warning again" (id 1460) and "&OK" (id 1). The dialog is registered while
// it exists, so that a session ending under it closes it (result -2). A
// warning given no parent belongs to the program's main window, when shown.
//
// Links in the text open only as the rich text control allows: web and mail
// addresses, after the user said yes to the exact target.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/registered_popup.h"

#include <string_view>

class CSecureRichEditCtrl;
class LinkOpener;
class Prompter;
class QCheckBox;
class QLabel;
class QPushButton;

inline constexpr int kIdWarningText = 1462;
inline constexpr int kIdDoNotShowAgain = 1460;

class WarningDialogBase : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    int kind() const { return kind_; }

    CSecureRichEditCtrl& TextControl() const { return *text_; }
    QCheckBox& DoNotShowAgainBox() const { return *box_; }
    QPushButton& OkButton() const { return *ok_; }

    // The prompter and opener a link click in the text uses (both outlive
    // the dialog); without them the program's own.
    void SetLinkServices(Prompter& prompter, LinkOpener& opener);

protected:
    WarningDialogBase(int kind, QWidget* parent);

    // Title of the kind, the text into the control, focus on OK.
    void ShowKind(std::string_view text);
    void HideBox();

private:
    int kind_;
    QLabel* icon_;
    CSecureRichEditCtrl* text_;
    QCheckBox* box_;
    QPushButton* ok_;
};
