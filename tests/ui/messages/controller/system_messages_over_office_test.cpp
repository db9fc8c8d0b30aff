// The system's own messages between two running clients over the stand-in
// office: bob views alice's message that asks for a receipt and answers Yes,
// and the receipt reaches alice's inbox; bob's welcome message lands in his
// inbox and his sent messages.
#include "support/ui/scripted_prompter.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"
#include "ui/shell/frame/frame_over_office.h"
#include "ui/shell/ports/port_results.h"

#include <algorithm>

namespace vc::test {
namespace {

class SystemMessagesOverOffice : public FrameOverOffice
{
protected:
    // One user's window with the program's messages area and controller
    // over a real filter tree (no messages pane).
    struct Person
    {
        Person(SystemMessagesOverOffice& test, const std::string& user)
            : window(test, test.ProgramEngine(), user, &area)
        {
            // The controller takes the current user's name from the window.
            window.frame.user_name = QString::fromStdString(user);
            tree.Initialize();
            tree.AddAllFilters();
            tree.UpdateFilters();
            area.Attach(&controller);
        }
        ~Person() { area.Attach(nullptr); }
        Person(const Person&) = delete;
        Person& operator=(const Person&) = delete;

        bool LogIn()
        {
            window.dialogs.connect_answers = {kIdOk};
            window.session.OnConnect();
            return window.HandleUntil(17);
        }
        bool LogOut()
        {
            window.session.Disconnect(false);
            const bool ended = window.HandleUntil(3);
            window.engine.client.wait_for_event_thread();
            return ended;
        }
        // Runs the queued requests to their answers.
        bool PumpUntilIdle()
        {
            vc::shell::ActionPump& pump = window.central.Pump();
            if (pump.Queue().IsEmpty() && pump.Queue().CurrentAction() == nullptr)
                return true;
            return window.HandleUntil([&pump](std::int32_t) {
                return pump.Queue().IsEmpty() && pump.Queue().CurrentAction() == nullptr;
            });
        }
        // The message of the filter whose subject is the text; 0 when none.
        std::int64_t FindInFilter(std::uint32_t filter, const std::string& subject)
        {
            std::vector<std::int64_t> ids;
            tree.GetObjIDsInFilter(filter, ids, false);
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                if (!window.client.get_object_info(id, vellumcrest_object_info::kHeaderObject, info))
                    continue;
                const auto* header = dynamic_cast<const VellumcrestMessage*>(info.header_object.get());
                if (header != nullptr && header->Subject.view() == subject)
                    return id;
            }
            return 0;
        }

        MsgInterfaceArea area{window.harness.prompter, nullptr};
        Window window;
        RecordingFilterTreeHost tree_host;
        FixedClientWindowProbe probe;
        RecordingMainWindow main_window;
        vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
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
                                  {},
                                  {&window.harness.security_dialogs, {}, {}, nullptr, nullptr, {}}}};
    };

    // A message from alice to bob asking for a receipt; its id, or 0.
    static std::int64_t SendAskingForReceipt(Engine& sender)
    {
        VellumcrestMessage header;
        header.Subject = "Figures";
        header.Sender = "alice";
        header.Recipients = {WipedText("bob")};
        VellumcrestMessageMetadata body;
        body.Text = "Please confirm.";
        body.ReceiptRequested = true;
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = CMsgInterface::kMessageKind;
        p.header = &header;
        p.metadata = &body;
        p.unique_id.reset();
        p.share_list = make_share_list({{"alice", 4095}, {"bob", 1}});
        std::int32_t id = -1;
        if (!sender.client.enqueue_create_objects(parameters, id))
            return 0;
        const auto created = wait_request_event(sender, 0x11, id);
        return created && created->object_ids.size() == 1 ? created->object_ids[0] : 0;
    }
};

TEST_F(SystemMessagesOverOffice, AnAcceptedReceiptReachesTheSenderAndTheWelcomeMessageBothFilters)
{
    Person bob(*this, "bob");
    Person alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());

    const std::int64_t asked = SendAskingForReceipt(alice.window.engine);
    ASSERT_NE(asked, 0);
    // The creation's answer was taken straight from alice's engine, with its
    // parked data: her window must not be handed it a second time.
    alice.window.handled = alice.window.engine.target.events().size();
    ASSERT_TRUE(bob.window.HandleUntil(
        [&bob, asked](std::int32_t) { return bob.tree.IsObjIDInFilter(asked, CMsgInterface::kInbox); }));

    // Viewing the message asks; bob answers Yes and lets it go to alice,
    // whose keys he has not signed.
    bob.window.harness.prompter.Answer(PromptAnswer::Yes);
    bob.window.harness.security_dialogs.Then(vc::shell::kResultOk);
    ASSERT_TRUE(bob.controller.AskAndSendReceipt(asked, true, 0));
    ASSERT_TRUE(bob.PumpUntilIdle());
    std::int64_t receipt = 0;
    ASSERT_TRUE(alice.window.HandleUntil([&alice, &receipt](std::int32_t) {
        receipt = alice.FindInFilter(CMsgInterface::kInbox, "Message Receipt: Figures");
        return receipt != 0;
    }));
    vellumcrest_object_info info;
    ASSERT_TRUE(alice.window.client.get_object_info(
        receipt, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject, info));
    const auto* header = dynamic_cast<const VellumcrestMessage*>(info.header_object.get());
    const auto* text = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
    ASSERT_NE(header, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(header->Sender.str(), "bob");
    EXPECT_NE(
        text->Text.str().find("This message confirms that bob has viewed the message with the following "
                              "subject:\n\nFigures\n\nThis event occured: "),
        std::string::npos);

    // The welcome message, from bob to bob alone.
    ASSERT_TRUE(bob.controller.SendWelcomeMessage());
    ASSERT_TRUE(bob.PumpUntilIdle());
    ASSERT_TRUE(bob.LogOut());
    ASSERT_TRUE(bob.LogIn());
    const std::int64_t welcome = bob.FindInFilter(CMsgInterface::kInbox, "Welcome to Vellumcrest");
    ASSERT_NE(welcome, 0);
    EXPECT_EQ(bob.FindInFilter(CMsgInterface::kSent, "Welcome to Vellumcrest"), welcome);
}

} // namespace
} // namespace vc::test
