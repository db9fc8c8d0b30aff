/*
 * Builds the widgets that the warning dialogs share and gives derived classes two helpers to fill
 * them. The constructor lays out the controls under a general title; the kind's own title and text
 * arrive when a derived OnInitDialog calls ShowKind. A derived class that offers no choice calls
 * HideBox as well.
 */
#include "ui/components/warnings/warning_dialog_base.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/components/warnings/warning_text_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The program's main window: the first shown top-level main window, if any.
QWidget* MainWindowOrNone()
{
    // The list also holds dialogs, menus and hidden windows, so both type and visibility are
    // tested. With no match the dialog simply has no parent.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

WarningDialogBase::WarningDialogBase(int kind, QWidget* parent)
    : Dialog(parent != nullptr ? parent : MainWindowOrNone()), RegisteredDialog(this, false), kind_(kind),
      icon_(new QLabel(this)), text_(new CSecureRichEditCtrl(this)),
      box_(new QCheckBox(tr("Do not show this warning again"), this)), ok_(new QPushButton(tr("&OK"), this))
{
    setWindowTitle(tr("Vellumcrest - Warning"));
    const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(icon_size));
    icon_->setAlignment(Qt::AlignTop);

    text_->setReadOnly(true);
    SetControlId(text_, kIdWarningText);
    SetControlId(box_, kIdDoNotShowAgain);
    SetControlId(ok_, kIdOk);
    ok_->setDefault(true);
    // The click goes through the virtual OnOK, so a derived class can store the box's state before
    // the dialog ends.
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(box_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto* column = new QVBoxLayout;
    column->addWidget(text_, 1);
    column->addLayout(buttons);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(icon_);
    outer->addLayout(column, 1);
    resize(520, 400);
}

void WarningDialogBase::SetLinkServices(Prompter& prompter, LinkOpener& opener)
{
    text_->SetLinkServices(prompter, opener);
}

void WarningDialogBase::ShowKind(std::string_view text)
{
    SetWindowTitleText(*this, kind_);
    ShowWarningText(*text_, text, kind_);
    // With the cursor at the start, a long text opens at its first line.
    text_->moveCursor(QTextCursor::Start);
    ok_->setFocus();
}

// Hiding does not change the check state: an unticked box still answers false to isChecked, and a
// derived OnOK may go on reading it.
void WarningDialogBase::HideBox()
{
    box_->setEnabled(false);
    box_->setVisible(false);
}
