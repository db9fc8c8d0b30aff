// The message commands between two running clients over the stand-in
// office: bob sends alice two messages; she marks one read (it stays read at
// her next login), flags the other, marks it for deletion and restores it,
// and deletes bob's first message for herself while bob keeps it; bob then
// deletes his second message for everyone and it leaves her filters.
#include "support/ui/scripted_prompter.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"
#include "ui/shell/frame/frame_over_office.h"

namespace vc::test {
namespace {

class MsgCommandsOverOffice : public FrameOverOffice
{
protected:
    // One user's window with the program's messages area and controller
    // over a real filter tree (no messages pane).
    struct Person
    {
        Person(MsgCommandsOverOffice& test, const std::string& user)
            : window(test, test.ProgramEngine(), user, &area)
        {
            window.frame.user_name = QString::fromStdString(user);
            tree.Initialize();
            tree.AddAllFilters();
            tree.UpdateFilters();
            area.Attach(&controller);
            MsgSystemPorts ports;
            ports.security = &window.harness.security_dialogs;
            ports.flag_dialog = [](QWidget*, std::uint32_t& flag, QString& note, bool, bool) {
                flag = VellumcrestMessagePrivateData::kGreen;
                note = "read by Friday";
                return 1200;
            };
            ports.mark_hidden_confirm = [](QWidget*) { return 1; };
            controller.SetSystemPorts(ports);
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
        // Handles what comes until the message is in the filter (or not).
        bool WaitInFilter(std::int64_t id, std::uint32_t filter, bool in = true)
        {
            if (tree.IsObjIDInFilter(id, filter) == in)
                return true;
            return window.HandleUntil(
                [this, id, filter, in](std::int32_t) { return tree.IsObjIDInFilter(id, filter) == in; });
        }
        std::vector<std::uint32_t> Filters(std::int64_t id) const
        {
            std::vector<std::uint32_t> filters = tree.FiltersOfObject(id);
            std::sort(filters.begin(), filters.end());
            return filters;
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
                                  {}}};
    };

    // A message from bob to alice; its id, or 0. Its answer is taken straight
    // from bob's engine, so his window skips it.
    static std::int64_t SendToAlice(Person& bob, const std::string& subject)
    {
        VellumcrestMessage header;
        header.Subject = subject;
        header.Sender = "bob";
        header.Recipients = {WipedText("alice")};
        VellumcrestMessageMetadata body;
        body.Text = "See the figures.";
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = CMsgInterface::kMessageKind;
        p.header = &header;
        p.metadata = &body;
        p.unique_id.reset();
        p.share_list = make_share_list({{"bob", 4095}, {"alice", 1}});
        std::int32_t id = -1;
        if (!bob.window.engine.client.enqueue_create_objects(parameters, id))
            return 0;
        const auto created = wait_request_event(bob.window.engine, 0x11, id);
        bob.window.handled = bob.window.engine.target.events().size();
        return created && created->object_ids.size() == 1 ? created->object_ids[0] : 0;
    }
};

TEST_F(MsgCommandsOverOffice, AliceReadsFlagsMarksRestoresAndDeletesForHerselfAndBobDeletesForEveryone)
{
    Person bob(*this, "bob");
    Person alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());
    const std::int64_t first = SendToAlice(bob, "First");
    const std::int64_t second = SendToAlice(bob, "Second");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_TRUE(alice.WaitInFilter(first, CMsgInterface::kUnread));
    ASSERT_TRUE(alice.WaitInFilter(second, CMsgInterface::kUnread));

    // Read, as the preview marks it; still read at her next login.
    ASSERT_TRUE(alice.controller.MarkMessageAsRead(first, 0));
    alice.window.central.Pump().PostPumpActions();
    ASSERT_TRUE(alice.PumpUntilIdle());
    ASSERT_TRUE(alice.WaitInFilter(first, CMsgInterface::kUnread, false));
    ASSERT_TRUE(alice.LogOut());
    ASSERT_TRUE(alice.LogIn());
    EXPECT_EQ(alice.Filters(first), (std::vector<std::uint32_t>{CMsgInterface::kInbox}));
    EXPECT_TRUE(alice.tree.IsObjIDInFilter(second, CMsgInterface::kUnread));

    // Flagged, marked for deletion and restored.
    ASSERT_TRUE(alice.controller.FlagMessages({second}, 0));
    ASSERT_TRUE(alice.PumpUntilIdle());
    ASSERT_TRUE(alice.WaitInFilter(second, CMsgInterface::kFlagged));
    ASSERT_TRUE(alice.controller.SetHiddenStatus({second}, true, 0));
    ASSERT_TRUE(alice.PumpUntilIdle());
    ASSERT_TRUE(alice.WaitInFilter(second, CMsgInterface::kDeleted));
    EXPECT_FALSE(alice.tree.IsObjIDInFilter(second, CMsgInterface::kInbox));
    ASSERT_TRUE(alice.controller.SetHiddenStatus({second}, false, 0));
    ASSERT_TRUE(alice.PumpUntilIdle());
    ASSERT_TRUE(alice.WaitInFilter(second, CMsgInterface::kInbox));
    EXPECT_TRUE(alice.tree.IsObjIDInFilter(second, CMsgInterface::kFlagged)) << "the flag stays";
    vellumcrest_object_info info;
    ASSERT_TRUE(alice.window.client.get_object_info(second, vellumcrest_object_info::kPrivateData, info));
    const auto* data = dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->FlagText.str(), "read by Friday");
    EXPECT_FALSE(data->MarkedForDeletion);

    // bob's first message, deleted for alice only.
    alice.window.harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(alice.controller.DeleteMessagesPermanently({first}, 0));
    EXPECT_EQ(
        alice.window.harness.prompter.asked().back().text,
        "Are you sure you want to permanently delete this message?\n\nThis message was not sent by you, "
        "and so will only be deleted for you.");
    ASSERT_TRUE(alice.PumpUntilIdle());
    ASSERT_TRUE(alice.WaitInFilter(first, CMsgInterface::kInbox, false));
    EXPECT_TRUE(alice.Filters(first).empty());
    vellumcrest_object_info kept;
    EXPECT_TRUE(bob.window.client.get_object_info(first, vellumcrest_object_info::kHeaderObject, kept))
        << "bob keeps his copy";

    // bob's second message, deleted for everyone, leaves alice's filters.
    bob.window.harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(bob.controller.DeleteMessagesPermanently({second}, 0));
    EXPECT_EQ(
        bob.window.harness.prompter.asked().back().text,
        "Are you sure you want to permanently delete this message?\n\nThis message was sent by you, and "
        "so will be deleted for everyone.");
    ASSERT_TRUE(bob.PumpUntilIdle());
    ASSERT_TRUE(
        alice.window.HandleUntil([&alice, second](std::int32_t) { return alice.Filters(second).empty(); }));
}

} // namespace
} // namespace vc::test
