// The e-mail notification wizard as a user goes through it: the recipients
// page's rules on Next, the generated message and its regeneration, the
// subject check on Finish, and the mail leaving by the chosen transport.
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/email_notification/email_notification_message.h"
#include "ui/messages/email_notification/email_notification_page_message.h"
#include "ui/messages/email_notification/email_notification_page_recipients.h"
#include "ui/messages/email_notification/email_notification_services.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/messages/mail/scripted_smtp_server.h"
#include "ui/messages/recording_mail_launcher.h"
#include "ui/messages/smtp_mail_sender.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using vc::test::ModalScript;
using vc::test::ScriptedPrompter;

// Sets eight limits to thirty seconds, so that a send held up by a silent server ends through what
// the test does and not through a short timeout.
vc::mail::SmtpTimeouts WizardSmtpTimeouts()
{
    vc::mail::SmtpTimeouts timeouts;
    const std::chrono::milliseconds limit = std::chrono::seconds(30);
    timeouts.connect = timeouts.greeting = timeouts.command = timeouts.mail = limit;
    timeouts.recipient = timeouts.data_command = timeouts.data_block = timeouts.data_end = limit;
    return timeouts;
}

// The wizard over a record of documents (or messages), with a recording mail
// program and an SMTP client to the given loopback port.
class NotificationRig
{
public:
    // The default port serves tests that never get as far as an SMTP send. carol is added before
    // bob, while the page lists bob first, so row 0 is bob and row 1 is carol in the tests below.
    // Both are marked as being on the share lists, which keeps the share question away unless a
    // test adds someone else.
    explicit NotificationRig(QStringList names, QStringList folders = {},
                             std::int32_t kind = EMAIL_NOTIFICATION_PARAMS::kDocuments, int smtp_port = 1)
        : smtp_([] { return std::string("127.0.0.1"); }, smtp_port, WizardSmtpTimeouts()),
          params(&central, kind, std::move(names), std::move(folders))
    {
        params.AddRecipient("carol", "Carol C", "carol@example.org", true);
        params.AddRecipient("bob", "", "bob@example.org", true);
    }

    // In these tests 0 sends through the mail program, which the launcher records, and 1 sends
    // through the SMTP client. Call it before Run.
    void UseTransport(std::int32_t transport)
    {
        central.GetUserOptions().SetLocalItem(&COptions::LocalItems::email_transport, transport);
    }

    // Runs the wizard; `act` goes through it and leaves it open or ended.
    int Run(const std::function<void(EmailNotificationWizard&)>& act)
    {
        // The script has to be armed before the wizard opens, because DoEmailNotificationWizard
        // returns only once the wizard has ended. The cast relies on the caption alone to tell
        // that the modal is the wizard. A wizard that `act` leaves open is rejected, which gives
        // the result 0; a completed send gives 1. The finished() check catches a wizard that never
        // appeared.
        ModalScript script;
        script.Expect(kEmailNotificationCaption).Run([&](QWidget* modal) {
            auto& wizard = *static_cast<EmailNotificationWizard*>(modal);
            act(wizard);
            if (wizard.isVisible())
                wizard.reject();
        });
        const int result = DoEmailNotificationWizard(nullptr, params, services);
        EXPECT_TRUE(script.finished());
        return result;
    }

    // Installed through the scoped object below, so that a test can reach the open wizard with
    // KillAllPopups. The registry is declared first because the scoped object is built from it.
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    StandInCentralInterface central;
    ScriptedPrompter prompter;
    vc::mail::test::RecordingMailLauncher launcher;

private:
    // Stands before services because members are initialised in the order of their declaration and
    // services is built from it.
    vc::messages::SmtpMailSender smtp_;

public:
    // The first braces describe the sender. The generated text quotes the user name, full name and
    // office, and the SMTP test expects the address in MAIL FROM.
    EmailNotificationServices services{
        {"alice", "Alice Example", "alice@example.org", "Main Office"}, prompter, launcher, smtp_};
    EMAIL_NOTIFICATION_PARAMS params;
};

// The text of column 0 for each top-level row, in the order the list shows them.
QStringList RowAddresses(const QTreeWidget& list)
{
    QStringList addresses;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        addresses << list.topLevelItem(row)->text(0);
    return addresses;
}

// Each case is checked in three places: the fields of the message page, the mail handed to the
// mail program, and the result of calling GenerateEmailNotificationText directly. The three differ
// in line ends and in the trailing blank lines, so each has its own form of the expected text.
TEST(EmailNotificationWizard, GeneratesSubjectAndBodyFromTheRecord)
{
    struct Case
    {
        const char* what;
        std::int32_t kind;
        QStringList names;
        // Runs parallel to names, the first folder belonging to the first name. Messages have no
        // folders.
        QStringList folders;
        QString subject;
        // What follows the common opening, with CR LF line ends and the closing blank line.
        QString body_tail;
    };
    // Built from the sender set up in NotificationRig, so a change there has to be made here too.
    const QString opening = QStringLiteral("This is a Vellumcrest Notification Email.\r\n\r\nFrom: alice "
                                           "(Alice Example)\r\nOffice: Main Office\r\n\r\n");
    // The subject names the document only when there is exactly one. The name "%1 Budget" shows
    // that a name holding a QString::arg placeholder comes out as it is: if the text were filled
    // in by repeated arg calls, a later value could land in that "%1".
    const Case cases[] = {
        {"one document",
         EMAIL_NOTIFICATION_PARAMS::kDocuments,
         {"Plan.txt"},
         {"Projects\\2026"},
         "Vellumcrest Notification: Plan.txt",
         "One or more of the following documents, of which you are a share list member, have been changed "
         "and "
         "may require your attention:\r\n\r\nName: Plan.txt\r\nFolder: Projects\\2026\r\n\r\n"},
        {"two documents",
         EMAIL_NOTIFICATION_PARAMS::kDocuments,
         {"Plan.txt", "%1 Budget"},
         {"A", "B"},
         "Vellumcrest Notification",
         "One or more of the following documents, of which you are a share list member, have been changed "
         "and "
         "may require your attention:\r\n\r\nName: Plan.txt\r\nFolder: A\r\n\r\nName: %1 Budget\r\nFolder: "
         "B\r\n\r\n"},
        {"two messages",
         EMAIL_NOTIFICATION_PARAMS::kMessages,
         {"Lunch", "Minutes"},
         {},
         "Vellumcrest Notification",
         "You have received one or more new messages with the following subjects that may require your "
         "attention:\r\n\r\nLunch\r\n\r\nMinutes\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationRig rig(c.names, c.folders, c.kind);
        // With the mail program as the transport the finished mail ends up in launcher.launched,
        // where its body can be compared.
        rig.UseTransport(0);
        rig.Run([&](EmailNotificationWizard& wizard) {
            // The rows come in order of address, although carol was added first.
            EXPECT_EQ(RowAddresses(*wizard.RecipientsPage()->List()),
                      (QStringList{"bob@example.org", "carol@example.org"}));
            wizard.PressNext();
            // A failed ASSERT leaves only this lambda. Run then rejects the wizard and the checks
            // after it still run.
            ASSERT_EQ(wizard.GetActivePage(), wizard.MessagePage());
            EXPECT_TRUE(wizard.MessagePage()->Sensitive()->isChecked());
            EXPECT_EQ(wizard.MessagePage()->Subject()->text(), c.subject);
            // The field shows the lines apart by LF.
            EXPECT_EQ(wizard.MessagePage()->Body()->toPlainText(),
                      QString(opening + c.body_tail).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            wizard.PressFinish();
        });
        // The mail's body is the generated text with CR LF line ends, trimmed.
        ASSERT_EQ(rig.launcher.launched.size(), 1u);
        EXPECT_EQ(rig.launcher.launched[0].body, QString(opening + c.body_tail).trimmed());
        // Called directly, the generator keeps the trailing CR LF pairs that the launched mail has
        // lost to trimming.
        EXPECT_EQ(GenerateEmailNotificationText(c.kind, c.names, c.folders, true, rig.services.sender).body,
                  opening + c.body_tail);
    }
}

// The tick and the text are separate: the answer decides only whether subject and body are
// generated anew, while the box keeps the state the user clicked it into.
TEST(EmailNotificationWizard, TheSensitiveBoxRegeneratesOnlyWhenTheUserAgrees)
{
    NotificationRig rig({"Plan.txt"}, {"Projects"});
    // Used up in this order, Yes for the first click and No for the second.
    rig.prompter.Answer(PromptAnswer::Yes).Answer(PromptAnswer::No);
    rig.Run([&](EmailNotificationWizard& wizard) {
        wizard.PressNext();
        EmailNotificationPageMessage& page = *wizard.MessagePage();
        page.Sensitive()->click(); // untick, Yes
        EXPECT_FALSE(page.Sensitive()->isChecked());
        // Without the tick the generated text leaves out names and folders, so the subject falls
        // back to the general one even for a single document.
        EXPECT_EQ(page.Subject()->text(), "Vellumcrest Notification");
        EXPECT_FALSE(page.Body()->toPlainText().contains("Plan.txt"));
        EXPECT_FALSE(page.Body()->toPlainText().contains("Projects"));

        page.Subject()->setText("Edited");
        page.Body()->setPlainText("My own words");
        // Answering No keeps the edited words but does not undo the click, so the box ends up
        // ticked over a text that was not generated for it.
        page.Sensitive()->click(); // tick, No
        EXPECT_TRUE(page.Sensitive()->isChecked());
        EXPECT_EQ(page.Subject()->text(), "Edited");
        EXPECT_EQ(page.Body()->toPlainText(), "My own words");
    });
    // One question for each click, the first included, although nothing had been edited by then.
    ASSERT_EQ(rig.prompter.asked().size(), 2u);
    EXPECT_EQ(rig.prompter.asked()[0].text, "You will lose any changes you have made to the message if you "
                                            "continue.\n\nDo you wish to continue?");
}

// Each case changes the record before the wizard opens or the recipients page once it is open,
// presses Next, and then checks both the question asked and the page that is active.
TEST(EmailNotificationWizard, NextKeepsThePageUntilTheRecipientsAreSound)
{
    struct Case
    {
        const char* what;
        // Applied to the parameters before the wizard is built from them.
        std::function<void(EMAIL_NOTIFICATION_PARAMS&)> record;
        // Applied to the open recipients page just before Next.
        std::function<void(EmailNotificationPageRecipients&)> edit;
        // One answer for each question the case expects; empty when Next should ask nothing.
        std::vector<PromptAnswer> answers;
        QString prompt;
        // Whether Next reaches the message page.
        bool moves_on;
    };
    const QString share_question = QStringLiteral(
        "Not all of the users you have selected are members of the share list\nfor all of the selected "
        "documents.\n\nIf the list of documents is given in the body of the message,\nthere may be a "
        "potential "
        "security problem.\n(That is, some users may learn the names of documents\nthat they don't have "
        "access "
        "to.)\n\nDo you wish to continue sending the email?\n");
    const auto no_record = [](EMAIL_NOTIFICATION_PARAMS&) {};
    const auto no_edit = [](EmailNotificationPageRecipients&) {};
    // Returns an edit that overwrites the address in row 0, which is bob's. Only the pointer is
    // captured, which is enough here because the callers pass string literals.
    const auto set_first = [](const char* address) {
        return [address](EmailNotificationPageRecipients& page) {
            page.List()->topLevelItem(0)->setText(0, QString::fromUtf8(address));
        };
    };
    // The last argument false marks dave as missing from a share list. These cases edit nothing on
    // the page, so his entry alone brings up the question.
    const auto not_sharing = [](EMAIL_NOTIFICATION_PARAMS& params) {
        params.AddRecipient("dave", "Dave D", "dave@example.org", false);
    };
    // A faulty address among the checked rows, or no checked row at all, ends in a box with Ok and
    // keeps the page. The share question is different: its answer decides, so it is run once with
    // No and once with Yes.
    const Case cases[] = {
        {"an erased address",
         no_record,
         set_first(""),
         {PromptAnswer::Ok},
         "You must enter email addresses for all recipients.",
         false},
        {"an option for an address",
         no_record,
         set_first("--attach"),
         {PromptAnswer::Ok},
         "The following email address is not valid:\n\n--attach",
         false},
        {"two addresses in one",
         no_record,
         set_first("bob@example.org;eve@example.org"),
         {PromptAnswer::Ok},
         "The following email address is not valid:\n\nbob@example.org;eve@example.org",
         false},
        {"nothing checked",
         no_record,
         [](EmailNotificationPageRecipients& page) { page.SelectNone(); },
         {PromptAnswer::Ok},
         "You must check at least one recipient in order to send an email.",
         false},
        {"an erased address left unchecked",
         no_record,
         [](EmailNotificationPageRecipients& page) {
             // The same erased address as in the first case, but unchecked: only checked rows need
             // an address, so Next goes on without asking.
             page.List()->topLevelItem(0)->setText(0, "");
             page.List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
         },
         {},
         "",
         true},
        {"not on every share list, No", not_sharing, no_edit, {PromptAnswer::No}, share_question, false},
        {"not on every share list, Yes", not_sharing, no_edit, {PromptAnswer::Yes}, share_question, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationRig rig({"Plan.txt"}, {"Projects"});
        c.record(rig.params);
        // Queued before Run, because the question comes up inside PressNext.
        for (const PromptAnswer answer : c.answers)
            rig.prompter.Answer(answer);
        rig.Run([&](EmailNotificationWizard& wizard) {
            c.edit(*wizard.RecipientsPage());
            wizard.PressNext();
            // Compares two truth values, so one line covers both the cases that stay and those
            // that move on.
            EXPECT_EQ(wizard.GetActivePage() == wizard.MessagePage(), c.moves_on);
        });
        // An empty prompt stands for no question at all, not for a question with empty text.
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(rig.prompter.asked().empty());
        } else {
            ASSERT_EQ(rig.prompter.asked().size(), 1u);
            EXPECT_EQ(rig.prompter.asked()[0].text, c.prompt);
        }
    }
}

// Shows that the mail goes to what the page holds at the end and not to the original record: the
// edited address replaces bob's and the unchecked carol is left out.
TEST(EmailNotificationWizard, TheMailProgramGetsTheChosenAddressesAlone)
{
    NotificationRig rig({"Plan.txt"}, {"Projects"});
    rig.UseTransport(0);
    const int result = rig.Run([&](EmailNotificationWizard& wizard) {
        // Row numbers rest on the order by address: bob is row 0 and carol row 1.
        wizard.RecipientsPage()->List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // carol
        wizard.RecipientsPage()->List()->topLevelItem(0)->setText(0, "robert@example.org");
        wizard.PressNext();
        wizard.MessagePage()->Subject()->setText("  News  ");
        wizard.PressFinish();
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(rig.launcher.launched.size(), 1u);
    EXPECT_EQ(rig.launcher.launched[0].addresses, QStringList{"robert@example.org"});
    // The blanks typed around the subject are trimmed before the mail program gets it.
    EXPECT_EQ(rig.launcher.launched[0].subject, "News");
    EXPECT_TRUE(rig.launcher.launched[0].attachments.isEmpty());
}

TEST(EmailNotificationWizard, FinishKeepsThePageOnABlankSubjectOrWhenTheMailProgramFails)
{
    {
        // No transport is chosen and no answer is queued: the blank subject stops Finish before
        // any sending, and its warning is read from the page and not from the prompter.
        NotificationRig rig({"Plan.txt"}, {"Projects"});
        const int result = rig.Run([&](EmailNotificationWizard& wizard) {
            wizard.PressNext();
            // Blanks and a tab count as no subject, just like an empty field.
            wizard.MessagePage()->Subject()->setText(" \t ");
            wizard.PressFinish();
            EXPECT_EQ(wizard.GetActivePage(), wizard.MessagePage());
            EXPECT_EQ(wizard.MessagePage()->LastWarning().title, "Invalid Subject");
            EXPECT_EQ(wizard.MessagePage()->LastWarning().text,
                      "You must provide a subject for the message.");
        });
        // The wizard was still open after Finish, so this 0 comes from the reject in Run.
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(rig.launcher.launched.empty());
    }
    // The number of launches tells the two failures apart: without a mail program none is tried,
    // while a failing one is recorded once before its error is shown.
    const struct
    {
        const char* what;
        bool available;
        std::size_t launched;
        const char* box;
    } failures[] = {
        {"no mail program", false, 0, "No e-mail program is available.\n\nThis email cannot be sent."},
        {"the mail program fails", true, 1, "Error creating email."},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        NotificationRig rig({"Plan.txt"}, {"Projects"});
        rig.UseTransport(0);
        rig.launcher.available = c.available;
        // Set in both cases, but it matters only when a mail program is available.
        rig.launcher.succeeds = false;
        // Closes the error box, after which the message page is expected to be active still.
        rig.prompter.Answer(PromptAnswer::Ok);
        const int result = rig.Run([&](EmailNotificationWizard& wizard) {
            wizard.PressNext();
            wizard.PressFinish();
            EXPECT_EQ(wizard.GetActivePage(), wizard.MessagePage());
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(rig.launcher.launched.size(), c.launched);
        ASSERT_EQ(rig.prompter.asked().size(), 1u);
        EXPECT_EQ(rig.prompter.asked()[0].text, c.box);
    }
}

TEST(EmailNotificationWizard, SmtpSendsToEveryRecipientWithoutDisplayNames)
{
    // Has to exist before the rig, which needs the port the server listens on.
    vc::mail::test::ScriptedSmtpServer server({});
    NotificationRig rig({"Plan.txt"}, {"Projects"}, EMAIL_NOTIFICATION_PARAMS::kDocuments, server.port());
    rig.UseTransport(1);
    const int result = rig.Run([&](EmailNotificationWizard& wizard) {
        wizard.PressNext();
        wizard.PressFinish();
        // The send goes on after PressFinish returns. Without this wait Run would find the wizard
        // still visible and reject it, ending the send and giving 0 instead of 1.
        EXPECT_TRUE(vc::test::WaitUntil([&] { return !wizard.isVisible(); }));
    });
    EXPECT_EQ(result, 1);
    const std::vector<std::string> commands = server.Commands();
    // Of the six commands, the sender and the two recipients are checked, in the order of the list
    // on the page.
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[1], "MAIL FROM: <alice@example.org>");
    EXPECT_EQ(commands[2], "RCPT TO: <bob@example.org>");
    EXPECT_EQ(commands[3], "RCPT TO: <carol@example.org>");
    const std::string data = server.Data();
    // carol has the full name "Carol C" in the record, yet the header holds the bare addresses,
    // joined by a comma without a blank.
    EXPECT_NE(data.find("\r\nTo: <bob@example.org>,<carol@example.org>\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("Subject: Vellumcrest Notification: Plan.txt\r\n"), std::string::npos);
    EXPECT_TRUE(rig.launcher.launched.empty());
}

vc::mail::test::SmtpScript SilentServer()
{
    vc::mail::test::SmtpScript silent;
    // The connection is accepted, but the greeting is kept back until ReleaseGreeting, so the
    // client stays at the very start of the exchange.
    silent.hold_greeting = true;
    return silent;
}

// Takes the whole message and never answers its final ".".
vc::mail::test::SmtpScript SilentAfterDataServer()
{
    vc::mail::test::SmtpScript silent;
    silent.silent_after_data = true;
    return silent;
}

// The wizard over a server that accepts and never greets (or falls silent
// as its script says), which holds the send until the test releases it (or
// the server goes at the test's end).
struct SilentServerRig
{
    // Takes a script so that a test can choose where the server falls silent; by default it is
    // before the greeting.
    explicit SilentServerRig(vc::mail::test::SmtpScript script = SilentServer()) : server(std::move(script))
    {
        rig.UseTransport(1);
    }

    // Goes to the message page and presses Finish; `act` runs once the send
    // waits for the greeting.
    int RunWhileSending(const std::function<void(EmailNotificationWizard&)>& act)
    {
        // PressFinish only begins the send, so `act` is queued on the event loop and runs while
        // the server keeps the client waiting. The wait at the end holds the lambda until `act` is
        // through, as Run would otherwise reject the wizard too early.
        return rig.Run([&](EmailNotificationWizard& wizard) {
            wizard.PressNext();
            // Queued first, so that it runs even while the send holds the
            // interface thread in a wait of its own.
            QTimer::singleShot(0, &wizard, [&] {
                // If the client never connects, this ASSERT leaves the callback before `acted` is
                // set, and the wait after PressFinish reports a failure too.
                ASSERT_TRUE(vc::test::WaitUntil([&] { return server.Connected(); }));
                act(wizard);
                acted = true;
            });
            wizard.PressFinish();
            EXPECT_TRUE(vc::test::WaitUntil([&] { return acted; }));
        });
    }

    // Counts the lines that are exactly "DATA", which is one for each mail whose content the
    // client set out to send. Zero means that no content was ever offered.
    long DataCommands()
    {
        const std::vector<std::string> commands = server.Commands();
        return std::count(commands.begin(), commands.end(), "DATA");
    }

    // Declared before the rig, whose initialiser asks it for the port.
    vc::mail::test::ScriptedSmtpServer server;
    NotificationRig rig{{"Plan.txt"}, {"Projects"}, EMAIL_NOTIFICATION_PARAMS::kDocuments, server.port()};
    // Set once `act` has returned. Tests check it after Run to be sure that their expectations
    // inside `act` were reached.
    bool acted = false;
};

// Escape has to close the wizard while the send is still waiting for the greeting, without a
// question and without an error box.
TEST(EmailNotificationWizard, TheWizardClosesWhileTheServerIsSilent)
{
    SilentServerRig silent;
    const int result = silent.RunWhileSending([&](EmailNotificationWizard& wizard) {
        QTest::keyClick(&wizard, Qt::Key_Escape);
        // Checked before the greeting is released, so the closing cannot be owed to an answer from
        // the server.
        EXPECT_FALSE(wizard.isVisible());
        // Lets a program that still waits go on.
        silent.server.ReleaseGreeting();
    });
    EXPECT_TRUE(silent.acted);
    EXPECT_EQ(result, 0);
    // The greeting was released after the wizard had closed, and still no mail content followed
    // it.
    EXPECT_EQ(silent.DataCommands(), 0);
    EXPECT_TRUE(silent.rig.prompter.asked().empty());
}

// The page can promise that nothing was sent only if the cancel came before the message was handed
// over. Once the server has the final dot, an answer that never came leaves the outcome open, and
// the status has to say so.
TEST(EmailNotificationWizard, CancelEndsTheSendAndThePageSaysWhetherTheMailMayHaveGone)
{
    struct Case
    {
        const char* what;
        vc::mail::test::SmtpScript script;
        bool after_data; // cancelled once the server has the whole message
        const char* status;
    };
    const Case cases[] = {
        {"before the greeting", SilentServer(), false, "The email was not sent: sending was cancelled."},
        {"after the final dot", SilentAfterDataServer(), true,
         "Sending was cancelled after the whole email had gone to the server: it may have been sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilentServerRig silent(c.script);
        const int result = silent.RunWhileSending([&](EmailNotificationWizard& wizard) {
            EmailNotificationPageMessage* page = wizard.MessagePage();
            // Both widgets are found by object name, so renaming them on the page breaks this test
            // at the null checks below.
            auto* cancel = page->findChild<QPushButton*>(QStringLiteral("emailCancelSend"));
            auto* status = page->findChild<QLabel*>(QStringLiteral("emailSendStatus"));
            ASSERT_NE(cancel, nullptr);
            ASSERT_NE(status, nullptr);
            // Without this wait the cancel could arrive before the message was through, and the
            // status would be the other one.
            if (c.after_data)
                ASSERT_TRUE(vc::test::WaitUntil([&] { return silent.server.DataReceived(); }));
            EXPECT_TRUE(cancel->isVisible());
            EXPECT_EQ(status->text(), "Sending the email...");
            QTest::mouseClick(cancel, Qt::LeftButton);
            // Polled, because the status need not change within the click itself.
            EXPECT_TRUE(vc::test::WaitUntil([&] { return status->text() == c.status; }))
                << status->text().toStdString();
            // After a cancel the page is ready for another try: the cancel button is gone, the
            // wizard stays open on the message page and Finish is enabled again.
            EXPECT_FALSE(cancel->isVisible());
            EXPECT_TRUE(wizard.isVisible());
            EXPECT_EQ(wizard.GetActivePage(), page);
            EXPECT_TRUE(FindControl(&wizard, kIdWizFinish)->isEnabled());
            silent.server.ReleaseGreeting();
        });
        EXPECT_TRUE(silent.acted);
        // A cancelled send does not end the wizard. Run rejects it afterwards, which gives 0.
        EXPECT_EQ(result, 0);
        // The late cancel finds the one DATA command already given; the early one comes before
        // any.
        EXPECT_EQ(silent.DataCommands(), c.after_data ? 1 : 0);
        EXPECT_TRUE(silent.rig.prompter.asked().empty());
    }
}

// Tries to start a second send in three ways while the first is held at the greeting: a click on
// Finish, the Return key and a direct PressFinish. The direct call matters because it does not go
// through the button, so a disabled button alone would not stop it.
TEST(EmailNotificationWizard, ASecondFinishWhileTheMailIsSentSendsNothing)
{
    SilentServerRig silent;
    bool finish_rested = false;
    const int result = silent.RunWhileSending([&](EmailNotificationWizard& wizard) {
        auto* finish = qobject_cast<QPushButton*>(FindControl(&wizard, kIdWizFinish));
        ASSERT_NE(finish, nullptr);
        // Read before the further attempts, so it shows what the first Finish did to the button.
        finish_rested = !finish->isEnabled();
        QTest::mouseClick(finish, Qt::LeftButton);
        QTest::keyClick(&wizard, Qt::Key_Return);
        wizard.PressFinish();
        // Released only after the three attempts, so they all fall within the running send.
        silent.server.ReleaseGreeting();
        EXPECT_TRUE(vc::test::WaitUntil([&] { return !wizard.isVisible(); }));
    });
    EXPECT_TRUE(silent.acted);
    EXPECT_TRUE(finish_rested);
    EXPECT_EQ(result, 1);
    // One mail went out, although Finish was asked for four times in all.
    EXPECT_EQ(silent.DataCommands(), 1);
    EXPECT_TRUE(silent.rig.prompter.asked().empty());
}

TEST(EmailNotificationWizard, AnUnreachableServerShowsTheErrorAndKeepsThePage)
{
    std::uint16_t closed_port = 0;
    {
        // Binding a listener yields a port number, and leaving the scope closes it again. The
        // client then connects to a port on which this test no longer listens.
        const vc::platform::TcpListener listener;
        closed_port = listener.port();
    }
    NotificationRig rig({"Plan.txt"}, {"Projects"}, EMAIL_NOTIFICATION_PARAMS::kDocuments, closed_port);
    rig.UseTransport(1);
    // Queued before Run, because the error box comes up while the wizard is open.
    rig.prompter.Answer(PromptAnswer::Ok);
    const int result = rig.Run([&](EmailNotificationWizard& wizard) {
        wizard.PressNext();
        wizard.PressFinish();
        // The failure is reported some time after PressFinish, so the test waits for the box
        // before it looks at the page.
        EXPECT_TRUE(vc::test::WaitUntil([&] { return !rig.prompter.asked().empty(); }));
        EXPECT_EQ(wizard.GetActivePage(), wizard.MessagePage());
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(rig.prompter.asked().size(), 1u);
    EXPECT_EQ(rig.prompter.asked()[0].text,
              "There was an error sending the email.\n\nError:\nMust be connected");
}

// The result -2 sets a wizard closed from outside apart from a sent mail, 1, and a rejected
// wizard, 0.
TEST(EmailNotificationWizard, AKilledWizardAnswersMinusTwo)
{
    NotificationRig rig({"Plan.txt"}, {"Projects"});
    ModalScript script;
    // Run is not used here, because it would go on to ask the wizard whether it is visible after
    // the wizard had been killed.
    script.Expect(kEmailNotificationCaption).Run([&](QWidget*) { rig.registry.KillAllPopups(); });
    EXPECT_EQ(DoEmailNotificationWizard(nullptr, rig.params, rig.services), -2);
}

} // namespace
