// A reply over the real engines and the stand-in office: bob sends alice a
// message asking for a receipt; alice answers it with Reply, which marks it
// read and sends the receipt on her Yes before her reply window opens
// pre-filled; her reply reaches bob with "Re: " before the subject, the
// original's id as its reference chain and the original quoted, and her
// copy of the original is marked replied.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/messages/messages_over_office.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/recipient_edit.h"

#include <QCheckBox>

namespace vc::test {
namespace {

class ReplyOverOffice : public MessagesOverOffice
{
protected:
    struct ReplyingWindow : Person
    {
        ReplyingWindow(ReplyOverOffice& test, const std::string& user) : Person(test, user)
        {
            OpenWindowsWith(window.harness.security_dialogs);
        }

        // Sends what the open window holds and waits until it closed.
        bool SendOpenWindow()
        {
            CMsgMainFrame* open = OpenWindow();
            if (open == nullptr)
                return false;
            open->ValidateAndSend();
            return open->IsSending() &&
                   window.HandleUntil([this](std::int32_t) { return OpenWindow() == nullptr; });
        }
        std::vector<std::int64_t> Inbox() const { return InFilter(CMsgInterface::kInbox); }
        // The header and text of the message, fetched by this user's engine.
        bool Fetch(std::int64_t id, std::uint32_t parts, vellumcrest_object_info& info)
        {
            return window.client.get_object_info(id, parts, info);
        }
    };
};

TEST_F(ReplyOverOffice, AReplyReadsTheOriginalSendsItsReceiptAndReachesTheSenderQuotedWithItsChain)
{
    SignKeysOf("alice", "bob");
    SignKeysOf("bob", "alice");
    ASSERT_FALSE(HasFatalFailure());
    ReplyingWindow bob(*this, "bob");
    ReplyingWindow alice(*this, "alice");
    ASSERT_TRUE(alice.LogIn());
    ASSERT_TRUE(bob.LogIn());

    // bob asks for a receipt.
    bob.area.NewMessageTo({"alice"});
    ASSERT_NE(bob.OpenWindow(), nullptr);
    bob.OpenWindow()->Bar()->Subject()->setText("Figures");
    bob.OpenWindow()->Body()->SetText("The totals are final.");
    bob.OpenWindow()->Bar()->Receipt()->setChecked(true);
    ASSERT_TRUE(bob.SendOpenWindow());
    ASSERT_TRUE(alice.window.HandleUntil([&alice](std::int32_t) { return !alice.Inbox().empty(); }));
    const std::int64_t original = alice.Inbox().front();
    ASSERT_TRUE(alice.tree.IsObjIDInFilter(original, CMsgInterface::kUnread));

    // alice replies: the receipt question comes before her window opens.
    alice.window.harness.prompter.on_prompt = [&alice](const QString&) {
        EXPECT_EQ(alice.OpenWindow(), nullptr) << "asked before the reply window opens";
    };
    alice.window.harness.prompter.Answer(PromptAnswer::Yes);
    alice.area.ReplyMessage(original, false);
    alice.window.harness.prompter.on_prompt = nullptr;
    ASSERT_EQ(alice.window.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(
        alice.window.harness.prompter.asked()[0].text,
        "A receipt has been requested by the sender of this message.\n\nDo you wish to send a receipt?");
    CMsgMainFrame* reply = alice.OpenWindow();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->Bar()->Subject()->text(), "Re: Figures");
    EXPECT_EQ(reply->Bar()->Recipients()->text(), "bob");
    const QString text = reply->Body()->GetText();
    EXPECT_TRUE(text.contains("-----Original Message-----")) << text.toStdString();
    EXPECT_TRUE(text.contains("> The totals are final.")) << text.toStdString();
    reply->Body()->SetText("Thanks." + text);
    ASSERT_TRUE(alice.SendOpenWindow());

    // Her copy of the original: read and replied.
    ASSERT_TRUE(alice.window.HandleUntil([&alice, original](std::int32_t) {
        vellumcrest_object_info info;
        if (!alice.Fetch(original, vellumcrest_object_info::kPrivateData, info))
            return false;
        const auto* data = dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
        return data != nullptr && data->Replied && !data->Unread;
    }));

    // bob gets the reply (and the receipt).
    const std::int64_t answer = bob.WaitForSubject(CMsgInterface::kInbox, "Re: Figures");
    ASSERT_NE(answer, 0);
    Person::MessageRead read;
    bob.ReadMessage(answer, read);
    ASSERT_NE(read.header, nullptr);
    ASSERT_NE(read.text, nullptr);
    EXPECT_EQ(read.header->Sender.view(), "alice");
    EXPECT_EQ(read.header->ReferenceChain, (ObjectIdList{original}));
    EXPECT_TRUE(read.text->Text.view().find("> The totals are final.") != std::string_view::npos);
    EXPECT_FALSE(read.text->ReceiptRequested);
}

} // namespace
} // namespace vc::test
