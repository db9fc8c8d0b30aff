// The message commands between two running clients over the stand-in
// office: bob sends alice two messages; she marks one read (it stays read at
// her next login), flags the other, marks it for deletion and restores it,
// and deletes bob's first message for herself while bob keeps it; bob then
// deletes his second message for everyone and it leaves her filters.
#include "ui/messages/messages_over_office.h"
#include "ui/messages/model/message_private_data.h"

namespace vc::test {
namespace {

class MsgCommandsOverOffice : public MessagesOverOffice
{
protected:
    // The flag dialog sets green "read by Friday"; the deletion mark is confirmed.
    struct CommandsPerson : Person
    {
        CommandsPerson(MsgCommandsOverOffice& test, const std::string& user) : Person(test, user)
        {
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
    };
};

TEST_F(MsgCommandsOverOffice, AliceReadsFlagsMarksRestoresAndDeletesForHerselfAndBobDeletesForEveryone)
{
    CommandsPerson bob(*this, "bob");
    CommandsPerson alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());
    const std::int64_t first = bob.SendMessage("alice", "First", "See the figures.");
    const std::int64_t second = bob.SendMessage("alice", "Second", "See the figures.");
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
    EXPECT_EQ(alice.FiltersOf(first), (std::vector<std::uint32_t>{CMsgInterface::kInbox}));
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
    EXPECT_TRUE(alice.FiltersOf(first).empty());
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
        alice.window.HandleUntil([&alice, second](std::int32_t) { return alice.FiltersOf(second).empty(); }));
}

} // namespace
} // namespace vc::test
