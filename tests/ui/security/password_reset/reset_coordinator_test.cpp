// The password-reset coordinator: the target selection (who is offered, OK
// on users only, the check cancelled) and the wizard (empty and wrong
// answers, the final page and its secure pass-phrase field, no temporary
// pass phrase, a refused recovery told in a box).
#include "password_reset_bench.h"

#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/log_capture.h"
#include "support/secure_text.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/password_reset/reset_coordinator_ids.h"
#include "ui/security/password_reset/reset_coordinator_pages.h"
#include "ui/security/password_reset/reset_coordinator_target_dialog.h"
#include "ui/security/password_reset/reset_coordinator_wizard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test {
namespace {

using vc::security::DoPasswordResetCoordinatorWizard;
using vc::security::PasswordResetCoordinatorTargetSelectionDialog;
using vc::security::PasswordResetCoordinatorWizard;

// The wizard's title is this one with a word added, so each modal step needs the full title of the
// window it is meant for.
const QString kTargetTitle = QStringLiteral("Vellumcrest - Password Reset Coordinator");
const QString kWizardTitle = QStringLiteral("Vellumcrest - Password Reset Coordinator Wizard");

// alice the officer; the others in sections, enrolled and naming alice as
// the list says.
struct ResetCoordinatorBench : ResetBench
{
    struct Person
    {
        std::string name;
        // Empty leaves the user outside any section.
        std::string section;
        bool enrolled;
        // Set in the tables below only for people who are also enrolled, since the half that is
        // distributed comes from the enrolment.
        bool names_alice;
    };

    // Builds the records through the engine's own key code, so whom a user's data names is real
    // and not a flag. The returned reference is to the bench's member and lives as long as the
    // bench.
    vellumcrest_user_info& Snapshot(const std::vector<Person>& people)
    {
        // Set before cloning, so that the copy in the snapshot is an officer too; the bench keeps
        // the original alice for her key set.
        alice->set_security_officer(true);
        snapshot.add(alice->clone());
        for (const Person& person : people) {
            auto user =
                make_user_with_keys(keys.crypto, person.name, (person.name + " pass phrase").c_str(), 1, 0);
            if (!person.section.empty())
                user->set_section_path({person.section});
            // Enrolling must come before the distribution below.
            if (person.enrolled)
                Enroll(*user);
            // Makes alice the one responsible, using her current key set.
            if (person.names_alice)
                EXPECT_TRUE(user->master_keys().distribute_other_half_for_password_reset(
                    keys.crypto, alice->get_key_set(alice->get_key_index())));
            // Ownership passes to the snapshot, so user must not be touched after this.
            snapshot.add(std::move(user));
        }
        return snapshot;
    }

    vellumcrest_user_info snapshot;
};

CUsersTreeCtrl& TargetTree(QWidget* dialog)
{
    return static_cast<PasswordResetCoordinatorTargetSelectionDialog*>(dialog)->Tree();
}

bool ControlEnabled(const QWidget* window, int id)
{
    return FindControl(window, id)->isEnabled();
}

// Four people cover enrolled and naming alice, enrolled without naming her, and neither, both
// inside a section and outside one. Alice's own record is in the snapshot as well and must not be
// counted.
TEST(PasswordResetCoordinatorTarget, OnlyUsersWhoseDataNamesTheOfficerAreOffered)
{
    ResetCoordinatorBench b;
    vellumcrest_user_info& users = b.Snapshot({{"bob", "Sales", true, true},
                                               {"carol", "Sales", true, false},
                                               {"dave", "Sales", false, false},
                                               {"erin", "", true, true}});
    QString chosen;
    // The check comes before the selection dialog, so its step is queued first.
    AnswerPasswordCheck(b.modal, "alice pass phrase");
    b.modal.Expect(kTargetTitle)
        .Run([&](QWidget* dialog) {
            auto& target = *static_cast<PasswordResetCoordinatorTargetSelectionDialog*>(dialog);
            // Bob and erin; carol, dave and alice are left out.
            EXPECT_EQ(target.CandidateCount(), 2);
            CUsersTreeCtrl& tree = TargetTree(dialog);
            EXPECT_NE(tree.FindUserItem("bob"), nullptr);
            EXPECT_NE(tree.FindUserItem("erin"), nullptr);
            EXPECT_EQ(tree.FindUserItem("carol"), nullptr) << "enrolled before alice was responsible";
            EXPECT_EQ(tree.FindUserItem("dave"), nullptr);
            EXPECT_TRUE(ControlEnabled(dialog, kIdResetTargetFlatList)) << "Sales is a section";
            EXPECT_FALSE(ControlEnabled(dialog, kIdOk));

            // A section keeps OK disabled, and OK then does nothing.
            HTREEITEM section = tree.GetChildItem(tree.GetTopItem());
            // The assertion makes sure the first child really is the Sales folder, since the rest
            // of this block says nothing about sections if a user was selected.
            ASSERT_TRUE(tree.IsFolderItem(section));
            tree.SetCurrentItem(section);
            // Lets queued selection events arrive, so OK's state is the one for the new selection.
            QCoreApplication::sendPostedEvents();
            EXPECT_FALSE(ControlEnabled(dialog, kIdOk));
            // Called directly because a disabled button cannot be clicked; the handler has to
            // refuse a section by itself.
            target.OnOK();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(chosen.isEmpty());

            // The flat list keeps the selection rule and tells the debug log.
            static_cast<QCheckBox*>(FindControl(dialog, kIdResetTargetFlatList))->setChecked(true);
            EXPECT_TRUE(tree.IsFlat());
            // Must be an assertion that stops, because back() on an empty list is undefined.
            ASSERT_FALSE(b.session.debug_messages.empty());
            EXPECT_TRUE(b.session.debug_messages.back().startsWith(QStringLiteral("Tree->flat flip = ")));
            // Bob is looked up after the switch to the flat list, so no item handle from the old
            // layout is reused.
            tree.SetCurrentItem(tree.FindUserItem("bob"));
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(ControlEnabled(dialog, kIdOk));
        })
        .Press(QStringLiteral("OK"));
    PasswordResetCoordinatorTargetSelectionDialog dialog(users, nullptr, chosen, b.session);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // The choice reaches the caller through the reference given to the constructor, and only OK on
    // a user fills it.
    EXPECT_EQ(chosen, QStringLiteral("bob"));
}

// Carol is enrolled but does not name alice, so nobody remains. The dialog still opens, with OK
// and the flat list switch disabled, and can only be cancelled.
TEST(PasswordResetCoordinatorTarget, AnOfficerWhoCoordinatesNobodySeesAnEmptyTree)
{
    ResetCoordinatorBench b;
    vellumcrest_user_info& users = b.Snapshot({{"carol", "Sales", true, false}});
    QString chosen;
    AnswerPasswordCheck(b.modal, "alice pass phrase");
    b.modal.Expect(kTargetTitle)
        .Run([](QWidget* dialog) {
            EXPECT_EQ(static_cast<PasswordResetCoordinatorTargetSelectionDialog*>(dialog)->CandidateCount(),
                      0);
            EXPECT_FALSE(ControlEnabled(dialog, kIdResetTargetFlatList));
            EXPECT_FALSE(ControlEnabled(dialog, kIdOk));
        })
        .Press(QStringLiteral("Cancel"));
    PasswordResetCoordinatorTargetSelectionDialog dialog(users, nullptr, chosen, b.session);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_TRUE(chosen.isEmpty());
}

// The dialog works on records it does not own, and leaving early must not take them along or free
// them.
TEST(PasswordResetCoordinatorTarget, TheCheckCancelledEndsWithCancelAndTheCallersRecordsStay)
{
    ResetCoordinatorBench b;
    vellumcrest_user_info& users = b.Snapshot({{"bob", "Sales", true, true}});
    QString chosen;
    {
        // The inner block destroys the dialog before the snapshot is examined, so its destructor
        // is covered too.
        CancelPasswordCheck(b.modal);
        PasswordResetCoordinatorTargetSelectionDialog dialog(users, nullptr, chosen, b.session);
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
    }
    EXPECT_TRUE(b.modal.finished());
    // The dialog borrowed the records: the caller's snapshot still holds them.
    ASSERT_NE(users.lookup("bob"), nullptr);
    // Reading the name touches the record itself, not just the pointer.
    EXPECT_EQ(users.lookup("bob")->get_username(), "bob");
}

// --- the wizard ---------------------------------------------------------------

struct WizardBench : ResetBench
{
    WizardBench()
    {
        // The questions and right answers come from the fake engine's script; bob's own record is
        // not enrolled by this bench.
        engine.script.coordinator_reset_questions = kStoredQuestions;
        engine.script.coordinator_reset_answers = kStoredAnswers;
    }
    // Base classes are constructed before members, so keys.crypto is ready when bob is made.
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(keys.crypto, "bob", "bob pass phrase", 1, 0);
    // Receives the temporary pass phrase from the wizard, and stays empty unless the recovery
    // succeeded.
    ObfuscatedString temporary;
};

// Replaces the text of each row, so a second call on the same page corrects the first.
void TypeAnswers(QWidget* wizard, const std::vector<std::string>& answers)
{
    for (std::size_t row = 0; row < answers.size(); ++row)
        AnswerField(wizard, static_cast<int>(row))->SetText(ObfuscatedString(answers[row].c_str()));
}

PasswordResetCoordinatorWizard& Wizard(QWidget* window)
{
    return *static_cast<PasswordResetCoordinatorWizard*>(window);
}

// Both kinds of refusal keep the first page, but they are told differently: an empty answer by a
// balloon without asking the engine, wrong answers by a message box after the engine's check. Each
// case then goes on with the right answers to show that a refusal does not block the wizard.
TEST(PasswordResetCoordinatorWizard, NextRefusesAnEmptyAnswerAndWrongAnswersThenMovesOn)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> answers;
        const char* balloon;
        bool engine_asked;
        bool box_shown;
    };
    // The second case has "south" where "north" is stored; a single wrong row is enough.
    const std::vector<Case> cases = {
        {"third empty", {"rex", "elm", "", "bob", "jaws"}, "All answers must be filled in.", false, false},
        {"wrong", {"rex", "elm", "south", "bob", "jaws"}, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardBench b;
        // An answer is queued only where a box is expected.
        if (c.box_shown)
            b.prompter.Answer(PromptAnswer::Ok);
        b.modal.Expect(kWizardTitle)
            .Run([&](QWidget* window) {
                PasswordResetCoordinatorWizard& wizard = Wizard(window);
                EXPECT_EQ(FieldText(window, kIdResetQuestions[4]).toStdString(), kStoredQuestions[4]);
                EXPECT_FALSE(ControlEnabled(window, kIdWizBack));
                EXPECT_FALSE(ControlEnabled(window, kIdWizFinish));
                // Unlike a stored enrolment, which opens masked, the answers are shown here as
                // they are typed.
                EXPECT_TRUE(AnswerField(window, 0)->IsPlainDisplay());
                TypeAnswers(window, c.answers);
                wizard.PressNext();
                EXPECT_EQ(wizard.GetActiveIndex(), 0);
                EXPECT_EQ(wizard.QuestionsPage().LastBalloon(), QString::fromLatin1(c.balloon));
                // Looked at before the right answers are entered, so it speaks only for the
                // refused attempt.
                EXPECT_EQ(b.engine.Called("check_password_reset_questions_and_answers"), c.engine_asked);
                EXPECT_EQ(b.prompter.asked().size(), c.box_shown ? 1u : 0u);

                // The right answers, as the user gives them, move on.
                TypeAnswers(window, kStoredAnswers);
                wizard.PressNext();
                EXPECT_EQ(wizard.GetActiveIndex(), 1);
            })
            .Press(QStringLiteral("Cancel"));
        EXPECT_EQ(DoPasswordResetCoordinatorWizard(b.temporary, nullptr, b.session, *b.bob), kIdCancel);
        EXPECT_TRUE(b.modal.finished());
        if (c.box_shown) {
            ASSERT_EQ(b.prompter.asked().size(), 1u);
            EXPECT_EQ(b.prompter.asked()[0].text,
                      QStringLiteral("One or more of the answers entered are incorrect."));
        }
        // Reaching the final page and seeing the pass phrase recovers nothing; that takes Finish.
        EXPECT_FALSE(b.engine.Called("recover_user_encryption_master_key_by_password_reset"));
    }
}

// Three outcomes of the final page: recovered, refused by the engine after Finish, and no pass
// phrase to offer at all.
TEST(PasswordResetCoordinatorWizard, TheFinalPageShowsThePassPhraseHasNoBackAndFinishRecovers)
{
    struct Case
    {
        const char* name;
        bool passphrase_made;
        bool recovery_refused;
        // A refused recovery ends as Cancel although Finish was pressed, so the caller cannot take
        // it for a reset.
        int result;
    };
    const std::vector<Case> cases = {
        {"recovered", true, false, kIdWizFinish},
        {"recovery refused", true, true, kIdCancel},
        {"no temporary pass phrase", false, false, kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardBench b;
        // With this call failing the wizard still reaches the final page, but its pass phrase
        // field is empty and Finish is disabled.
        if (!c.passphrase_made)
            b.engine.script.failing_calls.insert("make_temporary_passphrase");
        if (c.recovery_refused)
            b.engine.script.failing_calls.insert("recover_user_encryption_master_key_by_password_reset");
        // No Press step follows, because the lambda ends the wizard itself through Finish or
        // Cancel.
        b.modal.Expect(kWizardTitle).Run([&](QWidget* window) {
            PasswordResetCoordinatorWizard& wizard = Wizard(window);
            TypeAnswers(window, kStoredAnswers);
            wizard.PressNext();
            ASSERT_EQ(wizard.GetActiveIndex(), 1);
            EXPECT_EQ(FieldText(window, kIdResetFinalUserName), QStringLiteral("bob"));
            // The pass phrase lives only in a read-only secure field, shown plain.
            const auto* shown = qobject_cast<CObfuscatedEdit*>(FindControl(window, kIdResetFinalPassphrase));
            // The checked cast above gives null if the control is another kind of widget, which
            // proves the field's type where AnswerField would just assume it.
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->IsReadOnly());
            EXPECT_TRUE(shown->IsPlainDisplay());
            EXPECT_EQ(ClearTextOf(shown->SecureText()), c.passphrase_made ? "abcdefghjk" : "");
            EXPECT_FALSE(ControlEnabled(window, kIdWizBack));
            EXPECT_FALSE(ControlEnabled(window, kIdWizNext));
            // Without a pass phrase there is nothing to recover with, so Cancel is the only way
            // out.
            EXPECT_EQ(ControlEnabled(window, kIdWizFinish), c.passphrase_made);
            if (c.passphrase_made)
                wizard.PressFinish();
            else
                static_cast<QPushButton*>(FindControl(window, kIdCancel))->click();
        });
        // Queued after the wizard's step but before the wizard runs; the box appears only once
        // Finish has been refused.
        if (c.recovery_refused)
            b.prompter.Answer(PromptAnswer::Ok);
        // Has to exist before the wizard runs to catch the line about the refusal.
        LogCapture log;
        EXPECT_EQ(DoPasswordResetCoordinatorWizard(b.temporary, nullptr, b.session, *b.bob), c.result);
        EXPECT_TRUE(b.modal.finished());
        // True when the call was made, even if it was refused, so it matches passphrase_made in
        // all three cases.
        const bool recovered = b.engine.Called("recover_user_encryption_master_key_by_password_reset");
        EXPECT_EQ(recovered, c.passphrase_made);
        // A successful recovery must use the answers typed on the first page and the very pass
        // phrase shown on the last.
        if (recovered && !c.recovery_refused) {
            EXPECT_EQ(b.engine.script.recovered_with_answers, kStoredAnswers);
            EXPECT_EQ(b.engine.script.recovered_with_passphrase, "abcdefghjk");
        }
        // A refusal is told and logged, and the pass phrase shown is not handed out.
        EXPECT_EQ(b.temporary.IsEmpty(), c.result != kIdWizFinish);
        if (c.recovery_refused) {
            ASSERT_EQ(b.prompter.asked().size(), 1u);
            EXPECT_EQ(b.prompter.asked()[0].text,
                      QStringLiteral("The password of bob was not reset:\n\n") +
                          QString::fromLatin1(kScriptedRecoveryRefusal) +
                          QStringLiteral("\n\nThe temporary password will not work."));
            // Searches for the whole line with the engine's reason at its end; other lines may be
            // logged around it.
            const std::vector<std::string> lines = log.messages();
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                std::string("DoPasswordResetCoordinatorWizard: the password of bob was not "
                                            "reset: ") +
                                    kScriptedRecoveryRefusal),
                      lines.end());
        } else {
            // When no pass phrase could be made, the empty field is the only sign; no box is
            // shown.
            EXPECT_TRUE(b.prompter.asked().empty());
        }
    }
}

} // namespace
} // namespace vc::test
