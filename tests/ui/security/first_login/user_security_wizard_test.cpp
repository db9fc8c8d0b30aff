// The user security wizard over the fake engine in a ready session: the pages
// it has for each password-reset mode and what it hands out, the advice that
// comes before typing, the criteria list, Back, Cancel and the end of the
// session; the questions page's boxes and refusals.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/shell/fake_platform.h"
#include "support/ui/first_login_script.h"
#include "support/ui/security_dialogs_bench.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/security/first_login/user_security_dlg.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/first_login/user_security_page_password.h"
#include "ui/security/first_login/user_security_page_qa.h"
#include "ui/security/office_options.h"
#include "ui/security/passphrase/passphrase_criteria_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <QWizard>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::test::user_security_wizard_test {
namespace {

using security::CUserSecurityDlg;
using security::CUserSecurityPagePassword;
using security::CUserSecurityPageQA;

// The whole user security wizard is driven by scripted modal steps, and its questions page is also
// tested alone. WizardBench supplies the user, policy, session and output strings; its Run plays
// the queued script and returns the wizard's result. On the way, the advice has to be opened
// before the pass-phrase fields accept input, and Next follows the criteria list. QuestionsBench
// extends the same bench with an already accepted pass phrase and calls the page's methods
// directly. Typed changes reach the page through posted events, so the helpers flush these before
// a test looks at the state.
const QString kPassphrase = ChosenPassphraseOf("alice");

// Starts with a named user and a policy that is set at security level 0; a test changes the policy
// before it calls Run.
struct WizardBench : SecurityDialogsBench<>
{
    WizardBench()
    {
        user.set_username("alice");
        user.set_officename("office");
        policy.PolicySet = true;
        policy.SecurityLevel = 0;
    }

    // Blocks until the wizard ends, so the modal script and the prompter's answers must be queued
    // first. The pass phrase, questions and answers land in the bench's members.
    int Run()
    {
        return security::DoUserSecurityWizard(user, policy, signature, session, &parent,
                                              QStringLiteral("https://support.example/"), passphrase,
                                              questions, answers);
    }

    vellumcrest_user user;
    COfficeOptions policy;
    vellumcrest_digital_signature signature;
    QWidget parent;
    ObfuscatedString passphrase;
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
};

// Uses EXPECT because ASSERT needs a function returning void. The modal must really be the
// security wizard, so call this only from steps that belong to it.
CUserSecurityDlg& Sheet(QWidget* modal)
{
    auto* sheet = qobject_cast<CUserSecurityDlg*>(modal);
    EXPECT_NE(sheet, nullptr);
    return *sheet;
}

bool NextEnabled(QWidget* modal)
{
    return Sheet(modal).button(QWizard::NextButton)->isEnabled();
}

CObfuscatedEdit* Field(QWidget* page, int id)
{
    return qobject_cast<CObfuscatedEdit*>(FindControl(page, id));
}

// Types into a pass-phrase field; its change notifications are posted.
void TypeInto(QWidget* page, int id, const QString& text)
{
    QTest::keyClicks(Field(page, id), text);
    // Without this flush the criteria rows and the Next button would still show the state before
    // the typing.
    QCoreApplication::sendPostedEvents();
}

// Calls the button's click directly, so it needs neither focus nor an active window.
void Click(QWidget* page, int id)
{
    qobject_cast<QAbstractButton*>(FindControl(page, id))->click();
}

// Rebuilds the clear text character by character for comparison; an empty string gives an empty
// result.
std::string Text(const ObfuscatedString& text)
{
    std::string clear;
    for (std::int32_t index = 0; index < text.GetLength(); ++index)
        clear += text.GetAt(index);
    return clear;
}

std::vector<QString> BoxItems(const QComboBox& box)
{
    std::vector<QString> items;
    for (int index = 0; index < box.count(); ++index)
        items.push_back(box.itemText(index));
    return items;
}

// Counts the pages on a sheet that is never opened, then runs the wizard through to Finish for the
// same mode and checks what it handed out.
TEST(UserSecurityWizard, HasTheQuestionsPageOnlyWhenPasswordResetIsCompulsory)
{
    const struct
    {
        int mode;
        // Mode 1 has the extra questions page and so 4 pages; modes 0 and 2 both have 3.
        int pages;
    } cases[] = {{0, 3}, {1, 4}, {2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        WizardBench b;
        b.policy.PasswordResetMode = c.mode;
        {
            // The inner scope destroys this sheet and its buffer before the real run begins.
            ProtectedBuffer accepted;
            const CUserSecurityDlg sheet(accepted, b.user, b.policy, b.signature, b.session, QString(),
                                         b.questions, b.answers);
            EXPECT_EQ(sheet.PageCount(), c.pages);
        }
        // The last argument tells the script whether there is a questions page to fill in, which
        // must match the mode or the script would be out of step.
        AnswerSecurityWizard(b.modal, kPassphrase, c.mode == 1);
        EXPECT_EQ(b.Run(), kIdWizFinish);
        EXPECT_EQ(Text(b.passphrase), kPassphrase.toStdString());
        if (c.mode != 1) {
            EXPECT_TRUE(b.questions.empty());
            EXPECT_TRUE(b.answers.empty());
            continue;
        }
        // The script takes the first five offered questions: the policy's
        // sorted list in the fake engine's order.
        std::vector<std::string> offered;
        b.policy.GetPasswordResetQuestions(offered);
        // The loop below indexes five rows in both lists, so a wrong size has to stop the test
        // here.
        ASSERT_EQ(b.questions.size(), 5u);
        ASSERT_EQ(b.answers.size(), 5u);
        for (std::size_t row = 0; row < 5; ++row) {
            EXPECT_EQ(Text(b.questions[row]), offered[row]);
            EXPECT_EQ(Text(b.answers[row]), kScriptAnswers[row]);
        }
    }
}

// Walks the password page from locked to complete and checks Next after each stage: advice unread,
// fields empty, confirmation only, half a pass phrase, full match.
TEST(UserSecurityWizard, NextWaitsForTheAdviceAndForEveryCriterion)
{
    WizardBench b;
    // Answers the question that the final Cancel raises.
    b.prompter.Answer(PromptAnswer::Yes);
    b.modal.Expect(security::kFirstPageTitle)
        .Press("Next >")
        .Run([](QWidget* modal) {
            QWidget* page = Sheet(modal).currentPage();
            EXPECT_FALSE(NextEnabled(modal));
            EXPECT_FALSE(Field(page, security::kIdNewPassphrase)->isEnabled());
            EXPECT_FALSE(FindControl(page, security::kIdCriteriaList)->isEnabled());
            // Enter before the advice was read opens it.
            QTest::keyClick(FindControl(page, security::kIdReadMe), Qt::Key_Return);
        })
        .Run([](QWidget* modal) {
            CUserSecurityPagePassword& page = Sheet(modal).PasswordPage();
            EXPECT_TRUE(page.AdviceRead());
            EXPECT_TRUE(Field(&page, security::kIdNewPassphrase)->isEnabled());
            // Kept as the baseline, so the next check can show that typing the confirmation adds
            // one row at the end and changes no other.
            const std::vector<QString> empty_rows = page.CriteriaRows();
            EXPECT_FALSE(empty_rows.empty());
            EXPECT_FALSE(NextEnabled(modal));

            // The confirmation is typed first on purpose: while the new pass phrase is still empty
            // the two differ, which brings up the confirmation row.
            TypeInto(&page, security::kIdConfirmPassphrase, kPassphrase);
            std::vector<QString> rows = empty_rows;
            rows.push_back(security::PassphraseCriteriaList::ConfirmationRow());
            EXPECT_EQ(page.CriteriaRows(), rows);
            EXPECT_FALSE(NextEnabled(modal));

            // Typed in two parts, the first five characters here and the rest below. After the
            // first part the fields still differ, so rows remain; the second part is appended and
            // completes the match.
            TypeInto(&page, security::kIdNewPassphrase, kPassphrase.left(5));
            EXPECT_FALSE(page.CriteriaRows().empty());
            EXPECT_FALSE(NextEnabled(modal));
            TypeInto(&page, security::kIdNewPassphrase, kPassphrase.mid(5));
            EXPECT_TRUE(page.CriteriaRows().empty());
            EXPECT_TRUE(NextEnabled(modal));
        })
        .Press("Cancel");
    // The read-me is a modal of its own, opened from inside a wizard step, so it gets a separate
    // script. It must be queued before Run like the wizard's.
    b.modal.Expect("Vellumcrest - Password Read Me").Press("OK");

    EXPECT_EQ(b.Run(), kIdCancel);
    EXPECT_TRUE(b.passphrase.IsEmpty());
    EXPECT_FALSE(b.session.debug_messages.empty());
    // Typing on the password page leaves a debug message in the session, and the last one recorded
    // must be from the per-keypress check.
    EXPECT_TRUE(b.session.debug_messages.back().startsWith("UpdatePassphraseValidity (per-keypress): "));
}

// With PolicySet false there are no criteria rows even for empty fields, and three matching
// characters are enough for Next.
TEST(UserSecurityWizard, AnOfficeWithoutAPolicyTakesAnyMatchingPassPhrase)
{
    WizardBench b;
    b.policy.PolicySet = false;
    // One Ok for each press of the view-policy control, first on the password page and then on the
    // welcome page.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    b.modal.Expect()
        .Press("Next >")
        .Run([](QWidget* modal) { Click(Sheet(modal).currentPage(), security::kIdReadMe); })
        .Run([](QWidget* modal) {
            QWidget* page = Sheet(modal).currentPage();
            EXPECT_TRUE(Sheet(modal).PasswordPage().CriteriaRows().empty());
            TypeInto(page, security::kIdNewPassphrase, "abc");
            TypeInto(page, security::kIdConfirmPassphrase, "abc");
            EXPECT_TRUE(NextEnabled(modal));
            Click(page, security::kIdViewPolicy);
        })
        .Press("Next >")
        .Run([](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), security::kWelcomePageTitle);
            Click(Sheet(modal).currentPage(), security::kIdViewPolicy);
        })
        .Press("Finish");
    b.modal.Expect("Vellumcrest - Password Read Me").Press("OK");

    EXPECT_EQ(b.Run(), kIdWizFinish);
    EXPECT_EQ(Text(b.passphrase), "abc");
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    // Both pages must give the same notice, so the two prompts are checked alike.
    for (const auto& asked : b.prompter.asked()) {
        EXPECT_EQ(asked.text, security::kNoPolicyText);
        EXPECT_EQ(asked.caption, "Vellumcrest");
    }
}

// The keys a person presses, each to whichever control has the focus.
void KeyClickFocused(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt has no focus widget while none of the application's windows is active, so callers
    // activate the modal first. A failed ASSERT returns from this helper only.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
}

void KeyClicksFocused(const QString& text)
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, text);
    // Delivers the change notifications, as the typing helper for a given field does.
    QCoreApplication::sendPostedEvents();
}

// Uses real focus and key events instead of direct clicks, since the point is where a key press
// ends up: Alt+N must work as the mnemonic of Next and must not put an "n" into the confirmation.
TEST(UserSecurityWizard, AltNInTheConfirmationPressesNextAndTypesNothing)
{
    WizardBench b;
    b.policy.PolicySet = false;
    b.modal.Expect()
        .Press("Next >")
        .Run([](QWidget* modal) {
            // Focus and shortcuts work only in an active window, so the step waits for activation
            // before it sets the focus.
            QApplication::setActiveWindow(modal);
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            QWidget* read_me = FindControl(Sheet(modal).currentPage(), security::kIdReadMe);
            read_me->setFocus();
            KeyClickFocused(Qt::Key_Return);
        })
        .Run([](QWidget* modal) {
            QWidget* page = Sheet(modal).currentPage();
            // The read-me took over as the active window in the previous step, so the wizard is
            // activated again before typing.
            QApplication::setActiveWindow(modal);
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            Field(page, security::kIdNewPassphrase)->setFocus();
            KeyClicksFocused("abc");
            KeyClickFocused(Qt::Key_Tab);
            // Proves that Tab leads from the new pass phrase to its confirmation; otherwise the
            // second "abc" would go to another control.
            ASSERT_EQ(QApplication::focusWidget(), Field(page, security::kIdConfirmPassphrase));
            KeyClicksFocused("abc");
            KeyClickFocused(Qt::Key_N, Qt::AltModifier);
            QCoreApplication::sendPostedEvents();
            // Checked before the page changes: an "n" that slipped through would make this "abcn".
            EXPECT_EQ(Text(Field(page, security::kIdConfirmPassphrase)->SecureText()), "abc");
            // The mnemonic clicks Next after a short flash of the pressed look.
            EXPECT_TRUE(WaitUntil([modal] { return modal->windowTitle() == security::kWelcomePageTitle; }))
                << "Alt+N pressed Next";
        })
        .Press("Finish");
    b.modal.Expect("Vellumcrest - Password Read Me").Press("OK");

    EXPECT_EQ(b.Run(), kIdWizFinish);
    EXPECT_EQ(Text(b.passphrase), "abc");
}

// Goes forward with an accepted pass phrase and then back, to show that the password page starts
// over: both fields empty, criteria listed again and Next disabled.
TEST(UserSecurityWizard, BackFromTheQuestionsEmptiesThePassPhraseFields)
{
    WizardBench b;
    // Mode 1 is needed, because it puts the questions page behind the password page.
    b.policy.PasswordResetMode = 1;
    b.prompter.Answer(PromptAnswer::Yes);
    b.modal.Expect()
        .Press("Next >")
        .Run([](QWidget* modal) { Click(Sheet(modal).currentPage(), security::kIdReadMe); })
        .Run([](QWidget* modal) {
            QWidget* page = Sheet(modal).currentPage();
            TypeInto(page, security::kIdNewPassphrase, kPassphrase);
            TypeInto(page, security::kIdConfirmPassphrase, kPassphrase);
        })
        .Press("Next >")
        .Run([](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), security::kQuestionsPageTitle);
            // The questions page starts with Next disabled too.
            EXPECT_FALSE(NextEnabled(modal));
        })
        .Press("< Back")
        .Run([](QWidget* modal) {
            // Clearing the fields may leave posted notifications behind, so they are delivered
            // before the criteria and Next are read.
            QCoreApplication::sendPostedEvents();
            CUserSecurityPagePassword& page = Sheet(modal).PasswordPage();
            EXPECT_EQ(modal->windowTitle(), security::kPasswordPageTitle);
            EXPECT_TRUE(Field(&page, security::kIdNewPassphrase)->SecureText().IsEmpty());
            EXPECT_TRUE(Field(&page, security::kIdConfirmPassphrase)->SecureText().IsEmpty());
            EXPECT_FALSE(page.CriteriaRows().empty());
            EXPECT_FALSE(NextEnabled(modal));
        })
        .Press("Cancel");
    b.modal.Expect("Vellumcrest - Password Read Me").Press("OK");

    EXPECT_EQ(b.Run(), kIdCancel);
    // The pass phrase had passed its page once, yet a cancelled run hands out nothing.
    EXPECT_TRUE(b.passphrase.IsEmpty());
}

// The first Cancel is answered No, after which the wizard must be visible and still take Next; the
// second Cancel is answered Yes and ends it.
TEST(UserSecurityWizard, CancelAsksAndNoKeepsTheWizard)
{
    WizardBench b;
    b.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    b.modal.Expect()
        .Press("Cancel")
        .Run([](QWidget* modal) { EXPECT_TRUE(modal->isVisible()); })
        .Press("Next >")
        .Press("Cancel");

    EXPECT_EQ(b.Run(), kIdCancel);
    // Two entries show that the question comes again on the second Cancel and is not remembered
    // from the first.
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_EQ(b.prompter.asked()[0].text, security::kCancelFirstLoginText);
    EXPECT_EQ(b.prompter.asked()[0].caption, "Vellumcrest");
    EXPECT_EQ(b.prompter.asked()[0].buttons, PromptButtons::YesNo);
}

// Covers a kill at two moments: on the welcome page with a pass phrase already accepted, and on a
// sheet that is built but not yet run.
TEST(UserSecurityWizard, TheEndOfTheSessionEndsItWithNothingHandedOut)
{
    {
        SCOPED_TRACE("while open, after the pass phrase was taken");
        WizardBench b;
        b.modal.Expect()
            .Press("Next >")
            .Run([](QWidget* modal) { Click(Sheet(modal).currentPage(), security::kIdReadMe); })
            .Run([](QWidget* modal) {
                QWidget* page = Sheet(modal).currentPage();
                TypeInto(page, security::kIdNewPassphrase, kPassphrase);
                TypeInto(page, security::kIdConfirmPassphrase, kPassphrase);
            })
            .Press("Next >")
            .Run([&b](QWidget* modal) {
                EXPECT_EQ(modal->windowTitle(), security::kWelcomePageTitle);
                // Ends the wizard from inside its own step. No prompter answer is queued, and the
                // check after Run confirms that a kill skips the question Cancel would ask.
                b.registry.KillAllPopups();
            });
        b.modal.Expect("Vellumcrest - Password Read Me").Press("OK");
        EXPECT_EQ(b.Run(), kKilledResult);
        EXPECT_TRUE(b.passphrase.IsEmpty());
        EXPECT_TRUE(b.prompter.asked().empty());
    }
    {
        SCOPED_TRACE("before it opened");
        WizardBench b;
        ProtectedBuffer accepted;
        CUserSecurityDlg sheet(accepted, b.user, b.policy, b.signature, b.session, QString(), b.questions,
                               b.answers);
        // The kill comes between construction and DoModal, so DoModal has to notice it and return
        // the killed result; no modal steps are queued for it.
        b.registry.KillAllPopups();
        EXPECT_EQ(sheet.DoModal(), kKilledResult);
    }
}

// The questions page on its own, with the accepted pass phrase in its buffer.
struct QuestionsBench : WizardBench
{
    // The pass phrase goes into the protected buffer that the page is given, which stands for the
    // result of the password page. The questions page compares the typed texts with it.
    explicit QuestionsBench(const char* accepted_passphrase = "Blue-Sky 42")
    {
        policy.PasswordResetMode = 1;
        ObfuscatedString(accepted_passphrase).SetToProtectedBuffer(accepted);
    }

    // Builds the page at the first call, so a test can still change the policy list or the engine
    // script before that. Later calls return the same page without activating it again.
    CUserSecurityPageQA& Page()
    {
        if (page == nullptr) {
            page = new CUserSecurityPageQA(policy, session, accepted, questions, answers, &parent);
            page->show();
            // There is no wizard around the page to activate it, so the bench does that by hand.
            page->OnSetActive();
        }
        return *page;
    }

    ProtectedBuffer accepted;
    CUserSecurityPageQA* page = nullptr;
};

// The fake engine's permutation reverses the list, which makes the expected order predictable. All
// rows must offer that same list, with nothing chosen yet.
TEST(UserSecurityWizardQuestions, AllFiveBoxesOfferTheListInTheEnginesOrder)
{
    // The three filled questions sort to a, b, c and the reversing permutation turns them into c,
    // b, a; the two empty ones are not offered.
    const std::vector<std::string> custom = {"b question", "", "c question", "a question", ""};
    const struct
    {
        const char* name;
        bool custom_list;
        bool engine_refuses;
        std::vector<QString> offered;
    } cases[] = {
        {"built-in list, reversed", false, false, {}},
        {"custom list without its empty questions", true, false, {"c question", "b question", "a question"}},
        {"engine refuses", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuestionsBench b;
        if (c.custom_list)
            b.policy.SetPasswordResetQuestions(custom);
        // Makes the permutation call fail; the expected list stays empty, so the boxes then offer
        // nothing instead of an unshuffled list.
        if (c.engine_refuses)
            b.engine.script.failing_calls.insert("make_pseudorandom_permutation");
        // Returns the indexes from last to first: a count of 3 gives 2, 1, 0.
        b.engine.script.permutation = [](std::int32_t count) {
            std::vector<std::int32_t> order;
            for (std::int32_t index = count - 1; index >= 0; --index)
                order.push_back(index);
            return order;
        };
        std::vector<QString> expected = c.offered;
        // The built-in list is read from the policy class and reversed here, so this case does not
        // depend on the wording of the questions.
        if (!c.custom_list && !c.engine_refuses) {
            std::vector<std::string> built_in;
            COfficeOptions::GetDefaultPasswordResetQuestions(built_in);
            for (auto question = built_in.rbegin(); question != built_in.rend(); ++question)
                expected.push_back(QString::fromStdString(*question));
        }
        CUserSecurityPageQA& page = b.Page();
        for (int row = 0; row < CUserSecurityPageQA::kRows; ++row) {
            EXPECT_EQ(BoxItems(page.QuestionBox(row)), expected) << "row " << row;
            EXPECT_TRUE(page.QuestionBox(row).currentText().isEmpty()) << "row " << row;
        }
    }
}

// Follows the page from locked to handed out: advice, display switch, a refused validation, a
// corrected answer, an accepted validation and a return to the page.
TEST(UserSecurityWizardQuestions, NextRefusesAtTheControlAndHandsOutTheTextsAsTyped)
{
    QuestionsBench b;
    b.parent.show();
    CUserSecurityPageQA& page = b.Page();
    // Queued before OnReadMe is called, since that call opens this modal.
    b.modal.Expect("Vellumcrest - Password Reset Read Me").Press("OK");
    EXPECT_FALSE(page.QuestionBox(0).isEnabled());
    ASSERT_TRUE(page.OnReadMe());
    EXPECT_TRUE(page.QuestionBox(0).isEnabled());
    EXPECT_TRUE(page.AnswerField(0).IsPlainDisplay());
    // Answers are shown in clear at first, and one click on this control switches the display to
    // hidden.
    qobject_cast<QAbstractButton*>(FindControl(&page, security::kIdUnmask))->click();
    EXPECT_FALSE(page.AnswerField(0).IsPlainDisplay());

    // The leading spaces, the apostrophe and the question mark are there to show that the page
    // hands out the raw text, although its checks ignore such characters.
    const char* typed_questions[] = {"  Pet's name?", "First car", "Street", "Town", "School"};
    // The second answer contains the accepted "Blue-Sky 42" once case and punctuation are ignored,
    // so it is the one refused.
    const char* typed_answers[] = {"Rex!", "Blue sky 42 ford", "Elm", "Leeds", "St Anne's"};
    for (int row = 0; row < CUserSecurityPageQA::kRows; ++row) {
        page.QuestionBox(row).setEditText(typed_questions[row]);
        QTest::keyClicks(&page.AnswerField(row), typed_answers[row]);
    }
    EXPECT_FALSE(page.validatePage());
    EXPECT_EQ(page.LastRefusalTitle(), "Invalid Answer");
    EXPECT_EQ(page.LastRefusalText(), "Answers must not contain your password.");
    // A refused page must leave the output lists untouched, even though the questions themselves
    // were fine.
    EXPECT_TRUE(b.questions.empty());

    // Key clicks add to what the field holds, so the refused answer is cleared before the new one
    // is typed.
    page.AnswerField(1).ClearText();
    QTest::keyClicks(&page.AnswerField(1), "Ford Anglia");
    EXPECT_TRUE(page.validatePage());
    ASSERT_EQ(b.questions.size(), 5u);
    ASSERT_EQ(b.answers.size(), 5u);
    EXPECT_EQ(Text(b.questions[0]), "  Pet's name?");
    EXPECT_EQ(Text(b.answers[1]), "Ford Anglia");
    EXPECT_EQ(Text(b.answers[4]), "St Anne's");

    // Coming back empties the boxes' texts and the answers.
    page.OnSetActive();
    EXPECT_TRUE(page.QuestionBox(0).currentText().isEmpty());
    EXPECT_TRUE(page.AnswerField(0).SecureText().IsEmpty());
    // Reading the advice once is enough: activating the page again clears the texts but keeps this
    // flag.
    EXPECT_TRUE(page.AdviceRead());
}

} // namespace
} // namespace vc::test::user_security_wizard_test
