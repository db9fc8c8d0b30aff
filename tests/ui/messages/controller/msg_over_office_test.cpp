// The messages controller in the window's session logic over the real
// engines and the stand-in office: a message bob's engine creates while
// alice is online is sorted into her inbox and unread filters at once, and
// her next login, from the filters she stored at logout, examines only the
// message that arrived meanwhile.
#include "support/log_capture.h"
#include "support/ui/scripted_prompter.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"
#include "ui/shell/frame/frame_over_office.h"

#include <algorithm>

namespace vc::test {
namespace {

class MsgOverOffice : public FrameOverOffice
{
protected:
    // One user's window with the program's messages area and controller
    // over a real filter tree (no messages pane).
    struct MessagesWindow
    {
        MessagesWindow(MsgOverOffice& test, const std::string& user)
            : window(test, test.ProgramEngine(), user, &area)
        {
            tree.Initialize();
            tree.AddAllFilters();
            tree.UpdateFilters();
            area.Attach(&controller);
        }
        ~MessagesWindow() { area.Attach(nullptr); }
        MessagesWindow(const MessagesWindow&) = delete;
        MessagesWindow& operator=(const MessagesWindow&) = delete;

        bool LogIn()
        {
            window.dialogs.connect_answers = {kIdOk};
            window.session.OnConnect();
            // Logged in, and the "Online" status sent at login answered.
            return window.HandleUntil(17);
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

    // A message the sender's engine creates for the recipient; its id, or
    // 0 when the office did not take it.
    static std::int64_t SendMessage(Engine& sender, const std::string& from, const std::string& to,
                                    const std::string& subject)
    {
        VellumcrestMessage header;
        header.Subject = subject;
        header.Sender = from;
        header.Recipients = {WipedText(to)};
        VellumcrestMessageMetadata body;
        body.Text = "The totals are final.";
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = CMsgInterface::kMessageKind;
        p.header = &header;
        p.metadata = &body;
        p.unique_id.reset();
        p.share_list = make_share_list({{from, 4095}, {to, 1}});
        std::int32_t id = -1;
        if (!sender.client.enqueue_create_objects(parameters, id))
            return 0;
        const auto created = wait_request_event(sender, 0x11, id);
        return created && created->object_ids.size() == 1 ? created->object_ids[0] : 0;
    }
};

TEST_F(MsgOverOffice, AMessageArrivingOnlineIsSortedAtOnceAndTheNextLoginExaminesOnlyTheNewOne)
{
    MessagesWindow bob(*this, "bob");
    MessagesWindow alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());

    const std::int64_t first = SendMessage(bob.window.engine, "bob", "alice", "Figures");
    ASSERT_NE(first, 0);
    ASSERT_TRUE(alice.window.HandleUntil(
        [&alice, first](std::int32_t) { return alice.tree.IsObjIDInFilter(first, CMsgInterface::kInbox); }));
    EXPECT_EQ(alice.FiltersOf(first), (std::vector<std::uint32_t>{201, 206}));
    EXPECT_TRUE(alice.tree.FilterItem(201)->font(0).bold()) << "unread: the inbox is bold";
    EXPECT_NE(alice.controller.FindEnableWord(first), nullptr);

    // alice's logout stores her filters; one more message arrives meanwhile.
    alice.window.session.Disconnect(false);
    ASSERT_TRUE(alice.window.HandleUntil(3));
    alice.window.engine.client.wait_for_event_thread();
    const std::int64_t second = SendMessage(bob.window.engine, "bob", "alice", "More figures");
    ASSERT_NE(second, 0);

    const LogCapture log;
    ASSERT_TRUE(alice.LogIn());
    EXPECT_TRUE(
        log.contains("CMsgInterface::DoInitialFilterAndDisplaySequence: 1 changed, 0 deleted messages"))
        << "only the message that arrived since the cache was stored";
    EXPECT_EQ(alice.FiltersOf(first), (std::vector<std::uint32_t>{201, 206})) << "from the cache";
    EXPECT_EQ(alice.FiltersOf(second), (std::vector<std::uint32_t>{201, 206}));
    EXPECT_TRUE(alice.tree.FilterItem(201)->font(0).bold());
}

} // namespace
} // namespace vc::test
