// Opening a message for viewing: the questions before the window (a sender
// still uploading, content not here online or offline), the message gone,
// and the read mark and receipt an online view sets off.
#include "support/shell/fake_dialogs.h"
#include "system_messages_fixture.h"
#include "ui/messages/window/msg_main_frame.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using namespace system_messages_fixture;

// The tests compare these texts whole with the prompter's, so one changed letter or line feed
// fails them.
const QString kViewDownloadText =
    "This message must be downloaded before it can be viewed.\nDo you wish to begin downloading now?";
const QString kViewOfflineText =
    "The attachments for this message cannot be downloaded because you are "
    "currently offline.\n\nDo you wish to view the message without access to the "
    "attachments?";
const QString kViewUploadingText = "The sender of this message has not yet finished uploading the "
                                   "attachmented file(s).\n\nDo you wish to view the message without access "
                                   "to the attachments?";

// Each test starts a session with Begin or BeginOffline, sets the fake prompter's answer, calls
// ViewMessage, then reads three traces: the questions asked, the engine queue and the open
// windows.
class ViewMessageQuestions : public SystemMessagesFixture, public ::testing::Test
{
protected:
    ViewMessageQuestions() { sys.SetComposeFrameFactory(MakeMsgMainFrameFactory(services)); }
    // This body runs before the members are destroyed, so the session stops and its windows go
    // while security and services still exist. A test that never got a session has no state object
    // to stop. No event loop runs here, so objects released with deleteLater are deleted only by
    // delivering their DeferredDelete events by hand.
    ~ViewMessageQuestions() override
    {
        if (sys.HasStateObject())
            sys.Stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ViewMessageQuestions(const ViewMessageQuestions&) = delete;
    ViewMessageQuestions& operator=(const ViewMessageQuestions&) = delete;

    // Needs a running session, since it walks the state object's frames. Compose windows share the
    // same frame class, so the cast alone would count them too.
    std::vector<CMsgMainFrame*> Views()
    {
        std::vector<CMsgMainFrame*> views;
        sys.GetStateObject().ForEachFrame([&views](MsgFrameWindow* frame) {
            if (auto* window = dynamic_cast<CMsgMainFrame*>(frame);
                window != nullptr && !window->IsComposeFrame())
                views.push_back(window);
        });
        return views;
    }
    // The message not stored here.
    static MsgSpec Remote()
    {
        MsgSpec spec;
        spec.unsynchronized = true;
        return spec;
    }

    // Must stay declared above services, whose initialiser uses it: members are initialised in
    // declaration order.
    FakeSecurityDialogs security;
    ComposeServices services{harness.prompter,     security, [] { return 24; }, [] { return false; },
                             [] { return false; }, {}};
};

// Declined first, then accepted, in one session.
struct RemoteCase
{
    // The answer is set before the view. The counts are totals after it, not increments, because
    // both cases of a test run in one session.
    PromptAnswer answer;
    bool result;
    std::size_t queued;
    std::size_t windows;
};

TEST_F(ViewMessageQuestions, OnlineAMessageNotHereIsOfferedForDownloadInsteadOfAWindow)
{
    ASSERT_TRUE(Begin({{5, Remote()}}));
    // Declining goes first, so its zeros prove that nothing is queued before the user agrees.
    for (const RemoteCase& c :
         {RemoteCase{PromptAnswer::No, false, 0, 0}, RemoteCase{PromptAnswer::Yes, true, 1, 0}}) {
        harness.prompter.Answer(c.answer);
        EXPECT_EQ(sys.ViewMessage(5), c.result);
        EXPECT_EQ(harness.prompter.asked().back().text, kViewDownloadText);
        EXPECT_EQ(harness.prompter.asked().back().buttons, PromptButtons::YesNo);
        EXPECT_EQ(Queue().Count(), c.queued);
        EXPECT_EQ(Views().size(), c.windows);
    }
    EXPECT_EQ(harness.prompter.asked().size(), 2u);
}

TEST_F(ViewMessageQuestions, OfflineAMessageNotHereOpensWithoutItsAttachmentsWhenTheUserAgrees)
{
    ASSERT_TRUE(BeginOffline({{5, Remote()}}));
    // Agreeing opens a window yet still returns false. In these tests the result is true only when
    // the view queued something, so it doesn't tell whether a window opened.
    for (const RemoteCase& c :
         {RemoteCase{PromptAnswer::No, false, 0, 0}, RemoteCase{PromptAnswer::Yes, false, 0, 1}}) {
        harness.prompter.Answer(c.answer);
        EXPECT_EQ(sys.ViewMessage(5), c.result);
        EXPECT_EQ(harness.prompter.asked().back().text, kViewOfflineText);
        EXPECT_EQ(Queue().Count(), c.queued) << "offline nothing is marked or asked";
        EXPECT_EQ(Views().size(), c.windows);
    }
    EXPECT_EQ(harness.prompter.asked().size(), 2u);
}

TEST_F(ViewMessageQuestions, AnOnlineViewMarksTheMessageReadAndSendsTheReceiptUnderOneOwner)
{
    MsgSpec unread;
    unread.unread = true;
    // The request is kept by message id, apart from the MsgSpec, so this key must match the 3
    // given to Begin.
    words_of[3].receipt_requested = true;
    ASSERT_TRUE(Begin({{3, unread}}));
    harness.prompter.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(sys.ViewMessage(3));
    ASSERT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(
        harness.prompter.asked()[0].text,
        "A receipt has been requested by the sender of this message.\n\nDo you wish to send a receipt?");
    // Stops the test on a wrong count, as the entries are indexed below.
    ASSERT_EQ(Queue().Count(), 3u);
    EXPECT_EQ(Queue().At(0).type, 8) << "the read mark";
    EXPECT_EQ(Queue().At(1).type, 9) << "the receipt";
    EXPECT_EQ(Queue().At(2).type, 8) << "the receipt's handled mark";
    // Without this check, three owners of 0 would pass the two comparisons that follow.
    EXPECT_NE(Queue().At(0).owner_id, 0u);
    EXPECT_EQ(Queue().At(1).owner_id, Queue().At(0).owner_id);
    EXPECT_EQ(Queue().At(2).owner_id, Queue().At(0).owner_id);
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_TRUE(Views()[0]->isVisible());
    EXPECT_EQ(Views()[0]->FrameInfo().ViewedMessageId, 3);
    EXPECT_EQ(Views()[0]->FrameInfo().ViewedMessageSender.str(), "bob");
}

TEST_F(ViewMessageQuestions, AReadMessageOpensWithoutQueuingAndAVanishedOneNotAtAll)
{
    ASSERT_TRUE(Begin({{3, MsgSpec{}}}));
    EXPECT_FALSE(sys.ViewMessage(3));
    EXPECT_EQ(Views().size(), 1u);
    EXPECT_TRUE(Queue().IsEmpty());
    // No message 99 was given to Begin. The one window still counted is that of message 3.
    EXPECT_FALSE(sys.ViewMessage(99));
    EXPECT_EQ(Views().size(), 1u);
    EXPECT_TRUE(harness.prompter.asked().empty());
}

TEST_F(ViewMessageQuestions, AMessageStillBeingUploadedIsViewedOnlyWhenTheUserAgrees)
{
    ASSERT_TRUE(Begin({{4, Remote()}}));
    // Keeps the scripted answer under its own name, because a wrapper calling through the replaced
    // field would call itself without end. The lambda holds a copy, since the harness outlives
    // this test body.
    auto describe = harness.engine.script.object_info;
    harness.engine.script.object_info = [describe](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
        if (!describe(id, flags, info))
            return false;
        info.has_incomplete_version = true;
        return true;
    };
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        harness.prompter.Answer(answer);
        EXPECT_FALSE(sys.ViewMessage(4));
        EXPECT_EQ(harness.prompter.asked().back().text, kViewUploadingText);
        EXPECT_EQ(Views().size(), answer == PromptAnswer::Yes ? 1u : 0u);
    }
    // The message is also not stored here, which online would raise the download question. Two
    // views with one question each show that the upload question takes its place.
    EXPECT_EQ(harness.prompter.asked().size(), 2u) << "no download question after the upload question";
    EXPECT_TRUE(Queue().IsEmpty());
}

} // namespace
} // namespace vc::test
