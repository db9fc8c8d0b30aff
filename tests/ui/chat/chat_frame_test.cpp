// The chat window offscreen: typing notices, sending and closing while
// locked, the stored placement and row ratios, and the alert of a line that
// arrives while the window is not in front.
#include "chat_interface_fixture.h"

#include "support/ui/modal_script.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/compose_pane.h"
#include "ui/chat/panes/header_pane.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/chat/panes/presence_images.h"
#include "ui/chat/window/chat_lockout_view.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/profile/profile.h"
#include "ui/components/splitter/flat_splitter.h"

#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace vc::test::chat_interface_fixture {
namespace {

// Drives real chat windows in two ways: through their public handlers, such as OnCommand and
// OnTypingTimer, and through the controller that owns the chat. Results are read from the window
// itself, the pump's queue, the scripted prompts and the stored profile.
class ChatFrameTest : public ChatInterfaceFixture, public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests below may take a started
    // controller for granted. The empty braces give bob the spec's defaults: online, enabled,
    // keyed and fully trusted.
    void SetUp() override
    {
        users["bob"] = {};
        harness.frame.user_data_loaded = true;
        ASSERT_TRUE(StartChat());
    }

    // The kinds and texts of the queued lines.
    std::vector<std::pair<std::uint32_t, std::string>> SentLines() const
    {
        // Other kinds of action share the queue, such as the leave that closing a chat adds, so
        // the entries are filtered by type first. What remains is in sending order, and the queue
        // itself is left untouched.
        std::vector<std::pair<std::uint32_t, std::string>> lines;
        const auto& queue = central->Pump().Queue();
        for (std::size_t i = 0; i < queue.Count(); ++i) {
            const Action& action = queue.At(i);
            if (action.type != CChatInterface::kSendChatAction)
                continue;
            const auto* line = dynamic_cast<const VellumcrestChat*>(action.chat_message.get());
            EXPECT_NE(line, nullptr);
            EXPECT_EQ(line->Sender.str(), "alice");
            lines.emplace_back(line->Kind, line->Text.str());
        }
        return lines;
    }

    // Call this before Open: the tests that use it expect the window to pick the value up as it is
    // created.
    static void WriteSetting(const char* entry, const QString& value)
    {
        Profile().WriteProfileString(QString::fromLatin1(CChatFrame::kSettingsSection),
                                     QString::fromLatin1(entry), value);
    }
};

using Lines = std::vector<std::pair<std::uint32_t, std::string>>;
// An ordinary line with empty text has a second meaning in these tests: it tells the others that
// typing has stopped. That is why {kLine, ""} is expected where nobody sent anything.
constexpr std::uint32_t kLine = VellumcrestChat::kMessage;
constexpr std::uint32_t kTyping = VellumcrestChat::kTypingNotice;

TEST_F(ChatFrameTest, TypingSendsOneNoticePerBurstAndStoppedTypingAfterThePauseButNotAfterASend)
{
    CChatFrame* frame = Open(1, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    ChatTextField* field = frame->ComposePane()->Field();
    // Three separate insertions make three changes of the field, yet the queue must hold one
    // notice: the first change sends it and starts the timer, the other two find it already sent.
    for (const char* typed : {"a", "b", "c"})
        field->insertPlainText(QString::fromLatin1(typed));
    EXPECT_EQ(SentLines(), (Lines{{kTyping, ""}}));
    EXPECT_TRUE(frame->IsTypingTimerActive());

    // The handler is called directly, which stands for the pause running out without the test
    // having to wait for it.
    frame->OnTypingTimer();
    EXPECT_EQ(SentLines(), (Lines{{kTyping, ""}, {kLine, ""}})) << "stopped typing";
    // A second expiry without new typing must add nothing, so the count stays at two.
    frame->OnTypingTimer();
    EXPECT_EQ(SentLines().size(), 2U) << "once";

    // The stopped-typing line ended the first burst, so this letter starts a new one and brings a
    // new notice. The field still holds "abc", which is why the line sent next reads "abcd".
    field->insertPlainText(QStringLiteral("d"));
    frame->ComposePane()->OnSend();
    EXPECT_EQ(SentLines(), (Lines{{kTyping, ""}, {kLine, ""}, {kTyping, ""}, {kLine, "abcd"}}));
    EXPECT_FALSE(frame->IsTypingTimerActive());
    EXPECT_FALSE(frame->IsTypingNoticeSent());
    // A timer event may still arrive after the send. The sent flag is already cleared, so the
    // handler has nothing to take back and the queue stays at four lines.
    frame->OnTypingTimer();
    EXPECT_EQ(SentLines().size(), 4U) << "no stopped-typing notice after a send";
}

TEST_F(ChatFrameTest, ALockedOutWindowRefusesToSendAndToClose)
{
    CChatFrame* frame = Open(2, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    chat.SetLockout(true);
    EXPECT_TRUE(frame->IsLockedOut());
    EXPECT_TRUE(frame->LockoutView()->isVisible());
    EXPECT_FALSE(frame->Splitter()->isVisible());
    EXPECT_FALSE(frame->Menu()->FindCommand(CChatFrame::kCloseCommand)->isEnabled());
    EXPECT_FALSE(frame->Menu()->FindCommand(CChatFrame::kPasteCommand)->isEnabled());

    // Send and Close are each refused with a prompt of their own, so two answers are scripted
    // before either call.
    harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    EXPECT_FALSE(frame->Send(QStringLiteral("secret")));
    frame->Close();
    // Stops the test unless both prompts came, because the next lines index them. Their order
    // follows the calls: Send first, then Close.
    ASSERT_EQ(harness.prompter.asked().size(), 2U);
    EXPECT_EQ(harness.prompter.asked()[0].text, "This message cannot be sent while the session is locked.");
    EXPECT_EQ(harness.prompter.asked()[1].text, "This chat cannot be closed while the session is locked.");
    for (const AskedPrompt& asked : harness.prompter.asked())
        EXPECT_EQ(asked.caption, "Vellumcrest - Message");
    // The refusal has to leave things as they were: no line in the queue, and the window still
    // registered under its chat id.
    EXPECT_TRUE(SentLines().empty());
    EXPECT_EQ(chat.FindFrame(2), frame);

    chat.SetLockout(false);
    EXPECT_TRUE(frame->Splitter()->isVisible());
    EXPECT_TRUE(frame->Menu()->FindCommand(CChatFrame::kCloseCommand)->isEnabled());
}

TEST_F(ChatFrameTest, TheExitDialogDecidesWhetherTheChatEndsAndItsLogIsSaved)
{
    const struct
    {
        const char* button;
        bool closed;
        std::size_t logs;
    } cases[] = {
        {"Cancel", false, 0},
        {"Exit Without Saving", true, 0},
        {"Exit and Save", true, 1},
    };
    // Counted up before each Open, so the cases use chats 11, 12 and 13. Separate ids matter
    // because the cancelled chat 11 stays open while the later cases run.
    std::int64_t chat_id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The cases share one controller, so the leave and the log of an earlier case must go
        // first, or the exact comparisons below would count them again.
        ClearQueue();
        log_documents.logs.clear();
        CChatFrame* frame = Open(++chat_id, "alice", {"alice", "bob"});
        ASSERT_NE(frame, nullptr);
        // The answer has to be scripted before the command, since the dialog is modal and
        // OnCommand returns after it has been dealt with.
        harness.modal.Expect(QStringLiteral("Vellumcrest - Exit Chat")).Press(QString::fromLatin1(c.button));
        frame->OnCommand(CChatFrame::kCloseCommand);
        EXPECT_TRUE(harness.modal.finished());
        EXPECT_EQ(chat.FindFrame(chat_id) == nullptr, c.closed);
        // Type 25 is the request to leave the chat. Both exit buttons must queue it, whether or
        // not the log is saved, and Cancel must queue nothing.
        EXPECT_EQ(QueuedTypes(), c.closed ? std::vector<std::int32_t>{25} : std::vector<std::int32_t>{});
        EXPECT_EQ(log_documents.logs.size(), c.logs);
    }
}

TEST_F(ChatFrameTest, AStoredSmallPositionOpensTheWindowAtItsSmallestSize)
{
    // The numbers are top, left, bottom and right, then a flag. This is a 40 by 40 rectangle at
    // (10, 10); the window keeps the corner but grows to 200 by 200.
    WriteSetting(CChatFrame::kPositionEntry, QStringLiteral("10 10 50 50 1"));
    CChatFrame* frame = Open(3, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(10, 10, 200, 200));
}

TEST_F(ChatFrameTest, RatiosOutsideZeroToOneOrNoNumberFallBackToTheirDefaults)
{
    // Both ends of the range are refused too: "0" and "1.0" are expected to give the default, just
    // as "1.2" and "word" do. The last case shows that a valid pair is really used.
    const struct
    {
        QString stored0;
        QString stored1;
        double ratio0;
        double ratio1;
    } cases[] = {
        {"1.2", "0", CChatFrame::kDefaultRatio0, CChatFrame::kDefaultRatio1},
        {"word", "1.0", CChatFrame::kDefaultRatio0, CChatFrame::kDefaultRatio1},
        {"0.1000", "0.7000", 0.1, 0.7},
    };
    std::int64_t chat_id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored0.toStdString());
        WriteSetting(CChatFrame::kRatio0Entry, c.stored0);
        WriteSetting(CChatFrame::kRatio1Entry, c.stored1);
        CChatFrame* frame = Open(++chat_id, "alice", {"alice", "bob"});
        ASSERT_NE(frame, nullptr);
        // The splitter reports a height of zero for its first row until it has been laid out, and
        // the division below needs real heights.
        ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->Splitter()->sizes().value(0) != 0; }));
        const QList<int> sizes = frame->Splitter()->sizes();
        const double height = sizes[0] + sizes[1] + sizes[2];
        // Rows are whole pixels, so a ratio is met approximately. With 0.1 stored, a share from
        // 0.08 to 0.12 passes.
        EXPECT_NEAR(sizes[0] / height, c.ratio0, 0.02);
        EXPECT_NEAR(sizes[1] / height, c.ratio1, 0.02);
        EXPECT_EQ(frame->HeaderHeight(), sizes[0]);
        EXPECT_EQ(frame->ComposeHeight(), sizes[2]);
        // Ends the case without EndChat and CloseChat. The id is taken out of the state as well,
        // so that the state does not go on listing a destroyed window.
        frame->DestroyFrame();
        chat.GetStateObject().RemoveFrame(chat_id);
    }
}

TEST_F(ChatFrameTest, ResizingKeepsTheHeaderAndComposeHeights)
{
    CChatFrame* frame = Open(4, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->Splitter()->sizes().value(0) != 0; }));
    const QList<int> before = frame->Splitter()->sizes();
    // The whole gain must go to the middle row: if the rows were 60, 200 and 90 high, they become
    // 60, 300 and 90.
    frame->resize(frame->width(), frame->height() + 100);
    // The new layout may come after resize has returned, so the test waits for the middle row to
    // change before it compares heights.
    ASSERT_TRUE(
        QTest::qWaitFor([frame, before] { return frame->Splitter()->sizes().value(1) != before[1]; }));
    const QList<int> after = frame->Splitter()->sizes();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[1], before[1] + 100);
}

TEST_F(ChatFrameTest, ClosingWritesTheRatiosAndThePosition)
{
    CChatFrame* frame = Open(5, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(30, 40, 320, 480);
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->Splitter()->sizes().value(0) != 0; }));
    // EndChat comes before CloseChat, the same order as in the controller's own closing tests.
    frame->EndChat();
    chat.CloseChat(*frame, false);
    const Profile profile;
    const QString section = QString::fromLatin1(CChatFrame::kSettingsSection);
    // Position is stored as edges, not as a size: top 40, left 30, bottom 40 + 480 = 520 and right
    // 30 + 320 = 350.
    EXPECT_EQ(profile.GetProfileString(section, CChatFrame::kPositionEntry), "40 30 520 350 1");
    const QString ratio = profile.GetProfileString(section, CChatFrame::kRatio0Entry);
    // The exact ratio depends on the layout, so the form alone is checked: a zero, a point and
    // four decimals, as in "0.1000".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0\\.\\d{4}$")).match(ratio).hasMatch())
        << ratio.toStdString();
}

TEST_F(ChatFrameTest, ALineWhileMinimisedAlertsAndPlaysTheBuiltInSoundAndActivationStopsTheFlashing)
{
    // With bob as the creator the window opens minimised, the state this test needs for a line to
    // draw attention.
    CChatFrame* frame = Open(6, "bob", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isMinimized());

    frame->ShowChatMessage(VellumcrestChat("bob", "", VellumcrestChat::kTypingNotice));
    EXPECT_TRUE(harness.sounds.played.empty()) << "a typing notice draws no attention";
    // Row 1 is bob, since participants are sorted by name. The notice still has to reach the
    // header, where his image changes to the typing form.
    EXPECT_EQ(frame->HeaderPane()->RowImage(1), PresenceImage("Online", true));

    frame->ShowChatMessage(VellumcrestChat("bob", "are you there?", VellumcrestChat::kMessage));
    EXPECT_EQ(harness.sounds.played,
              (std::vector<vc::shell::ShellSound>{vc::shell::ShellSound::ChatMessage}));
    EXPECT_TRUE(harness.sounds.played_files.empty());
    EXPECT_TRUE(frame->IsFlashTimerActive());
    // A tick must leave the timer running as long as the window has not been activated.
    frame->OnFlashTimer();
    EXPECT_TRUE(frame->IsFlashTimerActive()) << "still minimised";

    frame->showNormal();
    frame->activateWindow();
    // Activation is reported through events, so the test waits for it before expecting the
    // flashing to have stopped.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    EXPECT_FALSE(frame->IsFlashTimerActive());

    frame->ShowChatMessage(VellumcrestChat("bob", "good", VellumcrestChat::kMessage));
    // The one sound is from the earlier line; the count would be two if the line just shown had
    // played one.
    EXPECT_EQ(harness.sounds.played.size(), 1U) << "nothing while the window is in front";
    EXPECT_FALSE(frame->IsFlashTimerActive());
}

TEST_F(ChatFrameTest, OwnLinesAndOwnDeparturesDrawNoAttention)
{
    // bob is the creator, so this window is minimised as well and would alert for his lines. What
    // keeps it quiet is that alice, the user, is the source.
    CChatFrame* frame = Open(7, "bob", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    frame->ShowChatMessage(VellumcrestChat("alice", "mine", VellumcrestChat::kMessage));
    frame->UserLeft(QStringLiteral("alice"));
    EXPECT_TRUE(harness.sounds.played.empty());
    EXPECT_FALSE(frame->IsFlashTimerActive());
    EXPECT_TRUE(frame->LogPane()->Control()->toPlainText().contains("mine"));
}

TEST_F(ChatFrameTest, ThePasteCommandTakesOnlyTheTextAndHoldsTheFieldsLimit)
{
    CChatFrame* frame = Open(8, "alice", {"alice", "bob"});
    ASSERT_NE(frame, nullptr);
    // The paste is meant for the field that has the focus, so the window is made active before the
    // field is focused.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ChatTextField* field = frame->ComposePane()->Field();
    field->setFocus();
    // The pasted text has ten characters, so the limit cuts "Bold words" to "Bold w".
    field->SetLimitText(6);
    // The clipboard takes ownership of this object in setMimeData, so the test must not delete it.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>Bold</b> words"));
    rich->setText(QStringLiteral("Bold words"));
    QGuiApplication::clipboard()->setMimeData(rich);

    frame->OnCommand(CChatFrame::kPasteCommand);
    EXPECT_EQ(field->toPlainText(), "Bold w");
    QTextCursor cursor(field->document());
    // A cursor reports the format of the character before it. Position 2 therefore looks at the
    // "o" of "Bold", which would be bold if the HTML had been taken.
    cursor.setPosition(2);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}

} // namespace
} // namespace vc::test::chat_interface_fixture
