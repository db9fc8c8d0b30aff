// The dispatch of server notifications: the log lines and balloons of
// presence, new and modified objects and chats, the thinning of another
// user's upload reports, and the notifications dropped for what their
// payload lacks.
#include "dispatch_fixture.h"

namespace vc::test {
namespace {

using namespace vc::shell;

// Only the user name and the ids are filled in. A test that needs change flags, chat ids or
// participants sets them itself, so whatever a row leaves unset is part of what it checks.
std::unique_ptr<NotificationData> From(const char* user, std::vector<std::int64_t> ids = {})
{
    auto data = std::make_unique<NotificationData>();
    data->user_name = user;
    data->object_ids = std::move(ids);
    return data;
}

// The two created objects come in one notification and are counted into a single text. The log
// line and the update of the messages area are expected in all three rows; only the balloon
// depends on the lockout and the option.
TEST(NotificationDispatch, NewMessagesGiveOneLineAndOneBalloonUnlessLockedOutOrTurnedOff)
{
    struct Case
    {
        const char* name;
        bool locked_out;
        std::uint32_t balloon_option;
        std::size_t balloons;
    };
    const Case cases[] = {
        {"shown", false, 1, 1},
        {"locked out", true, 1, 0},
        {"option off", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        f.harness.frame.locked_out = c.locked_out;
        f.harness.frame.options.SetItem(&COptions::StoredItems::new_message_balloons, c.balloon_option);
        // The second argument is the object's kind: 1 is a document and 2 a message, and the
        // dispatch picks the area and the wording by it.
        f.KnowObject(20, 2);
        f.KnowObject(21, 2);
        f.Notify(kObjectsCreatedIndex, From("bob", {20, 21}));
        EXPECT_EQ(f.harness.panes.log_lines(), (std::vector<QString>{"2 new messages from bob"}));
        EXPECT_TRUE(f.messages.Called("UpdateMessages"));
        // An assertion that ends the test, because balloons[0] is read below and must not be
        // reached when the count is wrong.
        ASSERT_EQ(f.harness.frame.balloons.size(), c.balloons);
        if (c.balloons == 1) {
            const FakeMainFrame::Balloon& balloon = f.harness.frame.balloons[0];
            EXPECT_EQ(balloon.text, QStringLiteral("2 new messages from bob"));
            EXPECT_EQ(balloon.click_message, 2030u);
            EXPECT_EQ(balloon.dismiss_message, 2031u);
            EXPECT_EQ(balloon.first, 0u);
            EXPECT_EQ(balloon.appear_milliseconds, 500u);
            EXPECT_EQ(balloon.wait_milliseconds, 7000u);
            EXPECT_EQ(balloon.hide_milliseconds, 200u);
        }
    }
}

// Each row sends one notification to a fresh fixture and compares all log lines and balloons that
// result. The new chat raises a balloon without a line; the row for ALICE expects neither, so its
// zeros are compared with nothing.
TEST(NotificationDispatch, EachEventWritesItsLineAndRaisesItsBalloon)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
        // A function rather than a finished payload: the table is const and a unique_ptr in it
        // could not be moved out to the dispatcher.
        std::function<std::unique_ptr<NotificationData>()> payload;
        std::vector<QString> lines;
        std::vector<QString> balloons;
        std::uint32_t click_message;
        // The two values handed over with the click message. Created and modified documents share
        // message 2028 and differ only here, with 0 for created and 1 for modified.
        std::uintptr_t first;
        std::intptr_t second;
    };
    const Case cases[] = {
        {"one message",
         kObjectsCreatedIndex,
         [] { return From("bob", {20}); },
         {"New message from bob"},
         {"New message from bob"},
         2030,
         0,
         0},
        {"new document",
         kObjectsCreatedIndex,
         [] { return From("bob", {10}); },
         {"Document created by bob: Plan"},
         {"Document created by bob: Plan"},
         2028,
         0,
         0},
        {"modified document",
         kObjectsModifiedIndex,
         [] {
             auto data = From("bob", {10});
             // The flags are matched to the ids by position, so this 0x10 belongs to document 10.
             // It is a change that gives a line and a balloon.
             data->modify_flags = {0x10};
             return data;
         },
         {"Document modified by bob: Plan"},
         {"Document modified by bob: Plan"},
         2028,
         1,
         0},
        {"user connected",
         kUserActivityIndex,
         [] {
             auto data = From("bob");
             data->online = true;
             return data;
         },
         {"bob has connected"},
         {"bob has connected"},
         2026,
         0,
         0},
        {"this user disconnected", kUserActivityIndex, [] { return From("ALICE"); }, {}, {}, 0, 0, 0},
        {"new chat",
         kChatOpenedIndex,
         [] {
             auto data = From("bob");
             data->participants = {"alice", "bob"};
             // The balloon carries the chat id in two halves: the upper 32 bits give first = 5 and
             // the lower 32 bits give second = 7. Different halves show a swap or a truncation at
             // once.
             data->chat_id = 0x0000000500000007;
             return data;
         },
         {},
         {"New chat from bob"},
         2032,
         5,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        f.KnowObject(10, 1);
        f.KnowObject(20, 2);
        // The document texts end in this header name, as in "Document created by bob: Plan".
        f.documents.header_names[10] = QStringLiteral("Plan");
        f.Notify(c.index, c.payload());
        EXPECT_EQ(f.harness.panes.log_lines(), c.lines);
        std::vector<QString> balloons;
        for (const FakeMainFrame::Balloon& balloon : f.harness.frame.balloons) {
            balloons.push_back(balloon.text);
            EXPECT_EQ(balloon.click_message, c.click_message);
            EXPECT_EQ(balloon.dismiss_message, c.click_message + 1);
            EXPECT_EQ(balloon.first, c.first);
            EXPECT_EQ(balloon.second, c.second);
        }
        // Compared as a whole after the loop, since the loop by itself would pass if no balloon
        // had been raised.
        EXPECT_EQ(balloons, c.balloons);
    }
}

// One notification mixes two documents, a message and an id the engine does not know, each with
// another change flag, to show that every object takes its own path.
TEST(NotificationDispatch, ModifiedDocumentsReachTheirAreaCallsByChangeFlags)
{
    DispatchFixture f;
    f.KnowObject(10, 1);
    f.KnowObject(11, 1);
    f.KnowObject(20, 2);
    auto data = From("bob", {10, 11, 20, 99});
    // By position 10 gets 0x4, 11 gets 0x1, 20 gets 0x58 and 99 gets 0x10. The values for 20 and
    // 99 both contain 0x10, which gives a line for a known document, yet neither a message nor an
    // unknown object may write one here.
    data->modify_flags = {0x4, 0x1, 0x58, 0x10};
    data->last_known_object_timestamp = 1234;
    f.Notify(kObjectsModifiedIndex, std::move(data));
    EXPECT_TRUE(f.documents.Called("ServerNotificationLockOverridden"));
    EXPECT_TRUE(f.messages.Called("ServerNotificationObjectModified"));
    // 10, 11 and 99, which the engine no longer holds (a share list that
    // left the user out): redisplaying it takes its row away. They go to
    // the area together, after the lines and balloons.
    EXPECT_FALSE(f.documents.Called("DisplayDocument"));
    EXPECT_EQ(f.documents.displayed_batches, (std::vector<DocumentsArea::Ids>{{10, 11, 99}}));
    // Neither the lock nor flag 0x1 is a change the user hears about.
    EXPECT_TRUE(f.harness.panes.log_lines().empty());
    // The timestamp of the notification is kept by the central object once the notification has
    // been handled.
    EXPECT_EQ(f.central->LastObjectTimestamp(), 1234);
}

TEST(NotificationDispatch, TheDocumentsOfANoticeReachTheAreaInOneWalk)
{
    // A colleague's import or deletion names thousands of documents at
    // once: one walk takes their rows in or out together.
    struct Case
    {
        const char* name;
        std::int32_t index;
        // The ids expected in the single batch. The unknown id 99 is left out for created objects
        // but stays in for modified ones.
        std::vector<std::int64_t> shown;
    };
    const Case cases[] = {
        {"created", kObjectsCreatedIndex, {10, 11, 12, 13}},
        // 99 is gone from the engine: its row leaves with the others.
        {"modified or gone", kObjectsModifiedIndex, {10, 11, 12, 13, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        for (std::int64_t id = 10; id <= 13; ++id)
            f.KnowObject(id, 1);
        f.KnowObject(20, 2);
        // Message 20 stands between the documents, so the expected batch also proves that it is
        // taken out without splitting the batch or changing the order of the rest.
        auto data = From("bob", {10, 11, 20, 12, 13, 99});
        // One flag for each id, because a modification without its flags is dropped. The value 0x1
        // writes no lines or balloons.
        data->modify_flags.assign(data->object_ids.size(), 0x1);
        f.Notify(c.index, std::move(data));
        EXPECT_FALSE(f.documents.Called("DisplayDocument"));
        // Each inner list is one call to the area, so two calls with the same ids in total would
        // fail.
        EXPECT_EQ(f.documents.displayed_batches, (std::vector<DocumentsArea::Ids>{c.shown}));
    }
}

// The clock stands at 50, 1050 and 1051 for the first three reports. The second comes exactly 1000
// ms after the first and is dropped; the third comes after 1001 ms and passes, so the gap must be
// longer than a second.
TEST(NotificationDispatch, AnotherUsersUploadReportsItsShareAtMostOnceASecondUntilItsEnd)
{
    DispatchFixture f;
    f.KnowObject(10, 1);
    // Flag 0x80 marks an upload report. Its share and its end are the last two values of the
    // version entry.
    const auto report = [&f](double share, bool complete) {
        auto data = From("bob", {10});
        data->modify_flags = {0x80};
        data->uploaded_versions = {{1, 4096, share, complete}};
        f.Notify(kObjectsModifiedIndex, std::move(data));
    };
    // Counts the calls instead of asking whether there was one, since a report that should have
    // been dropped shows only in the number.
    const auto checks = [&f] {
        const auto& calls = f.documents.calls();
        return std::count(calls.begin(), calls.end(), "ServerNotificationUploadProgressCheck");
    };
    // The first report passes at 50 ms: with no earlier report of this object there is no gap to
    // keep.
    f.harness.clock.Advance(50);
    report(0.25, false);
    f.harness.clock.Advance(1000);
    report(0.5, false);
    EXPECT_EQ(checks(), 1);
    f.harness.clock.Advance(1);
    report(0.75, false);
    EXPECT_EQ(checks(), 2);
    // The dropped share 0.5 is not delivered later; the next report that passes brings its own
    // newer value.
    EXPECT_EQ(f.documents.upload_shares, (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(f.central->TrackedUploadProgressCount(), 1u);
    // While the upload runs, its reports do not display the document again. That waits for the
    // end.
    EXPECT_FALSE(f.documents.Called("DisplayDocument"));
    EXPECT_TRUE(f.documents.displayed_batches.empty());

    // Its last chunk, within the second: the object leaves the map and is
    // shown again at once.
    report(1.0, true);
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(f.central->TrackedUploadProgressCount(), 0u);
    EXPECT_EQ(f.documents.displayed_batches, (std::vector<DocumentsArea::Ids>{{10}}));

    // A report without the upload's state counts as running; the 0x200
    // change ends it too.
    auto bare = From("bob", {10});
    bare->modify_flags = {0x80};
    // The clock has not moved since the report of 0.75, yet this one is delivered, because the end
    // of the upload removed the object's entry and with it the time of the last report.
    f.Notify(kObjectsModifiedIndex, std::move(bare));
    EXPECT_EQ(f.documents.upload_shares.back(), 0.0);
    EXPECT_EQ(f.central->TrackedUploadProgressCount(), 1u);
    auto done = From("bob", {10});
    done->modify_flags = {0x200};
    f.Notify(kObjectsModifiedIndex, std::move(done));
    EXPECT_EQ(f.central->TrackedUploadProgressCount(), 0u);
}

// A document can be removed while its upload is still running, and then no last chunk arrives to
// clear its entry. The removal has to do it.
TEST(NotificationDispatch, RemovedObjectsReachTheDeletionCallsAndEndTheirUploadReports)
{
    DispatchFixture f;
    f.KnowObject(10, 1);
    auto running = From("bob", {10});
    running->modify_flags = {0x80};
    running->uploaded_versions = {{1, 4096, 0.5, false}};
    f.Notify(kObjectsModifiedIndex, std::move(running));
    // Without an entry at this point the zero expected at the end would prove nothing.
    ASSERT_EQ(f.central->TrackedUploadProgressCount(), 1u);

    f.Notify(kObjectsRemovedIndex, From("bob", {10}));
    EXPECT_TRUE(f.documents.Called("ServerNotificationObjectsDeleted"));
    EXPECT_TRUE(f.messages.Called("ServerNotificationObjectCreated"));
    EXPECT_EQ(f.central->TrackedUploadProgressCount(), 0u);
}

// Each row leaves out or spoils one thing the dispatch needs. No area, list, log line or balloon
// may react, and the test must get through without a crash.
TEST(NotificationDispatch, HostilePayloadsAreDroppedOrTheirStrangeObjectsSkipped)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
        std::function<std::unique_ptr<NotificationData>()> payload;
    };
    const auto chat = [](const char* user, std::vector<std::string> participants, std::int64_t chat_id) {
        auto data = From(user);
        data->participants = std::move(participants);
        data->chat_id = chat_id;
        return data;
    };
    const Case cases[] = {
        {"created object of an unknown kind", kObjectsCreatedIndex, [] { return From("bob", {30}); }},
        {"modified object of an unknown kind", kObjectsModifiedIndex,
         [] {
             auto data = From("bob", {30});
             data->modify_flags = {0x10};
             return data;
         }},
        {"created without objects", kObjectsCreatedIndex, [] { return From("bob"); }},
        {"change flags missing", kObjectsModifiedIndex, [] { return From("bob", {10}); }},
        {"chat without user name", kChatOpenedIndex,
         [chat] {
             return chat("", {"alice", "bob"}, 5);
         }},
        {"chat without participants", kChatOpenedIndex, [chat] { return chat("bob", {}, 5); }},
        {"chat id 0", kChatOpenedIndex,
         [chat] {
             return chat("bob", {"alice", "bob"}, 0);
         }},
        {"chat line without its message", kChatMessageIndex, [chat] { return chat("bob", {}, 5); }},
        {"leaving chat 0", kChatLeftIndex, [chat] { return chat("bob", {}, 0); }},
        {"presence without payload", kUserActivityIndex, [] { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DispatchFixture f;
        f.KnowObject(10, 1);
        // Object 30 is known to the engine but is neither a document nor a message, so its rows
        // are about the kind and not about a missing object.
        f.KnowObject(30, 3);
        // The logs are emptied right before the notification, as the checks below allow no call at
        // all and must not see those of the set-up.
        f.documents.ClearCalls();
        f.messages.ClearCalls();
        f.chat.ClearCalls();
        f.harness.users.ClearCalls();
        f.Notify(c.index, c.payload());
        EXPECT_TRUE(f.documents.calls().empty());
        EXPECT_TRUE(f.messages.calls().empty());
        EXPECT_TRUE(f.chat.calls().empty());
        EXPECT_TRUE(f.harness.users.calls().empty());
        EXPECT_TRUE(f.harness.panes.log_lines().empty());
        EXPECT_TRUE(f.harness.frame.balloons.empty());
    }
}

TEST(NotificationDispatch, ChatEventsReachTheChatArea)
{
    DispatchFixture f;
    f.chat.ClearCalls();
    auto line = From("bob");
    line->chat_id = 5;
    // Needed for the line to arrive: a chat message without this object is dropped, as the test
    // above shows.
    line->chat_message = std::make_unique<COptions>();
    f.Notify(kChatMessageIndex, std::move(line));
    auto left = From("bob");
    left->chat_id = 5;
    f.Notify(kChatLeftIndex, std::move(left));
    // The whole list is compared, so the order of the two events counts and a further call to the
    // chat area would fail.
    EXPECT_EQ(f.chat.calls(),
              (std::vector<std::string>{"ServerNotificationChatMessage", "ServerNotificationUserLeftChat"}));
}

} // namespace
} // namespace vc::test
