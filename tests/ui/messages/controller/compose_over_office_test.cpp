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
#include "support/shell/fake_dialogs.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"
#include "ui/shell/frame/frame_over_office.h"
#include "ui/shell/ports/port_results.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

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

class ComposeOverOffice : public FrameOverOffice
{
protected:
    struct ComposingWindow
    {
        ComposingWindow(ComposeOverOffice& test, const std::string& user)
            : window(test, test.ProgramEngine(), user, &area)
        {
            tree.Initialize();
            tree.AddAllFilters();
            tree.UpdateFilters();
            area.Attach(&controller);
            controller.SetComposeFrameFactory(MakeMsgMainFrameFactory(services));
        }
        ~ComposingWindow() { area.Attach(nullptr); }
        ComposingWindow(const ComposingWindow&) = delete;
        ComposingWindow& operator=(const ComposingWindow&) = delete;

        bool LogIn()
        {
            window.dialogs.connect_answers = {kIdOk};
            window.session.OnConnect();
            return window.HandleUntil(17);
        }
        CMsgMainFrame* OpenWindow() const
        {
            CMsgMainFrame* found = nullptr;
            if (controller.HasStateObject())
                controller.GetStateObject().ForEachFrame(
                    [&found](MsgFrameWindow* frame) { found = dynamic_cast<CMsgMainFrame*>(frame); });
            return found;
        }
        std::vector<std::uint32_t> FiltersOf(std::int64_t id) const
        {
            std::vector<std::uint32_t> filters = tree.FiltersOfObject(id);
            std::sort(filters.begin(), filters.end());
            return filters;
        }

        ScriptedPrompter prompter;
        MsgInterfaceArea area{prompter, nullptr};
        Window window;
        RecordingFilterTreeHost tree_host;
        FixedClientWindowProbe probe;
        RecordingMainWindow main_window;
        vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
        ConfirmingKeySigning signing;
        ComposeServices services{window.harness.prompter, signing, [] { return -1; }, [] { return true; },
                                 [] { return false; },    {}};
        CMsgInterface controller{{window.client,
                                  window.central,
                                  window.frame,
                                  window.harness.prompter,
                                  window.harness.waits,
                                  window.harness.clock,
                                  [this] { return &tree; },
                                  {},
                                  nullptr,
                                  {},
                                  {}}};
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
        ASSERT_TRUE(bob.window.HandleUntil(
            [&bob, id](std::int32_t) { return bob.tree.IsObjIDInFilter(id, CMsgInterface::kInbox); }));
        EXPECT_EQ(bob.FiltersOf(id),
                  (std::vector<std::uint32_t>{CMsgInterface::kInbox, CMsgInterface::kUnread}));
        vellumcrest_object_info info;
        ASSERT_TRUE(bob.window.client.get_object_info(
            id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject, info));
        const auto* header = dynamic_cast<const VellumcrestMessage*>(info.header_object.get());
        const auto* body = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
        ASSERT_NE(header, nullptr);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(header->Sender.view(), "alice");
        EXPECT_EQ(header->Subject.view(), "Figures");
        EXPECT_EQ(header->GetRecipientsText(), "bob");
        EXPECT_EQ(body->Text.view(), "The totals are final.");
        EXPECT_TRUE(body->ReceiptRequested);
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
