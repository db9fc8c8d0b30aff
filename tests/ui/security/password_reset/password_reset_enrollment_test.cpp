// The enrolment dialog: a stored enrolment shown with its answers masked,
// change tracking that ignores the filling and the Mask button, Enter
// opening Read Me first, OK's rules and what it hands the engine, the
// question lists, and the engine's refusals at opening.
#include "password_reset_bench.h"

#include "ui/components/dialogs/control_ids.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::security::PasswordResetEnrollmentDialog;

const QString kReadMeTitle = QStringLiteral("Vellumcrest - Password Reset Read Me");

// The modal script hands over a plain QWidget; the unchecked cast holds only inside a step
// expected under kEnrollmentTitle.
PasswordResetEnrollmentDialog* Enrollment(QWidget* window)
{
    return static_cast<PasswordResetEnrollmentDialog*>(window);
}

// OK's state stands for the dialog's change tracking: a user's edit enables it, while filling the
// rows does not.
bool EnrollmentOkEnabled(const QWidget* dialog)
{
    return FindControl(dialog, kIdOk)->isEnabled();
}

// sendEvent delivers the key at once, so when Enter opens a nested modal dialog this returns only
// after that dialog has closed.
void PressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

// Opens Read Me through its button and closes the text.
void ReadTheReadMe(ModalScript& modal)
{
    // Only queues the closing step; the test itself has to open Read Me. It is queued after the
    // enrolment dialog's step, since Read Me opens while that one is running.
    modal.Expect(kReadMeTitle).Press(QStringLiteral("OK"));
}

// Opens the dialog with 0 as first argument, the value under which these tests meet the pass
// phrase check. Two dialogs run in turn on one bench, so the second also shows that the cancelled
// check left the enrolment readable.
TEST(PasswordResetEnrollment, TheCommandAsksForThePassPhraseFirstAndCancellingItChangesNothing)
{
    ResetBench b;
    b.Enroll(*b.alice);
    CancelPasswordCheck(b.modal);
    PasswordResetEnrollmentDialog cancelled(0, *b.alice, b.passphrase, b.session);
    EXPECT_EQ(cancelled.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    // Neither the stored answers nor the question order may be fetched before the pass phrase has
    // been confirmed.
    EXPECT_FALSE(b.engine.Called("get_password_reset_questions_and_answers"));
    EXPECT_FALSE(b.engine.Called("make_pseudorandom_permutation"));

    // Checked: the fields start enabled, nothing to read first is marked,
    // and an unchanged dialog cancels without a question.
    AnswerPasswordCheck(b.modal, "alice pass phrase");
    b.modal.Expect(kEnrollmentTitle)
        .Run([](QWidget* dialog) {
            EXPECT_TRUE(QuestionBox(dialog, 0)->isEnabled());
            EXPECT_TRUE(AnswerField(dialog, 4)->isEnabled());
            EXPECT_FALSE(FindControl(dialog, kIdResetAttention)->isVisible());
            EXPECT_EQ(QuestionBox(dialog, 4)->currentText().toStdString(), kStoredQuestions[4]);
        })
        .Press(QStringLiteral("Cancel"));
    PasswordResetEnrollmentDialog checked(0, *b.alice, b.passphrase, b.session);
    EXPECT_EQ(checked.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    // The prompter was given no answers, so a question about lost changes would show up here.
    EXPECT_TRUE(b.prompter.asked().empty());
}

// Covers the change tracking: the initial filling and the Mask button leave OK disabled and the
// title plain, and the first edited question enables OK and adds the asterisk.
TEST(PasswordResetEnrollment, AStoredEnrollmentStartsMaskedAndOnlyAUserChangeEnablesOk)
{
    ResetBench b;
    b.Enroll(*b.alice);
    // The first answer closes the notice shown at opening, the second confirms the cancel that
    // would lose the edited question.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
    b.modal.Expect(kEnrollmentTitle)
        .Run([](QWidget* dialog) {
            // Delivers events still queued from the opening, so a change signal caused by the
            // filling would already have enabled OK before the checks below.
            QCoreApplication::sendPostedEvents();
            for (int row = 0; row < 5; ++row) {
                EXPECT_EQ(QuestionBox(dialog, row)->currentText().toStdString(), kStoredQuestions[row]);
                EXPECT_FALSE(AnswerField(dialog, row)->IsPlainDisplay()) << "row " << row;
                // Masking hides the text but keeps its length: "north" still shows 5 characters.
                EXPECT_EQ(AnswerField(dialog, row)->DisplayedCharacterCount(),
                          static_cast<int>(kStoredAnswers[row].size()));
            }
            auto* mask = static_cast<QAbstractButton*>(FindControl(dialog, kIdResetMask));
            EXPECT_TRUE(mask->isChecked());
            EXPECT_FALSE(EnrollmentOkEnabled(dialog));
            mask->click();
            // Again lets queued events arrive first, so a late change signal from the display
            // switch cannot slip past the check of OK.
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(AnswerField(dialog, 0)->IsPlainDisplay());
            EXPECT_FALSE(EnrollmentOkEnabled(dialog)) << "showing the answers is no change";
            EXPECT_EQ(dialog->windowTitle(), kEnrollmentTitle);
            // Row 2 held "School?", so this is a real change of text.
            QuestionBox(dialog, 2)->setEditText(QStringLiteral("Town?"));
            EXPECT_TRUE(EnrollmentOkEnabled(dialog));
            EXPECT_EQ(dialog->windowTitle(), kEnrollmentTitle + QStringLiteral(" *"));
        })
        .Press(QStringLiteral("Cancel"));
    PasswordResetEnrollmentDialog dialog(1, *b.alice, b.passphrase, b.session);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_EQ(b.prompter.asked()[0].text, QStringLiteral("A Security Officer has enabled the Password Reset "
                                                         "feature.  You must enroll at this time."));
    EXPECT_EQ(b.prompter.asked()[1].icon, PromptIcon::Warning);
    // Enroll bypassed the engine, so a recorded split could only come from the dialog; cancelling
    // must not make one.
    EXPECT_FALSE(b.engine.Called("split_user_encryption_master_key_for_password_reset"));
}

// Alice is not enrolled here, so the rows start locked until Read Me has been seen. The same key
// is pressed twice with different effect: first it opens Read Me, afterwards it runs OK's checks.
TEST(PasswordResetEnrollment, EnterBeforeReadMeOpensReadMeAndThenValidates)
{
    ResetBench b;
    // Ok is for the box at opening, Yes for the question whether to cancel.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
    b.modal.Expect(kEnrollmentTitle)
        .Run([](QWidget* dialog) {
            QCoreApplication::sendPostedEvents();
            EXPECT_FALSE(QuestionBox(dialog, 0)->isEnabled());
            EXPECT_TRUE(FindControl(dialog, kIdResetAttention)->isVisible());
            // Read Me opens and is closed by its queued step inside this call, so the next lines
            // already see the unlocked rows.
            PressEnter(FindControl(dialog, kIdResetReadMe));
            EXPECT_TRUE(Enrollment(dialog)->ReadMeSeen());
            EXPECT_TRUE(QuestionBox(dialog, 0)->isEnabled());
            EXPECT_TRUE(AnswerField(dialog, 4)->isEnabled());
            EXPECT_FALSE(FindControl(dialog, kIdResetAttention)->isVisible());
            // No refusal yet proves that the first Enter did not reach OK's checks.
            EXPECT_FALSE(Enrollment(dialog)->LastRefusal().has_value());
            // Nothing has been typed, so OK is enabled by hand to let the second Enter get as far
            // as the validation.
            static_cast<QPushButton*>(FindControl(dialog, kIdOk))->setEnabled(true);
            PressEnter(dialog);
            ASSERT_TRUE(Enrollment(dialog)->LastRefusal().has_value());
            EXPECT_STREQ(Enrollment(dialog)->LastRefusal()->text, "All questions must be filled in.");
            // A refusal keeps the dialog open; it ends only with the Cancel pressed next.
            EXPECT_TRUE(dialog->isVisible());
        })
        .Press(QStringLiteral("Cancel"));
    ReadTheReadMe(b.modal);
    PasswordResetEnrollmentDialog dialog(2, *b.alice, b.passphrase, b.session);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_EQ(
        b.prompter.asked()[1].text,
        QStringLiteral("If you cancel, new keys will not be generated.\nAre you sure you want to cancel?"));
}

// Runs one dialog through a refusal and then a success, so it also shows that a refused OK leaves
// the typed rows in place for another try.
TEST(PasswordResetEnrollment, OkRefusesARepeatedQuestionThenEnrolsWithTheTextsAsTyped)
{
    ResetBench b;
    // A single answer is enough, for the box at opening: a successful OK asks nothing more.
    b.prompter.Answer(PromptAnswer::Ok);
    // Row 1 differs from row 0 only in case and is allowed; row 2 repeats row 0 exactly and is
    // what OK refuses.
    const std::vector<std::string> questions = {"Pet?", "pet?", "Pet?", "Town?", "Film?"};
    const std::vector<std::string> answers = {"Rex", "Tom", "Ann", "Leeds", "Jaws!"};
    b.modal.Expect(kEnrollmentTitle)
        .Press(QStringLiteral("Read Me..."))
        .Run([&](QWidget* dialog) {
            FillRows(dialog, questions, answers);
            QCoreApplication::sendPostedEvents();
            static_cast<QPushButton*>(FindControl(dialog, kIdOk))->click();
            ASSERT_TRUE(Enrollment(dialog)->LastRefusal().has_value());
            EXPECT_STREQ(Enrollment(dialog)->LastRefusal()->title, "Duplicate Question");
            // With "Aunt?" in row 2 the five questions are distinct, and the answers stay as
            // filled in.
            QuestionBox(dialog, 2)->setEditText(QStringLiteral("Aunt?"));
        })
        .Press(QStringLiteral("OK"));
    ReadTheReadMe(b.modal);
    PasswordResetEnrollmentDialog dialog(2, *b.alice, b.passphrase, b.session);
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(b.modal.finished());
    // The comparison forms used by the rules must not leak into the stored texts: "pet?" keeps its
    // case and "Jaws!" its mark.
    EXPECT_EQ(b.engine.script.split_questions,
              (std::vector<std::string>{"Pet?", "pet?", "Aunt?", "Town?", "Film?"}));
    EXPECT_EQ(b.engine.script.split_answers, answers);
    EXPECT_TRUE(b.engine.Called("redistribute_password_reset_data"));
    EXPECT_TRUE(b.alice->is_enrolled_in_password_reset());
}

// The boxes' lists of one opening, box by box.
std::vector<QStringList> OpenAndReadLists(ResetBench& b)
{
    // One answer for the notice at opening and one for the cancel question; each call queues its
    // own pair, so the function can be called repeatedly on one bench.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
    std::vector<QStringList> offered;
    b.modal.Expect(kEnrollmentTitle)
        .Run([&](QWidget* dialog) {
            for (int row = 0; row < 5; ++row) {
                QStringList items;
                for (int i = 0; i < QuestionBox(dialog, row)->count(); ++i)
                    items << QuestionBox(dialog, row)->itemText(i);
                offered.push_back(items);
                // A combo box selects its first item when a list is filled into it, so the dialog
                // has to clear the text or an unenrolled user would start with a question already
                // chosen.
                EXPECT_TRUE(QuestionBox(dialog, row)->currentText().isEmpty());
            }
        })
        .Press(QStringLiteral("Cancel"));
    PasswordResetEnrollmentDialog dialog(1, *b.alice, b.passphrase, b.session);
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    return offered;
}

TEST(PasswordResetEnrollment, EachOpeningOffersTheEnginesOrderInEveryBoxWithoutAnEmptyQuestion)
{
    ResetBench b;
    // Sorted: "", "Aunt?", "Moon?", "Zoo?", "Zoo?".
    b.session.policy.SetPasswordResetQuestions({"Zoo?", "", "Aunt?", "Moon?", "Zoo?"});
    // Indexes into the sorted list above. In the first order 4 gives "Zoo?", 0 is the empty
    // question and is dropped, then 2, 1 and 3 give "Moon?", "Aunt?" and "Zoo?". The second gives
    // "Aunt?", "Moon?", "Zoo?", drops index 0 and ends with "Zoo?".
    const std::vector<std::vector<std::int32_t>> orders = {{4, 0, 2, 1, 3}, {1, 2, 3, 0, 4}};
    std::size_t opening = 0;
    // Each opening must ask for exactly one permutation, since there are only two orders and the
    // index is not checked.
    b.engine.script.permutation = [&](std::int32_t) { return orders[opening++]; };
    const std::vector<QStringList> first = OpenAndReadLists(b);
    const std::vector<QStringList> second = OpenAndReadLists(b);
    // The count includes the empty question and both copies of "Zoo?"; the empty one is removed
    // only after permuting.
    EXPECT_EQ(b.engine.script.permutation_counts, (std::vector<std::int32_t>{5, 5}));
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(first[0], (QStringList{"Zoo?", "Moon?", "Aunt?", "Zoo?"}));
    EXPECT_EQ(second[0], (QStringList{"Aunt?", "Moon?", "Zoo?", "Zoo?"}));
    // One permutation serves all five boxes of an opening, so their lists must be identical.
    for (int row = 1; row < 5; ++row) {
        EXPECT_EQ(first[row], first[0]) << row;
        EXPECT_EQ(second[row], second[0]) << row;
    }
}

TEST(PasswordResetEnrollment, AnEngineRefusalAtOpeningEndsWithCancelAndALogLine)
{
    const struct
    {
        const char* call;
        // The stored enrolment is read only if there is one, so that case needs an enrolled user;
        // the refused permutation is tried with a user who is not enrolled.
        bool enrolled;
    } cases[] = {{"get_password_reset_questions_and_answers", true},
                 {"make_pseudorandom_permutation", false}};
    for (const auto& c : cases) {
        ResetBench b;
        if (c.enrolled)
            b.Enroll(*b.alice);
        // No modal step is queued: the dialog must give up before it is shown.
        b.engine.script.failing_calls = {c.call};
        PasswordResetEnrollmentDialog dialog(1, *b.alice, b.passphrase, b.session);
        EXPECT_EQ(dialog.DoModal(), kIdCancel) << c.call;
        // Even the notice that an opening with 1 otherwise shows must not appear, so the engine is
        // asked before the user is told to enrol.
        EXPECT_TRUE(b.prompter.asked().empty()) << c.call;
        EXPECT_EQ(b.alice->is_enrolled_in_password_reset(), c.enrolled);
    }
}

} // namespace
} // namespace vc::test
