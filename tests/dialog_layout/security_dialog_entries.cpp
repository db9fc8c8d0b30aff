// The security dialogs: key signing, fingerprints and signatures, the
// security policy, pass phrases, password reset, account recovery and the
// first login's wizard.
#include "dialog_layout/dialog_catalogue.h"
#include "engine/crypto/keys/vellumcrest_fingerprint_text.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/ui/first_login_script.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/account_recovery/account_recovery_bench.h"
#include "ui/security/account_recovery/account_recovery_enrollment_dialog.h"
#include "ui/security/first_login/user_security_dlg.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/key_signing/key_signing_bench.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_fingerprint_dialog.h"
#include "ui/security/key_signing/key_signing_on_demand_dialog.h"
#include "ui/security/keys/fingerprint_dialog.h"
#include "ui/security/keys/keys_bench.h"
#include "ui/security/keys/manage_keys_dialog.h"
#include "ui/security/keys/signature_dialog.h"
#include "ui/security/passphrase/change_password_dialog.h"
#include "ui/security/passphrase/passphrase_dialogs_bench.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_bench.h"
#include "ui/security/password_reset/password_reset_enrollment_dialog.h"
#include "ui/security/password_reset/reset_coordinator_target_dialog.h"
#include "ui/security/password_reset/reset_coordinator_wizard.h"
#include "ui/security/policy_editor/office_options_launchers.h"
#include "ui/security/policy_editor/policy_editor_bench.h"
#include "ui/security/qt_security_dialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>
#include <QWizard>

#include <array>
#include <cstdint>

namespace vc::test {

namespace {

// The same fingerprint every run: the bench's keys are new each run, and
// the digits of a fingerprint differ in width, so that a dialog sized to
// show one would come out a different size each run.
bool FixedFingerprint(const vellumcrest_key_set& /*key_set*/, std::string& hex_text, std::string& word_text)
{
    // Both texts are made from these same twenty bytes by the ordinary formatting functions, so
    // the hex and the words agree and have the usual shape. The key set passed in plays no part.
    constexpr std::array<std::uint8_t, 20> kFingerprint = {0x8D, 0xE7, 0x05, 0x4C, 0xB8, 0x1E, 0xA6,
                                                           0x1E, 0x42, 0x0F, 0x77, 0x91, 0x3A, 0x2B,
                                                           0x76, 0x87, 0x63, 0x4D, 0x0E, 0x90};
    hex_text = FormatFingerprintHex(kFingerprint.data(), kFingerprint.size());
    word_text = FormatFingerprintWords(kFingerprint.data(), kFingerprint.size());
    return true;
}

// Gives each name a full share in a new list. No names give an empty list.
vellumcrest_object_share_list FullShares(const std::vector<std::string>& names)
{
    vellumcrest_object_share_list list;
    for (const std::string& name : names)
        list.set_full_share(name);
    return list;
}

// The pass phrase typed into the check, then OK.
DialogAnswer PassTheCheck(const char* passphrase)
{
    // The class name says which window the answer is meant for, and the function acts on it. Only
    // the pointer to the pass phrase is captured, so the text must live as long as the answer
    // does; the callers pass string literals.
    return {"PasswordCheckDialog", [passphrase](QWidget& window) {
                for (auto* edit : window.findChildren<CObfuscatedEdit*>())
                    edit->SetText(ObfuscatedString(passphrase));
                // Pressed last, since OK submits what the fields hold at that moment.
                PressButton(window, QStringLiteral("OK"));
            }};
}

// The user security wizard's pages filled as a person fills them, so that
// Next leads on.
void FillSecurityWizardPage(QWidget& window)
{
    // The same function serves each page of the wizard: it looks for all the controls it knows and
    // acts on those the current page has. A window that is not a wizard, or a wizard with no
    // current page, is left alone.
    auto* wizard = qobject_cast<QWizard*>(&window);
    QWidget* page = wizard != nullptr ? wizard->currentPage() : nullptr;
    if (page == nullptr)
        return;
    // The cast passes a null from FindControl through, so a page without this button skips the
    // click.
    if (auto* read_me = qobject_cast<QAbstractButton*>(FindControl(page, security::kIdReadMe)))
        read_me->click();
    // The name must match the user the wizard entry creates below, which is "alice".
    const QString passphrase = ChosenPassphraseOf("alice");
    // The same text goes into both fields, because the confirmation has to equal the new pass
    // phrase. It is typed as key presses, so the page sees the input as it would from a keyboard.
    for (const int id : {security::kIdNewPassphrase, security::kIdConfirmPassphrase}) {
        if (auto* field = qobject_cast<CObfuscatedEdit*>(FindControl(page, id)))
            QTest::keyClicks(field, passphrase);
    }
    // Each of the five rows pairs a question box with an answer field by position in the two id
    // tables. A row with either one missing is passed over.
    for (int row = 0; row < 5; ++row) {
        auto* box = qobject_cast<QComboBox*>(FindControl(page, security::kQuestionBoxIds[row]));
        auto* answer = qobject_cast<CObfuscatedEdit*>(FindControl(page, security::kAnswerFieldIds[row]));
        if (box == nullptr || answer == nullptr)
            continue;
        // Each row takes the list item at its own position, so the rows don't all ask the first
        // question. Where the list is too short a question is made up: with two items, row 1 takes
        // the second item and row 2 gets "Question 3?".
        box->setEditText(box->count() > row ? box->itemText(row)
                                            : QStringLiteral("Question %1?").arg(row + 1));
        QTest::keyClicks(answer, QString::fromLatin1(kScriptAnswers[row]));
    }
    // Delivers the events queued by the typing before returning, so the page has caught up when
    // the caller goes on to Next.
    QCoreApplication::sendPostedEvents();
}

// Carol chosen in the users tree of the page shown, where there is one.
void ChooseCarol(QWidget& window)
{
    // Works on the active page of a property sheet. Any other window, or a sheet with no active
    // page, is left as it is.
    auto* sheet = qobject_cast<PropertySheet*>(&window);
    QWidget* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
    if (page == nullptr)
        return;
    // A page may hold several trees or none. Carol is selected in each tree that lists her, and a
    // tree without her keeps its selection.
    for (CUsersTreeCtrl* tree : page->findChildren<CUsersTreeCtrl*>()) {
        if (HTREEITEM item = tree->FindUserItem("carol"))
            tree->SetCurrentItem(item);
    }
    // Lets whatever the selection has queued take effect before the caller moves on.
    QCoreApplication::sendPostedEvents();
}

// The stored answers typed, where the page asks for them.
void TypeStoredAnswers(QWidget& window)
{
    // Row n gets stored answer n. These are the same answers the coordinator wizard's entry gives
    // to the engine's script, so what is typed agrees with what the engine holds.
    for (std::size_t row = 0; row < kStoredAnswers.size(); ++row) {
        if (CObfuscatedEdit* field = AnswerField(&window, static_cast<int>(row)))
            field->SetText(ObfuscatedString(kStoredAnswers[row].c_str()));
    }
}

// Alice the coordinator of carol's recovery; carol's agents bob, dave and
// frank, two of whom disclosed their splits to her when `enough`.
void RunRecoveryCoordinatorWizard(QWidget& main_window, bool enough_disclosed)
{
    // The two recovery entries below share this body and differ only in the flag: it decides
    // whether the wizard ends on the page that asks agents or on the one that recovers, as their
    // class lists show.
    RecoveryBench b;
    // The lookup result is used without a check, so the bench must already hold alice and carol.
    b.users.lookup("alice", true)->set_security_officer(true);
    vellumcrest_user& carol = *b.users.lookup("carol", true);
    RecoveryBench::MarkEnrolled(carol, {"bob", "dave", "frank"});
    // Two of the three agents are needed. With bob and frank disclosed the count is 2 and the
    // threshold is met; without them it is 0, and agents still have to be asked.
    carol.master_keys().account_recovery.threshold = 2;
    if (enough_disclosed) {
        for (const char* agent : {"bob", "frank"})
            carol.master_keys().account_recovery.set_disclosure(agent, "alice", 0, ClearBuffer());
    }
    // The wizard needs these variables to work on, but nothing reads them afterwards: the entry is
    // there to show the windows, not to test the result.
    ObfuscatedString passphrase;
    QString target;
    bool enough = false;
    QStringList agents;
    bool send = false;
    security::QtSecurityDialogs dialogs(b.session, &main_window);
    dialogs.AccountRecoveryCoordinatorWizard(passphrase, b.users, target, enough, agents, send);
}

// Alice an officer; bob and carol enrolled in password reset, naming alice.
void AddResetTargets(ResetBench& b, vellumcrest_user_info& users)
{
    // Set before the clone below, so that the copy placed among the users is an officer too.
    b.alice->set_security_officer(true);
    users.add(b.alice->clone());
    for (const char* name : {"bob", "carol"}) {
        // Each user gets a pass phrase built from the name, such as "bob pass phrase", and keys of
        // their own.
        auto user =
            make_user_with_keys(b.keys.crypto, name, (std::string(name) + " pass phrase").c_str(), 1, 0);
        user->set_full_name(std::string(name) + " full");
        b.Enroll(*user);
        // Done after the enrolment and addressed to alice's current key set, which makes her the
        // coordinator for this user. The result is dropped on purpose, hence the cast.
        static_cast<void>(user->master_keys().distribute_other_half_for_password_reset(
            b.keys.crypto, b.alice->get_key_set(b.alice->get_key_index())));
        // Ownership passes to the list here and the local pointer is left empty, so every change
        // to the user has to come before this line.
        users.add(std::move(user));
    }
}

// Every entry builds a new bench inside its own function, so nothing one dialog changes carries
// over to the next. The modal call returns only when the dialog closes, and the locals declared
// before the dialog outlive it.
std::vector<DialogEntry> KeyEntries()
{
    return {
        {"Key Signing",
         {"CKeySigningDialog"},
         [](QWidget& main_window) {
             KeySigningBench b;
             vc::shell::KeySignatures signatures;
             security::CKeySigningDialog dialog(b.users, b.session, QStringLiteral("alice"),
                                                QStringLiteral("office"), signatures, &main_window);
             dialog.DoModal();
         }},
        {"Sign Key",
         {"CKeySigningFingerprintDialog"},
         [](QWidget& main_window) {
             KeySigningBench b;
             // Installed before the dialog is built, so a fingerprint asked for during
             // construction is already the fixed one.
             b.engine.script.key_set_fingerprint = &FixedFingerprint;
             security::CKeySigningFingerprintDialog dialog(b.session, *b.users.lookup("alice", true),
                                                           *b.users.lookup("bob", true), &main_window);
             dialog.DoModal();
         }},
        {"Untrusted Users",
         {"CKeySigningOnDemandDialog"},
         [](QWidget& main_window) {
             KeySigningBench b;
             // The on-demand dialog is given a share list with three users in it, alice herself
             // among them.
             auto list = FullShares({"alice", "bob", "carol"});
             vc::shell::KeySignatures signatures;
             security::CKeySigningOnDemandDialog dialog(b.session, b.users, true, list, signatures,
                                                        &main_window);
             dialog.DoModal();
         }},
        {"Key Fingerprint",
         {"CFingerprintDialog", "CFingerprintPageKey", "CFingerprintPageTrust", "CFingerprintPageRecovery"},
         [](QWidget& main_window) {
             KeysBench b;
             vellumcrest_user& bob = b.AddUser("bob", 2);
             security::DoFingerprintDialog(b.session, &main_window, bob, -1);
         }},
        {"Signature",
         {"CSignatureDialog"},
         [](QWidget& main_window) {
             KeysBench b;
             vellumcrest_user& olga = b.AddUser("olga");
             vellumcrest_digital_signature signature;
             // The signer's name and key index point at the user made above, who is passed to the
             // dialog along with the signature.
             signature.signer_user_name = "olga";
             signature.key_index = 0;
             // A constant, not the current time, so that any date the dialog shows has the same
             // text in every run.
             signature.time = 1234567890;
             security::CSignatureDialog dialog(
                 &main_window, b.session,
                 QStringLiteral("This digital signature applies to the share group."), olga, signature);
             dialog.DoModal();
         }},
        {"Manage Keys",
         {"PasswordCheckDialog", "CManageKeysDialog"},
         [](QWidget& main_window) {
             ResetBench b;
             // The dialog works on a copy, so the bench's own alice keeps her keys as they were.
             // The owning pointer is passed by reference, which means the dialog may replace the
             // user it holds.
             std::unique_ptr<vellumcrest_user> slot = b.alice->clone();
             vc::shell::KeySignatures signatures;
             security::CManageKeysDialog dialog(0, b.session, b.passphrase, slot, signatures, {},
                                                &main_window);
             dialog.DoModal();
         },
         {PassTheCheck("alice pass phrase")}},
    };
}

// The first two entries open the same editor in its two forms, as a wizard and as plain pages; the
// last two show the same summary class with different contents.
std::vector<DialogEntry> PolicyEntries()
{
    return {
        {"Security Policy Wizard",
         {"COfficeOptionsDlg", "COfficeOptionsSecurityLevelPage", "COfficeOptionsKeyPage",
          "COfficeOptionsPassphrasePage", "COfficeOptionsMiscPage"},
         [](QWidget& main_window) {
             policy_editor::PolicyEditorBench b;
             // The bench's policy is changed to one not yet set, with no level chosen. Together
             // with the true argument this gives the wizard form, whose class list has the
             // security level page that the next entry lacks.
             b.policy.PolicySet = false;
             b.policy.SecurityLevel = -1;
             security::DoEditOfficeOptionsDlg(&b.session, &b.policy, true, &main_window);
         }},
        {"Security Policy",
         {"COfficeOptionsDlg", "COfficeOptionsKeyPage", "COfficeOptionsPassphrasePage",
          "COfficeOptionsMiscPage"},
         [](QWidget& main_window) {
             policy_editor::PolicyEditorBench b;
             security::DoEditOfficeOptionsDlg(&b.session, &b.policy, false, &main_window);
         }},
        {"Security Policy summary",
         {"COfficeOptionsSummaryDlg"},
         [](QWidget& main_window) {
             policy_editor::PolicyEditorBench b;
             // A default signature, with no signer filled in, is enough for the summary.
             const vellumcrest_digital_signature signature;
             security::DoViewOfficeOptionsDlg(&b.session, &main_window, &b.policy, &signature, false);
         }},
        {"Password Policy summary",
         {"COfficeOptionsSummaryDlg"},
         [](QWidget& main_window) {
             policy_editor::PolicyEditorBench b;
             const vellumcrest_digital_signature signature;
             // Differs from the entry above only in the last argument, which turns the security
             // policy summary into the password policy one.
             security::DoViewOfficeOptionsDlg(&b.session, &main_window, &b.policy, &signature, true);
         }},
    };
}

// The first two entries show a single dialog each. The third walks through a wizard and so also
// names a function that fills its pages.
std::vector<DialogEntry> PassphraseEntries()
{
    return {
        {"Password Check",
         {"PasswordCheckDialog"},
         [](QWidget& main_window) {
             PassphraseDialogsBench b;
             security::PasswordCheckDialog dialog(b.session, &main_window);
             dialog.DoModal();
         }},
        {"Change Password",
         {"CChangePasswordDlg"},
         [](QWidget& main_window) {
             PassphraseDialogsBench b;
             vellumcrest_user user;
             user.set_username("bobby");
             user.set_full_name("Ann Other");
             COfficeOptions policy;
             policy.PolicySet = true;
             vellumcrest_digital_signature signature;
             // The answer is lined up before the dialog exists, so that a prompt raised while it
             // is built or run doesn't wait for a person.
             b.prompter.Answer(PromptAnswer::Ok);
             security::CChangePasswordDlg dialog(security::CChangePasswordDlg::kModeExpired, user, policy,
                                                 signature, b.session, &main_window);
             dialog.DoModal();
         }},
        {"First login's security wizard",
         {"CUserSecurityDlg", "CUserSecurityPageFirst", "CUserSecurityPagePassword", "CUserSecurityPageQA",
          "CUserSecurityPageWelcome"},
         [](QWidget& main_window) {
             PassphraseDialogsBench b;
             vellumcrest_user user;
             // FillSecurityWizardPage types the pass phrase chosen for this same name, so the two
             // must be changed together.
             user.set_username("alice");
             user.set_officename("office");
             COfficeOptions policy;
             // The policy is filled in before the wizard starts, because the wizard takes it as
             // given and the class list above names the pages expected under it.
             policy.PolicySet = true;
             policy.SecurityLevel = 0;
             policy.PasswordResetMode = 1;
             const vellumcrest_digital_signature signature;
             // Start empty and are handed to the wizard to receive what was entered; nothing reads
             // them once it closes.
             ObfuscatedString passphrase;
             std::vector<ObfuscatedString> questions;
             std::vector<ObfuscatedString> answers;
             security::DoUserSecurityWizard(user, policy, signature, b.session, &main_window,
                                            QStringLiteral("https://support.example/"), passphrase, questions,
                                            answers);
         },
         {},
         &FillSecurityWizardPage},
    };
}

// The entries cover both sides of a reset: a user enrolling, then a coordinator choosing whom to
// help and going through the questions.
std::vector<DialogEntry> ResetEntries()
{
    return {
        {"Password Reset Enrollment",
         {"PasswordResetEnrollmentDialog"},
         [](QWidget& main_window) {
             ResetBench b;
             // Queued ahead of the dialog, as in the change password entry, so that a prompt finds
             // its reply waiting.
             b.prompter.Answer(PromptAnswer::Ok);
             security::PasswordResetEnrollmentDialog dialog(1, *b.alice, b.passphrase, b.session,
                                                            &main_window);
             dialog.DoModal();
         }},
        {"Password Reset Coordinator",
         {"PasswordCheckDialog", "PasswordResetCoordinatorTargetSelectionDialog"},
         [](QWidget& main_window) {
             ResetBench b;
             vellumcrest_user_info users;
             // The list must be filled before the dialog is built on it. It then offers bob and
             // carol, who both name alice as coordinator.
             AddResetTargets(b, users);
             QString chosen;
             security::PasswordResetCoordinatorTargetSelectionDialog dialog(users, &main_window, chosen,
                                                                            b.session);
             dialog.DoModal();
         },
         {PassTheCheck("alice pass phrase")}},
        {"Password Reset Coordinator Wizard",
         {"PasswordResetCoordinatorWizard", "PasswordResetCoordinatorPageQuestions",
          "PasswordResetCoordinatorPageFinal"},
         [](QWidget& main_window) {
             ResetBench b;
             // The script must have its questions and answers before the wizard opens.
             // TypeStoredAnswers later types this same set of answers into the page.
             b.engine.script.coordinator_reset_questions = kStoredQuestions;
             b.engine.script.coordinator_reset_answers = kStoredAnswers;
             // Bob is made on the spot and does not go through the bench's enrolment; the
             // questions and answers come from the script, not from him.
             std::unique_ptr<vellumcrest_user> bob =
                 make_user_with_keys(b.keys.crypto, "bob", "bob pass phrase", 1, 0);
             ObfuscatedString temporary;
             security::DoPasswordResetCoordinatorWizard(temporary, &main_window, b.session, *bob);
         },
         {},
         &TypeStoredAnswers},
    };
}

// The wizard entries here need two kinds of help: an answer for the password check that comes up
// first, and ChooseCarol for the pages with a users tree.
std::vector<DialogEntry> RecoveryEntries()
{
    return {
        {"Account Recovery Enrollment",
         {"AccountRecoveryEnrollmentDialog"},
         [](QWidget& main_window) {
             RecoveryBench b;
             vc::shell::KeySignatures signatures;
             b.prompter.Answer(PromptAnswer::Ok);
             security::AccountRecoveryEnrollmentDialog dialog(1, *b.record, b.session, b.users, signatures,
                                                              &main_window);
             dialog.DoModal();
         }},
        {"Account Recovery Agent Wizard",
         {"PasswordCheckDialog", "AccountRecoveryAgentWizard", "AccountRecoveryAgentPageUsers",
          "AccountRecoveryAgentPageCoordinators"},
         [](QWidget& main_window) {
             RecoveryBench b;
             // Carol's two agents are made officers first, and then she is enrolled with them.
             // Alice, who is logged in, is thus one of the agents, and carol is a user she can act
             // for.
             for (const char* name : {"alice", "bob"})
                 b.users.lookup(name, true)->set_security_officer(true);
             RecoveryBench::MarkEnrolled(*b.users.lookup("carol", true), {"alice", "bob"});
             // Working variables for the wizard, dropped when it returns. The target is left empty
             // because ChooseCarol makes the choice in the window.
             QStringList chosen;
             QString target;
             QStringList earlier;
             vc::shell::KeySignatures signatures;
             security::QtSecurityDialogs dialogs(b.session, &main_window);
             dialogs.AccountRecoveryAgentWizard(chosen, b.users, target, earlier, signatures);
         },
         {PassTheCheck("alice pass phrase")},
         &ChooseCarol},
        {"Account Recovery Coordinator Wizard, agents to ask",
         {"PasswordCheckDialog", "AccountRecoveryCoordinatorWizard", "AccountRecoveryCoordinatorPageUsers",
          "AccountRecoveryCoordinatorPageAgents", "AccountRecoveryCoordinatorPageRequest"},
         [](QWidget& main_window) { RunRecoveryCoordinatorWizard(main_window, false); },
         {PassTheCheck("alice pass phrase")},
         &ChooseCarol},
        {"Account Recovery Coordinator Wizard, enough agents",
         {"PasswordCheckDialog", "AccountRecoveryCoordinatorWizard", "AccountRecoveryCoordinatorPageUsers",
          "AccountRecoveryCoordinatorPageAgents", "AccountRecoveryCoordinatorPageRecover"},
         [](QWidget& main_window) { RunRecoveryCoordinatorWizard(main_window, true); },
         {PassTheCheck("alice pass phrase")},
         &ChooseCarol},
    };
}

} // namespace

// Joins the groups into one list. The order of the functions below is the order of the entries,
// and a new group has to be added there to be included.
std::vector<DialogEntry> SecurityDialogEntries()
{
    std::vector<DialogEntry> entries;
    for (std::vector<DialogEntry> (*group)() :
         {&KeyEntries, &PolicyEntries, &PassphraseEntries, &ResetEntries, &RecoveryEntries}) {
        // Each group returns its vector by value, and the loop keeps that temporary alive until it
        // ends. The entries can therefore be moved out of it instead of copied.
        for (DialogEntry& entry : group())
            entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace vc::test
