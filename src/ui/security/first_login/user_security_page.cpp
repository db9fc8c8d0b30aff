/*
 * Gives the wizard's pages a common column and completion state, and opens the policy summary for
 * them. Pages add their controls to Column() and report through SetNextEnabled, whose stored flag
 * isComplete returns. ViewUserSecurityPolicy is a free function that works only on what it is
 * given.
 */
#include "ui/security/first_login/user_security_page.h"

#include "ui/components/ports/prompter.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_launchers.h"
#include "ui/security/security_session.h"

#include <QVBoxLayout>

namespace vc::security {

void ViewUserSecurityPolicy(SecuritySession& session, QWidget& parent, const COfficeOptions& policy,
                            const vellumcrest_digital_signature& signature, bool password_only)
{
    if (policy.PolicySet) {
        DoViewOfficeOptionsDlg(&session, &parent, &policy, &signature, password_only);
        return;
    }
    session.GetPrompter().Prompt(&parent, QString::fromLatin1(kNoPolicyText),
                                 QString::fromLatin1(kMessageCaption), PromptIcon::Information,
                                 PromptButtons::Ok);
}

CUserSecurityPage::CUserSecurityPage(int template_id, int image_id, const char* caption, QWidget* parent)
    : CbmpPropertyPageFixedSize(image_id, parent), caption_(QString::fromLatin1(caption)),
      column_(new QVBoxLayout(this))
{
    setObjectName(QString::number(template_id));
    // The top margin comes to 60 + 8 = 68, which starts the controls below the banner.
    column_->setContentsMargins(12, kBannerHeight + 8, 12, 4);
}

void CUserSecurityPage::SetNextEnabled(bool enabled)
{
    if (next_enabled_ == enabled)
        return;
    // The flag is stored before the signal, since the wizard answers completeChanged by asking
    // isComplete again.
    next_enabled_ = enabled;
    emit completeChanged();
}

} // namespace vc::security
