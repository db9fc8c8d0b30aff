#pragma once
// A session for the warning dialogs: an installed pop-up registry and a
// stand-in central interface with a loaded policy, and what a scripted
// answer saw of the dialog it answered.
#include "ui/components/popups/popup_registry.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/components/warnings/warning_dialog_base.h"

#include <QCheckBox>
#include <QPushButton>

namespace vc::test {

struct WarningSession
{
    explicit WarningSession(bool allow_suppression, bool logged_in = true, bool online = true,
                            bool shutting_down = false)
    {
        COfficeOptions policy;
        policy.SetAllowSuppression(allow_suppression);
        // An office that shows its login banner; the cases that turn it off say so.
        policy.SetDisplayLoginWarning(true);
        central.LoadOfficeOptions(policy);
        central.SetSessionState(logged_in, online, shutting_down);
    }

    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    StandInCentralInterface central;
};

// What the user sees of a warning dialog while it is open.
struct SeenWarning
{
    bool seen = false;
    QString title;
    QString text;
    bool box_visible = false;
    bool box_enabled = false;
    bool focus_on_ok = false;
};

inline void Look(QWidget* modal, SeenWarning& seen)
{
    auto* dialog = qobject_cast<WarningDialogBase*>(modal);
    if (dialog == nullptr)
        return;
    seen.seen = true;
    seen.title = dialog->windowTitle();
    seen.text = dialog->TextControl().toPlainText();
    seen.box_visible = !dialog->DoNotShowAgainBox().isHidden();
    seen.box_enabled = dialog->DoNotShowAgainBox().isEnabled();
    seen.focus_on_ok = dialog->focusWidget() == &dialog->OkButton();
}

} // namespace vc::test
