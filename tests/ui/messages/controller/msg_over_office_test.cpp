// The messages controller in the window's session logic over the real
// engines and the stand-in office: a message bob's engine creates while
// alice is online is sorted into her inbox and unread filters at once, and
// her next login, from the filters she stored at logout, examines only the
// message that arrived meanwhile. A message whose header names a sender
// other than the user who signed it is refused: listed nowhere, answered by
// no reply and no receipt.
#include "support/log_capture.h"
#include "ui/messages/messages_over_office.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/recipient_edit.h"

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

// bob's client writes the header; alice reads what her engine received.
struct ClaimedSenderCase
{
    const char* subject;
    std::string claimed_sender;
    std::vector<std::string> recipients;
    // alice's filters for the message; none: refused.
    std::vector<std::uint32_t> filters;
    // Reply's recipient; empty: no reply window opens.
    std::string reply_to;
    bool receipt_sent;
    // The refusal's log line; empty for the honest message.
    std::string refusal;
};

TEST_F(MsgOverOffice, AMessageIsListedAnsweredAndReceiptedOnlyWhenItsHeaderNamesItsSignedCreator)
{
    add_user("dave");
    // alice trusts the keys of everyone a receipt could go to.
    SignKeysOf("alice", "bob");
    SignKeysOf("alice", "carol");
    ASSERT_FALSE(HasFatalFailure());
    Person bob(*this, "bob");
    Person alice(*this, "alice");
    alice.OpenWindowsWith(alice.window.harness.security_dialogs);
    ASSERT_TRUE(bob.LogIn());
    ASSERT_TRUE(alice.LogIn());

    const std::vector<ClaimedSenderCase> cases = {
        {"Honest", "bob", {"alice"}, {CMsgInterface::kInbox, CMsgInterface::kUnread}, "bob", true, ""},
        {"Claims carol", "carol", {"alice"}, {}, "", false, " refused: its creator bob claims to be carol"},
        {"Claims alice to dave",
         "alice",
         {"dave"},
         {},
         "",
         false,
         " refused: its creator bob claims to be alice"},
    };
    for (const ClaimedSenderCase& c : cases) {
        SCOPED_TRACE(c.subject);
        const LogCapture log;
        const std::int64_t id = bob.SendMessageClaiming(c.claimed_sender, c.recipients, {"alice"}, c.subject,
                                                        "The totals are final.", true);
        ASSERT_NE(id, 0);
        // Sorted (or refused) once the controller judged its commands.
        ASSERT_TRUE(alice.window.HandleUntil(
            [&alice, id](std::int32_t) { return alice.controller.FindEnableWord(id) != nullptr; }));
        EXPECT_EQ(alice.FiltersOf(id), c.filters);
        if (!c.refusal.empty())
            EXPECT_TRUE(
                log.contains("CMsgInterface::AssignToFilters: message " + std::to_string(id) + c.refusal));

        EXPECT_EQ(alice.controller.AskAndSendReceipt(id, false, 0), c.receipt_sent);
        ASSERT_TRUE(alice.PumpUntilIdle());

        alice.controller.ReplyMessage(id, false);
        CMsgMainFrame* reply = alice.OpenWindow();
        EXPECT_EQ(reply != nullptr ? reply->Bar()->Recipients()->text().toStdString() : std::string(),
                  c.reply_to);
        if (reply != nullptr)
            reply->DestroyFrame();
        ASSERT_TRUE(alice.PumpUntilIdle());
        EXPECT_EQ(alice.OpenWindow(), nullptr);
    }
}

} // namespace
} // namespace vc::test
