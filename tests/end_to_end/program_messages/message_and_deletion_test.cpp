// A message from alice to bob through the program's windows: composed with a
// subject, a body the speller checks and a read receipt asked for, sent, and
// arriving in bob's inbox unread with the tray icon and one arrival sound;
// bob then deletes it into "Deleted Messages" and empties that filter.
#include "end_to_end/program_messages/program_messages_fixture.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/platform/qt_sound_player.h"

#include <QCheckBox>
#include <QLabel>

namespace vc::app::program_messages_test {
namespace {

const QString kMessageSubject = QStringLiteral("Quarterly figures");
// "recieved" is the misspelt word the speller marks.
const QString kMessageBody = QStringLiteral("The totals are recieved and final.\nPlease check them.");

// The word of the body the speller marked, once its check ran ("" when none).
QString MessageMarkedWord(const CSecureRichEditCtrl& body)
{
    QString word;
    test::WaitUntil(
        [&] {
            if (body.SpellCheckPending() || body.MisspelledRanges().empty())
                return false;
            const auto& range = body.MisspelledRanges().front();
            word = body.toPlainText().mid(range.start, range.end - range.start);
            return true;
        },
        kProgramWait);
    return word;
}

TEST_F(ProgramMessages, AMessageWithAReceiptAskedForArrivesUnreadAndIsDeletedAndEmptiedByBob)
{
    Person alice("alice");
    Person bob("bob");
    LogInBothAndSignKeys(alice, bob);
    ASSERT_FALSE(HasFatalFailure());
    // Bob has read his welcome: what comes next is news to him.
    ASSERT_TRUE(ReadEverything(bob));
    EXPECT_FALSE(bob.wiring().Background().Indicators().HasTrayIcon());
    const int sounds_before = bob.wiring().Sounds().RequestedCount(shell::ShellSound::NewMessage);
    const std::vector<std::int64_t> bob_inbox = Inbox(bob);
    const std::vector<std::int64_t> alice_sent = test::MessagesInFilter(alice, CMsgInterface::kSent);

    // 1. Alice composes and sends.
    test::ShowMessageFilter(alice, CMsgInterface::kInbox);
    ASSERT_TRUE(alice.Run(test::kNewMessageCommand));
    CMsgMainFrame* compose = test::OpenComposeWindow();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->windowTitle(), "Vellumcrest - New Message");
    QTest::keyClicks(compose->Bar()->Recipients(), QStringLiteral("bob"));
    QTest::keyClicks(compose->Bar()->Subject(), kMessageSubject);
    CSecureRichEditCtrl* body = compose->Body()->Body();
    ASSERT_NE(body, nullptr);
    body->setFocus();
    // Typed line by line: Return breaks the line, as a person's key does.
    const QStringList body_lines = kMessageBody.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < body_lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, body_lines[i]);
    }
    EXPECT_EQ(body->toPlainText(), kMessageBody);
    compose->Bar()->Receipt()->click();
    EXPECT_TRUE(compose->Bar()->Receipt()->isChecked());
    EXPECT_TRUE(body->SpellCheckOn()) << "messages are checked as the user types by default";
    EXPECT_EQ(MessageMarkedWord(*body), "recieved");
    MessagesPicture(*compose, QStringLiteral("1-compose"), alice.user);
    compose->ValidateAndSend();

    const std::int64_t sent = NewMessageIn(alice, CMsgInterface::kSent, alice_sent);
    ASSERT_NE(sent, 0) << alice.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(test::WaitUntil([] { return test::OpenComposeWindowNow() == nullptr; }, kProgramWait))
        << "the compose window closes once the message is sent";
    EXPECT_TRUE(test::WaitUntil([&] { return alice.LogLines().contains("Message sent"); }, kProgramWait));

    // 2. Bob's inbox shows it unread; the tray shows unread; one sound.
    test::ShowMessageFilter(bob, CMsgInterface::kInbox);
    const std::int64_t arrived = NewMessageIn(bob, CMsgInterface::kInbox, bob_inbox);
    ASSERT_EQ(arrived, sent) << "the message alice sent, and no other";
    EXPECT_TRUE(test::WaitUntil([&] { return test::InMessageFilter(bob, arrived, CMsgInterface::kUnread); },
                                kProgramWait));
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return test::MessageRowText(bob, arrived, messages::CMsgListView::kColSubject) ==
                   kMessageSubject.toStdString();
        },
        kProgramWait))
        << test::MessageRowText(bob, arrived, messages::CMsgListView::kColSubject);
    EXPECT_EQ(test::MessageRowText(bob, arrived, messages::CMsgListView::kColSender), "alice");
    EXPECT_TRUE(test::FilterTreeOf(bob)->FilterItem(CMsgInterface::kInbox)->font(0).bold());
    EXPECT_TRUE(
        test::WaitUntil([&] { return bob.wiring().Background().Indicators().HasTrayIcon(); }, kProgramWait));
    EXPECT_EQ(bob.wiring().Sounds().RequestedCount(shell::ShellSound::NewMessage), sounds_before + 1);
    ASSERT_TRUE(bob.WaitSettled());

    // Bob reads it in the pane's preview: the text is exactly alice's, and
    // the receipt she asked for is asked about once and sent.
    const std::vector<std::int64_t> alice_inbox = Inbox(alice);
    {
        test::ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest"))
            .Run([](QWidget* box) {
                EXPECT_TRUE(box->findChild<QLabel*>() != nullptr);
                bool asked = false;
                for (const QLabel* label : box->findChildren<QLabel*>())
                    asked = asked || label->text().startsWith(
                                         QStringLiteral("A receipt has been requested by the sender"));
                EXPECT_TRUE(asked);
            })
            .Press(QStringLiteral("Yes"));
        ASSERT_TRUE(test::SelectMessageRow(bob, arrived));
        EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
    }
    messages::CMsgView& pane = *test::MessagesPaneOf(bob);
    EXPECT_TRUE(test::WaitUntil([&] { return pane.ShownMessage() == arrived; }, kProgramWait));
    EXPECT_EQ(pane.BodyView().Text(), kMessageBody);
    EXPECT_TRUE(test::WaitUntil([&] { return !test::InMessageFilter(bob, arrived, CMsgInterface::kUnread); },
                                kProgramWait))
        << "read once shown";
    MessagesPicture(bob, QStringLiteral("2"));
    const std::int64_t receipt = NewMessageIn(alice, CMsgInterface::kInbox, alice_inbox);
    ASSERT_NE(receipt, 0) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return test::MessageRowText(alice, receipt, messages::CMsgListView::kColSubject) ==
                   "Message Receipt: " + kMessageSubject.toStdString();
        },
        kProgramWait))
        << test::MessageRowText(alice, receipt, messages::CMsgListView::kColSubject);
    EXPECT_EQ(test::MessageRowText(alice, receipt, messages::CMsgListView::kColSender), "bob");
    ASSERT_TRUE(bob.WaitSettled());

    // 6. Bob deletes it: it moves to "Deleted Messages"; emptying that removes it.
    ASSERT_TRUE(test::SelectMessageRow(bob, arrived));
    {
        test::ModalScript deleting;
        deleting.Expect(QStringLiteral("Vellumcrest - Confirm Mark for Deletion"))
            .Press(QStringLiteral("Yes"));
        ASSERT_TRUE(bob.Run(test::kMessageDeleteCommand));
        EXPECT_TRUE(deleting.finished());
    }
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return test::InMessageFilter(bob, arrived, CMsgInterface::kDeleted) &&
                   !test::InMessageFilter(bob, arrived, CMsgInterface::kInbox);
        },
        kProgramWait));
    ASSERT_TRUE(bob.WaitSettled());
    EXPECT_TRUE(test::FilterTreeOf(bob)
                    ->FilterItem(CMsgInterface::kDeleted)
                    ->text(0)
                    .startsWith(QStringLiteral("Deleted Messages")));
    test::ShowMessageFilter(bob, CMsgInterface::kDeleted);
    EXPECT_TRUE(test::WaitUntil([&] { return test::MessagesPaneOf(bob)->HasRow(arrived); }, kProgramWait));
    {
        test::ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest")).Press(QStringLiteral("Yes"));
        ASSERT_TRUE(bob.Run(test::kEmptyDeletedMessagesCommand));
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return !test::InMessageFilter(bob, arrived, CMsgInterface::kDeleted) &&
                   !test::MessagesPaneOf(bob)->HasRow(arrived);
        },
        kProgramWait));
    EXPECT_TRUE(bob.WaitSettled());
    EXPECT_TRUE(test::InMessageFilter(alice, sent, CMsgInterface::kSent)) << "alice keeps her sent copy";
}

} // namespace
} // namespace vc::app::program_messages_test
