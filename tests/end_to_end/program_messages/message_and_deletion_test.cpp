// A message from alice to bob through the program's windows: composed with a
// subject, a body the speller checks and a read receipt asked for, sent, and
// arriving in bob's inbox unread with the tray icon and one arrival sound;
// bob reads it in the preview and in its own window, and replies from that
// window with alice's text quoted; alice reads the reply, flags it and finds
// it by a word of it; bob then deletes alice's message into "Deleted
// Messages" and empties that filter.
#include "end_to_end/program_messages/program_messages_fixture.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/messages/controller/quote_text.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/messages/search/msg_search_view.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_window_resources.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/platform/qt_sound_player.h"

#include <QCheckBox>
#include <QLabel>

namespace vc::app::program_messages_test {
namespace {

const QString kMessageSubject = QStringLiteral("Quarterly figures");
// "recieved" is the misspelt word the speller marks.
const QString kMessageBody = QStringLiteral("The totals are recieved and final.\nPlease check them.");
// Bob's answer above the quoted text; "ledger" is the word alice searches.
const QString kReplyLine = QStringLiteral("Reconciled with the ledger, all correct.");
const QString kReplySearchWord = QStringLiteral("ledger");
const QString kReplyFlagNote = QStringLiteral("Answer by Friday");
constexpr int kMessageFindField = 1308;
constexpr int kMessageSearchButton = 1002;

// The messages the person's filter holds now that the list before did not.
std::vector<std::int64_t> MessagesAddedTo(const Person& person, std::uint32_t filter,
                                          const std::vector<std::int64_t>& before)
{
    std::vector<std::int64_t> added;
    for (const std::int64_t id : test::MessagesInFilter(person, filter))
        if (std::find(before.begin(), before.end(), id) == before.end())
            added.push_back(id);
    std::sort(added.begin(), added.end());
    return added;
}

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
    // The window names the user and the office after what it holds.
    EXPECT_TRUE(compose->windowTitle().startsWith(QStringLiteral("Vellumcrest - New Message - alice - ")))
        << compose->windowTitle().toStdString();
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

    // Bob opens it in its own window with View: the same text, and the
    // receipt, already sent, is not asked about again (the script expects
    // no window).
    ASSERT_TRUE(test::SelectMessageRow(bob, arrived));
    CMsgMainFrame* view = nullptr;
    {
        test::ModalScript no_question;
        ASSERT_TRUE(bob.RunWhenEnabled(test::kViewMessageCommand));
        view = test::OpenViewWindow(arrived);
        ASSERT_NE(view, nullptr) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(view->Body()->GetText(), kMessageBody);
    EXPECT_TRUE(view->Body()->Body()->isReadOnly());
    EXPECT_EQ(view->Bar()->ViewField(CMsgDlgBar::kViewFrom)->text(), "alice");
    EXPECT_EQ(view->Bar()->ViewField(CMsgDlgBar::kViewSubject)->text(), kMessageSubject);
    EXPECT_EQ(view->Bar()->ViewField(CMsgDlgBar::kViewTo)->text(), "bob");
    EXPECT_TRUE(view->windowTitle().startsWith(kMessageSubject + " - Vellumcrest Message - bob"))
        << view->windowTitle().toStdString();
    MessagesPicture(*view, QStringLiteral("2-window"), bob.user);
    ASSERT_TRUE(bob.WaitSettled());

    // 3. Bob replies from the window's toolbar: the reply takes the window's
    // place, addressed to alice, with her text quoted as bob's options say.
    QAction* reply_button = test::ToolbarActionOf(*view, vc::messages::kReplyToSenderCommand);
    ASSERT_NE(reply_button, nullptr);
    ASSERT_TRUE(reply_button->isEnabled());
    const std::vector<std::int64_t> bob_sent = test::MessagesInFilter(bob, CMsgInterface::kSent);
    reply_button->trigger();
    view = nullptr;
    EXPECT_TRUE(test::WaitUntil([&] { return test::OpenViewWindowNow(arrived) == nullptr; }, kProgramWait))
        << "the view window makes way for the reply";
    CMsgMainFrame* reply = test::OpenComposeWindow();
    ASSERT_NE(reply, nullptr) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reply->Bar()->Subject()->text(), "Re: " + kMessageSubject);
    EXPECT_TRUE(reply->Bar()->Recipients()->text().startsWith(QStringLiteral("alice")))
        << reply->Bar()->Recipients()->text().toStdString();
    const COptions& bob_options = bob.wiring().Data().GetUserOptions();
    QString quoted = QString::fromStdString(vc::messages::QuoteText(
        kMessageBody.toStdString(), bob_options.GetReplyPrefix(), bob_options.Items().quote_line_length));
    while (quoted.endsWith(QLatin1Char('\n')))
        quoted.chop(1);
    EXPECT_TRUE(quoted.startsWith(QStringLiteral("> The totals are recieved"))) << quoted.toStdString();
    CSecureRichEditCtrl* reply_body = reply->Body()->Body();
    ASSERT_NE(reply_body, nullptr);
    EXPECT_TRUE(reply_body->toPlainText().contains(quoted)) << reply_body->toPlainText().toStdString();
    // Bob types his answer above it and sends with Ctrl+Enter.
    reply_body->setFocus();
    QTest::keyClick(reply_body, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(reply_body, kReplyLine);
    QTest::keyClick(reply_body, Qt::Key_Return);
    const QString reply_text = reply_body->toPlainText();
    EXPECT_TRUE(reply_text.startsWith(kReplyLine + QLatin1Char('\n'))) << reply_text.toStdString();
    const std::vector<std::int64_t> alice_inbox_before_reply = Inbox(alice);
    {
        test::ModalScript no_question;
        QTest::keyClick(reply_body, Qt::Key_Return, Qt::ControlModifier);
    }
    const std::int64_t bob_reply = NewMessageIn(bob, CMsgInterface::kSent, bob_sent);
    ASSERT_NE(bob_reply, 0) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(test::WaitUntil([] { return test::OpenComposeWindowNow() == nullptr; }, kProgramWait))
        << "the reply's window closes once it is sent";

    // Alice's inbox gets "Re: <subject>" from bob; she reads it in the
    // preview: bob's line and the quoted text, exactly.
    const std::int64_t answer = NewMessageIn(alice, CMsgInterface::kInbox, alice_inbox_before_reply);
    ASSERT_EQ(answer, bob_reply) << "the reply bob sent, and no other";
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return test::MessageRowText(alice, answer, messages::CMsgListView::kColSubject) ==
                   "Re: " + kMessageSubject.toStdString();
        },
        kProgramWait))
        << test::MessageRowText(alice, answer, messages::CMsgListView::kColSubject);
    EXPECT_EQ(test::MessageRowText(alice, answer, messages::CMsgListView::kColSender), "bob");
    test::ShowMessageFilter(alice, CMsgInterface::kInbox);
    {
        test::ModalScript no_question;
        ASSERT_TRUE(test::SelectMessageRow(alice, answer));
    }
    messages::CMsgView& alice_pane = *test::MessagesPaneOf(alice);
    EXPECT_TRUE(test::WaitUntil([&] { return alice_pane.ShownMessage() == answer; }, kProgramWait));
    EXPECT_EQ(alice_pane.BodyView().Text(), reply_text);
    EXPECT_TRUE(test::WaitUntil([&] { return !test::InMessageFilter(alice, answer, CMsgInterface::kUnread); },
                                kProgramWait))
        << "read once shown";
    ASSERT_TRUE(alice.WaitSettled());
    // Viewing in the window asked nothing and sent no second receipt.
    std::vector<std::int64_t> came = {receipt, answer};
    std::sort(came.begin(), came.end());
    EXPECT_EQ(MessagesAddedTo(alice, CMsgInterface::kInbox, alice_inbox), came);

    // Alice flags the reply with a note.
    {
        test::ModalScript flagging;
        flagging.Expect(QStringLiteral("Vellumcrest - Private Message Flag"))
            .Run([](QWidget* window) {
                auto* note = qobject_cast<QLineEdit*>(FindControl(window, kIdFlagNote));
                ASSERT_NE(note, nullptr);
                note->setText(kReplyFlagNote);
            })
            .Press(QStringLiteral("Set Flag"));
        ASSERT_TRUE(alice.Run(test::kFlagMessageCommand));
        EXPECT_TRUE(flagging.finished());
    }
    EXPECT_TRUE(test::WaitUntil([&] { return test::InMessageFilter(alice, answer, CMsgInterface::kFlagged); },
                                kProgramWait));
    ASSERT_TRUE(alice.WaitSettled());
    {
        vellumcrest_object_info flagged;
        ASSERT_TRUE(alice.Info(answer, vellumcrest_object_info::kPrivateData, flagged));
        const auto* data =
            dynamic_cast<const VellumcrestMessagePrivateData*>(flagged.private_data_object.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Flag, VellumcrestMessagePrivateData::kRed);
        EXPECT_EQ(data->FlagText.str(), kReplyFlagNote.toStdString());
    }
    EXPECT_EQ(test::MessagesInFilter(alice, CMsgInterface::kFlagged), std::vector<std::int64_t>{answer});

    // Alice searches her messages for a word of bob's answer and finds the
    // reply alone (her own message to bob, in Sent Items, lacks the word).
    ASSERT_TRUE(alice.Run(shell::kMessageSearchCommand));
    EXPECT_TRUE(test::WaitUntil([&] { return alice_pane.IsSearchFormShown(); }, kProgramWait));
    auto* form = dynamic_cast<messages::CMsgSearchView*>(&alice_pane.SearchForm());
    ASSERT_NE(form, nullptr);
    auto* find = qobject_cast<QLineEdit*>(form->Control(kMessageFindField));
    auto* search = qobject_cast<QPushButton*>(form->Control(kMessageSearchButton));
    ASSERT_NE(find, nullptr);
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(find, kReplySearchWord);
    search->click();
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return test::MessagesInFilter(alice, CMsgInterface::kSearch) == std::vector<std::int64_t>{answer};
        },
        kProgramWait))
        << test::MessagesInFilter(alice, CMsgInterface::kSearch).size();
    EXPECT_TRUE(test::WaitUntil([&] { return alice_pane.HasRow(answer); }, kProgramWait));
    EXPECT_TRUE(alice.WaitSettled());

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
