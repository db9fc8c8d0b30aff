/*
 * Supplies the password reset tests with a user whose enrolment is real and with helpers that
 * drive the dialogs' rows. The fake engine's reset calls are routed to the user's own record, so
 * what a dialog stores can be read back from that record. The modal helpers only queue steps; they
 * must be called before the dialog under test is run, because the queued steps act while its modal
 * loop is running.
 */
#pragma once
// The bench of the enrolment and key management dialogs: the keys bench (a
// fake engine in an offline session, the security session, the modal script
// and the prompter) with alice's record made by the engine's object code,
// whose stored enrolment and new key sets the engine's code reads and makes
// in the bench's key session.
#include "ui/security/keys/keys_bench.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/passphrase/password_check_dialog.h"
#include "ui/security/password_reset/password_reset_enrollment_dialog.h"
#include "ui/security/password_reset/password_reset_ids.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace vc::test {

inline const QString kEnrollmentTitle = QStringLiteral("Vellumcrest - Password Reset Enrollment");
// Paired by index with kStoredAnswers, one entry for each of the five rows; the tests also index
// both lists up to 4, so they must keep equal length.
inline const std::vector<std::string> kStoredQuestions = {"First pet?", "Street?", "School?", "Uncle?",
                                                          "Film?"};
inline const std::vector<std::string> kStoredAnswers = {"rex", "elm", "north", "bob", "jaws"};

// The scripted calls capture this, so a bench must stay where it was constructed for as long as
// the engine may be called.
struct ResetBench : KeysBench
{
    ResetBench()
    {
        // The pass phrase here has to equal the passphrase member below, which the tests hand to
        // the dialogs.
        alice = make_user_with_keys(keys.crypto, "alice", "alice pass phrase", 1, 0);
        engine.script.password_reset_questions_and_answers = [this](const vellumcrest_user& user,
                                                                    std::vector<ObfuscatedString>& questions,
                                                                    std::vector<ObfuscatedString>& answers) {
            // The result is dropped and the call reports success; a test that wants a refusal
            // names the call in failing_calls instead.
            static_cast<void>(
                user.master_keys().get_password_reset_questions_and_answers(keys.crypto, questions, answers));
            return true;
        };
        engine.script.split_for_password_reset = [this](vellumcrest_user& user,
                                                        const std::vector<ObfuscatedString>& questions,
                                                        const std::vector<ObfuscatedString>& answers) {
            // The same split that Enroll makes, so after a dialog's OK the record itself answers
            // is_enrolled_in_password_reset.
            user.master_keys().split_encryption_master_key_for_password_reset(keys.crypto, questions,
                                                                              answers);
            return true;
        };
        engine.script.make_key_set = [this](vellumcrest_user& user, std::int32_t, std::int32_t months) {
            user.make_key_set(keys.crypto, months);
        };
    }

    // Works on the record directly and not through the engine's script, so a test can still check
    // that the dialog itself made no split call. It returns void because ASSERT_TRUE needs that,
    // and a failed assertion leaves this function only.
    void Enroll(vellumcrest_user& user)
    {
        std::vector<ObfuscatedString> questions;
        std::vector<ObfuscatedString> answers;
        for (std::size_t i = 0; i < kStoredQuestions.size(); ++i) {
            questions.emplace_back(kStoredQuestions[i].c_str());
            answers.emplace_back(kStoredAnswers[i].c_str());
        }
        user.master_keys().split_encryption_master_key_for_password_reset(keys.crypto, questions, answers);
        ASSERT_TRUE(user.is_enrolled_in_password_reset());
    }

    std::unique_ptr<vellumcrest_user> alice;
    ObfuscatedString passphrase{"alice pass phrase"};
};

// The cast is unchecked: row must be 0 to 4 and the dialog must hold a combo box under that id.
inline QComboBox* QuestionBox(const QWidget* dialog, int row)
{
    return static_cast<QComboBox*>(FindControl(dialog, kIdResetQuestions[row]));
}

inline CObfuscatedEdit* AnswerField(const QWidget* dialog, int row)
{
    return static_cast<CObfuscatedEdit*>(FindControl(dialog, kIdResetAnswers[row]));
}

// The current pass phrase asked again: typed and OK, or Cancel.
inline void AnswerPasswordCheck(ModalScript& modal, const char* typed)
{
    modal.Expect(QStringLiteral("Vellumcrest - Password Check"))
        .Run([typed](QWidget* window) {
            static_cast<CObfuscatedEdit*>(FindControl(window, security::PasswordCheckDialog::kIdPassphrase))
                ->SetText(ObfuscatedString(typed));
        })
        .Press(QStringLiteral("OK"));
}

inline void CancelPasswordCheck(ModalScript& modal)
{
    modal.Expect(QStringLiteral("Vellumcrest - Password Check")).Press(QStringLiteral("Cancel"));
}

// Fills the five rows as a person types them.
inline void FillRows(const QWidget* dialog, const std::vector<std::string>& questions,
                     const std::vector<std::string>& answers)
{
    // The question count drives the loop, so answers needs at least as many entries.
    for (std::size_t row = 0; row < questions.size(); ++row) {
        QuestionBox(dialog, static_cast<int>(row))->setEditText(QString::fromStdString(questions[row]));
        AnswerField(dialog, static_cast<int>(row))->SetText(ObfuscatedString(answers[row].c_str()));
    }
}

} // namespace vc::test
