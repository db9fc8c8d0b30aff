// The first-login form: the security wizard accepts a pass phrase only when
// it is given, confirmed and long enough, and hands it back once; cancelling
// it asks first; a killed one answers -2 and hands back nothing; the other
// security dialogs stay unavailable.
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/session_ports/office_options.h"
#include "ui/security/first_login/first_login_security_dialogs.h"
#include "ui/security/first_login/first_login_wizards.h"
#include "ui/shell/ports/port_results.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test {
namespace {

using vc::security::FirstLoginSecurityDialogs;
using vc::security::UserSecurityWizardPage;

// Scripted modal steps drive the first-login security wizard through a shared bench, and the tests
// compare the result code, the pass phrase handed back and the prompts asked. Steps and prompt
// answers are queued before the dialog call, because the call itself plays them and returns when
// the wizard ends. An accepted run hands back the typed text and asks nothing, while cancelled and
// killed runs leave the caller's string empty. A last test calls the remaining dialog functions
// directly, without a modal script.
const QString kWizardTitle = QStringLiteral("Vellumcrest - Security Wizard");

// Types the text into the pass-phrase field of that name, key by key.
ModalScript::Action TypeInto(const char* field, const char* text)
{
    // The lambda keeps the two pointers and reads them when the step runs, so both strings must
    // live until then; the callers pass literals and page constants.
    return [field, text](QWidget* modal) {
        // A failed ASSERT here leaves the lambda only, so the later steps of the script still run.
        auto* edit = modal->findChild<CObfuscatedEdit*>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
}

// Holds what one wizard run needs, so a test that wants a clean start builds a new bench. Members
// are built in declaration order and destroyed in reverse, so the registry must stay above the
// guard that refers to it, and the prompter above the dialogs.
struct FirstLoginBench
{
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    ScriptedPrompter prompter;
    ModalScript modal;
    FirstLoginSecurityDialogs dialogs{prompter};
    COfficeOptions policy;
    vellumcrest_user user;
    vellumcrest_digital_signature signature;
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;

    // The pass phrase is the caller's own string, so a test can look at it after the run; the rest
    // comes from the bench.
    int RunSecurityWizard(ObfuscatedString& passphrase, bool recovered = false)
    {
        return dialogs.UserSecurityWizard(recovered, user, policy, signature, passphrase, questions, answers);
    }
    // Copies the texts in the order the prompts were asked, so an empty result means no question
    // was put to the user.
    std::vector<QString> Prompts() const
    {
        std::vector<QString> texts;
        for (const AskedPrompt& asked : prompter.asked())
            texts.push_back(asked.text);
        return texts;
    }
};

TEST(FirstLoginSecurityWizard, AcceptsOnlyAGivenConfirmedLongEnoughPassPhrase)
{
    const QString empty = QString::fromLatin1(vc::security::kEmptyPasswordText);
    const QString mismatch = QString::fromLatin1(vc::security::kMismatchedPasswordText);
    // The length limit is written out here as 8, so the rows below depend on it: "horse" has 5
    // characters and is refused, "horse 12" has exactly 8 and passes.
    const QString shorter = QStringLiteral("Your new password must be at least 8 characters long");
    const struct
    {
        const char* name;
        const char* typed;
        const char* confirmed;
        QString refusal; // empty: accepted
    } rows[] = {
        {"nothing typed", "", "", empty},
        {"no confirmation", "correct horse", "", mismatch},
        {"another confirmation", "correct horse", "correct house", mismatch},
        {"too short", "horse", "horse", shorter},
        {"just long enough", "horse 12", "horse 12", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bench for each row keeps the script and the recorded prompts of one row out of the
        // next.
        FirstLoginBench b;
        ObfuscatedString passphrase;
        b.modal.Expect(kWizardTitle)
            .Run(TypeInto(UserSecurityWizardPage::kNewPassphraseField, row.typed))
            .Run(TypeInto(UserSecurityWizardPage::kConfirmationField, row.confirmed))
            .Press("Finish");
        // The refusal text doubles as the switch between the two outcomes: the last row's {} gives
        // an empty QString and takes this branch.
        if (row.refusal.isEmpty()) {
            EXPECT_EQ(b.RunSecurityWizard(passphrase), vc::shell::kResultFinish);
            EXPECT_EQ(passphrase.Compare(row.typed), 0);
            EXPECT_TRUE(b.Prompts().empty());
            continue;
        }
        // The page stays open after the refusal; cancelling it then asks first.
        b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
        // Adds to the script begun above, so these steps play after the refused Finish. The
        // answers are used in the same order: Ok closes the refusal, Yes confirms the cancelling.
        b.modal.Run([](QWidget* modal) { EXPECT_TRUE(modal->isVisible()); }).Press("Cancel");
        EXPECT_EQ(b.RunSecurityWizard(passphrase), vc::shell::kResultCancel);
        EXPECT_TRUE(passphrase.IsEmpty());
        // Must stop the test on a wrong count, since the next lines index entries 0 and 1.
        ASSERT_EQ(b.prompter.asked().size(), 2u);
        EXPECT_EQ(b.prompter.asked()[0].text, row.refusal);
        EXPECT_EQ(b.prompter.asked()[0].caption, QString::fromLatin1(vc::security::kInvalidPasswordCaption));
        EXPECT_EQ(b.prompter.asked()[1].text, QString::fromLatin1(vc::security::kCancelFirstLoginText));
    }
}

TEST(FirstLoginSecurityWizard, TheFieldsAreEmptiedOnceThePassPhraseIsTakenAndAKilledWizardGivesNothing)
{
    {
        FirstLoginBench b;
        ObfuscatedString passphrase;
        // Set by a step while the wizard is open and read by the step after Finish, so the check
        // relies on the edit still existing at that point.
        CObfuscatedEdit* field = nullptr;
        b.modal.Expect(kWizardTitle)
            .Run(TypeInto(UserSecurityWizardPage::kNewPassphraseField, "a long pass phrase"))
            .Run(TypeInto(UserSecurityWizardPage::kConfirmationField, "a long pass phrase"))
            .Run([&](QWidget* modal) {
                field = modal->findChild<CObfuscatedEdit*>(UserSecurityWizardPage::kNewPassphraseField);
            })
            .Press("Finish")
            .Run([&](QWidget*) { EXPECT_TRUE(field->SecureText().IsEmpty()); });
        // Passes recovered as true, where the test above leaves it false; the outcome is the same.
        EXPECT_EQ(b.RunSecurityWizard(passphrase, true), vc::shell::kResultFinish);
        EXPECT_EQ(passphrase.Compare("a long pass phrase"), 0);
    }

    FirstLoginBench killed;
    ObfuscatedString nothing;
    killed.modal.Expect(kWizardTitle)
        .Run(TypeInto(UserSecurityWizardPage::kNewPassphraseField, "a long pass phrase"))
        .Run(TypeInto(UserSecurityWizardPage::kConfirmationField, "a long pass phrase"))
        .Run([&](QWidget*) { killed.registry.KillAllPopups(); });
    EXPECT_EQ(killed.RunSecurityWizard(nothing), vc::shell::kResultKilled);
    EXPECT_TRUE(nothing.IsEmpty());
}

TEST(FirstLoginSecurityDialogs, TheOtherDialogsTellTheUserTheyAreNotAvailable)
{
    FirstLoginBench b;
    // One Ok for ManageKeys and one for ChangePassword; the prompt count below confirms that both
    // asked.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    ObfuscatedString passphrase("alice pass phrase");
    // ManageKeys wants a unique_ptr, so it gets a clone and the bench's own user stays in place
    // for ChangePassword.
    std::unique_ptr<vellumcrest_user> user = b.user.clone();
    vc::shell::KeySignatures signatures;
    EXPECT_EQ(b.dialogs.ManageKeys(1, passphrase, user, signatures), vc::shell::kResultCancel);
    EXPECT_EQ(b.dialogs.ChangePassword(1, b.user, b.policy, b.signature), vc::shell::kResultCancel);
    EXPECT_EQ(b.Prompts().size(), 2u);
    // Zero would mean a valid pass phrase to the caller, so this form must answer something else.
    EXPECT_NE(b.dialogs.CheckPassphraseValidity(b.policy, passphrase, {}), 0u);
}

} // namespace
} // namespace vc::test
