// The key management dialog: its rows, one generation per run, the
// re-enrolment a required password reset asks for, the enrolments new keys
// end and their renewal, and the ways out of the expired-keys mode.
#include "password_reset_bench.h"

#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/security/keys/manage_keys_dialog.h"
#include "ui/security/keys/manage_keys_ids.h"
#include "ui/security/keys/manage_keys_rows.h"
#include "ui/security/qt_security_dialogs.h"
#include "ui/shell/ports/port_results.h"

#include "engine/objects/users/vellumcrest_user_info.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::security::CManageKeysDialog;
using vc::security::ManageKeysRows;

// The title while nothing has changed; after a generation the dialog appends " *" to it.
const QString kManageKeysTitle = QStringLiteral("Vellumcrest - Manage Keys");
// The prompt texts are compared whole, so wording, punctuation and the double space between these
// sentences all count.
const QString kExpiredText =
    QStringLiteral("Your public keys have expired.  You must generate new keys at this time.");
const QString kEndedResetText =
    QStringLiteral("Your new keys have ended your Password Reset enrollment. You must enroll again.");
const QString kEndedRecoveryText =
    QStringLiteral("Your new keys have ended your Account Recovery enrollment. You must enroll again.");
const QString kEnrollNowText = QStringLiteral("Do you wish to enroll now?");

// A copy of what the dialog shows at one moment, so that it can be checked after the dialog has
// changed or closed.
struct ListView
{
    std::vector<QStringList> rows;
    // Stays -1 when no row is selected.
    int selected_row = -1;
    bool ok_enabled = false;
    bool generate_enabled = false;
    QString title;
};

ListView ReadList(const QWidget* dialog)
{
    ListView view;
    // The cast is unchecked and relies on this id belonging to the key list; a different control
    // under it would be undefined behaviour.
    const auto* list = static_cast<const CszListCtrl*>(FindControl(dialog, kIdManageKeysList));
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->topLevelItem(row)->text(column);
        view.rows.push_back(cells);
        if (list->topLevelItem(row)->isSelected())
            view.selected_row = row;
    }
    view.ok_enabled = FindControl(dialog, kIdOk)->isEnabled();
    view.generate_enabled = FindControl(dialog, kIdManageKeysGenerate)->isEnabled();
    view.title = dialog->windowTitle();
    return view;
}

void Generate(QWidget* dialog)
{
    // A click on a disabled button does nothing in Qt, so this helper cannot start a generation
    // that the dialog has switched off.
    static_cast<QPushButton*>(FindControl(dialog, kIdManageKeysGenerate))->click();
}

// Gives the prompts in the order they were asked, so a text's index matches the position of its
// scripted answer.
std::vector<QString> PromptTexts(const ScriptedPrompter& prompter)
{
    std::vector<QString> texts;
    for (const AskedPrompt& prompt : prompter.asked())
        texts.push_back(prompt.text);
    return texts;
}

TEST(ManageKeysRows, OnlyTheNewestKeySetIsActiveAndARecoveredSigningKeyIsLost)
{
    ResetBench b;
    std::unique_ptr<vellumcrest_user> three =
        make_user_with_keys(b.keys.crypto, "carol", "carol pass phrase", 3);
    const QString active = QStringLiteral("Active");
    // With -1 as the second argument the keys show as not expiring; the call with 12 below has to
    // show something else.
    const auto rows = ManageKeysRows(*three, -1);
    ASSERT_EQ(rows.size(), 3u);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(rows[row].cells[0], QString::number(row + 1));
        // The first cell counts from 1 for the reader, while key_index counts from 0 as
        // get_key_set does.
        EXPECT_EQ(rows[row].key_index, row);
        EXPECT_EQ(rows[row].cells[2], QStringLiteral("Does not expire"));
        const QString in_use = row == 2 ? active : QString();
        // The cells from index 3 on are the three uses of a key set. Only the last row, the newest
        // set, says "Active".
        EXPECT_EQ(rows[row].cells.mid(3), (QStringList{in_use, in_use, in_use})) << row;
    }
    // The flag is set on all three sets to show that "Lost" replaces both the "Active" of the
    // newest set and the blank of the older ones, and touches the signing column alone.
    for (std::int32_t index = 0; index < 3; ++index)
        three->get_key_set(index).signing_key_lost = true;
    const auto recovered = ManageKeysRows(*three, 12);
    for (int row = 0; row < 3; ++row) {
        const QString in_use = row == 2 ? active : QString();
        EXPECT_EQ(recovered[row].cells.mid(3), (QStringList{QStringLiteral("Lost"), in_use, in_use})) << row;
        EXPECT_NE(recovered[row].cells[2], QStringLiteral("Does not expire"));
    }
}

TEST(ManageKeys, TheCommandAsksForThePassPhraseAndConfirmsAGeneration)
{
    ResetBench b;
    std::unique_ptr<vellumcrest_user> slot = b.alice->clone();
    vc::shell::KeySignatures signatures;
    CancelPasswordCheck(b.modal);
    // The leading 0 opens the dialog as a command, which asks for the pass phrase first; 1, used
    // in the tests below, is the expired-keys mode and starts with a notice instead. Cancelling
    // the check ends the whole dialog with Cancel.
    CManageKeysDialog cancelled(0, b.session, b.passphrase, slot, signatures, {});
    EXPECT_EQ(cancelled.DoModal(), kIdCancel);

    // Declining the generation's question changes nothing; Cancel asks nothing.
    b.prompter.Answer(PromptAnswer::No);
    AnswerPasswordCheck(b.modal, "alice pass phrase");
    ListView after;
    b.modal.Expect(kManageKeysTitle)
        .Run([&](QWidget* dialog) {
            Generate(dialog);
            after = ReadList(dialog);
        })
        .Press(QStringLiteral("Cancel"));
    CManageKeysDialog checked(0, b.session, b.passphrase, slot, signatures, {});
    EXPECT_EQ(checked.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    // Exactly one prompt, the generation's question: neither the cancelled first dialog nor Cancel
    // with nothing changed asks anything. In the expired-keys mode Cancel does ask.
    ASSERT_EQ(b.prompter.asked().size(), 1u);
    EXPECT_EQ(b.prompter.asked()[0].icon, PromptIcon::Question);
    EXPECT_TRUE(b.prompter.asked()[0].text.endsWith("Are you sure you want to generate a new key set?"));
    EXPECT_EQ(after.rows.size(), 1u);
    EXPECT_TRUE(after.generate_enabled);
    EXPECT_FALSE(b.engine.Called("make_user_key_set"));
}

TEST(ManageKeys, ThreeKeySetsShowTheNewestSelectedAndTheLevelInForce)
{
    ResetBench b;
    auto slot = make_user_with_keys(b.keys.crypto, "alice", "alice pass phrase", 3);
    vc::shell::KeySignatures signatures;
    ListView view;
    QString level;
    // Ok is for the notice about expired keys, Yes confirms leaving without new ones.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
    b.modal.Expect(kManageKeysTitle)
        .Run([&](QWidget* dialog) {
            view = ReadList(dialog);
            level = static_cast<QLineEdit*>(FindControl(dialog, kIdManageKeysLevel))->text();
        })
        .Press(QStringLiteral("Cancel"));
    CManageKeysDialog dialog(1, b.session, b.passphrase, slot, signatures, {});
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    ASSERT_EQ(view.rows.size(), 3u);
    // Rows count from 0, so the newest of three sets is row 2, shown as number 3.
    EXPECT_EQ(view.selected_row, 2);
    EXPECT_EQ(view.rows[2][0], QStringLiteral("3"));
    // In the expired-keys mode OK stays disabled until a new key set has been generated.
    EXPECT_FALSE(view.ok_enabled);
    EXPECT_EQ(level, QString::fromStdString(b.session.policy.GetSecurityLevelText()));
    EXPECT_EQ(PromptTexts(b.prompter).front(), kExpiredText);
}

TEST(ManageKeys, WithoutARequiredEnrollmentOneGenerationReplacesTheRecord)
{
    // Modes 0 and 2 both generate without enrolling again; mode 1, which requires it, has its own
    // test below.
    for (const std::int32_t reset_mode : {0, 2}) {
        SCOPED_TRACE(reset_mode);
        ResetBench b;
        b.session.policy.PasswordResetMode = reset_mode;
        std::unique_ptr<vellumcrest_user> slot = b.alice->clone();
        // Kept only to compare addresses. The dialog puts a new record into the slot, so this
        // pointer must not be followed afterwards.
        const vellumcrest_user* before = slot.get();
        vc::shell::KeySignatures signatures;
        ListView after;
        b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
        b.modal.Expect(kManageKeysTitle)
            .Run([&](QWidget* dialog) {
                Generate(dialog);
                after = ReadList(dialog);
                // Calls the handler directly because the button is disabled by now and a click
                // would not reach it. The handler itself has to refuse a second generation, seen
                // below as two key sets and two prompts in all.
                static_cast<CManageKeysDialog*>(dialog)->OnGenerate();
            })
            .Press(QStringLiteral("OK"));
        CManageKeysDialog dialog(1, b.session, b.passphrase, slot, signatures, {});
        EXPECT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_TRUE(b.modal.finished());
        ASSERT_EQ(after.rows.size(), 2u);
        EXPECT_EQ(after.selected_row, 1);
        EXPECT_EQ(after.title, kManageKeysTitle + QStringLiteral(" *"));
        EXPECT_TRUE(after.ok_enabled);
        EXPECT_FALSE(after.generate_enabled);
        EXPECT_NE(slot.get(), before);
        EXPECT_EQ(slot->get_key_set_count(), 2);
        EXPECT_EQ(b.prompter.asked().size(), 2u) << "the second generation asks nothing";
        EXPECT_FALSE(b.engine.Called("split_user_encryption_master_key_for_password_reset"));
    }
}

TEST(ManageKeys, ARequiredReEnrollmentThatIsCancelledKeepsTheOldKeysAndTheDialogUnchanged)
{
    ResetBench b;
    b.session.policy.PasswordResetMode = 1;
    // The dialog works on a clone, so what it does to the slot leaves the bench's own record
    // alone.
    std::unique_ptr<vellumcrest_user> slot = b.alice->clone();
    const vellumcrest_user* before = slot.get();
    vc::shell::KeySignatures signatures;
    ListView after;
    // Expired keys, the generation's notice, the enrolment's box and its
    // cancel, then Cancel declined once and confirmed.
    b.prompter.Answer(PromptAnswer::Ok)
        .Answer(PromptAnswer::Ok)
        .Answer(PromptAnswer::Ok)
        .Answer(PromptAnswer::Yes)
        .Answer(PromptAnswer::No)
        .Answer(PromptAnswer::Yes);
    b.modal.Expect(kManageKeysTitle)
        .Run([&](QWidget* dialog) {
            Generate(dialog);
            after = ReadList(dialog);
        })
        .Press(QStringLiteral("Cancel"))
        .Run([](QWidget* dialog) { EXPECT_TRUE(dialog->isVisible()); })
        .Press(QStringLiteral("Cancel"));
    // The enrolment opens from inside the click on Generate and closes before that click returns.
    // Its script therefore comes second, yet is done before the list is read and before the first
    // Cancel is pressed.
    b.modal.Expect(kEnrollmentTitle).Press(QStringLiteral("Cancel"));
    CManageKeysDialog dialog(1, b.session, b.passphrase, slot, signatures, {});
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.title, kManageKeysTitle);
    EXPECT_FALSE(after.ok_enabled);
    EXPECT_TRUE(after.generate_enabled);
    // The same address and a single key set: cancelling the enrolment discards the new keys as
    // well, and the slot still owns the record it came with.
    EXPECT_EQ(slot.get(), before);
    EXPECT_EQ(slot->get_key_set_count(), 1);
}

TEST(ManageKeys, NewKeysEndTheEnrollmentsTheRecordHeldAndOfferThemAgain)
{
    ResetBench b;
    b.session.policy.PasswordResetMode = 2;
    b.session.policy.AccountRecoveryMode = 2;
    // Both enrolments have to be on the record before it is cloned, or the slot would hold nothing
    // for the new keys to end.
    b.Enroll(*b.alice);
    b.alice->master_keys().account_recovery.enrolled = true;
    // An office snapshot without users, so the account recovery enrolment finds no agents and ends
    // with a notice. That is why only the password reset enrolment has a window in the script.
    b.engine.script.local_users_info = [] { return std::make_unique<vellumcrest_user_info>(); };
    std::unique_ptr<vellumcrest_user> slot = b.alice->clone();
    vc::shell::KeySignatures signatures;
    b.prompter
        .Answer(PromptAnswer::Ok)  // expired keys
        .Answer(PromptAnswer::Ok)  // the generation's notice
        .Answer(PromptAnswer::Ok)  // password reset ended
        .Answer(PromptAnswer::Yes) // enrol now
        .Answer(PromptAnswer::Ok)  // the enrolment's box
        .Answer(PromptAnswer::Yes) // its cancel confirmed
        .Answer(PromptAnswer::Ok)  // account recovery ended
        .Answer(PromptAnswer::Yes) // enrol now
        .Answer(PromptAnswer::Ok); // nobody else to choose as an agent
    b.modal.Expect(kManageKeysTitle)
        .Run([](QWidget* dialog) { Generate(dialog); })
        .Press(QStringLiteral("OK"));
    b.modal.Expect(kEnrollmentTitle).Press(QStringLiteral("Cancel"));
    security::QtSecurityDialogs dialogs(b.session);
    ObfuscatedString passphrase("alice pass phrase");
    // Goes through QtSecurityDialogs, unlike the other tests here, which build the dialog
    // themselves.
    EXPECT_EQ(dialogs.ManageKeys(1, passphrase, slot, signatures), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    const std::vector<QString> texts = PromptTexts(b.prompter);
    // The two enrolments are dealt with one after the other: indexes 2 to 5 belong to password
    // reset, with its own box and cancel at 4 and 5, and 6 to 8 to account recovery.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[2], kEndedResetText);
    EXPECT_EQ(texts[3], kEnrollNowText);
    EXPECT_EQ(texts[6], kEndedRecoveryText);
    EXPECT_EQ(texts[7], kEnrollNowText);
    // The snapshot holds nobody to choose: the enrolment says so instead of opening.
    EXPECT_EQ(texts[8], QStringLiteral("There are no other users in this office to choose as agents."));
    // The new keys stay although neither enrolment was renewed; cancelling an offered enrolment
    // does not undo the generation, unlike a required one.
    EXPECT_EQ(slot->get_key_set_count(), 2);
    EXPECT_FALSE(slot->is_enrolled_in_password_reset());
    EXPECT_FALSE(slot->is_enrolled_in_account_recovery());
}

TEST(ManageKeys, AnEndedEnrollmentThePolicyNoLongerOffersIsOnlyReported)
{
    ResetBench b;
    b.session.policy.PasswordResetMode = 0;
    b.Enroll(*b.alice);
    std::unique_ptr<vellumcrest_user> slot = b.alice->clone();
    vc::shell::KeySignatures signatures;
    // Expired keys, the generation's notice and the ended enrolment. There is no fourth answer
    // because mode 0 offers no new enrolment.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    b.modal.Expect(kManageKeysTitle)
        .Run([](QWidget* dialog) { Generate(dialog); })
        .Press(QStringLiteral("OK"));
    CManageKeysDialog dialog(1, b.session, b.passphrase, slot, signatures, {});
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    // The report has to be the last prompt; an offer to enrol would come after it.
    EXPECT_EQ(PromptTexts(b.prompter).back(), kEndedResetText);
}

} // namespace
} // namespace vc::test
