/*
 * Asks whether the agents who have not yet disclosed should be sent a message, and records the
 * answer. Nothing is sent from here: Finish writes the choice through the reference given to the
 * constructor, and the wizard hands it to its caller. Until then the flag keeps its earlier value,
 * whatever is checked.
 */
#include "ui/security/account_recovery/account_recovery_coordinator_page_request.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/security/account_recovery/account_recovery_coordinator_ids.h"

#include <QLabel>
#include <QRadioButton>

namespace vc::security {

namespace {

// Control id and object name carry the same number. Both buttons get the page as parent, which in
// Qt makes them exclude each other without a button group.
QRadioButton* AddCoordinatorChoice(QWidget* page, const QString& text, int id, const QRect& place)
{
    auto* choice = new QRadioButton(text, page);
    SetControlId(choice, id);
    choice->setObjectName(QString::number(id));
    choice->setGeometry(place);
    return choice;
}

} // namespace

AccountRecoveryCoordinatorPageRequest::AccountRecoveryCoordinatorPageRequest(bool& send_requests)
    : PropertyPage(QString::fromLatin1(kCoordinatorWizardTitle)), send_requests_(send_requests)
{
    setProperty("template", kCoordinatorRequestTemplate);
    auto* text =
        new QLabel(QStringLiteral("You need more agents to participate in order to recover this "
                                  "user's account.  A message will be sent to all non-participating "
                                  "agents requesting that they participate in this account recovery. "),
                   this);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 64);
    send_ = AddCoordinatorChoice(this, QStringLiteral("Send message"), kIdCoordinatorSendMessage,
                                 QRect(17, 80, 300, 20));
    dont_send_ = AddCoordinatorChoice(this, QStringLiteral("Don't send message"),
                                      kIdCoordinatorDontSendMessage, QRect(17, 104, 300, 20));
    resize(344, 258);
    KeepDesignedSize();
}

// Starts with one choice checked, because OnWizardFinish treats a page with neither as fatal.
void AccountRecoveryCoordinatorPageRequest::OnInitDialog()
{
    send_->setChecked(true);
}

// Offers no Next: this branch ends here, and the officer can only finish or go back.
bool AccountRecoveryCoordinatorPageRequest::OnSetActive()
{
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizBack | PropertySheet::kWizFinish);
    return true;
}

bool AccountRecoveryCoordinatorPageRequest::OnWizardFinish()
{
    if (send_->isChecked())
        send_requests_ = true;
    else if (dont_send_->isChecked())
        send_requests_ = false;
    else
        VC_FATAL("AccountRecoveryCoordinatorPageRequest::OnWizardFinish");
    return true;
}

} // namespace vc::security
