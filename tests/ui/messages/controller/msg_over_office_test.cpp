// The messages controller in the window's session logic over the real
// engines and the stand-in office: a message bob's engine creates while
// alice is online is sorted into her inbox and unread filters at once, and
// her next login, from the filters she stored at logout, examines only the
// message that arrived meanwhile.
#include "support/log_capture.h"
#include "ui/messages/messages_over_office.h"

namespace vc::test {
namespace {

class MsgOverOffice : public MessagesOverOffice
{
};

TEST_F(MsgOverOffice, AMessageArrivingOnlineIsSortedAtOnceAndTheNextLoginExaminesOnlyTheNewOne)
{
    Person bob(*this, "bob");
    Person alice(*this, "alice");
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());

    const std::int64_t first = bob.SendMessage("alice", "Figures");
    ASSERT_NE(first, 0);
    ASSERT_TRUE(alice.WaitInFilter(first, CMsgInterface::kInbox));
    EXPECT_EQ(alice.FiltersOf(first), (std::vector<std::uint32_t>{201, 206}));
    EXPECT_TRUE(alice.tree.FilterItem(201)->font(0).bold()) << "unread: the inbox is bold";
    EXPECT_NE(alice.controller.FindEnableWord(first), nullptr);

    // alice's logout stores her filters; one more message arrives meanwhile.
    alice.window.session.Disconnect(false);
    ASSERT_TRUE(alice.window.HandleUntil(3));
    alice.window.engine.client.wait_for_event_thread();
    const std::int64_t second = bob.SendMessage("alice", "More figures");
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
