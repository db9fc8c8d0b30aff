// A message composed in alice's compose window over the real engines and
// the stand-in office: the create reaches the office, her window closes,
// the message is in her sent filter and, by the office's notification, in
// bob's inbox and unread filters with her header and text. With keys the
// two have signed the send asks nothing; an untrusted bob goes through the
// key signing dialog once.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/messages_over_office.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/ports/port_results.h"

#include <QCheckBox>
#include <QLabel>

namespace vc::test {
namespace {

// Confirms every key signing without signing or removing anyone.
class ConfirmingKeySigning : public FakeSecurityDialogs
{
public:
    int KeySigningOnDemand(const vellumcrest_user_info&, vellumcrest_object_share_list&, bool,
                           vc::shell::KeySignatures&, QWidget*) override
    {
        ++opened;
        return vc::shell::kResultOk;
    }
    int opened = 0;
};

class ComposeOverOffice : public MessagesOverOffice
{
protected:
    // The signing dialogs come first, so that they outlive the person's windows.
    struct Signing
    {
        ConfirmingKeySigning signing;
    };
    struct ComposingWindow : Signing, Person
    {
        ComposingWindow(ComposeOverOffice& test, const std::string& user) : Person(test, user)
        {
            OpenWindowsWith(signing);
        }
    };

    // alice composes "Figures" to bob with a receipt request and sends it;
    // trust is what her window shows for the recipients.
    static void SendFiguresToBob(ComposingWindow& alice, ComposingWindow& bob, const QString& trust)
    {
        alice.area.NewMessageTo({"bob"});
        CMsgMainFrame* window = alice.OpenWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Bar()->Recipients()->text(), "bob");
        EXPECT_EQ(window->Bar()->TrustText()->text(), trust);
        window->Bar()->Subject()->setText("Figures");
        window->Body()->SetText("The totals are final.");
        window->Bar()->Receipt()->setChecked(true);
        window->ValidateAndSend();
        ASSERT_TRUE(window->IsSending());

        std::vector<std::int64_t> sent;
        const bool closed = alice.window.HandleUntil([&alice, &sent](std::int32_t) {
            alice.tree.GetObjIDsInFilter(CMsgInterface::kSent, sent, false);
            return alice.OpenWindow() == nullptr && !sent.empty();
        });
        ASSERT_TRUE(closed);
        ASSERT_EQ(sent.size(), 1u);
        const std::int64_t id = sent.front();
        EXPECT_EQ(alice.FiltersOf(id), (std::vector<std::uint32_t>{CMsgInterface::kSent}));
        EXPECT_TRUE(alice.window.harness.prompter.asked().empty());

        // bob's session hears of it from the office and sorts it as mail
        // from someone else that he has not read.
        ASSERT_TRUE(bob.WaitInFilter(id, CMsgInterface::kInbox));
        EXPECT_EQ(bob.FiltersOf(id),
                  (std::vector<std::uint32_t>{CMsgInterface::kInbox, CMsgInterface::kUnread}));
        Person::MessageRead read;
        bob.ReadMessage(id, read);
        ASSERT_NE(read.header, nullptr);
        ASSERT_NE(read.text, nullptr);
        EXPECT_EQ(read.header->Sender.view(), "alice");
        EXPECT_EQ(read.header->Subject.view(), "Figures");
        EXPECT_EQ(read.header->GetRecipientsText(), "bob");
        EXPECT_EQ(read.text->Text.view(), "The totals are final.");
        EXPECT_TRUE(read.text->ReceiptRequested);
    }
};

TEST_F(ComposeOverOffice, AMessageToAnUntrustedRecipientGoesThroughTheSigningDialogOnce)
{
    ComposingWindow bob(*this, "bob");
    ComposingWindow alice(*this, "alice");
    ASSERT_TRUE(alice.LogIn());
    ASSERT_TRUE(bob.LogIn());

    SendFiguresToBob(alice, bob, "Untrusted");
    EXPECT_EQ(alice.signing.opened, 1);
}

TEST_F(ComposeOverOffice, AMessageBetweenUsersWhoSignedEachOthersKeysAsksNothing)
{
    SignKeysOf("alice", "bob");
    SignKeysOf("bob", "alice");
    ASSERT_FALSE(HasFatalFailure());
    ComposingWindow bob(*this, "bob");
    ComposingWindow alice(*this, "alice");
    ASSERT_TRUE(alice.LogIn());
    ASSERT_TRUE(bob.LogIn());

    SendFiguresToBob(alice, bob, "Fully trusted");
    EXPECT_EQ(alice.signing.opened, 0);
}

} // namespace
} // namespace vc::test
