/*
 * Builds a page of one word-wrapped label with a stretch under it; it never calls SetNextEnabled,
 * so Next keeps the base class's initial enabled state.
 */
#include "ui/security/first_login/user_security_page_first.h"

#include "ui/security/first_login/user_security_ids.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vc::security {

CUserSecurityPageFirst::CUserSecurityPageFirst(QWidget* parent)
    : CUserSecurityPage(kUserSecurityFirstTemplate, kUserSecurityFirstImage, kFirstPageTitle, parent)
{
    auto* text = new QLabel(QString::fromLatin1(kFirstPageText), this);
    text->setWordWrap(true);
    Column().addWidget(text);
    Column().addStretch();
}

} // namespace vc::security
