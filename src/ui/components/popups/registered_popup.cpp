/*
 * Ties a window to the installed registry so that it can be ended from outside. The base
 * constructor lists the record, then the derived constructor hands it to its window, which must
 * already exist. Killing ends the window first and sets the flag afterwards; a dialog or sheet
 * that is not open gets only the flag, which GetKilled reports later.
 */
#include "ui/components/popups/registered_popup.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/wizard/banner_wizard.h"

#include <QMainWindow>

namespace {

void KillWindow(Dialog* dialog)
{
    if (dialog->IsWindowOpen())
        dialog->EndDialog(kKilledResult);
}

QMainWindow* MainWindowOf(QWidget* widget)
{
    // The walk starts at the parent, so a widget that is itself a main window is not its own
    // answer.
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* main_window = qobject_cast<QMainWindow*>(parent))
            return main_window;
    }
    return nullptr;
}

} // namespace

RegisteredPopup::RegisteredPopup()
{
    PopupRegistry* registry = PopupRegistry::Installed();
    VC_CHECK(registry != nullptr, "RegisteredPopup::RegisteredPopup");
    registry->RegisterPopup(this);
}

RegisteredPopup::~RegisteredPopup()
{
    // KillAllPopups empties the list while the records live on, so this one may no longer be
    // listed; UnregisterPopup then changes nothing.
    if (PopupRegistry* registry = PopupRegistry::Installed())
        registry->UnregisterPopup(this);
}

bool RegisteredPopup::GetKilled()
{
    return killed_;
}

void RegisteredPopup::MarkKilled()
{
    killed_ = true;
}

RegisteredDialog::RegisteredDialog(Dialog* dialog, bool bring_to_front)
    : dialog_(dialog), bring_to_front_(bring_to_front)
{
    VC_CHECK(dialog != nullptr, "RegisteredDialog::RegisteredDialog");
    dialog_->SetRegistration(this);
}

bool RegisteredDialog::GetKilled()
{
    // Killed before its window opened (the session ended between construction
    // and DoModal): the dialog ends with -2 at opening, as a sheet does.
    if (killed())
        return true;
    VC_CHECK(dialog_->IsWindowOpen(), "RegisteredDialog::GetKilled");
    if (bring_to_front_)
        BringMainWindowToFront();
    return false;
}

void RegisteredDialog::BringMainWindowToFront()
{
    QMainWindow* main_window = MainWindowOf(dialog_);
    if (main_window == nullptr)
        return;
    // Only the minimised bit is cleared: a window both maximised and minimised comes back
    // maximised.
    if (main_window->isMinimized())
        main_window->setWindowState(main_window->windowState() & ~Qt::WindowMinimized);
    main_window->raise();
    main_window->activateWindow();
}

void RegisteredDialog::Kill()
{
    KillWindow(dialog_);
    MarkKilled();
}

RegisteredPropertySheet::RegisteredPropertySheet(PropertySheet* sheet) : sheet_(sheet)
{
    VC_CHECK(sheet != nullptr, "RegisteredPropertySheet::RegisteredPropertySheet");
    sheet_->SetRegistration(this);
}

void RegisteredPropertySheet::Kill()
{
    KillWindow(sheet_);
    MarkKilled();
}

RegisteredWizard::RegisteredWizard(CbmpPropertySheetFixedSize* wizard) : wizard_(wizard)
{
    VC_CHECK(wizard != nullptr, "RegisteredWizard::RegisteredWizard");
    wizard_->SetRegistration(this);
}

void RegisteredWizard::Kill()
{
    // No IsWindowOpen test guards this call, so EndKilled also runs for a wizard that is not open.
    wizard_->EndKilled();
    MarkKilled();
}
