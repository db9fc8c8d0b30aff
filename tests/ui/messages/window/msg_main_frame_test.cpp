// Message windows offscreen over the controller on the shell harness: the
// keys, the remembered size, closing, the lock, the To: button, the edit
// commands, Reply and Forward from a view window, and pictures of both.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "msg_window_fixture.h"
#include "support/shell/fake_dialogs.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/profile/profile.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_lockout_view.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/msg_window_events.h"
#include "ui/messages/window/msg_window_resources.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/ports/null_areas.h"
#include "ui/shell/ports/port_results.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>

#include <gtest/gtest.h>

namespace vc::test::msg_interface_fixture {
namespace {

using namespace vc::messages;

// The view must keep its text and stay open with no balloon or question. The compose window has no
// recipients, so Send gets as far as its first complaint, which shows that the keys arrived.
TEST_F(MsgWindowTest, SendKeysSendOnlyFromAComposeWindowAndNeverTypeIntoAView)
{
    ASSERT_TRUE(Begin());
    CMsgMainFrame* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->IsComposeFrame());
    // The keys go to the body itself, where an unhandled Return or S could otherwise end up as
    // typed text.
    CSecureRichEditCtrl* body = view->Body()->Body();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::ControlModifier}, std::pair{Qt::Key_Enter, Qt::ControlModifier},
          std::pair{Qt::Key_S, Qt::AltModifier}}) {
        Key(body, key, modifiers);
        EXPECT_EQ(view->Body()->GetText(), "The totals.");
        EXPECT_TRUE(view->isVisible());
    }
    EXPECT_TRUE(balloons.empty());
    EXPECT_TRUE(harness.prompter.asked().empty());

    // In a compose window the same keys run the Send checks.
    CMsgMainFrame* compose = Compose(QString(), QStringLiteral("Figures"), QStringLiteral("Totals."));
    ASSERT_NE(compose, nullptr);
    Key(compose->Body()->Body(), Qt::Key_Return, Qt::ControlModifier);
    Key(compose->Bar()->Subject(), Qt::Key_S, Qt::AltModifier);
    // One balloon for each key, the first pressed in the body and the second in the subject, so
    // the keys work from either field.
    EXPECT_EQ(balloons, (std::vector<QString>{"Invalid Recipients", "Invalid Recipients"}));
    EXPECT_EQ(compose->Body()->GetText(), "Totals.");
}

TEST_F(MsgWindowTest, TabGoesBetweenSubjectAndBodyAndEscapeClosesAnEmptyWindow)
{
    ASSERT_TRUE(Begin());
    CMsgMainFrame* window = Compose(QStringLiteral("bob"), QString());
    ASSERT_NE(window, nullptr);
    Key(window->Bar()->Subject(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), window->Body()->Body());
    EXPECT_EQ(window->Body()->GetText(), "") << "the tab is no character of the body";
    // Qt reports Shift and Tab as a key of its own, Backtab, so that is what has to be sent.
    QTest::keyClick(window->Body()->Body(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), window->Bar()->Subject());

    // The pointer turns null once the window is really deleted, which tells a closed window from
    // one that is merely hidden.
    const QPointer<CMsgMainFrame> watched(window);
    // The window has a recipient, but only subject and body count as content, so Escape closes it
    // without a question.
    Key(window->Bar()->Subject(), Qt::Key_Escape);
    EXPECT_TRUE(harness.prompter.asked().empty());
    EXPECT_TRUE(Windows().empty());
    // No event loop runs here, and deferred deletions wait for one, so they are carried out by
    // hand before looking at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// One event filter serves the message windows together. It has to act on the window the key was
// typed in and stay installed until the last window is gone.
TEST_F(MsgWindowTest, AKeyReachesOnlyTheWindowItWasTypedInAndTheFilterGoesWithTheLastWindow)
{
    ASSERT_TRUE(Begin());
    CMsgMainFrame* first = Compose(QStringLiteral("bob"), QStringLiteral("Figures"));
    CMsgMainFrame* second = Compose(QStringLiteral("bob"), QString());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(MsgWindowEvents::IsInstalled());
    // Tab in the first window's subject moves its own focus; the second's stays.
    QWidget* second_focus = second->focusWidget();
    Key(first->Bar()->Subject(), Qt::Key_Tab);
    EXPECT_EQ(first->focusWidget(), first->Body()->Body());
    EXPECT_EQ(second->focusWidget(), second_focus);
    // Escape in the empty second window closes it alone, without a question.
    Key(second->Bar()->Subject(), Qt::Key_Escape);
    EXPECT_EQ(Windows(), std::vector<CMsgMainFrame*>{first});
    EXPECT_TRUE(harness.prompter.asked().empty());
    // The filter must outlive the second window, because the first still needs its keys handled.
    EXPECT_TRUE(MsgWindowEvents::IsInstalled());
    // The first window has a subject, so it is ended directly instead of through close(), which
    // would ask first.
    first->DestroyFrame();
    EXPECT_FALSE(MsgWindowEvents::IsInstalled()) << "no filter is left without a message window";
}

// The stored text is top, left, bottom, right and a show state. "20 30 320 630" gives a height of
// 320 - 20 = 300 and a width of 630 - 30 = 600, and a missing show state counts as normal. A
// negative top or left counts as 0, so "-40 -30 300 400 1" gives 400 by 300. A 40 by 40 window is
// raised to 200 each way, 3 maximises, and text that cannot be read gives the initial size.
TEST_F(MsgWindowTest, TheRememberedPlacementGivesASizeOfAtLeast200OrMaximises)
{
    struct Case
    {
        const char* stored;
        QSize size;
        bool maximized;
    };
    const Case cases[] = {
        {"", {CMsgMainFrame::kInitialWidth, CMsgMainFrame::kInitialHeight}, false},
        {"10 10 50 50 1", {200, 200}, false},
        {"-40 -30 300 400 1", {400, 300}, false},
        {"20 30 320 630", {600, 300}, false},
        {"0 0 300 400 3", {}, true},
        {"not a placement", {CMsgMainFrame::kInitialWidth, CMsgMainFrame::kInitialHeight}, false},
    };
    ASSERT_TRUE(Begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written anew for each case, because ending the previous window stores a placement of its
        // own in the same entry.
        Profile().WriteProfileString(kSection, kEntry, QString::fromLatin1(c.stored));
        CMsgMainFrame* window = Compose(QString(), QString());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->isMaximized(), c.maximized);
        // A maximised window takes its size from the screen, so there is no fixed size to compare.
        if (!c.maximized)
            EXPECT_EQ(window->size(), c.size);
        window->DestroyFrame();
    }
}

TEST_F(MsgWindowTest, AClosedWindowLeavesItsSizeUnlessMinimised)
{
    ASSERT_TRUE(Begin());
    // A known entry to start from, so that an unwanted write by the minimised window shows.
    Profile().WriteProfileString(kSection, kEntry, QStringLiteral("0 0 300 400 1"));
    CMsgMainFrame* minimised = Compose(QString(), QString());
    ASSERT_NE(minimised, nullptr);
    minimised->showMinimized();
    ASSERT_TRUE(minimised->isMinimized());
    // Gives the minimised window a size unlike the stored one; were it saved, the entry would no
    // longer read 300 by 400.
    minimised->resize(333, 222);
    minimised->DestroyFrame();
    EXPECT_EQ(Profile().GetProfileString(kSection, kEntry), "0 0 300 400 1");

    CMsgMainFrame* window = Compose(QString(), QString());
    ASSERT_NE(window, nullptr);
    window->resize(420, 380);
    // Taken before the window is ended, since the window cannot be asked afterwards.
    const QRect area = window->geometry();
    window->DestroyFrame();
    // Bottom and right are top plus height and left plus width. They are added up here because
    // QRect's own bottom() and right() come out one less.
    EXPECT_EQ(
        Profile().GetProfileString(kSection, kEntry),
        QString::asprintf("%d %d %d %d 1", area.top(), area.left(), area.top() + 380, area.left() + 420));
    // The next window takes that size.
    CMsgMainFrame* next = Compose(QString(), QString());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->size(), QSize(420, 380));
}

// Recipients alone are not worth a question, and neither is a view, although it shows a whole
// message. Answering No keeps the window open, Yes lets it go.
TEST_F(MsgWindowTest, ClosingAsksOnlyWhenSubjectOrBodyHoldSomething)
{
    struct Case
    {
        const char* what;
        bool view;
        QString recipients;
        QString subject;
        QString text;
        bool asks;
        PromptAnswer answer;
        bool closes;
    };
    const Case cases[] = {
        {"recipients only", false, "bob", "", "", false, PromptAnswer::Yes, true},
        {"a subject, kept", false, "", "Figures", "", true, PromptAnswer::No, false},
        {"a body, abandoned", false, "", "", "Totals.", true, PromptAnswer::Yes, true},
        {"a view", true, "", "", "", false, PromptAnswer::Yes, true},
    };
    ASSERT_TRUE(Begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMsgMainFrame* window = c.view ? View() : Compose(c.recipients, c.subject, c.text);
        ASSERT_NE(window, nullptr);
        // The prompter's list grows over all the cases, so each case counts from where the
        // previous one left off.
        const std::size_t asked_before = harness.prompter.asked().size();
        // An answer is lined up only where a question is due, so none is left over for a later
        // case.
        if (c.asks)
            harness.prompter.Answer(c.answer);
        window->close();
        ASSERT_EQ(harness.prompter.asked().size(), asked_before + (c.asks ? 1 : 0));
        if (c.asks) {
            EXPECT_EQ(harness.prompter.asked().back().text, "Do you wish to abort this message?");
            EXPECT_EQ(harness.prompter.asked().back().caption, "Vellumcrest - Message");
            EXPECT_EQ(harness.prompter.asked().back().buttons, PromptButtons::YesNo);
        }
        EXPECT_EQ(Windows().empty(), c.closes);
        // A window that was kept is ended here, or it would still be listed when the next case
        // checks that no window is open.
        if (!c.closes)
            window->DestroyFrame();
    }
}

TEST_F(MsgWindowTest, ALockedWindowShowsOnlyThePictureAndRefusesToClose)
{
    ASSERT_TRUE(Begin());
    CMsgMainFrame* window = Compose(QStringLiteral("bob"), QStringLiteral("Figures"));
    ASSERT_NE(window, nullptr);
    // The title takes up the subject when editing finishes, so the signal is sent by hand; setting
    // the text was not typing.
    window->Bar()->Subject()->editingFinished();
    EXPECT_EQ(window->windowTitle(), "Figures - Vellumcrest Message - alice - Riverside");

    // Locked through the messages interface, which passes the lock on to its open windows. The
    // subject leaves the title at once, so nothing of the message shows in the window list either.
    msg.SetLockout(true);
    EXPECT_EQ(window->windowTitle(), "Vellumcrest Message - alice - Riverside");
    EXPECT_TRUE(window->LockoutView()->isVisible());
    EXPECT_EQ(window->LockoutView()->geometry(), window->centralWidget()->rect());
    // The parts must be both hidden and disabled, so that neither the mouse nor the keyboard
    // reaches them behind the picture.
    for (QWidget* part :
         {static_cast<QWidget*>(window->ToolBar()), static_cast<QWidget*>(window->Bar()),
          static_cast<QWidget*>(window->Body()), static_cast<QWidget*>(window->Bar()->Recipients()),
          static_cast<QWidget*>(window->Bar()->Subject())}) {
        EXPECT_FALSE(part->isVisible());
        EXPECT_FALSE(part->isEnabled());
    }
    EXPECT_FALSE(window->IsCommandEnabled(kSendCommand));
    EXPECT_FALSE(window->IsCommandEnabled(kCloseCommand));
    harness.prompter.Answer(PromptAnswer::Ok);
    // Close is refused before the usual question about aborting the message: only the warning is
    // shown, and the window stays in the list.
    window->close();
    ASSERT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(harness.prompter.asked()[0].text, "This message cannot be closed while the session is locked.");
    EXPECT_EQ(harness.prompter.asked()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(Windows().size(), 1u);

    // Unlocking has to undo all of it: the title with its subject, the parts and the commands.
    msg.SetLockout(false);
    EXPECT_EQ(window->windowTitle(), "Figures - Vellumcrest Message - alice - Riverside");
    EXPECT_FALSE(window->LockoutView()->isVisible());
    EXPECT_TRUE(window->ToolBar()->isVisible());
    EXPECT_TRUE(window->Bar()->Subject()->isEnabled());
    EXPECT_TRUE(window->IsCommandEnabled(kSendCommand));
    window->DestroyFrame();
}

// The separator between the names is used again when the names come back, and a trailing one is
// dropped: "carol,bob;" becomes "bob, carol". Without a separator "carol bob" is one name, so the
// text stays as typed.
TEST_F(MsgWindowTest, TheToButtonKeepsTheTypedSeparator)
{
    struct Case
    {
        QString typed;
        QString result;
        bool dialog;
    };
    const Case cases[] = {
        {"carol, bob", "bob, carol", true},
        {"carol; bob", "bob; carol", true},
        {"carol,bob;", "bob, carol", true},
        {"carol bob", "carol bob", false}, // one unknown name: the balloon, no dialog
    };
    ASSERT_TRUE(Begin());
    CMsgMainFrame* window = Compose(QString(), QString());
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Calls and balloons are forgotten between cases, as the same window serves them all and
        // the checks ask whether any came.
        accounts.ClearCalls();
        balloons.clear();
        const bool valid = c.dialog;
        // A result is queued only where the dialog is expected, so none is left waiting for the
        // next case.
        if (valid)
            accounts.Then(vc::shell::kResultOk);
        window->Bar()->Recipients()->setText(c.typed);
        window->Bar()->ToButton()->click();
        EXPECT_EQ(window->Bar()->Recipients()->text(), c.result);
        EXPECT_EQ(accounts.Called("ShareList"), valid);
        EXPECT_EQ(balloons.empty(), valid);
    }
    // Locked, the button only says why not.
    accounts.ClearCalls();
    window->SetLockout(true);
    harness.prompter.Answer(PromptAnswer::Ok);
    // The bar is disabled while the window is locked, and a click on a disabled button does
    // nothing in Qt, so the command goes to the window directly.
    window->OnCommand(kToCommand);
    ASSERT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(harness.prompter.asked()[0].text,
              "You cannot view the share tree while your session is locked.");
    EXPECT_FALSE(accounts.Called("ShareList"));
    window->SetLockout(false);
    window->DestroyFrame();
}

// The first half works in a view, whose text must never change, and the second in a compose
// window, which keeps plain text only.
TEST_F(MsgWindowTest, CutInAViewCopiesAndPastedRichTextArrivesPlain)
{
    ASSERT_TRUE(Begin());
    CMsgMainFrame* view = View();
    ASSERT_NE(view, nullptr);
    CSecureRichEditCtrl* text = view->Body()->Body();
    Key(text, Qt::Key_A, Qt::ControlModifier);
    // Cut stays enabled in a view because it still has a use there: with a selection it acts as
    // Copy.
    EXPECT_TRUE(view->IsCommandEnabled(kCutCommand));
    Key(text, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(view->Body()->GetText(), "The totals.");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "The totals.");
    EXPECT_FALSE(view->IsCommandEnabled(kPasteCommand));
    QLineEdit* from = view->Bar()->ViewField(CMsgDlgBar::kViewFrom);
    // Edit commands go to whichever field has the focus, so the same command now copies from the
    // From: line instead of the body.
    from->setFocus();
    from->selectAll();
    view->OnCommand(kCutCommand);
    EXPECT_EQ(from->text(), "bob");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bob");

    // Made on the heap because the clipboard takes ownership of the data it is given.
    auto* rich = new QMimeData;
    // Both forms are offered, as a word processor does, so that the body has rich text to choose
    // if it would take it.
    rich->setHtml(QStringLiteral("<b>Bold</b> <i>words</i>"));
    rich->setText(QStringLiteral("Bold words"));
    QGuiApplication::clipboard()->setMimeData(rich);
    CMsgMainFrame* compose = Compose(QStringLiteral("bob"), QStringLiteral("Figures"));
    ASSERT_NE(compose, nullptr);
    CSecureRichEditCtrl* body = compose->Body()->Body();
    Key(body, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(compose->Body()->GetText(), "Bold words");
    QTextCursor cursor(body->document());
    // A cursor's format is that of the character before it, here the "o" of "Bold", which would be
    // bold had the markup been kept.
    cursor.setPosition(2);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(cursor.charFormat().fontItalic());
}

TEST_F(MsgWindowTest, DroppedFilesAndTheAttachmentCommandsAreRefusedWithAWord)
{
    ASSERT_TRUE(Begin());
    CMsgMainFrame* window =
        Compose(QStringLiteral("bob"), QStringLiteral("Figures"), QStringLiteral("Totals."));
    ASSERT_NE(window, nullptr);
    // Stays on the stack, since the drag and drop events only refer to it. The path is also given
    // as text, which an ordinary text field would insert.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/figures.ods"))});
    files.setText(QStringLiteral("/tmp/figures.ods"));
    // In a scrolling text field the viewport is the widget that receives drag and drop events, not
    // the field itself.
    QWidget* target = window->Body()->Body()->viewport();
    // Two answers, one for the drop and one for the menu command; each shows its own message.
    harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The drag has to be accepted for the drop to arrive at all. The refusal, with its message,
    // comes only at the drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    window->OnCommand(kAddAttachmentCommand);
    ASSERT_EQ(harness.prompter.asked().size(), 2u);
    EXPECT_EQ(harness.prompter.asked()[0].text, "Sorry, attachments aren't supported yet.");
    // The two refusals share their words but not their caption: the drop's names only the program,
    // the command's also the message window.
    EXPECT_EQ(harness.prompter.asked()[0].caption, "Vellumcrest");
    EXPECT_EQ(harness.prompter.asked()[1].text, "Sorry, attachments aren't supported yet.");
    EXPECT_EQ(harness.prompter.asked()[1].caption, "Vellumcrest - Message");
    EXPECT_EQ(window->Body()->GetText(), "Totals.") << "the file's name is not dropped into the text";
    window->DestroyFrame();
}

// The area records each call and whether a window was open at that moment. The view has to be gone
// from the list and from the screen before the reply or forward window is asked for.
TEST_F(MsgWindowTest, ReplyAndForwardEndTheViewWindowBeforeTheyOpen)
{
    struct Case
    {
        std::uint32_t command;
        const char* call;
    };
    const Case cases[] = {
        {kReplyToSenderCommand, "reply 7 sender"},
        {kReplyToAllCommand, "reply 7 all"},
        {kForwardCommand, "forward 7"},
    };
    ASSERT_TRUE(Begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        area.calls.clear();
        area.open_at_call.clear();
        CMsgMainFrame* view = View();
        ASSERT_NE(view, nullptr);
        const QPointer<CMsgMainFrame> watched(view);
        // Run by the area during the call, not afterwards. The copied pointer still follows the
        // window, so it turns null if the window is deleted by then.
        area.window_still_open = [this, watched] {
            return !Windows().empty() || (watched != nullptr && watched->isVisible());
        };
        ASSERT_TRUE(view->IsCommandEnabled(c.command));
        ASSERT_NE(view->Menu()->FindCommand(c.command), nullptr);
        // Triggered through the menu's own action, so the link from menu to command is tested
        // along with the command.
        view->Menu()->FindCommand(c.command)->trigger();
        EXPECT_EQ(area.calls, QStringList{QString::fromLatin1(c.call)});
        // Exactly one call, made with no window open.
        EXPECT_EQ(area.open_at_call, std::vector<bool>{false});
        // The view is hidden first and deleted later, after the command that ran inside it has
        // returned, so the deletion has to be carried out before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull());
    }
    // While locked they do nothing.
    CMsgMainFrame* view = View();
    ASSERT_NE(view, nullptr);
    area.calls.clear();
    view->SetLockout(true);
    // Sent straight to the window, past any disabled menu entry, to show that the command itself
    // respects the lock. The view must stay open as well, or the message would be lost from sight
    // with no reply begun.
    view->OnCommand(kReplyToSenderCommand);
    EXPECT_TRUE(area.calls.isEmpty());
    EXPECT_EQ(Windows().size(), 1u);
    // Unlocked again because a locked window refuses to close.
    view->SetLockout(false);
}

// Saves both windows as pictures to look at. They are not compared with stored ones; the checks
// cover only titles, fields, icon size and the number of toolbar entries.
TEST_F(MsgWindowTest, PicturesOfAComposeAndAViewWindow)
{
    ASSERT_TRUE(Begin());
    // Relative to the directory the test runs in. mkpath also succeeds when the folder is already
    // there, so repeated runs overwrite the pictures.
    const QString folder = QDir::current().filePath(QStringLiteral("test-output/message_window"));
    ASSERT_TRUE(QDir().mkpath(folder));
    CMsgMainFrame* compose = Compose(QStringLiteral("bob; carol"), QStringLiteral("Quarterly figures"),
                                     QStringLiteral("Hello Bob,\n\nthe figures are below.\n\nAlice"));
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->ToolBar()->iconSize(), kToolbarButtonSize);
    EXPECT_EQ(compose->ToolBar()->actions().size(), 8);
    const QImage composed = compose->grab().toImage();
    ASSERT_FALSE(composed.isNull());
    EXPECT_TRUE(composed.save(QDir(folder).filePath(QStringLiteral("compose.png"))));
    CMsgMainFrame* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Figures - Vellumcrest Message - alice - Riverside");
    EXPECT_EQ(view->Bar()->ViewField(CMsgDlgBar::kViewTo)->text(), "alice");
    // The two kinds of window have different toolbars: ten entries here against eight in the
    // compose window, with separators counted among the actions if there are any.
    EXPECT_EQ(view->ToolBar()->actions().size(), 10);
    const QImage viewed = view->grab().toImage();
    ASSERT_FALSE(viewed.isNull());
    EXPECT_TRUE(viewed.save(QDir(folder).filePath(QStringLiteral("view.png"))));
    // The message has content, so an ordinary close would stop to ask.
    compose->DestroyFrame();
}

} // namespace
} // namespace vc::test::msg_interface_fixture
