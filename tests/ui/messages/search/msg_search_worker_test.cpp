/*
 * Calls the message search directly over a fake engine and reads its results as soon as it
 * returns. Seven fixed messages around one day serve most tests: each run takes criteria, a stop
 * flag and a progress recorder, and fills a results object with ids from newest to oldest. The
 * tests compare those ids, the parts of each message the search asked the engine for, and the
 * progress reported on the way. The last two tests bring their own lists, one to stop a search
 * half way and one to have header and creator disagree.
 */
#include "msg_search_messages.h"
#include "support/shell/fake_engine.h"
#include "ui/messages/search/msg_search_worker.h"

#include <gtest/gtest.h>

namespace vc::test::msg_search {
namespace {

using vc::messages::MessageSearchCriteria;
using vc::messages::search::MessageSearchThread;
using vc::messages::search::MsgSearchResults;
using Ids = std::vector<std::int64_t>;
using Info = vellumcrest_object_info;

// The message times and the date criteria are both counted from this day in local time, so they
// agree in whatever zone the test runs.
const QDate kDay(2024, 6, 12);

class RecordingProgress : public vc::shell::SearchProgress
{
public:
    void ItemReached(std::size_t processed, std::size_t total) override
    {
        // Keeps the whole series, because its order and its starting value are checked, while of
        // the total only the latest value is kept.
        processed_.push_back(processed);
        total_ = total;
        // The hook is empty unless a test sets it, and calling an empty std::function would throw.
        if (on_message)
            on_message(processed);
    }
    void MatchesSoFar(std::size_t matches) override { matches_.push_back(matches); }

    // Runs inside the search, between two messages, which is where a test can raise the stop flag
    // at a known point.
    std::function<void(std::size_t)> on_message;
    std::vector<std::size_t> processed_;
    std::vector<std::size_t> matches_;
    std::size_t total_ = 0;
};

// alice's messages; the comments name what each is there for.
std::vector<SearchMessage> Messages()
{
    std::vector<SearchMessage> messages(7);
    // Two words split between subject and body.
    messages[0] = {1,
                   "bob",
                   {"alice"},
                   "Quarterly figures",
                   "The totals are final.",
                   false,
                   LocalTime(kDay, QTime(12, 0))};
    // Her own, to bob.
    messages[1] = {
        2, "alice", {"bob"}, "Lunch", "Meet at noon", false, LocalTime(kDay.addDays(-1), QTime(23, 59, 59))};
    // Her own, to herself: still not in the inbox.
    messages[2] = {
        3, "alice", {"alice"}, "Note to self", "buy milk", false, LocalTime(kDay.addDays(-3), QTime(8, 0))};
    // Marked for delete.
    messages[3] = {4, "bob", {"alice"}, "Old figures", "obsolete", true, LocalTime(kDay, QTime(0, 0))};
    // A sender written with a capital letter.
    messages[4] = {
        5, "Bob", {"alice"}, "Hello", "greetings", false, LocalTime(kDay.addDays(-2), QTime(9, 0))};
    // Sent at the very first second after kDay, so it shows where a range that ends on kDay stops.
    messages[5] = {6,
                   "carol",
                   {"alice", "bob"},
                   "Plan",
                   "quarterly review",
                   false,
                   LocalTime(kDay.addDays(1), QTime(0, 0))};
    // Did not decrypt: never listed.
    messages[6] = {7, "bob", {"alice"}, "figures", "final", false, LocalTime(kDay, QTime(1, 0)), true};
    return messages;
}

// What a reset form gives: both places ticked, all folders.
MessageSearchCriteria ResetCriteria()
{
    // The other fields keep their defaults, which leave the sender, recipient, date and text
    // filters off.
    MessageSearchCriteria criteria;
    criteria.current_user = "alice";
    criteria.include_sent = true;
    criteria.include_received = true;
    return criteria;
}

// Adds a text to the reset form's criteria. With both places given as false the text still counts
// as a filter, which then has nowhere to match.
MessageSearchCriteria Text(const char* text, bool subject = true, bool body = true)
{
    MessageSearchCriteria criteria = ResetCriteria();
    criteria.text_filter = true;
    criteria.text = text;
    criteria.in_subject = subject;
    criteria.in_body = body;
    return criteria;
}

// The form gives its dates as local midnights, so the date cases use the same.
std::int64_t Midnight(const QDate& day)
{
    return LocalTime(day, QTime(0, 0));
}

class MsgSearchWorkerTest : public ::testing::Test
{
protected:
    MsgSearchResults Run(const MessageSearchCriteria& criteria)
    {
        MsgSearchResults results;
        // A leftover id from an earlier search. None of the expected lists holds 99, so the search
        // has to empty the results before it adds its own.
        results.found_ids = {99};
        MessageSearchThread(engine, criteria, stop, progress, results);
        return results;
    }

    FakeEngine engine;
    // Built after the engine, which it takes by reference to open a session and describe the
    // messages, so the engine has to be declared first.
    SearchMessages messages{engine, Messages()};
    std::atomic<bool> stop{false};
    RecordingProgress progress;
};

TEST_F(MsgSearchWorkerTest, CriteriaSelectTheMessages)
{
    struct Case
    {
        const char* name;
        // A function, so a case can start from the reset criteria and change a few fields inside
        // the table.
        std::function<MessageSearchCriteria()> criteria;
        Ids expected;
    };
    // The ids run from newest to oldest. Even an empty form leaves out two of the seven: 4 is
    // marked for delete and 7 did not decrypt.
    const Case cases[] = {
        {"an empty form", [] { return ResetCriteria(); }, {6, 5, 3, 2, 1}},
        {"wild cards alone", [] { return Text("*"); }, {6, 5, 3, 2, 1}},
        {"wild cards and blanks", [] { return Text(" ? * "); }, {6, 5, 3, 2, 1}},
        {"words split between subject and body", [] { return Text("figures final"); }, {1}},
        {"split words, subject only", [] { return Text("figures final", true, false); }, {}},
        {"split words, body only", [] { return Text("figures final", false, true); }, {}},
        {"a word in either place", [] { return Text("quarterly"); }, {6, 1}},
        {"no place ticked", [] { return Text("figures", false, false); }, {}},
        {"without case", [] { return Text("FIGURES"); }, {1}},
        {"with case",
         [] {
             // Message 1 holds the word as figures, which matched without case in the row before
             // and must not match now.
             MessageSearchCriteria c = Text("FIGURES");
             c.case_sensitive = true;
             return c;
         },
         {}},
        {"a quoted phrase", [] { return Text("\"at noon\""); }, {2}},
        {"from the message's day",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.date_filter = c.from_date_given = true;
             // Message 6, a day later, and message 1, at noon, are in range. Message 4 was sent at
             // exactly this midnight but is marked for delete, so it stays out.
             c.from_date = Midnight(kDay);
             return c;
         },
         {6, 1}},
        {"to the day before",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.date_filter = c.to_date_given = true;
             // The date is the start of that day, yet message 2, sent at 23:59:59, is found: the
             // search takes in the whole last day.
             c.to_date = Midnight(kDay.addDays(-1));
             return c;
         },
         {5, 3, 2}},
        {"one day, both ends",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.date_filter = c.from_date_given = c.to_date_given = true;
             // With both ends on one midnight the range is still a full day. Message 1 at noon is
             // inside, and message 6, at the next midnight, is just outside.
             c.from_date = c.to_date = Midnight(kDay);
             return c;
         },
         {1}},
        {"inbox only",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             // Message 3 went from alice to alice, but counts as sent and not as received, so it
             // is missing here and appears in the next case.
             c.include_sent = false;
             return c;
         },
         {6, 5, 1}},
        {"sent items only",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.include_received = false;
             return c;
         },
         {3, 2}},
        {"sender Bob without case",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.sender_filter = true;
             // Without case, Bob matches the sender bob of message 1 as well as Bob of message 5;
             // the next case keeps 5 alone.
             c.sender = "Bob";
             return c;
         },
         {5, 1}},
        {"sender Bob with case",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.sender_filter = true;
             c.sender = "Bob";
             c.case_sensitive = true;
             return c;
         },
         {5}},
        {"a recipient",
         [] {
             MessageSearchCriteria c = ResetCriteria();
             c.recipient_filter = true;
             // Part of a name is enough: bo finds bob, who is the single recipient of message 2
             // and the second one of message 6.
             c.recipient = "bo";
             return c;
         },
         {6, 2}},
        {"marked messages included",
         [] {
             MessageSearchCriteria c = Text("figures");
             // Message 4, Old figures, joins message 1 once the marked ones are let in.
             c.include_marked_for_delete = true;
             return c;
         },
         {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MsgSearchResults results = Run(c.criteria());
        EXPECT_EQ(results.found_ids, c.expected);
        EXPECT_EQ(results.not_searched, 0u);
    }
}

TEST_F(MsgSearchWorkerTest, ThePartsAskedFollowTheCriteria)
{
    // The parts fetched whatever the criteria. The metadata carries the body and is added when the
    // body is searched; the private data carries the delete mark and is left out when marked
    // messages are wanted anyway.
    constexpr std::uint32_t kAlways = Info::kHeaderObject | Info::kCreation | Info::kLastModification;
    struct Case
    {
        const char* name;
        MessageSearchCriteria criteria;
        std::uint32_t mask;
    };
    MessageSearchCriteria marked = Text("figures");
    marked.include_marked_for_delete = true;
    const Case cases[] = {
        {"no text", ResetCriteria(), kAlways | Info::kPrivateData},
        {"the body searched", Text("figures"), kAlways | Info::kMetadataObject | Info::kPrivateData},
        {"the subject only", Text("figures", true, false), kAlways | Info::kPrivateData},
        {"marked included", marked, kAlways | Info::kMetadataObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded masks pile up over the runs, so each case looks only at those added after
        // this count.
        const std::size_t before = messages.masks().size();
        Run(c.criteria);
        const std::vector<std::uint32_t> masks = messages.masks();
        // One fetch for each of the seven messages, the unreadable one included. An ASSERT,
        // because the loop below would otherwise compare the wrong masks or none.
        ASSERT_EQ(masks.size(), before + 7);
        for (std::size_t i = before; i < masks.size(); ++i)
            EXPECT_EQ(masks[i], c.mask);
    }
}

TEST_F(MsgSearchWorkerTest, ReportsBeforeEachMessageFromTheNewest)
{
    std::vector<std::int64_t> fetched;
    messages.on_fetch = [&](std::int64_t id) { fetched.push_back(id); };
    Run(ResetCriteria());
    EXPECT_EQ(fetched, (Ids{7, 6, 5, 4, 3, 2, 1}));
    // The counts are those before each message, so they end at 6 and not 7. For the same reason
    // the matches end at 4, although message 1 is then found as the fifth.
    EXPECT_EQ(progress.processed_, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(progress.total_, 7u);
    // Message 7 did not read, 6 and 5 matched, 4 is marked.
    EXPECT_EQ(progress.matches_, (std::vector<std::size_t>{0, 0, 1, 2, 2, 3, 4}));
}

TEST(MsgSearchWorkerStopTest, StopAfterThreeOfTenKeepsTheMatchesAndCountsTheRest)
{
    FakeEngine engine;
    std::vector<SearchMessage> list(10);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = static_cast<std::int64_t>(i + 1);
        // The word is in all ten subjects, so the ids found depend on nothing but the moment of
        // the stop.
        list[i].subject = "Figures " + std::to_string(i + 1);
    }
    SearchMessages messages(engine, list);
    std::atomic<bool> stop{false};
    RecordingProgress progress;
    // The user stops while the third message is searched.
    progress.on_message = [&](std::size_t processed) {
        // Two messages are done at this report, 10 and 9, and message 8 is next. It is still
        // searched and kept, so the flag takes effect before the message after it.
        if (processed == 2)
            stop = true;
    };
    MsgSearchResults results;
    MessageSearchThread(engine, Text("figures"), stop, progress, results);
    EXPECT_EQ(results.found_ids, (Ids{10, 9, 8}));
    // Ten messages less the three searched.
    EXPECT_EQ(results.not_searched, 7u);
    EXPECT_EQ(messages.masks().size(), 3u);
}

TEST(MsgSearchWorkerSenderTest, AMessageWhoseHeaderNamesAnotherSenderThanItsCreatorIsNeverFound)
{
    FakeEngine engine;
    std::vector<SearchMessage> list(3);
    list[0].sender = "bob";
    // bob's client wrote carol, and alice herself, as the sender.
    list[1].sender = "carol";
    // The header claims alice, the user herself, so this one would pass for a sent item if the
    // header alone were believed.
    list[2].sender = "alice";
    list[2].recipients = {"dave"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = static_cast<std::int64_t>(i + 1);
        list[i].subject = "Figures";
    }
    SearchMessages messages(engine, list);
    // bob signed all three.
    auto describe = engine.script.object_info;
    // Wraps the describer that SearchMessages left in the script, so it has to be put in place
    // after that object is built.
    engine.script.object_info = [describe](std::int64_t id, std::uint32_t flags,
                                           vellumcrest_object_info& info) {
        if (!describe(id, flags, info))
            return false;
        // The describer has filled in the creator from the header's sender; this replaces it and
        // makes the two disagree in messages 2 and 3. As before, the name is given only when it
        // was asked for.
        if ((flags & Info::kCreation) != 0)
            info.creator_name = "bob";
        return true;
    };
    std::atomic<bool> stop{false};
    RecordingProgress progress;
    MsgSearchResults results;
    MessageSearchThread(engine, Text("figures"), stop, progress, results);
    // Message 1 is left, where header and creator both say bob.
    EXPECT_EQ(results.found_ids, (Ids{1}));
}

} // namespace
} // namespace vc::test::msg_search
