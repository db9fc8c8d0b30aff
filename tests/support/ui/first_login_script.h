#pragma once
// The answers a person gives the connect dialog and the first-login forms,
// as steps of a modal script: the pass phrase typed into the connect dialog,
// the first officer's choice of security level, and the new pass phrase
// chosen in the security wizard.
//
// The policy wizard is answered page by page: the security level, the keys
// (password reset and account recovery as asked), the passwords and the miscellaneous page, then
// Finish; a value left at 0 keeps what the page offers.
//
// The user security wizard is answered page by page too: Next, the advice,
// the pass phrase twice and Next; with password reset compulsory the advice
// of that page, five questions (the first five offered, else typed ones) with
// their answers, and Next; then Finish.
#include <QString>

#include <string>

namespace vc::test {

class ModalScript;

// With work_offline, "Work Offline" is ticked before OK.
void AnswerConnectDialog(ModalScript& script, const QString& passphrase, bool work_offline = false);
struct SecurityPolicyAnswers
{
    int level = 0; // 0 AES-128, 1 AES-192, 2 AES-256
    int key_expiry_months = 0;
    int minimum_password_length = 0;
    bool enable_password_reset = false;
    // Account recovery with this many agents, of whom the threshold are
    // needed; 0 leaves it off.
    int recovery_total = 0;
    int recovery_threshold = 0;
};

void AnswerSecurityPolicy(ModalScript& script, int level);
void AnswerSecurityPolicy(ModalScript& script, const SecurityPolicyAnswers& answers);
// With a picture path, the wizard is saved there as a picture once the pass
// phrase is typed on its password page.
void AnswerSecurityWizard(ModalScript& script, const QString& new_passphrase, bool password_reset = false,
                          const QString& password_page_picture = {});

// The pass phrase a user chooses at the first login: it meets the default
// rules (no piece of the user's name or of a temporary pass phrase, three
// kinds of characters, a phrase of words) and ends in the user's initial.
QString ChosenPassphraseOf(const std::string& user);
// The answers the script gives to the five questions, in row order.
inline constexpr const char* kScriptAnswers[5] = {"Ultramarine", "Kettering", "Saxophone", "Quokka",
                                                  "Pemberton"};

} // namespace vc::test
