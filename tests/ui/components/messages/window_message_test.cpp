// Numbered window messages: posted events that carry their number, both
// words and an owned payload, reachable from engine threads through the
// engine's throttled posting.
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "support/fatal_cases.h"
#include "support/ui/message_recorder.h"
#include "ui/components/messages/window_message.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

namespace {

using vc::test::MessageRecorder;

// Counts its own deletion in the caller's integer, which must therefore outlive the payload.
struct CountedPayload : WindowMessagePayload
{
    explicit CountedPayload(int& deleted) : deleted_(deleted) {}
    ~CountedPayload() override { ++deleted_; }
    int& deleted_;
};

TEST(WindowMessage, ArrivesInOrderWithNumberAndBothWords)
{
    struct Case
    {
        std::uint32_t number;
        std::uintptr_t first;
        std::intptr_t second;
    };
    // Covers both ends of the number range and the extreme values of both words, so a narrowing or
    // a lost sign on the way would show.
    const Case cases[] = {
        {0, 0, 0},
        {2025, 0, 0},
        {3025 + 50, UINTPTR_MAX, INTPTR_MIN},
        {WindowMessageEvent::kHighestNumber, 7, -1},
    };
    MessageRecorder recorder;
    for (const Case& c : cases)
        ASSERT_TRUE(ThrottledPostMessage(recorder.target(), c.number, c.first, c.second));
    ASSERT_TRUE(recorder.WaitForCount(std::size(cases)));
    // The exact size rules out surplus messages and makes the indexing below valid.
    ASSERT_EQ(recorder.messages().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(recorder.messages()[i].number, cases[i].number) << i;
        EXPECT_EQ(recorder.messages()[i].first, cases[i].first) << i;
        EXPECT_EQ(recorder.messages()[i].second, cases[i].second) << i;
    }
}

TEST(WindowMessage, PostsFromAnEngineThreadReachTheUserInterfaceThread)
{
    MessageRecorder recorder;
    std::thread engine([&] {
        // The cast comes before the minus because code is unsigned: negated first, 1 would become
        // 4294967295, which stays positive in a 64-bit word.
        for (std::uint32_t code = 0; code < 20; ++code)
            ThrottledPostMessage(recorder.target(), 3025 + code, code, -static_cast<std::intptr_t>(code));
    });
    // This thread handles no events while it joins, so a post that waited for its receiver would
    // hang here. The messages are delivered only by the wait that follows.
    engine.join();
    ASSERT_TRUE(recorder.WaitForCount(20));
    for (std::uint32_t code = 0; code < 20; ++code) {
        EXPECT_EQ(recorder.messages()[code].number, 3025 + code);
        EXPECT_EQ(recorder.messages()[code].second, -static_cast<std::intptr_t>(code));
    }
}

TEST(WindowMessage, PayloadIsFreedWithTheEventHandledOrNot)
{
    int deleted = 0;
    {
        MessageRecorder handled;
        PostWindowMessage(&handled, 4025, 1, 2, std::make_unique<CountedPayload>(deleted));
        ASSERT_TRUE(handled.WaitForCount(1));
        EXPECT_TRUE(handled.messages()[0].had_payload);
        // The payload is already gone although the recorder still lives: it belongs to the event,
        // not to the receiver.
        EXPECT_EQ(deleted, 1);
    }
    {
        // A receiver that goes with the message still queued.
        auto unhandled = std::make_unique<MessageRecorder>();
        PostWindowMessage(unhandled.get(), 4026, 0, 0, std::make_unique<CountedPayload>(deleted));
        // Destroying a QObject discards the events still posted to it, and the payload must go
        // with them. The counter is shared with the block above, hence 2 in the end.
        unhandled.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(deleted, 2);
    }
}

TEST(WindowMessage, OnlyWindowMessagesAreRecognised)
{
    // A message's type is QEvent::User plus its number, so this plain event has the same type as
    // message 0. The type alone cannot tell them apart.
    QEvent other(QEvent::User);
    EXPECT_EQ(AsWindowMessage(&other), nullptr);
    QEvent system(QEvent::Show);
    EXPECT_EQ(AsWindowMessage(&system), nullptr);
    WindowMessageEvent message(12, 3, 4);
    EXPECT_EQ(AsWindowMessage(&message), &message);
    EXPECT_EQ(message.type(), QEvent::User + 12);
}

void PostBeyondTheHighestNumber()
{
    MessageRecorder recorder;
    // One past the highest number that the ordering test posts successfully, so the two tests
    // together fix the limit exactly.
    PostWindowMessage(&recorder, WindowMessageEvent::kHighestNumber + 1, 0, 0);
}

void PostToNoReceiver()
{
    // The number is a valid one, which leaves the null receiver as the only misuse.
    PostWindowMessage(nullptr, 1, 0, 0);
}

TEST(WindowMessageDeathTest, MisuseIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"number beyond the user event range", &PostBeyondTheHighestNumber, "WindowMessageEvent::EventType"},
        {"no receiver", &PostToNoReceiver, "PostWindowMessage"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
