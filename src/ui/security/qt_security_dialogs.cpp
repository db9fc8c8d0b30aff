#include "ui/security/qt_security_dialogs.h"

#include "ui/security/passphrase/passphrase_rules.h"
#include "ui/security/security_session.h"

namespace vc::security {

QtSecurityDialogs::QtSecurityDialogs(SecuritySession& session, QWidget* parent)
    : UnavailableSecurityDialogs(session.GetPrompter(), parent), session_(session),
      interim_(session.GetPrompter(), parent)
{}

std::uint32_t QtSecurityDialogs::CheckPassphraseValidity(const COfficeOptions& policy,
                                                         const ObfuscatedString& passphrase,
                                                         const vc::shell::PassphraseContext& context)
{
    return ::CheckPassphraseValidity(policy, passphrase, context.user_name.toStdString(),
                                     context.full_name.toStdString(), context.office_name.toStdString(),
                                     context.email.toStdString(), context.description.toStdString(),
                                     context.telephone.toStdString(), session_.GetSpellChecker());
}

int QtSecurityDialogs::EditOfficeOptions(COfficeOptions& policy, int wizard_mode)
{
    return interim_.EditOfficeOptions(policy, wizard_mode);
}

int QtSecurityDialogs::UserSecurityWizard(bool key_recovered, vellumcrest_user& user, COfficeOptions& policy,
                                          vellumcrest_digital_signature& signature,
                                          ObfuscatedString& new_passphrase,
                                          std::vector<ObfuscatedString>& questions,
                                          std::vector<ObfuscatedString>& answers)
{
    return interim_.UserSecurityWizard(key_recovered, user, policy, signature, new_passphrase, questions,
                                       answers);
}

} // namespace vc::security
