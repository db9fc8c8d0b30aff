/*
 * Builds a column of explanatory texts with a help link and a button that shows the policy. The
 * controls are set up once in the constructor; afterwards a click on the button goes through
 * OnViewPolicy to the shared ViewUserSecurityPolicy. Nothing here calls SetNextEnabled, so the
 * page counts as complete from the start.
 */
#include "ui/security/first_login/user_security_page_welcome.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/hyperlink.h"
#include "ui/components/hyperlink/site_link.h"
#include "ui/security/first_login/user_security_ids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::security {

namespace {

QLabel* WelcomeText(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

CUserSecurityPageWelcome::CUserSecurityPageWelcome(const COfficeOptions& policy,
                                                   const vellumcrest_digital_signature& signature,
                                                   SecuritySession& session, const QString& support_address,
                                                   QWidget* parent)
    : CUserSecurityPage(kUserSecurityWelcomeTemplate, kUserSecurityWelcomeImage, kWelcomePageTitle, parent),
      policy_(policy), signature_(signature), session_(session)
{
    Column().addWidget(WelcomeText(kWelcomeDoneText, this));
    Column().addSpacing(8);
    Column().addWidget(WelcomeText(kWelcomeKeysText, this));
    Column().addSpacing(8);
    Column().addWidget(WelcomeText(kWelcomeHelpText, this));
    auto* link = new CHyperLink(this);
    SetControlId(link, kIdSupportLink);
    PointAtWebSiteOrHelp(*link, support_address);
    Column().addWidget(link);
    Column().addSpacing(8);
    Column().addWidget(WelcomeText(kWelcomePolicyText, this));
    auto* view_policy = new QPushButton(QString::fromLatin1(kWelcomeViewPolicyButton), this);
    SetControlId(view_policy, kIdViewPolicy);
    // Keeps the focused button from becoming the dialog's default, so Enter stays with the
    // wizard's own button.
    view_policy->setAutoDefault(false);
    connect(view_policy, &QPushButton::clicked, this, &CUserSecurityPageWelcome::OnViewPolicy);
    auto* row = new QHBoxLayout;
    row->addWidget(view_policy);
    // The stretch takes up the rest of the row, which keeps the button at its natural width on the
    // left.
    row->addStretch();
    Column().addLayout(row);
    Column().addStretch();
}

void CUserSecurityPageWelcome::OnViewPolicy()
{
    // False asks for the whole policy, where the password page passes true for the password part.
    // With no policy set, the call shows a message instead.
    ViewUserSecurityPolicy(session_, *this, policy_, signature_, false);
}

} // namespace vc::security
