/*
 * Builds the shared button row and wires it to the dialog, leaving the finished layout to the
 * caller to place.
 */
#include "ui/security/passphrase/passphrase_dialog_buttons.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/hyperlink/users_guide.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vc::security {

QHBoxLayout* AddPassphraseButtonRow(Dialog& dialog, QPushButton& ok, Prompter& prompter)
{
    SetControlId(&ok, kIdOk);
    ok.setDefault(true);
    // The dialog is also the connection's context object, so the lambda's reference to it is not
    // used after the dialog is gone.
    QObject::connect(&ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.accept(); });
    auto* cancel = new QPushButton(QObject::tr("Cancel"), &dialog);
    SetControlId(cancel, kIdCancel);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.reject(); });
    auto* help = new QPushButton(QObject::tr("Help"), &dialog);
    SetControlId(help, kPassphraseHelpButtonId);
    ConnectHelpButton(*help, &prompter, HelpTopic::SecurityPolicy);

    // The layout is made without a parent; the caller must add it to its own layout, which then
    // owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    return buttons;
}

} // namespace vc::security
