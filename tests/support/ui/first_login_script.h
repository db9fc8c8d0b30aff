#pragma once
// The answers a person gives the connect dialog and the first-login forms,
// as steps of a modal script: the pass phrase typed into the connect dialog,
// the first officer's choice of security level, and the new pass phrase
// chosen in the security wizard.
#include <QString>

namespace vc::test {

class ModalScript;

// With work_offline, "Work Offline" is ticked before OK.
void AnswerConnectDialog(ModalScript& script, const QString& passphrase, bool work_offline = false);
// level indexes the policy form's security levels (0 is the first shown).
void AnswerSecurityPolicy(ModalScript& script, int level);
void AnswerSecurityWizard(ModalScript& script, const QString& new_passphrase);

} // namespace vc::test
