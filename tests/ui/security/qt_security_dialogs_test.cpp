// The program's security dialogs under the login-time checks: a pass phrase
// accepted under an earlier policy is re-stamped without a dialog when it
// meets the new rules, and sent to the change-password dialog in mode 2
// when it does not.
#include "support/shell/fake_security_session.h"
#include "support/shell/unavailable_command.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/spelling/spell_checker.h"
#include "ui/components/spelling/word_list_fixtures.h"
#include "ui/security/passphrase/change_password_dialog.h"
#include "ui/security/qt_security_dialogs.h"
#include "ui/shell/login_checks/login_checks_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test {
namespace {

// Runs the login-time checks with the real QtSecurityDialogs over a fake session, for a user whose
// pass phrase is reported as obsolete. The order of the members matters: the session takes the
// spell checker, the dialogs take the session and the checks take the dialogs, so each must be
// built after what it refers to and destroyed before it.
struct ObsoletePassphraseBench : LoginChecksBench
{
    explicit ObsoletePassphraseBench(const char* passphrase)
    {
        Answers()["user_has_obsolete_passphrase"] = true;
        harness.engine.script.current_passphrase = passphrase;
        harness.engine.script.current_user->set_full_name("Alice Liddell");
    }

    SpellChecker spell_checker{ReaderOf(PackWordList(WordListText({"harbour", "lamp", "quiet"})))};
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    FakeSecuritySession session{harness.engine, spell_checker, harness.prompter, harness.waits,
                                harness.beeper};
    vc::security::QtSecurityDialogs dialogs{session};
    vc::shell::LoginTimeChecks program_checks{
        {harness.frame, harness.engine, dialogs, pump, harness.prompter, harness.waits}};
};

// Success shows in four ways: the checks return true, the engine receives the snapshot call, one
// entry of type 0 is queued, and the prompter was asked nothing.
TEST(QtSecurityDialogs, APassPhraseThatMeetsAChangedPolicyIsReStampedWithoutADialog)
{
    ObsoletePassphraseBench b("Quiet7Harbour!Lamp");
    ASSERT_TRUE(b.program_checks.DoLoginTimeChecks());
    EXPECT_TRUE(b.harness.engine.Called("change_user_passphrase_policy_snapshot"));
    EXPECT_EQ(b.QueuedTypes(), std::vector<std::int32_t>{0});
    EXPECT_TRUE(b.harness.prompter.asked().empty());
    EXPECT_FALSE(b.Disconnected());
}

TEST(QtSecurityDialogs, APassPhraseThatBreaksAChangedPolicyGoesToTheChangePasswordDialog)
{
    struct Case
    {
        const char* what;
        const char* passphrase;
    };
    // In the second row "Lidd" from the full name Alice Liddell reads "ddiL" backwards, and that
    // stands inside "llddiL". The last row has only four characters.
    const Case cases[] = {
        {"a piece of the user name", "Quiet7Alice!Lamp"},
        {"a piece of the full name reversed", "Quiet7llddiL!Lamp"},
        {"too short", "Qu7!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObsoletePassphraseBench b(c.passphrase);
        // The notice of mode 2, then Yes to the question before Cancel.
        b.harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
        // Stays at -1 if the dialog never opens, so the mode check below cannot pass by accident.
        int mode = -1;
        // The mode is read inside the script, while the window is still open, and Cancel is
        // pressed only after that.
        b.harness.modal.Expect(QStringLiteral("Vellumcrest - Change Password"))
            .Run([&](QWidget* window) {
                mode = qobject_cast<vc::security::CChangePasswordDlg*>(window)->Mode();
            })
            .Press(QStringLiteral("Cancel"));
        EXPECT_FALSE(b.program_checks.DoLoginTimeChecks());
        EXPECT_TRUE(b.harness.modal.finished());
        EXPECT_EQ(mode, vc::security::CChangePasswordDlg::kModeNotCompliant);
        // An ASSERT, because front() below needs at least one recorded prompt.
        ASSERT_EQ(b.harness.prompter.asked().size(), 2u);
        EXPECT_NE(b.harness.prompter.asked().front().text,
                  QString::fromLatin1(vc::shell::kUnavailableCommandText));
        // After Cancel the old pass phrase must not be stamped as meeting the new policy: no
        // snapshot call, nothing queued, and the session ends disconnected.
        EXPECT_FALSE(b.harness.engine.Called("change_user_passphrase_policy_snapshot"));
        EXPECT_TRUE(b.QueuedTypes().empty());
        EXPECT_TRUE(b.Disconnected());
    }
}

TEST(QtSecurityDialogs, ThePassPhraseCheckUsesTheSessionsSpellChecker)
{
    // The bench's own pass phrase plays no part here, since each check is handed its text
    // directly.
    ObsoletePassphraseBench b("unused");
    COfficeOptions policy;
    policy.AllowPhrases = false;
    vc::shell::PassphraseContext context;
    context.user_name = QStringLiteral("alice");
    // Of the three listed words only "quiet" is still spelled out, the others being broken by an
    // x, and it alone gives 0x8. The next call breaks it too and gets 0, so the bit comes from the
    // session's word list and not from another rule.
    EXPECT_EQ(b.dialogs.CheckPassphraseValidity(policy, ObfuscatedString("Quiet7Hxrbor!Lxmp"), context),
              0x8u);
    EXPECT_EQ(b.dialogs.CheckPassphraseValidity(policy, ObfuscatedString("Qxiet7Hxrbor!Lxmp"), context), 0u);
    // The user name is matched as UTF-8 bytes, its spaces taken out.
    context.user_name = QStringLiteral("J\u00F6rg N");
    EXPECT_EQ(b.dialogs.CheckPassphraseValidity(policy, ObfuscatedString("Qxiet7J\xC3\xB6rgN!"), context),
              0x20u);
}

} // namespace
} // namespace vc::test
