#pragma once
// The answers a person gives the connect dialog and the first-login forms,
// as steps of a modal script: the pass phrase typed into the connect dialog,
// the first officer's choice of security level, and the new pass phrase
// chosen in the security wizard.
//
// The policy wizard is answered page by page: the security level, the keys
// (password reset off), the passwords and the miscellaneous page, then
// Finish; a value left at 0 keeps what the page offers.
#include <QString>

namespace vc::test {

class ModalScript;

// With work_offline, "Work Offline" is ticked before OK.
void AnswerConnectDialog(ModalScript& script, const QString& passphrase, bool work_offline = false);
struct SecurityPolicyAnswers
{
    int level = 0; // 0 AES-128, 1 AES-192, 2 AES-256
    int key_expiry_months = 0;
    int minimum_password_length = 0;
};

void AnswerSecurityPolicy(ModalScript& script, int level);
void AnswerSecurityPolicy(ModalScript& script, const SecurityPolicyAnswers& answers);
void AnswerSecurityWizard(ModalScript& script, const QString& new_passphrase);

} // namespace vc::test
