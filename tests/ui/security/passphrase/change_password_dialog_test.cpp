// The change-password dialog: the password check of mode 0 first, the
// unmet criteria live on every change of either field with OK enabled only
// when none is left, OK's refusals and its hand-over to the engine, the
// question before Cancel in the modes of a login, and the reuse rule seeing
// the pass phrase in use.
#include "passphrase_dialogs_bench.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/change_password_dialog.h"
#include "ui/security/passphrase/password_check_dialog.h"

#include <QCoreApplication>
#include <QPushButton>

#include <ctime>
#include <optional>
#include <string_view>

namespace vc::test {
namespace {

using vc::security::CChangePasswordDlg;
using vc::security::PasswordCheckDialog;

// Has upper and lower case, a digit, a punctuation mark and 13 characters, and contains neither
// "bobby" nor a part of "Ann Other". The tests rely on it leaving no criteria row under the
// default rules.
constexpr char kCompliant[] = "Quiet9River!x";
const QString kCheckTitle = QStringLiteral("Vellumcrest - Password Check");
const QString kChangeTitle = QStringLiteral("Vellumcrest - Change Password");
const QString kDictionaryRow = QStringLiteral("Must not contain dictionary words");
// Carries the user name that ChangeBench sets, and the rows are compared as whole strings, so the
// two have to be changed together.
const QString kUserNameRow = QStringLiteral("Must not contain part of your username (\"bobby\")");
const QString kConfirmationRow = QStringLiteral("Confirmation must match the new password");
const QString kCancelQuestion = QStringLiteral("If you cancel now you will not be able to connect to "
                                               "Vellumcrest at this time.\nAre you sure you want to "
                                               "cancel?");

// Adds to the shared bench what the dialog's constructor needs: a user, a policy and a signature.
// The tests build one for each case, so queued answers, engine calls and counters do not carry
// over to the next.
struct ChangeBench : PassphraseDialogsBench
{
    ChangeBench()
    {
        user.set_username("bobby");
        user.set_full_name("Ann Other");
        // The tests run with a configured policy by default. The hand-over test clears this for
        // one case to show that an unconfigured office can change a password too.
        policy.PolicySet = true;
    }

    // DoModal returns only once the dialog has closed, so all expected windows and prompt answers
    // have to be queued before this call.
    int Run(int mode)
    {
        CChangePasswordDlg dialog(mode, user, policy, signature, session, nullptr);
        return dialog.DoModal();
    }
    // Answers the password check of mode 0 with the session's pass phrase.
    void PassTheCheck()
    {
        // Only queues the step; nothing happens until Run. It has to come before the change
        // dialog's own expectation, because the check opens first.
        modal.Expect(kCheckTitle)
            .Run([](QWidget* window) {
                TypeSecret(window, PasswordCheckDialog::kIdPassphrase, kBenchPassphrase);
            })
            .Press(QStringLiteral("OK"));
    }

    vellumcrest_user user;
    COfficeOptions policy;
    vellumcrest_digital_signature signature;
};

// The cast gives null for any other window class, so pass only the window of a step expected under
// kChangeTitle.
CChangePasswordDlg& AsChange(QWidget* window)
{
    return *qobject_cast<CChangePasswordDlg*>(window);
}

// Types both fields and lets the posted change notifications arrive.
void TypeBoth(QWidget* window, const std::string& passphrase, const std::string& confirmation)
{
    TypeSecret(window, CChangePasswordDlg::kIdNewPassphrase, passphrase);
    TypeSecret(window, CChangePasswordDlg::kIdConfirmation, confirmation);
    // With a receiver given, Qt delivers only the events posted to that object. Without this call
    // the criteria rows and the OK button would still show the state before the typing.
    QCoreApplication::sendPostedEvents(window);
}

bool OkEnabled(QWidget* window)
{
    return FindControl(window, kIdOk)->isEnabled();
}

// Run must return the check's own result unchanged, and the change dialog must leave no trace: no
// history fetched, no word list loaded, no timing message and no call to the engine.
TEST(CChangePasswordDlg, TheCheckOfModeZeroDecidesBeforeAnythingIsSetUp)
{
    const struct
    {
        const char* what;
        bool kill;
        int result;
    } cases[] = {
        {"Cancel in the check", false, kIdCancel},
        {"the session ending in the check", true, kKilledResult},
    };
    for (const auto& c : cases) {
        ChangeBench b;
        b.modal.Expect(kCheckTitle).Run([&](QWidget* window) {
            // One case ends the check from outside through the registry, the other rejects it as a
            // user would. The results differ, so the dialog cannot turn every failed check into a
            // plain Cancel.
            if (c.kill)
                b.registry.KillAllPopups();
            else
                qobject_cast<Dialog*>(window)->reject();
        });
        EXPECT_EQ(b.Run(CChangePasswordDlg::kModeRequest), c.result) << c.what;
        EXPECT_TRUE(b.modal.finished()) << c.what;
        EXPECT_FALSE(b.engine.Called("get_user_passphrase_history")) << c.what;
        // The word list is loaded during the change dialog's set-up, so a count of 0 shows that
        // the set-up never began.
        EXPECT_EQ(b.word_list_loads, 0) << c.what;
        EXPECT_TRUE(b.session.debug_messages.empty()) << c.what;
        EXPECT_FALSE(b.engine.Called("set_user_passphrase")) << c.what;
    }
}

TEST(CChangePasswordDlg, TheCriteriaFollowBothFieldsAndOkWaitsForNone)
{
    ChangeBench b;
    b.PassTheCheck();
    // Filled in while the dialog is open and judged after Run. The flags and the load count start
    // at values the expectations reject, so a step that never ran cannot pass.
    struct Seen
    {
        int loads_before_typing = -1;
        QStringList initial;
        bool ok_initially = true;
        QStringList two_rules;
        bool ok_two_rules = true;
        QStringList one_off;
        QStringList compliant;
        bool ok_compliant = false;
    } seen;
    b.modal.Expect(kChangeTitle)
        .Run([&](QWidget* window) {
            // Read before any typing, because a later count could not tell loading at set-up from
            // loading at the first key press.
            seen.loads_before_typing = b.word_list_loads;
            seen.initial = AsChange(window).Criteria().Rows();
            seen.ok_initially = OkEnabled(window);
            // Long enough and with all the character classes, so only the dictionary and user name
            // rules are broken. "Bobby" matches the user name "bobby" despite the capital.
            TypeBoth(window, "Lamp9Bobby!", "Lamp9Bobby!");
            seen.two_rules = AsChange(window).Criteria().Rows();
            seen.ok_two_rules = OkEnabled(window);
            // Only the last character of the confirmation is dropped. The two rule rows must stay
            // as they were, with the confirmation row added after them.
            TypeBoth(window, "Lamp9Bobby!", "Lamp9Bobby");
            seen.one_off = AsChange(window).Criteria().Rows();
            TypeBoth(window, kCompliant, kCompliant);
            seen.compliant = AsChange(window).Criteria().Rows();
            seen.ok_compliant = OkEnabled(window);
        })
        .Press(QStringLiteral("Cancel"));
    EXPECT_EQ(b.Run(CChangePasswordDlg::kModeRequest), kIdCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(seen.loads_before_typing, 1) << "the word list is loaded before the first key press";
    // Two empty fields break the length and the character class rules. They are equal, so no
    // confirmation row is added and the count is 2, not 3.
    EXPECT_EQ(seen.initial.size(), 2) << seen.initial.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(seen.ok_initially);
    EXPECT_EQ(seen.two_rules, (QStringList{kDictionaryRow, kUserNameRow}))
        << seen.two_rules.join('|').toStdString();
    EXPECT_FALSE(seen.ok_two_rules);
    EXPECT_EQ(seen.one_off, (QStringList{kDictionaryRow, kUserNameRow, kConfirmationRow}))
        << seen.one_off.join('|').toStdString();
    EXPECT_TRUE(seen.compliant.isEmpty());
    EXPECT_TRUE(seen.ok_compliant);
    ASSERT_FALSE(b.session.debug_messages.empty());
    // The time between prefix and suffix changes from run to run, so only the fixed text at both
    // ends is compared.
    EXPECT_TRUE(b.session.debug_messages.back().startsWith(
        QStringLiteral("UpdatePassphraseValidity (per-keypress): ")))
        << b.session.debug_messages.back().toStdString();
    EXPECT_TRUE(b.session.debug_messages.back().endsWith(QStringLiteral(" ms")));
}

TEST(CChangePasswordDlg, OkWithACompliantPassphraseHandsItToTheEngine)
{
    // The result is what Run returns at the very end. In the refused case OK leaves the dialog
    // open and a later Cancel closes it, hence kIdCancel.
    const struct
    {
        const char* what;
        int mode;
        bool online;
        bool engine_refuses;
        int result;
    } cases[] = {
        {"on request, offline but ready", CChangePasswordDlg::kModeRequest, false, false, kIdOk},
        {"expired, online", CChangePasswordDlg::kModeExpired, true, false, kIdOk},
        {"not compliant, offline but ready", CChangePasswordDlg::kModeNotCompliant, false, false, kIdOk},
        {"the engine refuses: the dialog stays", CChangePasswordDlg::kModeExpired, false, true, kIdCancel},
        {"an office nobody has configured yet", CChangePasswordDlg::kModeRequest, false, false, kIdOk},
    };
    for (const auto& c : cases) {
        ChangeBench b;
        // The case is picked out by its label, so rewording the label in the table would quietly
        // turn it into an ordinary configured office. The string_view compares the characters; two
        // plain pointers would compare addresses.
        b.policy.PolicySet = std::string_view(c.what) != "an office nobody has configured yet";
        if (c.online) {
            // The bench starts with an offline engine, so that state is ended before the engine is
            // opened with the bench's pass phrase and put online.
            b.engine.stop_offline();
            b.engine.open(0, "", 0, "", "", "", 0, 30, "data", false, "alice", "office",
                          ObfuscatedString(kBenchPassphrase));
            b.engine.start_online();
        }
        if (c.engine_refuses)
            b.engine.script.failing_calls.insert("set_user_passphrase");
        // The modes start differently. A change on request first opens the password check, while
        // the other modes show a notice that takes one Ok from the prompter.
        if (c.mode == CChangePasswordDlg::kModeRequest)
            b.PassTheCheck();
        else
            b.prompter.Answer(PromptAnswer::Ok);
        bool stayed = false;
        // The step is kept by reference so that a press of Cancel can be added to it below, for
        // the refused case only.
        auto& change = b.modal.Expect(kChangeTitle).Run([&](QWidget* window) {
            TypeBoth(window, kCompliant, kCompliant);
            Click(window, kIdOk);
            // Read straight after the click, while the step is still running: an accepted OK has
            // hidden the dialog by then, a refused one has not.
            stayed = window->isVisible();
        });
        // The refused case runs in the expired mode, where Cancel asks for confirmation. The Yes
        // answers that question; without the press of Cancel nothing would close the dialog.
        if (c.engine_refuses) {
            b.prompter.Answer(PromptAnswer::Yes);
            change.Press(QStringLiteral("Cancel"));
        }
        EXPECT_EQ(b.Run(c.mode), c.result) << c.what;
        EXPECT_TRUE(b.modal.finished()) << c.what;
        EXPECT_TRUE(b.engine.Called("set_user_passphrase")) << c.what;
        // The engine is called in every case, so this separates a refusal by the engine from one
        // by the dialog's own checks.
        EXPECT_EQ(stayed, c.engine_refuses) << c.what;
    }
}

TEST(CChangePasswordDlg, ARefusedOkShowsItsBalloonAndEmptiesBothFields)
{
    // Each kind of refusal has its own hint. For a broken policy the answer decides the rest: Yes
    // opens the summary and then gives the hint, No gives the hint alone, and closing the box
    // gives neither.
    const struct
    {
        const char* what;
        const char* passphrase;
        const char* confirmation;
        std::optional<PromptAnswer> policy_question;
        bool summary_shown;
        const char* hint;
    } cases[] = {
        {"empty", "", "", {}, false, "Your new password cannot be empty"},
        {"different confirmation",
         kCompliant,
         "Quiet9River!y",
         {},
         false,
         "Your new password did not match the confirmation"},
        {"breaks the policy, Yes", "Lamp9Bobby!", "Lamp9Bobby!", PromptAnswer::Yes, true,
         "Your new password must conform to the Password Policy"},
        {"breaks the policy, No", "Lamp9Bobby!", "Lamp9Bobby!", PromptAnswer::No, false,
         "Your new password must conform to the Password Policy"},
        {"breaks the policy, the box closed otherwise", "Lamp9Bobby!", "Lamp9Bobby!", PromptAnswer::Cancel,
         false, ""},
    };
    for (const auto& c : cases) {
        ChangeBench b;
        b.PassTheCheck();
        // Queued only for cases that break the policy, since an empty entry or a wrong
        // confirmation is refused without a question.
        if (c.policy_question)
            b.prompter.Answer(*c.policy_question);
        QString hint;
        bool fields_empty = false;
        b.modal.Expect(kChangeTitle)
            .Run([&](QWidget* window) {
                TypeBoth(window, c.passphrase, c.confirmation);
                // Enter reaches OK even while the button is disabled.
                qobject_cast<Dialog*>(window)->accept();
                // Delivers what the refused OK posted to the dialog, so that the hint and the
                // fields are read in their final state.
                QCoreApplication::sendPostedEvents(window);
                hint = AsChange(window).LastHintText();
                fields_empty = SecretIsEmpty(window, CChangePasswordDlg::kIdNewPassphrase) &&
                               SecretIsEmpty(window, CChangePasswordDlg::kIdConfirmation);
            })
            .Press(QStringLiteral("Cancel"));
        // The summary opens from inside the change dialog's step.
        if (c.summary_shown)
            b.modal.Expect(QStringLiteral("Password Policy Summary")).Press(QStringLiteral("Close"));
        EXPECT_EQ(b.Run(CChangePasswordDlg::kModeRequest), kIdCancel) << c.what;
        EXPECT_TRUE(b.modal.finished()) << c.what;
        EXPECT_EQ(hint, QString::fromLatin1(c.hint)) << c.what;
        // The fields must be empty exactly when a hint was shown. With the box closed otherwise
        // the hint is "" and both fields still hold "Lamp9Bobby!", so the user can go on editing.
        EXPECT_EQ(fields_empty, *c.hint != '\0') << c.what;
        EXPECT_FALSE(b.engine.Called("set_user_passphrase")) << c.what;
        if (c.policy_question) {
            ASSERT_EQ(b.prompter.asked().size(), 1u) << c.what;
            EXPECT_EQ(
                b.prompter.asked().front().text,
                QStringLiteral("The new password is invalid.\n\nDo you wish to view the Password Policy?"));
        }
    }
}

TEST(CChangePasswordDlg, CancelAsksFirstOnlyInTheModesOfALogin)
{
    // The answers are used up in order: the notice takes the first in the two login modes, and
    // each press of Cancel takes the next. On request there is neither a notice nor a question, so
    // the list is empty.
    const struct
    {
        const char* what;
        int mode;
        std::vector<PromptAnswer> answers; // the notice, then Cancel's questions
        int cancel_presses;
        int questions;
    } cases[] = {
        {"on request: at once", CChangePasswordDlg::kModeRequest, {}, 1, 0},
        {"expired: No keeps it, Yes cancels",
         CChangePasswordDlg::kModeExpired,
         {PromptAnswer::Ok, PromptAnswer::No, PromptAnswer::Yes},
         2,
         2},
        {"not compliant: Yes cancels",
         CChangePasswordDlg::kModeNotCompliant,
         {PromptAnswer::Ok, PromptAnswer::Yes},
         1,
         1},
    };
    for (const auto& c : cases) {
        ChangeBench b;
        if (c.mode == CChangePasswordDlg::kModeRequest)
            b.PassTheCheck();
        for (const PromptAnswer answer : c.answers)
            b.prompter.Answer(answer);
        // Starts true because the cases with a single press never run the check that sets it.
        bool open_after_no = true;
        auto& change = b.modal.Expect(kChangeTitle);
        // Adds every press but the last, each followed by a look at whether the dialog is still
        // open. With two presses the loop runs once, for the Cancel answered No; the press after
        // the loop is the one answered Yes.
        for (int press = 1; press < c.cancel_presses; ++press)
            change.Press(QStringLiteral("Cancel")).Run([&](QWidget* window) {
                open_after_no = window->isVisible();
            });
        change.Press(QStringLiteral("Cancel"));
        EXPECT_EQ(b.Run(c.mode), kIdCancel) << c.what;
        EXPECT_TRUE(b.modal.finished()) << c.what;
        EXPECT_TRUE(open_after_no) << c.what;
        const auto& asked = b.prompter.asked();
        const int notices = c.mode == CChangePasswordDlg::kModeRequest ? 0 : 1;
        // The expired case comes to 1 notice plus 2 questions, 3 prompts in all; on request it is
        // 0. The exact count also makes the access to front() below valid.
        ASSERT_EQ(static_cast<int>(asked.size()), notices + c.questions) << c.what;
        if (c.mode == CChangePasswordDlg::kModeExpired)
            EXPECT_EQ(
                asked.front().text,
                QStringLiteral("Your password has expired.  You must change your password at this time."));
        if (c.mode == CChangePasswordDlg::kModeNotCompliant)
            EXPECT_EQ(asked.front().text,
                      QStringLiteral("Your password does not comply with the office security "
                                     "policy.  You must change your password at this time."));
        // Starts after the notice, so in the expired case it compares prompts 1 and 2 and leaves
        // out prompt 0.
        for (int index = notices; index < static_cast<int>(asked.size()); ++index)
            EXPECT_EQ(asked[static_cast<std::size_t>(index)].text, kCancelQuestion) << c.what;
    }
}

// The pass phrase in use is typed as the new one. It must be refused even when the history does
// not list it, as in the first two cases.
TEST(CChangePasswordDlg, ThePassphraseInUseCountsAsTheNewestOfTheHistory)
{
    const struct
    {
        const char* what;
        std::vector<std::string> history;
        bool refused;
    } cases[] = {
        {"an empty history", {}, true},
        {"other earlier pass phrases", {"Older7Harbour!", "Old8Meadow?"}, true},
        {"the current one already the newest entry", {"Older7Harbour!", kCompliant}, true},
    };
    for (const auto& c : cases) {
        ChangeBench b;
        b.engine.script.current_passphrase = kCompliant;
        b.engine.script.passphrase_history = c.history;
        // Each history entry needs a time at the same index. Using the present moment keeps all of
        // them inside any reuse window, so age cannot be what decides the result.
        b.engine.script.passphrase_history_times.assign(c.history.size(),
                                                        static_cast<std::uint64_t>(std::time(nullptr)));
        // Ok is for the expiry notice, Yes for the question Cancel asks in this mode.
        b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Yes);
        QStringList rows;
        bool ok_enabled = true;
        b.modal.Expect(kChangeTitle)
            .Run([&](QWidget* window) {
                TypeBoth(window, kCompliant, kCompliant);
                rows = AsChange(window).Criteria().Rows();
                ok_enabled = OkEnabled(window);
            })
            .Press(QStringLiteral("Cancel"));
        EXPECT_EQ(b.Run(CChangePasswordDlg::kModeExpired), kIdCancel) << c.what;
        // Exactly one row is expected. In the third case the same pass phrase is both in use and
        // in the history, and it must not be reported twice.
        EXPECT_EQ(rows, QStringList{QStringLiteral("Must not contain part of a previous password")})
            << c.what;
        EXPECT_FALSE(ok_enabled) << c.what;
    }
    // A pass phrase of the history's own is not the one in use: a new one passes.
    ChangeBench b;
    // The history stays empty here, so only the pass phrase in use could stand in the way. The new
    // one shares no part with it, and OK must close the dialog.
    b.engine.script.current_passphrase = kCompliant;
    b.prompter.Answer(PromptAnswer::Ok);
    b.modal.Expect(kChangeTitle).Run([](QWidget* window) {
        TypeBoth(window, "Brand5New#Tune", "Brand5New#Tune");
        Click(window, kIdOk);
    });
    EXPECT_EQ(b.Run(CChangePasswordDlg::kModeExpired), kIdOk);
}

} // namespace
} // namespace vc::test
