#include "ui/components/dialogs/dialog.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog_placement.h"
#include "ui/components/popups/registered_popup.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

int Dialog::DoModal()
{
    opening_ = true;
    ended_while_opening_ = false;
    if (registration_ != nullptr && registration_->GetKilled())
        registration_->Kill();
    else
        OnInitDialog();
    opening_ = false;
    if (ended_while_opening_)
        return result();
    return exec();
}

bool Dialog::IsWindowOpen() const
{
    return opening_ || isVisible();
}

void Dialog::done(int result)
{
    if (opening_)
        ended_while_opening_ = true;
    QDialog::done(result);
}

void Dialog::OnOK()
{
    if (enter_closes_)
        EndDialog(kIdOk);
}

void Dialog::OnCancel()
{
    EndDialog(kIdCancel);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        // A default button takes Enter as its own click; without one, Enter
        // means OK, as it does in every dialog of the desktop.
        for (const QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible()) {
                QDialog::keyPressEvent(event);
                return;
            }
        }
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::showEvent(QShowEvent* event)
{
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    FitToContents(*this);
    if (!testAttribute(Qt::WA_Moved)) {
        // QDialog would centre over the parent's window even when that one is
        // not shown yet, which puts the dialog in the screen's corner.
        PlaceOverOwner(*this);
        // Not a position of the caller's: the next showing places it anew.
        setAttribute(Qt::WA_Moved, false);
    }
    QWidget::showEvent(event);
}
