// The chat state's bookkeeping: open windows, pending logs and orphans; the
// misuses that are fatal and the outside events that are only dropped; a
// transcript longer than the serializer reads back, stored cut to its newest
// lines; and chat content zeroed when it is released.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/secure_release_recorder.h"
#include "support/ui/front_end_objects.h"
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/state/chat_state.h"
#include "ui/chat/state/stored_chat_log.h"
#include "ui/components/rtf/rtf_reader.h"
#include "ui/components/rtf/rtf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Stands in for a chat window: it hands out its own record by reference, so a test can fill the
// record in place after or before entering the window. The state is given a bare pointer to it, so
// the tests declare the window ahead of the state, or make it static, and it outlives the state.
struct StateTestWindow : ChatStateFrame
{
    const ChatStateInfo& GetChatRecord() const override { return record; }
    ChatStateInfo record;
};

std::unique_ptr<VellumcrestChat> Line(const char* sender, const char* text)
{
    return std::make_unique<VellumcrestChat>(sender, text, VellumcrestChat::kMessage);
}

// A transcript of the given lines, as the chat window's writer makes it.
RtfDocument Transcript(int lines, const std::string& text)
{
    // Zero lines is a valid request and gives a document with a font and no paragraphs, which a
    // test below uses to measure the output that is there before any text.
    RtfDocument document;
    document.default_font = "Sans";
    for (int i = 0; i < lines; ++i) {
        RtfParagraph paragraph;
        // Even lines carry the default format and odd ones grey, so a comparison of paragraphs
        // also catches a line that kept its text but lost or swapped its format. The number in
        // each text makes every line distinct, so a shift by one line shows too.
        if (i % 2 == 0)
            paragraph.runs.push_back({"line " + std::to_string(i) + " " + text, {}});
        else
            paragraph.runs.push_back(
                {"line " + std::to_string(i) + " " + text, {.color = RtfColor{128, 128, 128}}});
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

TEST(ChatState, IteratingTheOpenWindowsVisitsEachOnceAndEnds)
{
    StateTestWindow windows[3];
    CChatState state;
    EXPECT_EQ(state.GetStartPosition(), CChatState::kNoPosition);
    // The last id needs more than 32 bits: cut to 32 it would become 0xffffffff and no longer
    // match, so the search below would report it as unknown.
    const std::int64_t ids[] = {3, 40, 0x7fffffffffff};
    for (int i = 0; i < 3; ++i)
        state.AddFrame(ids[i], &windows[i]);
    std::set<std::int64_t> seen;
    int position = state.GetStartPosition();
    while (position != CChatState::kNoPosition) {
        std::int64_t chat_id = 0;
        // Both arguments are passed by reference: the call returns the window at the position,
        // writes its chat id and moves the position on. The loop ends only because the position
        // becomes kNoPosition after the last window.
        ChatStateFrame* window = state.GetNextFrame(position, chat_id);
        // No visiting order is assumed; the id is looked up to find which window belongs to it. An
        // unknown id gives index 3, and the assertion stops the test before windows[3] would be
        // read.
        const int index =
            static_cast<int>(std::find(std::begin(ids), std::end(ids), chat_id) - std::begin(ids));
        ASSERT_LT(index, 3);
        EXPECT_EQ(window, &windows[index]);
        // The insertion reports false for an id already in the set, so a window visited twice
        // fails here even if the final count is right.
        EXPECT_TRUE(seen.insert(chat_id).second);
    }
    EXPECT_EQ(seen.size(), 3u);

    state.RemoveFrame(40);
    EXPECT_EQ(state.GetFrameCount(), 2);
}

TEST(ChatState, PendingLogsAreCopiesInTheOrderAdded)
{
    CChatState state;
    ChatStateInfo record;
    for (const char* log : {"first", "second", "third"}) {
        record.Log = log;
        state.AddChatStateInfo(record);
    }
    // The one record is reused for all three additions, so a state that kept a reference to it
    // would show this text in place of the logs.
    record.Log = "changed after adding";
    // Removal closes the gap: with "second" gone from index 1, "third" moves from index 2 to index
    // 1.
    state.RemoveChatStateInfo(1);
    ASSERT_EQ(state.GetChatStateInfoCount(), 2);
    EXPECT_EQ(state.GetChatStateInfo(0).Log.view(), "first");
    EXPECT_EQ(state.GetChatStateInfo(1).Log.view(), "third");
}

TEST(ChatState, AnOrphanArrayAppearsWithTheFirstOrphanAndIsTakenWhole)
{
    CChatState state;
    // Asking about a chat without orphans, or taking from it, must work without creating an array:
    // the answers are false and null.
    EXPECT_FALSE(state.HasOrphans(9));
    EXPECT_EQ(state.TakeOrphans(9), nullptr);
    EXPECT_TRUE(state.AddOrphan(9, ChatOrphan::Received(Line("bob", "hi"), 100)));
    EXPECT_TRUE(state.HasOrphans(9));
    EXPECT_TRUE(state.AddOrphan(9, ChatOrphan::Left("bob", 101)));
    // A second chat has an orphan of its own, to show at the end that taking the array of chat 9
    // leaves chat 10 alone.
    EXPECT_TRUE(state.AddOrphan(10, ChatOrphan::Left("carol", 102)));

    // Taking hands the whole array to the caller and clears the entry, so a second take gives null
    // rather than an empty array.
    const std::unique_ptr<ChatOrphans> taken = state.TakeOrphans(9);
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(taken->size(), 2u);
    EXPECT_EQ((*taken)[0]->Message->Text.view(), "hi");
    EXPECT_EQ((*taken)[1]->UserName.view(), "bob");
    EXPECT_FALSE(state.HasOrphans(9));
    EXPECT_EQ(state.TakeOrphans(9), nullptr);
    EXPECT_TRUE(state.HasOrphans(10));
}

TEST(ChatState, AMalformedChatEventIsDroppedAndLogged)
{
    struct Case
    {
        const char* what;
        // Each case builds its orphan on demand, because AddOrphan takes ownership and a
        // unique_ptr in a const table could not be moved out.
        std::unique_ptr<ChatOrphan> (*make)();
    };
    const Case cases[] = {
        {"neither a name nor a line", [] { return ChatOrphan::Left("", 5); }},
        {"both a name and a line",
         [] {
             // The orphan starts out well formed, with a line and a time other than zero, so the
             // name added next is the only reason to drop it.
             auto orphan = ChatOrphan::Received(Line("bob", "hi"), 5);
             orphan->UserName = "bob";
             return orphan;
         }},
        {"no time", [] { return ChatOrphan::Left("bob", 0); }},
        {"no orphan at all", [] { return std::unique_ptr<ChatOrphan>(); }},
    };
    for (const Case& c : cases) {
        // A fresh capture and state for each case keep one case's message or orphan from deciding
        // the result of the next.
        vc::test::LogCapture log;
        CChatState state;
        EXPECT_FALSE(state.AddOrphan(4, c.make())) << c.what;
        EXPECT_FALSE(state.HasOrphans(4)) << c.what;
        EXPECT_FALSE(log.messages().empty()) << c.what;
    }
}

TEST(ChatStateDeathTest, MisusesAreFatal)
{
    const vc::test::FatalCase cases[] = {
        {"a next window when none is open",
         [] {
             CChatState state;
             int position = state.GetStartPosition();
             std::int64_t chat_id = 0;
             state.GetNextFrame(position, chat_id);
         },
         "CChatState::GetNextFrame"},
        {"a next window after the last",
         [] {
             static StateTestWindow window;
             CChatState state;
             state.AddFrame(1, &window);
             int position = state.GetStartPosition();
             std::int64_t chat_id = 0;
             // This first call is valid and uses up the only window; the misuse is the second
             // call, made with the position already at its end.
             state.GetNextFrame(position, chat_id);
             state.GetNextFrame(position, chat_id);
         },
         "CChatState::GetNextFrame"},
        {"a pending log past the end",
         [] {
             CChatState state;
             // With one log stored, index 0 is valid and index 1 is the first one past the end.
             state.AddChatStateInfo(ChatStateInfo());
             state.GetChatStateInfo(1);
         },
         "CChatState::GetChatStateInfo"},
        {"removing a pending log at -1",
         [] {
             CChatState state;
             state.RemoveChatStateInfo(-1);
         },
         "CChatState::RemoveChatStateInfo"},
        {"removing a window never entered",
         [] {
             CChatState state;
             state.RemoveFrame(3);
         },
         "CChatState::RemoveFrame"},
        {"entering no window",
         [] {
             CChatState state;
             state.AddFrame(3, nullptr);
         },
         "CChatState::AddFrame"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(StoredChatLog, ALogBeyondTheLimitKeepsItsNewestWholeLines)
{
    const std::string log = WriteRtf(Transcript(40, "some words of the chat"));
    // The size of a transcript without lines is the least any stored log needs, and it gives the
    // limits for the last two cases.
    const std::size_t header = WriteRtf(Transcript(0, "")).size();
    struct Case
    {
        const char* what;
        std::size_t limit;
        bool cut;
    };
    const Case cases[] = {
        {"exactly at the limit", log.size(), false},       {"one byte over", log.size() - 1, true},
        {"half the size", log.size() / 2, true},           {"room for the tables alone", header, true},
        {"no room even for the tables", header - 1, true},
    };
    const RtfDocument whole = ReadRtf(log).document;
    for (const Case& c : cases) {
        const StoredChatLog stored = MakeStoredChatLog(log, c.limit);
        EXPECT_EQ(stored.cut, c.cut) << c.what;
        EXPECT_LE(stored.rtf.size(), c.limit) << c.what;
        if (!c.cut) {
            // A log that fits must come back byte for byte, not merely read back as an equal
            // document.
            EXPECT_EQ(stored.rtf.view(), log) << c.what;
            continue;
        }
        const RtfDocument kept = ReadRtf(stored.rtf.view()).document;
        if (stored.kept_lines == 0) {
            EXPECT_EQ(kept.PlainText(), "") << c.what;
            continue;
        }
        EXPECT_EQ(kept.paragraphs.size(), stored.kept_lines) << c.what;
        // The newest lines, whole and with their formats; one more would not fit.
        ASSERT_LE(kept.paragraphs.size(), whole.paragraphs.size()) << c.what;
        // The kept lines must be the tail of the whole transcript: if 15 of the 40 were kept, they
        // are compared with paragraphs 25 to 39.
        EXPECT_TRUE(std::equal(kept.paragraphs.begin(), kept.paragraphs.end(),
                               whole.paragraphs.end() - static_cast<std::ptrdiff_t>(kept.paragraphs.size())))
            << c.what;
        if (kept.paragraphs.size() < whole.paragraphs.size()) {
            // Shows that the cut is no deeper than needed. With 15 of 40 lines kept, the first 24
            // are erased here, leaving 16, and that document must already exceed the limit.
            RtfDocument one_more = whole;
            one_more.paragraphs.erase(one_more.paragraphs.begin(),
                                      one_more.paragraphs.end() -
                                          static_cast<std::ptrdiff_t>(kept.paragraphs.size() + 1));
            EXPECT_GT(WriteRtf(one_more).size(), c.limit) << c.what;
        }
    }
}

TEST(StoredChatLog, ALogTooLongForTheStoredStateIsStoredCutAndReadsBack)
{
    // More bytes than the serializer reads back and more characters than
    // the RTF reader keeps from the start: the newest lines must survive.
    const RtfDocument transcript = Transcript(160'000, std::string(48, 'x'));
    StateTestWindow window;
    window.record.TrustLevel = 2;
    window.record.Participants = {"alice", "bob"};
    window.record.Log = WriteRtf(transcript);
    // Guards the premise: if the limit were raised above this transcript's size, nothing would be
    // cut and the checks below would prove nothing.
    ASSERT_GT(window.record.Log.size(), vellumcrest_serializer::kMaxPlainLength);

    CChatState state;
    state.AddFrame(1, &window);
    vc::test::LogCapture log;
    const std::vector<std::uint8_t> stored = vc::test::write_front_end_object(state);
    const std::vector<std::string> lines = log.messages();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                // Searching backwards from position 0 can match only at the start,
                                // so this tests for a prefix. The count must be exactly one, as a
                                // single window is open.
                                return line.rfind("CChatState::bufferize: a chat log of ", 0) == 0 &&
                                       line.find("is stored as its newest") != std::string::npos;
                            }),
              1);

    const auto read = vc::test::read_front_end_object<CChatState>(stored);
    ASSERT_TRUE(read);
    // The record was never added as a pending log: it belonged to an open window, and it comes
    // back from storage as a pending one.
    ASSERT_EQ(read->GetChatStateInfoCount(), 1);
    const ChatStateInfo& back = read->GetChatStateInfo(0);
    EXPECT_EQ(back.TrustLevel, 2);
    EXPECT_LE(back.Log.size(), vellumcrest_serializer::kMaxPlainLength);
    const RtfDocument kept = ReadRtf(back.Log.view()).document;
    ASSERT_GT(kept.paragraphs.size(), 1000u);
    EXPECT_EQ(kept.paragraphs.back(), transcript.paragraphs.back());
    // The first kept line sits at the total less the number kept: if 100,000 of 160,000 lines
    // survived, it is the one at index 60,000. Together with the last line this fixes both ends of
    // the tail.
    EXPECT_EQ(kept.paragraphs.front(),
              transcript.paragraphs[transcript.paragraphs.size() - kept.paragraphs.size()]);
    // The window's own transcript stays whole for the log document.
    EXPECT_EQ(window.record.Log.size(), WriteRtf(transcript).size());
}

TEST(ChatContent, IsZeroedWhenItIsReleased)
{
    // The recorder is made before any chat content and outlives the inner block, so the releases
    // at the end of that block are seen before the checks run.
    vc::test::SecureReleaseRecorder recorder;
    {
        VellumcrestChat line("bob", "the secret plan", VellumcrestChat::kMessage);
        ChatStateInfo record;
        record.Creator = "alice";
        record.Participants = {"alice", "bob"};
        record.Log = "{\\rtf1 the secret plan}";
        // The copy has its own strings, which must be zeroed as well as those of the record it
        // came from.
        ChatStateInfo copy = record;
        const auto read =
            vc::test::read_front_end_object<VellumcrestChat>(vc::test::write_front_end_object(line));
        ASSERT_TRUE(read);
    }
    // Sender and text of two lines, and creator, two names and log of two records.
    EXPECT_GE(recorder.seen().size(), 4u + 8u);
    // The count above matters as much as this check, which by itself might hold with nothing
    // recorded.
    EXPECT_TRUE(recorder.all_zeroed());
}

} // namespace
