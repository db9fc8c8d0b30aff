// The confirmation of one signature and the Key Signing dialog: the
// transitive box by the other user's role, the signature list that keeps the
// later signature of a user, the refusals before signing, the first
// signature's marks, Cancel's question and the kept placement.
#include "key_signing_bench.h"

#include "ui/components/profile/profile.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_fingerprint_dialog.h"
#include "ui/security/keys/fingerprint_ids.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace vc::test {
namespace key_signing_dialog_test {

using vc::security::CKeySigningDialog;
using vc::security::CKeySigningFingerprintDialog;

// Drives the confirmation of one signature and the Key Signing dialog through the bench's modal
// script. A test queues the windows it expects with the steps to take in them, then DoModal plays
// that script against the real dialog. The steps copy what they see into locals, and the checks
// mostly run after the dialog has returned. The snapshot, the signature list and the records of
// engine calls and questions belong to the test, so they outlive the dialog and show what it left
// behind.
const QString kKeySigningTitle = QStringLiteral("Vellumcrest - Key Signing");

// A missing field gives a text that is not empty, so it cannot pass for a field left blank: in the
// case without a fingerprint the isEmpty checks would then fail.
QString LineText(const QWidget* dialog, int id)
{
    const auto* line = qobject_cast<const QLineEdit*>(FindControl(dialog, id));
    return line != nullptr ? line->text() : QStringLiteral("<no field>");
}

TEST(KeySigningFingerprintDialog, TheTransitiveBoxFollowsTheOtherUsersRoleAndTheAnswer)
{
    // The box starts ticked for an officer such as bob and is greyed and unticked for carol.
    // Transitive() is 1 only for a ticked box answered with Yes: officer and No gives 0 although
    // the box was ticked. Without a fingerprint even officer bob gets an unticked box, though an
    // enabled one, so Yes gives 0.
    const struct
    {
        const char* what;
        const char* other;
        bool fingerprint_given;
        const char* button;
        bool checked, enabled;
        int result;
        std::int32_t transitive;
    } cases[] = {
        {"officer, Yes", "bob", true, "Yes", true, true, kIdOk, 1},
        {"officer, No", "bob", true, "No", true, true, kIdCancel, 0},
        {"plain user, Yes", "carol", true, "Yes", false, false, kIdOk, 0},
        {"engine refuses, the box as designed", "bob", false, "Yes", false, true, kIdOk, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeySigningBench b;
        // The bench's constructor installs this hook, so it is cleared after the bench is built
        // and before the dialog that needs the fingerprint exists.
        if (!c.fingerprint_given)
            b.engine.script.key_set_fingerprint = nullptr;
        const vellumcrest_user& other = *b.users.lookup(c.other, true);
        CKeySigningFingerprintDialog dialog(b.session, *b.users.lookup("alice", true), other, nullptr);
        bool checked = false, enabled = false;
        QString user_name, number, hex;
        // The box and the fields are read while the window is up and before the button is pressed,
        // so they show the opening state and not the effect of the answer.
        b.modal.Expect(kSignKeyTitle)
            .Run([&](QWidget* window) {
                const QAbstractButton* box = ButtonOf(window, vc::security::kIdAllowTransitiveTrust);
                checked = box->isChecked();
                enabled = box->isEnabled();
                user_name = LineText(window, kIdFingerprintUserName);
                number = LineText(window, kIdKeyNumber);
                hex = LineText(window, kIdFingerprintHex);
            })
            .Press(QString::fromLatin1(c.button));
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.Transitive(), c.transitive);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(user_name, QString::fromLatin1(c.other));
        // The key number and the hex text are blank exactly when the engine gave no fingerprint;
        // the user name is shown in both cases.
        EXPECT_EQ(number.isEmpty(), !c.fingerprint_given);
        EXPECT_EQ(hex.isEmpty(), !c.fingerprint_given);
    }
}

// Runs the Key Signing dialog over the bench's snapshot, acting in it, then
// pressing the button given (none: the action ends the dialog itself).
int RunKeySigning(KeySigningBench& b, vc::shell::KeySignatures& signatures,
                  const std::function<void(CKeySigningDialog&)>& act, const QString& end_button,
                  const std::function<void()>& nested = {})
{
    // The dialog works on the bench's own snapshot and on the caller's list, so trust and
    // signatures can be read through the bench during the action and after the dialog is gone.
    CKeySigningDialog dialog(b.users, b.session, QStringLiteral("alice"), QStringLiteral("office"),
                             signatures, nullptr);
    b.modal.Expect(kKeySigningTitle).Run([&](QWidget*) { act(dialog); });
    // With an empty button name no press is queued, and the action has to close the dialog itself
    // or DoModal would not return.
    if (!end_button.isEmpty())
        b.modal.Press(end_button);
    // The windows the action opens come after the dialog's own step.
    if (nested)
        nested();
    // The script has to be complete before this call, since the call returns only when the dialog
    // has ended.
    return dialog.DoModal();
}

// The click returns only after a confirmation it opens has been answered, so the caller can check
// the new trust or title on the next line. Each confirmation needs its own expectation, queued
// through the nested argument of RunKeySigning.
void SignSelected(CKeySigningDialog& dialog, const std::string& name)
{
    SelectUser(dialog.Tree(), name);
    ButtonOf(&dialog, vc::security::kIdSignKey)->click();
}

// Bob is an officer, so the first confirmation is accepted with its box ticked and makes kind 2;
// the second has the box cleared and makes kind 1. Both calls reach the engine, but the list ends
// with one entry for bob.
TEST(KeySigningDialog, SigningTheSameUserTwiceKeepsTheLaterSignatureAndMarksTheFirstChange)
{
    KeySigningBench b;
    vc::shell::KeySignatures signatures;
    QString title_before, title_after;
    bool ok_before = true, ok_after = false;
    std::int32_t bob_trust = 0;
    // Bob first with transitive trust, then plain.
    const int result = RunKeySigning(
        b, signatures,
        [&](CKeySigningDialog& dialog) {
            title_before = dialog.windowTitle();
            ok_before = ButtonOf(&dialog, kIdOk)->isEnabled();
            SignSelected(dialog, "bob");
            // Read between the two signatures, so it shows that the first one alone already raised
            // bob's trust while the dialog was still open.
            bob_trust = b.TrustOf("bob");
            SignSelected(dialog, "bob");
            title_after = dialog.windowTitle();
            ok_after = ButtonOf(&dialog, kIdOk)->isEnabled();
        },
        QStringLiteral("OK"),
        [&] {
            b.modal.Expect(kSignKeyTitle).Press(QStringLiteral("Yes"));
            // The box starts ticked again for the second signature, so it has to be cleared before
            // Yes to get a plain one.
            b.modal.Expect(kSignKeyTitle)
                .Tick(QStringLiteral("Allow transitive trust through this user's key"), false)
                .Press(QStringLiteral("Yes"));
        });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(title_before, kKeySigningTitle);
    EXPECT_EQ(title_after, kKeySigningTitle + "*");
    EXPECT_FALSE(ok_before);
    EXPECT_TRUE(ok_after);
    EXPECT_EQ(bob_trust, kTrustFull) << "the trust is recomputed over the snapshot";
    // The bench records each signature made, in order, while the list below holds only what the
    // dialog kept.
    EXPECT_EQ(b.kinds, (std::vector<std::int32_t>{2, 1}));
    ASSERT_EQ(SignedNames(signatures), std::vector<std::string>{"bob"});
    EXPECT_EQ(signatures[0]->signature.kind, 1) << "the later signature replaced the earlier";
    EXPECT_EQ(signatures[0]->signature.signer_user_name, "alice");
    EXPECT_TRUE(b.prompter.asked().empty());
}

// No confirmation window is scripted here: each refusal has to come as a single message, with no
// engine call, no list entry and OK still disabled.
TEST(KeySigningDialog, SignKeyRefusesOwnDisabledAndKeylessUsersBeforeAnyConfirmation)
{
    // The tree leaves disabled users out, so carol's record is disabled
    // once the tree shows her, as a record can be that is read while shown.
    const struct
    {
        const char* user;
        bool disable;
        const char* text;
        PromptIcon icon;
    } cases[] = {
        {"alice", false, "Your own keys are automatically self-signed.", PromptIcon::Information},
        {"carol", true, "This user is not enabled.", PromptIcon::Warning},
        {"erin", false, "This user does not have a key.", PromptIcon::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        KeySigningBench b;
        vc::shell::KeySignatures signatures;
        // One answer is enough, for the refusal itself. Cancel asks nothing afterwards because
        // nothing was signed, which the count of one question confirms.
        b.prompter.Answer(PromptAnswer::Ok);
        bool ok_enabled = true;
        RunKeySigning(
            b, signatures,
            [&](CKeySigningDialog& dialog) {
                if (c.disable)
                    b.users.lookup(c.user, true)->set_enabled(false);
                SignSelected(dialog, c.user);
                ok_enabled = ButtonOf(&dialog, kIdOk)->isEnabled();
            },
            QStringLiteral("Cancel"));
        ASSERT_EQ(b.prompter.asked().size(), 1u);
        EXPECT_EQ(b.prompter.asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(b.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
        EXPECT_EQ(b.prompter.asked()[0].icon, c.icon);
        EXPECT_FALSE(b.engine.Called("sign_user_key_set"));
        EXPECT_TRUE(signatures.empty());
        EXPECT_FALSE(ok_enabled);
    }
}

// An untouched dialog closes on Cancel at once. After a signature Cancel asks first: No returns to
// the dialog and Yes ends it with the Cancel result.
TEST(KeySigningDialog, CancelAsksOnlyAfterASignatureAndNoKeepsTheDialogOpen)
{
    {
        SCOPED_TRACE("without a signature");
        KeySigningBench b;
        vc::shell::KeySignatures signatures;
        EXPECT_EQ(RunKeySigning(
                      b, signatures, [](CKeySigningDialog&) {}, QStringLiteral("Cancel")),
                  kIdCancel);
        EXPECT_TRUE(b.prompter.asked().empty());
    }
    {
        SCOPED_TRACE("after a signature");
        KeySigningBench b;
        vc::shell::KeySignatures signatures;
        // The answers are used in order, No for the first click on Cancel and Yes for the second.
        b.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
        bool open_after_no = false;
        const int result = RunKeySigning(
            b, signatures,
            [&](CKeySigningDialog& dialog) {
                SignSelected(dialog, "carol");
                ButtonOf(&dialog, kIdCancel)->click();
                // Has to be read between the two clicks, as the second one closes the dialog.
                open_after_no = dialog.isVisible();
                ButtonOf(&dialog, kIdCancel)->click();
            },
            QString(), [&] { b.modal.Expect(kSignKeyTitle).Press(QStringLiteral("Yes")); });
        EXPECT_EQ(result, kIdCancel);
        EXPECT_TRUE(open_after_no);
        ASSERT_EQ(b.prompter.asked().size(), 2u);
        EXPECT_EQ(b.prompter.asked()[0].text,
                  QStringLiteral("Are you sure you want to discard your changes?"));
        EXPECT_EQ(b.prompter.asked()[0].icon, PromptIcon::Question);
        EXPECT_EQ(b.prompter.asked()[0].caption, QStringLiteral("Vellumcrest"));
        // The caller deletes them unless the result is OK.
        EXPECT_EQ(SignedNames(signatures), std::vector<std::string>{"carol"});
    }
}

// No user of the bench has a section path, so the tree has no sections to flatten and the box
// stays disabled.
TEST(KeySigningDialog, WithoutSectionsThereIsNoFlatListToShow)
{
    KeySigningBench b;
    vc::shell::KeySignatures signatures;
    bool box_enabled = true;
    RunKeySigning(
        b, signatures,
        [&](CKeySigningDialog& dialog) {
            box_enabled = ButtonOf(&dialog, vc::security::kIdKeySigningFlatList)->isEnabled();
        },
        QStringLiteral("Cancel"));
    EXPECT_FALSE(box_enabled);
}

TEST(KeySigningDialog, TheFlatListSwitchesWithItsDebugLineAndThePlacementIsKept)
{
    KeySigningBench b;
    // One user in a section is enough to enable the flat list box, and it has to be set before the
    // dialog opens.
    b.users.lookup("carol", true)->set_section_path({"Sales"});
    vc::shell::KeySignatures signatures;
    bool box_enabled = false, box_checked = true;
    QSize resized;
    RunKeySigning(
        b, signatures,
        [&](CKeySigningDialog& dialog) {
            auto* box = ButtonOf(&dialog, vc::security::kIdKeySigningFlatList);
            box_enabled = box->isEnabled();
            box_checked = box->isChecked();
            // Two clicks go from tree to flat and back, and each switch writes one debug line in
            // that order.
            box->click();
            box->click();
            dialog.resize(dialog.width() + 60, dialog.height() + 40);
            resized = dialog.size();
        },
        QStringLiteral("Cancel"));
    EXPECT_TRUE(box_enabled);
    EXPECT_FALSE(box_checked);
    // The count is asserted because the next lines index into the messages.
    ASSERT_EQ(b.session.debug_messages.size(), 2u);
    EXPECT_TRUE(b.session.debug_messages[0].startsWith("Tree->flat flip = "));
    EXPECT_TRUE(b.session.debug_messages[1].startsWith("Flat->tree flip = "));
    EXPECT_TRUE(b.session.debug_messages[1].endsWith("ms"));
    ASSERT_TRUE(
        Profile().GetProfileBinary(QStringLiteral("Dialog Settings"), QStringLiteral("Key Signing Dialog")));

    // A new dialog object over the same bench: it can only take the changed size from the stored
    // placement, not from the first dialog.
    QSize reopened;
    RunKeySigning(
        b, signatures, [&](CKeySigningDialog& dialog) { reopened = dialog.size(); },
        QStringLiteral("Cancel"));
    EXPECT_EQ(reopened, resized);
}

} // namespace key_signing_dialog_test
} // namespace vc::test
