// Reply, Reply All and Forward on the shell harness: the record the compose
// window opens with (subject, recipients, text, chain, kind), the read mark
// and receipt that come before the window, and a message gone meanwhile.
// The compose window is a recording stand-in.
#include "system_messages_fixture.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "ui/messages/compose/msg_compose_frame.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace vc::test {
namespace {

using namespace system_messages_fixture;
using Ids = std::vector<std::int64_t>;

// What a compose window opened with, and what had happened by then.
struct Opened
{
    std::int32_t kind = -1;
    std::int64_t source = 0;
    std::string subject;
    std::vector<std::string> recipients;
    std::string text;
    Ids chain;
    // Starts true, the opposite of what a reply or forward must carry, so a later check for false
    // passes only if the factory really copied the record's value.
    bool receipt_requested = true;
    // The queue's length at the moment the window was created. When it equals the length after the
    // call, every action was queued before the window opened.
    std::size_t queued_before = 0;
    // The number of boxes shown by the time the window was created, counted from the start of the
    // test and so to be compared with a count taken before the call.
    std::size_t asked_before = 0;
};

// A compose window that only records its record.
class RecordedComposeFrame final : public MsgComposeFrame
{
public:
    explicit RecordedComposeFrame(std::unique_ptr<MsgFrameInfo> info) : info_(std::move(info)) {}
    int GetFrameNumber() const override { return info_->FrameNumber; }
    bool IsComposeFrame() const override { return true; }
    bool HasContent() const override { return true; }
    void GetComposeMsgInfo(ComposeMsgInfo& info) const override
    {
        // The strings are flattened with str() and PlainTexts, so the controller gets plain copies
        // and not the record's own fields.
        info.Set(info_->Kind, info_->Subject.str(), info_->SourceMessageId, info_->ReceiptRequested,
                 PlainTexts(info_->Recipients), info_->Text.str(), info_->ReferenceChain);
    }
    void DestroyFrame() override
    {
        // The controller must be told first: its pointer and the frame number both live in info_,
        // which dies with this object. After the delete no member may be touched, and the frame
        // must have come from new, as the factory's make_unique provides.
        info_->Controller->ForgetFrame(info_->FrameNumber);
        delete this;
    }
    MsgFrameInfo& FrameInfo() override { return *info_; }
    bool BuildPanes() override { return true; }
    // The old record is destroyed here, so a reference taken earlier from FrameInfo() no longer
    // holds.
    void AdoptRecord(std::unique_ptr<MsgFrameInfo> info) override { info_ = std::move(info); }
    bool MyLoadFrame() override { return true; }
    void ShowFirstTime() override {}
    void SetSending(bool sending) override { sending_ = sending; }
    bool IsSending() const override { return sending_; }

private:
    std::unique_ptr<MsgFrameInfo> info_;
    bool sending_ = false;
};

// Hooks the scripted engine and the compose window factory before a test begins its session. The
// engine hook adds reference chains to the message headers, and the factory notes each window's
// record in opened instead of showing anything. A test sets up messages, calls Begin, runs an
// operation on sys and then compares opened, the queue, the boxes asked and the pump posts.
class MsgReply : public SystemMessagesFixture, public ::testing::Test
{
protected:
    MsgReply()
    {
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
        // The base fixture's answer is copied before it is replaced. The new function calls this
        // copy; calling script.object_info from inside itself would recurse without end.
        auto describe = harness.engine.script.object_info;
        harness.engine.script.object_info = [this, describe](std::int64_t id, std::uint32_t flags,
                                                             vellumcrest_object_info& info) {
            // A message the base cannot describe stays a failure, which is how a message erased
            // from msgs can still be seen as gone.
            if (!describe(id, flags, info))
                return false;
            // A header of another type yields null here and is left alone. For an id without an
            // entry, chain_of[id] inserts an empty list, so messages have no chain unless the test
            // gives them one.
            if (auto* header = dynamic_cast<VellumcrestMessage*>(info.header_object.get()); header != nullptr)
                header->ReferenceChain = chain_of[id];
            return true;
        };
        // The record is read in full before info is moved into the frame, since afterwards info is
        // null. The counts of queued actions and boxes asked are taken here as well, before the
        // window exists, which lets a test prove the order of events.
        sys.SetComposeFrameFactory([this](std::unique_ptr<MsgFrameInfo> info) {
            Opened record;
            record.kind = info->Kind;
            record.source = info->SourceMessageId;
            record.subject = info->Subject.str();
            record.recipients = PlainTexts(info->Recipients);
            record.text = info->Text.str();
            record.chain = info->ReferenceChain;
            record.receipt_requested = info->ReceiptRequested;
            record.queued_before = Queue().Count();
            record.asked_before = harness.prompter.asked().size();
            opened.push_back(std::move(record));
            return std::make_unique<RecordedComposeFrame>(std::move(info));
        });
    }
    ~MsgReply() override
    {
        // Stopping in the destructor's body keeps chain_of and opened alive while the controller
        // shuts down, since the hooks reach them through this. Without a state object there is
        // nothing to stop.
        if (sys.HasStateObject())
            sys.Stop();
    }
    // The hooks hold this, so a copy would still write into the object it was copied from.
    MsgReply(const MsgReply&) = delete;
    MsgReply& operator=(const MsgReply&) = delete;

    // A message bob sent alice.
    static MsgSpec Received(bool unread = false)
    {
        MsgSpec spec;
        spec.unread = unread;
        return spec;
    }
    static MsgSpec Sent(std::string sender, std::vector<std::string> recipients)
    {
        MsgSpec spec;
        spec.sender = std::move(sender);
        spec.recipients = std::move(recipients);
        return spec;
    }
    // The texts of the boxes shown, from the one at index first on.
    std::vector<QString> Asked(std::size_t first = 0) const
    {
        // Passing the count taken before an operation leaves just the boxes that operation showed:
        // with one box before and one after, Asked(1) holds the second alone. An index at or past
        // the end gives an empty list.
        std::vector<QString> texts;
        const auto& asked = harness.prompter.asked();
        for (std::size_t index = first; index < asked.size(); ++index)
            texts.push_back(asked[index].text);
        return texts;
    }
    std::size_t PumpPosts()
    {
        // Posted messages arrive only when the event loop runs, so the events are processed before
        // counting. The count covers the whole test so far; callers take it before and after an
        // operation and compare the two.
        QCoreApplication::processEvents();
        const auto& posted = harness.window.messages();
        return static_cast<std::size_t>(std::count_if(posted.begin(), posted.end(), [](const auto& message) {
            return message.number == vc::shell::ActionPump::kPumpActionsMessage;
        }));
    }

    // Read by the engine hook each time a message is described, so an entry has to be set before
    // the operation that needs it.
    std::map<std::int64_t, ObjectIdList> chain_of;
    // Grows by one record for each window the factory makes. Loops that look at opened[0] clear it
    // first, or they would read the record of an earlier case.
    std::vector<Opened> opened;
};

const QString kReceiptQuestion =
    "A receipt has been requested by the sender of this message.\n\nDo you wish to send a receipt?";

// The match is case-sensitive and looks only at the start: "re: Figures" becomes "Re: re:
// Figures", while "Re: Re: Figures" is neither extended nor collapsed. A forward looks for its own
// prefix alone, so "Re: Figures" becomes "Fwd: Re: Figures".
TEST_F(MsgReply, TheAnswersSubjectGetsItsPrefixUnlessItStartsWithItExactly)
{
    struct Case
    {
        const char* subject;
        bool forward;
        const char* answer;
    };
    const Case cases[] = {
        {"Figures", false, "Re: Figures"},
        {"Re: Figures", false, "Re: Figures"},
        {"Re: Re: Figures", false, "Re: Re: Figures"},
        {"re: Figures", false, "Re: re: Figures"},
        {"RE:Figures", false, "Re: RE:Figures"},
        {"The Re: figures", false, "Re: The Re: figures"},
        {"Figures", true, "Fwd: Figures"},
        {"Fwd: Figures", true, "Fwd: Figures"},
        {"fwd: Figures", true, "Fwd: fwd: Figures"},
        {"Re: Figures", true, "Fwd: Re: Figures"},
    };
    ASSERT_TRUE(Begin({{1, Received()}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        // The one message gets a new subject after the session began, so the answer has to be
        // built from the words as they are at the call and not from a copy made at the start.
        words_of[1].subject = c.subject;
        opened.clear();
        if (c.forward)
            sys.ForwardMessage(1);
        else
            sys.ReplyMessage(1, false);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].subject, c.answer);
    }
}

// Reply to all keeps the original recipients in their order, drops the first entry naming alice
// and appends the sender unless already listed. From bob to alice, carol, alice this gives carol,
// alice, bob. For alice's own message she is not added as the sender, so bob and carol remain, and
// a plain reply to it has no recipient at all.
TEST_F(MsgReply, TheRecordsOfRepliesAndForwards)
{
    struct Case
    {
        const char* what;
        MsgSpec message;
        int operation; // 0 reply to sender, 1 reply to all, 2 forward
        std::vector<std::string> recipients;
        // The last number is overwritten with the case's message id before the comparison, so the
        // 7 in the table is never compared itself. An empty list expects no chain.
        Ids chain;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"reply to bob", Received(), 0, {"bob"}, {40, 41, 7}, ComposeMsgInfo::kReply},
        {"reply to all of bob's message to alice and carol",
         Sent("bob", {"alice", "carol"}),
         1,
         {"carol", "bob"},
         {40, 41, 7},
         ComposeMsgInfo::kReply},
        {"reply to all of one's own message to two others",
         Own({"bob", "carol"}),
         1,
         {"bob", "carol"},
         {40, 41, 7},
         ComposeMsgInfo::kReply},
        {"reply to one's own message: nobody",
         Own({"bob", "carol"}),
         0,
         {},
         {40, 41, 7},
         ComposeMsgInfo::kReply},
        {"reply to all: only the first own entry leaves",
         Sent("bob", {"alice", "carol", "alice"}),
         1,
         {"carol", "alice", "bob"},
         {40, 41, 7},
         ComposeMsgInfo::kReply},
        {"reply to all: a sender among the recipients is not added",
         Sent("bob", {"carol", "bob", "alice"}),
         1,
         {"carol", "bob"},
         {40, 41, 7},
         ComposeMsgInfo::kReply},
        {"forward: no recipients, no chain",
         Sent("bob", {"alice", "carol"}),
         2,
         {},
         {},
         ComposeMsgInfo::kForward},
    };
    std::map<std::int64_t, MsgSpec> messages;
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        // Ids start at 1 because the controller treats id 0 as fatal.
        const auto id = static_cast<std::int64_t>(index + 1);
        messages[id] = cases[index].message;
        // The answered message already has two ancestors, and a reply appends the message itself:
        // the second case, id 2, must open with 40, 41, 2.
        chain_of[id] = {40, 41};
    }
    ASSERT_TRUE(Begin(messages));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.what);
        const auto id = static_cast<std::int64_t>(index + 1);
        opened.clear();
        if (c.operation == 2)
            sys.ForwardMessage(id);
        else
            sys.ReplyMessage(id, c.operation == 1);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].recipients, c.recipients);
        Ids chain = c.chain;
        // A forward expects an empty chain, and back() on an empty vector is undefined.
        if (!chain.empty())
            chain.back() = id;
        EXPECT_EQ(opened[0].chain, chain);
        EXPECT_EQ(opened[0].kind, c.kind);
        EXPECT_EQ(opened[0].source, id);
        EXPECT_FALSE(opened[0].receipt_requested);
    }
}

// Quoting works line by line: "The totals,\r\nand more." becomes "> The totals,\n> and more.\n",
// with the prefix on both lines, plain line feeds and a closing one added. Without quoting the
// body keeps its bytes, carriage return included. The header block is never prefixed.
TEST_F(MsgReply, TheTextIsTheOriginalBelowItsHeaderBlockQuotedByTheOptions)
{
    struct Case
    {
        const char* what;
        bool forward;
        bool prefix_reply_lines;
        bool prefix_forward_lines;
        std::string body;
    };
    const Case cases[] = {
        {"reply: quoted by default", false, true, false, "> The totals,\n> and more.\n"},
        {"reply with quoting off", false, false, true, "The totals,\r\nand more."},
        {"forward: unquoted by default", true, true, false, "The totals,\r\nand more."},
        {"forward with its own prefix", true, false, true, "| The totals,\n| and more.\n"},
    };
    ASSERT_TRUE(Begin({{1, Sent("bob", {"alice", "carol"})}}));
    words_of[1].text = "The totals,\r\nand more.";
    harness.frame.options.SetForwardPrefix("| ");
    // The block begins with empty lines, which leave room for the answer above the original. The
    // date goes through LongDateTimeFormat here too, so the test does not pin the date's format.
    const std::string block =
        "\n\n-----Original Message-----\nFrom: Full bob (bob)\nSent: " + LongDateTimeFormat(100) +
        "\nTo: Full alice (alice); Full carol (carol)\nSubject: Figures\n\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both options are set in each case, so nothing carries over from the one before. They
        // always have opposite values, which proves that a reply ignores the forward option and
        // the reverse.
        harness.frame.options.SetItem(&COptions::StoredItems::prefix_reply_lines, c.prefix_reply_lines);
        harness.frame.options.SetItem(&COptions::StoredItems::prefix_forward_lines, c.prefix_forward_lines);
        opened.clear();
        if (c.forward)
            sys.ForwardMessage(1);
        else
            sys.ReplyMessage(1, true);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].text, block + c.body);
    }
}

TEST_F(MsgReply, OnlineTheMessageIsMarkedReadAndItsReceiptAskedBeforeTheWindowOpens)
{
    ASSERT_TRUE(Begin({{3, Received(true)}, {4, Received(true)}}));
    // Each operation gets an unread message of its own, so the forward does not depend on what the
    // reply did to the first one.
    for (const std::int64_t id : {3, 4}) {
        const bool forward = id == 4;
        SCOPED_TRACE(forward ? "forward" : "reply");
        words_of[id].receipt_requested = true;
        harness.prompter.Answer(PromptAnswer::Yes);
        opened.clear();
        // Both counts are cumulative, and the second pass already has the first pass's box and
        // post behind it.
        const std::size_t asked = harness.prompter.asked().size();
        const std::size_t posts = PumpPosts();
        // True here means that actions were queued; the window opens either way, as the next test
        // shows.
        EXPECT_TRUE(forward ? sys.ForwardMessage(id) : sys.ReplyMessage(id, false));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(Asked(asked), std::vector<QString>{kReceiptQuestion});
        EXPECT_EQ(opened[0].asked_before, asked + 1);
        ASSERT_EQ(Queue().Count(), 3u);
        EXPECT_EQ(StartTexts(), (std::vector<QString>{"Marking 1 message as read...", "Sending 1 receipt...",
                                                      "Updating receipt info..."}));
        // All three actions were already in the queue when the factory ran, so the read mark and
        // the receipt come before the window.
        EXPECT_EQ(opened[0].queued_before, Queue().Count());
        for (std::size_t index = 0; index < Queue().Count(); ++index)
            EXPECT_EQ(Queue().At(index).owner_id, Queue().At(0).owner_id) << "one owner";
        EXPECT_NE(Queue().At(0).owner_id, 0u);
        // A single post is enough for the three actions.
        EXPECT_EQ(PumpPosts(), posts + 1);
        // Takes out all three actions through their common owner, so the next pass finds an empty
        // queue and can expect exactly three again.
        Queue().RemoveOwnerActions(Queue().At(0).owner_id);
    }
}

// The return value says whether something was queued, not whether a window opened: a message
// already read and asking for no receipt opens its window and still gives false.
TEST_F(MsgReply, ANothingToQueueAnswerOpensWithoutPostingThePump)
{
    ASSERT_TRUE(Begin({{1, Received()}}));
    const std::size_t posts = PumpPosts();
    EXPECT_FALSE(sys.ReplyMessage(1, false));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_EQ(PumpPosts(), posts);
}

// The message is unread and asks for a receipt, just as in the online test, so only the missing
// connection explains why nothing is marked or asked.
TEST_F(MsgReply, OfflineTheAnswerOpensButNothingIsMarkedAskedOrPosted)
{
    ASSERT_TRUE(BeginOffline({{3, Received(true)}}));
    words_of[3].receipt_requested = true;
    const std::size_t posts = PumpPosts();
    EXPECT_FALSE(sys.ReplyMessage(3, true));
    EXPECT_FALSE(sys.ForwardMessage(3));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_EQ(PumpPosts(), posts);
}

TEST_F(MsgReply, AMessageGoneMeanwhileSaysSoAndLeavesEveryFilter)
{
    ASSERT_TRUE(Begin({{5, Received(true)}, {6, Received(true)}}));
    for (const std::int64_t id : {5, 6}) {
        const bool forward = id == 6;
        SCOPED_TRACE(forward ? "forward" : "reply");
        // Without this the later check for no filters would prove nothing.
        ASSERT_FALSE(FiltersOf(id).empty());
        // The message goes after it was sorted, so the filters still list an id the engine can no
        // longer describe.
        msgs.erase(id);
        const std::size_t asked = harness.prompter.asked().size();
        harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(forward ? sys.ForwardMessage(id) : sys.ReplyMessage(id, true));
        EXPECT_EQ(Asked(asked), std::vector<QString>{"Message no longer exists."});
        EXPECT_TRUE(FiltersOf(id).empty());
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(Queue().IsEmpty());
    }
}

TEST_F(MsgReply, TheMessagesAreaRunsReplyAndForwardThroughTheController)
{
    ASSERT_TRUE(Begin({{1, Received()}}));
    // Calls made before Attach are dropped without a window or a box, which is why four calls
    // leave two records.
    MsgInterfaceArea area;
    area.ReplyMessage(1, false);
    area.ForwardMessage(1);
    area.Attach(&sys);
    area.ReplyMessage(1, true);
    area.ForwardMessage(1);
    ASSERT_EQ(opened.size(), 2u) << "nothing before the controller is attached";
    EXPECT_EQ(opened[0].kind, ComposeMsgInfo::kReply);
    EXPECT_EQ(opened[1].kind, ComposeMsgInfo::kForward);
    EXPECT_TRUE(Asked().empty()) << "no \"not available\"";
}

using MsgReplyDeathTest = MsgReply;

// A suite name ending in DeathTest makes googletest run it ahead of the others. Each call dies in
// a child process, so the controller here lives on, and the child's error output has to name the
// method that failed.
TEST_F(MsgReplyDeathTest, IdZeroIsFatal)
{
    ASSERT_TRUE(Begin({{1, Received()}}));
    EXPECT_DEATH_IF_SUPPORTED(sys.ReplyMessage(0, false), "CMsgInterface::ReplyMessage");
    EXPECT_DEATH_IF_SUPPORTED(sys.ForwardMessage(0), "CMsgInterface::ForwardMessage");
}

} // namespace
} // namespace vc::test
