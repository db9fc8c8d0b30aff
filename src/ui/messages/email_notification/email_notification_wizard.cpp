/*
 * Joins the recipients page and the message page in one modal sheet and reduces the way it ended
 * to three result numbers. The sheet holds the two string lists through which the first page hands
 * its choice to the second. The record is checked once, before anything is built, so the pages can
 * rely on its shape.
 */
#include "ui/messages/email_notification/email_notification_wizard.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/email_notification/email_notification_page_message.h"
#include "ui/messages/email_notification/email_notification_page_recipients.h"
#include "ui/messages/email_notification/email_notification_services.h"

namespace {

bool WellFormed(const EMAIL_NOTIFICATION_PARAMS& params)
{
    if (params.CentralInterface == nullptr || params.Recipients.empty() || params.ItemNames.isEmpty())
        return false;
    for (const auto& recipient : params.Recipients)
        if (recipient == nullptr)
            return false;
    // Names and folders are matched by count for documents only: three names with two folders are
    // refused there, but pass for any other kind.
    return params.ItemKind != EMAIL_NOTIFICATION_PARAMS::kDocuments ||
           params.ItemPaths.size() == params.ItemNames.size();
}

} // namespace

// The pages are created before the two lists, which are declared after them, so a page's
// constructor may keep the references but not use them.
EmailNotificationWizard::EmailNotificationWizard(QWidget* parent, EMAIL_NOTIFICATION_PARAMS& params,
                                                 EmailNotificationServices& services)
    : PropertySheet(kEmailNotificationCaption, parent), RegisteredPropertySheet(this),
      recipients_(new EmailNotificationPageRecipients(params, services.prompter, addresses_, display_names_)),
      message_(new EmailNotificationPageMessage(params, services, addresses_, display_names_))
{
    AddPage(recipients_);
    AddPage(message_);
    SetWizardMode();
}

EmailNotificationWizard::~EmailNotificationWizard() = default;

int DoEmailNotificationWizard(QWidget* parent, EMAIL_NOTIFICATION_PARAMS& params,
                              EmailNotificationServices& services)
{
    VC_CHECK(WellFormed(params), "DoEmailNotificationWizard");
    EmailNotificationWizard wizard(parent, params, services);
    const int result = wizard.DoModal();
    if (result == kKilledResult)
        return -2;
    return result == kIdWizFinish ? 1 : 0;
}
