// A message read and answered between users through the program's windows
// over the stand-in office: bob writes alice a message asking for a
// receipt from his New Message window; alice clicks it in her inbox, whose
// preview marks it read and sends bob the receipt on her Yes, and opens it
// with View without being asked again; the view window's Reply to Sender
// opens her answer, quoted, which she sends with Ctrl+Enter. Bob receives "Re: " and the subject with the
// original in its chain, and alice's row of the original shows it replied.
#include "documents_over_office.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/pane/msg_list_view.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/messages/state/msg_state.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/msg_window_resources.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_ids.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace vc::test::messages_view_reply_over_office_test {
namespace {

constexpr int kMsgE2eViewCommand = 32818;
constexpr int kMsgE2eNewMessageCommand = 32819;
constexpr int kMsgE2eKeySigningCommand = 32848;
constexpr std::uint32_t kMsgE2eHeaderAndText =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject;
const QString kMsgE2eReceiptQuestion = QStringLiteral(
    "A receipt has been requested by the sender of this message.\n\nDo you wish to send a receipt?");

class MessagesViewReplyOverOffice : public DocumentsOverOffice
{
protected:
    // The user signs the other's key from Key Signing, as the messages
    // between them would otherwise stop at the key-signing question.
    static void SignKeyOf(UserWindow& window, const std::string& other)
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Key Signing"))
            .Run([other](QWidget* modal) {
                auto& dialog = static_cast<security::CKeySigningDialog&>(*modal);
                HTREEITEM item = dialog.Tree().FindUserItem(other);
                ASSERT_NE(item, nullptr) << other;
                dialog.Tree().SetCurrentItem(item);
                static_cast<QAbstractButton*>(FindControl(&dialog, security::kIdSignKey))->click();
            })
            .Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Sign Key")).Press(QStringLiteral("Yes"));
        ASSERT_TRUE(RunWhenEnabled(window, kMsgE2eKeySigningCommand));
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(Settles(window.app));
    }

    // The main window's command once its menu item is enabled as the menu
    // opens (false when it never is).
    static bool RunWhenEnabled(UserWindow& window, int command_id)
    {
        QAction* action = static_cast<app::CMainFrame*>(window.app.MainWindow())->CommandAction(command_id);
        if (action == nullptr)
            return false;
        const bool enabled = WaitUntil(
            [action] {
                for (QObject* owner : action->associatedObjects())
                    if (auto* menu = qobject_cast<QMenu*>(owner))
                        emit menu->aboutToShow();
                return action->isEnabled();
            },
            kDocumentWait);
        if (enabled)
            action->trigger();
        return enabled;
    }

    // The user's open message windows.
    static std::vector<CMsgMainFrame*> MessageWindows(UserWindow& window)
    {
        std::vector<CMsgMainFrame*> found;
        CMsgInterface& messages = window.wiring().MsgInterface();
        if (messages.HasStateObject())
            messages.GetStateObject().ForEachFrame([&found](MsgFrameWindow* frame) {
                if (auto* shown = dynamic_cast<CMsgMainFrame*>(frame))
                    found.push_back(shown);
            });
        return found;
    }
    static CMsgMainFrame* OnlyMessageWindow(UserWindow& window)
    {
        const std::vector<CMsgMainFrame*> open = MessageWindows(window);
        return open.size() == 1 ? open.front() : nullptr;
    }

    // The window's Send key, then the wait until the sent window has closed.
    static bool SendWithCtrlEnter(UserWindow& window, CMsgMainFrame& compose)
    {
        compose.Body()->Body()->setFocus();
        QTest::keyClick(compose.Body()->Body(), Qt::Key_Return, Qt::ControlModifier);
        return WaitUntil([&] { return MessageWindows(window).empty(); }, kDocumentWait);
    }

    // The button of the window's toolbar that runs the command, clicked.
    static bool ClickToolbarButton(CMsgMainFrame& frame, std::uint32_t command_id)
    {
        QToolBar* bar = frame.ToolBar();
        if (bar == nullptr)
            return false;
        for (QAction* action : bar->actions()) {
            if (action->data().toUInt() != command_id)
                continue;
            QWidget* button = bar->widgetForAction(action);
            if (button == nullptr || !button->isVisible() || !button->isEnabled())
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
        return false;
    }

    // The messages in the user's engine with that subject, now.
    static std::vector<std::int64_t> MessageIdsWithSubject(UserWindow& window, std::string_view subject)
    {
        std::vector<std::int64_t> found;
        std::vector<std::int64_t> ids;
        if (!window.client().get_object_ids(CMsgInterface::kMessageKind, ids))
            return found;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info))
                continue;
            const auto* header = dynamic_cast<const VellumcrestMessage*>(info.get_header_object());
            if (header != nullptr && header->Subject.view() == subject)
                found.push_back(id);
        }
        return found;
    }
    static std::size_t MessagesWithSubject(UserWindow& window, std::string_view subject)
    {
        return MessageIdsWithSubject(window, subject).size();
    }
    // The message with that subject, once it is there (0 when it never came).
    static std::int64_t FindMessage(UserWindow& window, std::string_view subject)
    {
        std::int64_t found = 0;
        WaitUntil(
            [&] {
                const std::vector<std::int64_t> ids = MessageIdsWithSubject(window, subject);
                found = ids.empty() ? 0 : ids.back();
                return found != 0;
            },
            kDocumentWait);
        return found;
    }

    // The user clicks the Inbox filter and then the message's row.
    static bool SelectInInbox(UserWindow& window, std::int64_t id)
    {
        window.wiring().Central().SetFilter(CMsgInterface::kInbox);
        messages::CMsgView* pane = window.wiring().Panes().MessagesPane();
        if (pane == nullptr || !WaitUntil([&] { return pane->ListView().FindRowOf(id) >= 0; }, kDocumentWait))
            return false;
        pane->ListView().SelectRows({id});
        return pane->SelectedCount() == 1;
    }

    // The picture of the message's subject cell as the list shows it (the
    // row is filled when shown); -2 without a row.
    static std::int32_t SubjectImageOf(UserWindow& window, std::int64_t id)
    {
        messages::CMsgView* pane = window.wiring().Panes().MessagesPane();
        const int row = pane != nullptr ? pane->ListView().FindRowOf(id) : -1;
        if (row < 0)
            return -2;
        CVellumListCtrl& list = pane->ListView().GetListCtrl();
        list.model()->data(list.model()->index(row, messages::CMsgListView::kColSubject), Qt::DecorationRole);
        return list.GetItemImage(row, messages::CMsgListView::kColSubject);
    }

    static const VellumcrestMessagePrivateData* PrivateDataOf(const vellumcrest_object_info& info)
    {
        return dynamic_cast<const VellumcrestMessagePrivateData*>(info.get_private_data_object());
    }
};

TEST_F(MessagesViewReplyOverOffice, AliceViewsBobsMessageSendsTheReceiptAndHerReplyReachesHimQuotedInItsChain)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    SignKeyOf(*bob, "alice");
    SignKeyOf(*alice, "bob");
    ASSERT_FALSE(HasFatalFailure());

    // Bob writes from New Message and asks for a receipt.
    ASSERT_TRUE(RunWhenEnabled(*bob, kMsgE2eNewMessageCommand));
    CMsgMainFrame* compose = OnlyMessageWindow(*bob);
    ASSERT_NE(compose, nullptr);
    ASSERT_TRUE(compose->IsComposeFrame());
    compose->Bar()->Recipients()->setText(QStringLiteral("alice"));
    QTest::keyClicks(compose->Bar()->Subject(), QStringLiteral("Figures"));
    QTest::keyClicks(compose->Body()->Body(), QStringLiteral("The totals are final."));
    compose->Bar()->Receipt()->click();
    ASSERT_TRUE(compose->Bar()->Receipt()->isChecked());
    ASSERT_TRUE(SendWithCtrlEnter(*bob, *compose));
    ASSERT_TRUE(Settles(bob->app));

    // Alice clicks it in her inbox: the preview shows it and asks for the
    // receipt, which she sends. She opens it with View at once, before the
    // office has her marks: no second question.
    const std::int64_t original = FindMessage(*alice, "Figures");
    ASSERT_NE(original, 0);
    alice->prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(SelectInInbox(*alice, original));
    EXPECT_EQ(SubjectImageOf(*alice, original), messages::CMsgListView::kImageUnread);
    // The click's own events only: her marks and receipt wait in the queue.
    QCoreApplication::sendPostedEvents(&alice->wiring().Panes().MessagesPane()->ListView());
    ASSERT_EQ(alice->wiring().Panes().MessagesPane()->ShownMessage(), original);
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].text, kMsgE2eReceiptQuestion);
    ASSERT_TRUE(RunWhenEnabled(*alice, kMsgE2eViewCommand));
    EXPECT_EQ(alice->prompter.asked().size(), 1u);
    CMsgMainFrame* view = OnlyMessageWindow(*alice);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsComposeFrame());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->Bar()->ViewField(CMsgDlgBar::kViewSubject)->text(), "Figures");
    EXPECT_EQ(view->Bar()->ViewField(CMsgDlgBar::kViewFrom)->text(), "bob");
    EXPECT_EQ(view->Body()->GetText(), "The totals are final.");
    // The read and receipt marks are the office's once her session has settled.
    ASSERT_TRUE(Settles(alice->app));
    {
        vellumcrest_object_info info;
        ASSERT_TRUE(alice->client().get_object_info(original, vellumcrest_object_info::kPrivateData, info));
        const VellumcrestMessagePrivateData* data = PrivateDataOf(info);
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->Unread);
        EXPECT_TRUE(data->ReceiptHandled);
        EXPECT_FALSE(data->Replied);
    }
    EXPECT_NE(FindMessage(*bob, "Message Receipt: Figures"), 0) << "bob has the receipt";

    // Reply to Sender from the view window's toolbar: the view goes, the
    // reply opens quoted and leaves with Ctrl+Enter. No second question.
    ASSERT_TRUE(ClickToolbarButton(*view, messages::kReplyToSenderCommand));
    CMsgMainFrame* reply = OnlyMessageWindow(*alice);
    ASSERT_NE(reply, nullptr);
    ASSERT_TRUE(reply->IsComposeFrame());
    EXPECT_EQ(reply->Bar()->Subject()->text(), "Re: Figures");
    EXPECT_EQ(reply->Bar()->Recipients()->text(), "bob");
    const QString quoted = reply->Body()->GetText();
    EXPECT_TRUE(quoted.contains("-----Original Message-----")) << quoted.toStdString();
    EXPECT_TRUE(quoted.contains("> The totals are final.")) << quoted.toStdString();
    QTextCursor start = reply->Body()->Body()->textCursor();
    start.movePosition(QTextCursor::Start);
    reply->Body()->Body()->setTextCursor(start);
    QTest::keyClicks(reply->Body()->Body(), QStringLiteral("Thanks."));
    ASSERT_TRUE(SendWithCtrlEnter(*alice, *reply));
    EXPECT_EQ(alice->prompter.asked().size(), 1u);

    // Bob's side: "Re: Figures" from alice, the original in its chain, quoted.
    const std::int64_t answer = FindMessage(*bob, "Re: Figures");
    ASSERT_NE(answer, 0);
    {
        vellumcrest_object_info info;
        ASSERT_TRUE(bob->client().get_object_info(answer, kMsgE2eHeaderAndText, info));
        const auto* header = dynamic_cast<const VellumcrestMessage*>(info.get_header_object());
        const auto* body = dynamic_cast<const VellumcrestMessageMetadata*>(info.get_metadata_object());
        ASSERT_NE(header, nullptr);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(header->Sender.view(), "alice");
        EXPECT_EQ(header->ReferenceChain, (ObjectIdList{original}));
        const std::string_view text = body->Text.view();
        EXPECT_EQ(text.substr(0, 7), "Thanks.");
        EXPECT_NE(text.find("> The totals are final."), std::string_view::npos) << text;
        EXPECT_FALSE(body->ReceiptRequested);
    }
    ASSERT_TRUE(SelectInInbox(*bob, answer));

    // Alice's row of the original shows it replied.
    EXPECT_TRUE(
        WaitUntil([&] { return SubjectImageOf(*alice, original) == messages::CMsgListView::kImageReplied; },
                  kDocumentWait))
        << SubjectImageOf(*alice, original);
    {
        vellumcrest_object_info info;
        ASSERT_TRUE(alice->client().get_object_info(original, vellumcrest_object_info::kPrivateData, info));
        const VellumcrestMessagePrivateData* data = PrivateDataOf(info);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->Replied);
        EXPECT_FALSE(data->Unread);
    }
    EXPECT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_TRUE(bob->prompter.asked().empty());
    // Bob has her answer, so the receipt sent before it is his too: one.
    EXPECT_EQ(MessagesWithSubject(*bob, "Message Receipt: Figures"), 1u);
    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::messages_view_reply_over_office_test
