// The messages state: what a store writes (windows with content first, the
// cache only when asked for), when it stores at all (once a turn, only what
// changed), a refused store kept owed, the open windows' map, and stored
// data it refuses to read.
#include "msg_state_fixture.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/test_vectors.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/shell/central/engine_callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test::msg_state_test {
namespace {

using msg_state_fixture::FakeMessageWindow;
using msg_state_fixture::MsgStateBench;
using msg_state_fixture::SavedRecord;

// Gives null when the stored bytes are refused, which the refusal cases at the end rely on; other
// tests assert the result before using it.
std::unique_ptr<CMsgState> ReadState(const std::vector<std::uint8_t>& stored)
{
    return read_front_end_object<CMsgState>(stored);
}

// Keeps the records' order, so a test can tell where in the stored list a subject stands.
std::vector<std::string> Subjects(const CMsgState& state)
{
    std::vector<std::string> subjects;
    for (const auto& record : state.GetSavedComposeRecords())
        subjects.push_back(record->Subject.str());
    return subjects;
}

// Fills both halves of the cache: the stamps with one filter, 201 over messages 5 and 6, and the
// enable words.
void FillCache(CMsgState& state)
{
    state.GetFilterCache().object_stamp = 9;
    state.GetFilterCache().private_data_stamp = 4;
    auto filter = std::make_unique<CMsgState::CachedFilters::CachedFilterInfo>();
    filter->filter_id = 201;
    filter->object_ids = {5, 6};
    state.GetFilterCache().filters.push_back(std::move(filter));
    // The two lists run in parallel, one word per message id. Lists of different lengths can be
    // written but are refused when read back.
    state.GetCachedEnableWords().message_ids = {5, 6};
    state.GetCachedEnableWords().enable_words = {0x3, 0x1F};
}

TEST(MsgState, AStoreRightAfterStartWritesNoCacheEvenWhenTheReadStateHadOne)
{
    MsgStateBench bench;
    FillCache(bench.state);
    // The cache is left out of a write unless this flag is set, so without it the bytes below
    // would hold no cache to read.
    bench.state.SetIncludeFilterCache(true);
    const std::vector<std::uint8_t> with_cache = write_front_end_object(bench.state);

    MsgStateBench next;
    auto read = ReadState(with_cache);
    ASSERT_TRUE(read);
    // The flag describes what the next write should hold and is not restored by reading. It comes
    // back off even though the bytes carried a cache.
    EXPECT_FALSE(read->IncludesFilterCache());
    EXPECT_EQ(read->GetFilterCache().filters.size(), 1u) << "the cache itself is read";
    // The state that was read, not the bench's own, is tied to the second engine, so its store
    // ends up in `next.written`.
    read->SetSessionInfo({next.harness.engine, next.harness.waits});
    next.harness.engine.script.store_local_state = [&next](vellumcrest_serialized_object& stored,
                                                           ConstructorInputStream*, bool&) {
        next.written.push_back(write_front_end_object(stored));
        return true;
    };
    read->Store();
    ASSERT_EQ(next.Stores(), 1);
    // The cache is the only part left out, so the new bytes must be shorter than the ones the
    // state was read from.
    EXPECT_LT(next.written[0].size(), with_cache.size());
    const auto stored = ReadState(next.written[0]);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->GetFilterCache().filters.empty());
    EXPECT_TRUE(stored->GetCachedEnableWords().message_ids.empty());
}

// A saved record, two compose windows with content, an empty one and a view window go in; three
// records must come out, the saved one last.
TEST(MsgState, ComposeWindowsWithContentAreWrittenFirstThenTheSavedRecords)
{
    MsgStateBench bench;
    // The saved record is in the state before any window is registered, so finding it last shows
    // that windows go first whatever the order of arrival.
    bench.state.GetSavedComposeRecords().push_back(SavedRecord(ComposeMsgInfo::kNew, "saved"));
    FakeMessageWindow first(bench.state.TakeNextFrameNumber(), true, "first", "");
    // Neither this window nor the view after it may appear in the store: one has no subject or
    // text, the other has both but is no compose window.
    FakeMessageWindow empty(bench.state.TakeNextFrameNumber(), true);
    FakeMessageWindow view(bench.state.TakeNextFrameNumber(), false, "viewed", "text");
    // Text alone counts as content. With no subject, this window shows up as the empty string in
    // the subjects checked below.
    FakeMessageWindow second(bench.state.TakeNextFrameNumber(), true, "", "only text");
    for (FakeMessageWindow* window : {&first, &empty, &view, &second})
        bench.state.AddFrame(window);
    EXPECT_EQ(bench.Stores(), 0) << "stored when the event loop resumes";
    MsgStateBench::Turn();
    EXPECT_EQ(bench.Stores(), 1) << "the registrations of one turn make one store";

    const auto stored = ReadState(bench.written.back());
    ASSERT_TRUE(stored);
    std::vector<std::string> subjects = Subjects(*stored);
    ASSERT_EQ(subjects.size(), 3u);
    EXPECT_EQ(subjects[2], "saved");
    // The order among the windows themselves is not promised, so the first two subjects are sorted
    // before comparing. The last place is kept out of the sort because it is part of the check.
    std::sort(subjects.begin(), subjects.end() - 1);
    EXPECT_EQ(subjects, (std::vector<std::string>{"", "first", "saved"}));
    // Either window may have come first, so only fields that the fake fills alike for both are
    // checked here.
    const ComposeMsgInfo& from_window = *stored->GetSavedComposeRecords()[0];
    EXPECT_EQ(from_window.Kind, ComposeMsgInfo::kReply);
    EXPECT_TRUE(from_window.ReceiptRequested);
    EXPECT_EQ(PlainTexts(from_window.Recipients), std::vector<std::string>{"bob"});
    EXPECT_EQ(from_window.ReferenceChain, ObjectIdList{7});
    const ComposeMsgInfo& saved = *stored->GetSavedComposeRecords()[2];
    EXPECT_EQ(saved.Kind, ComposeMsgInfo::kNew);
    EXPECT_EQ(saved.Text.view(), "Draft text");
    EXPECT_EQ(PlainTexts(saved.Recipients), (std::vector<std::string>{"carol", "dave"}));
}

TEST(MsgState, RemovingTheLastWindowResetsTheWaitCursorAndStores)
{
    MsgStateBench bench;
    FakeMessageWindow first(bench.state.TakeNextFrameNumber(), true);
    FakeMessageWindow second(bench.state.TakeNextFrameNumber(), true);
    bench.state.AddFrame(&first);
    bench.state.AddFrame(&second);
    EXPECT_TRUE(bench.state.IsStoreRequested());
    bench.state.SetCurrentFilter(202);
    MsgStateBench::Turn();
    ASSERT_EQ(bench.Stores(), 1);

    // The second argument decides what a lookup does: false only finds the window, true also takes
    // it out of the map and asks for a store.
    EXPECT_EQ(bench.state.GetFrameWnd(1, false), &second);
    EXPECT_FALSE(bench.state.IsStoreRequested()) << "looking up does not store";
    EXPECT_EQ(bench.state.GetFrameWnd(0, true), &first);
    EXPECT_TRUE(bench.state.IsStoreRequested());
    EXPECT_EQ(bench.harness.waits.resets, 0) << "a window is still open";
    // Both windows are empty and add no record, so taking them out changes nothing that is stored.
    // The new filter is what gives the second store something to write.
    bench.state.SetCurrentFilter(203);
    EXPECT_EQ(bench.state.GetFrameWnd(1, true), &second);
    // The reset comes once, when the map runs empty, and not for each window removed.
    EXPECT_EQ(bench.harness.waits.resets, 1);
    MsgStateBench::Turn();
    EXPECT_EQ(bench.Stores(), 2);
    EXPECT_EQ(bench.state.GetFrameCount(), 0);
}

// Five chances to store follow one another here, and each count says whether the stored content
// differed from the last write of the same session.
TEST(MsgState, AStoreWritesOnlyWhatChangedSinceTheSessionsLastWrite)
{
    MsgStateBench bench;
    FakeMessageWindow empty(bench.state.TakeNextFrameNumber(), true);
    bench.state.Store();
    ASSERT_EQ(bench.Stores(), 1) << "the session's first store writes";
    bench.state.AddFrame(&empty);
    MsgStateBench::Turn();
    // Registering the empty window asked for a store, yet both that one and this direct call find
    // the same content as before and write nothing.
    bench.state.Store();
    EXPECT_EQ(bench.Stores(), 1) << "an empty compose window adds nothing to store";

    FakeMessageWindow draft(bench.state.TakeNextFrameNumber(), true, "Plan");
    bench.state.AddFrame(&draft);
    bench.state.FlushStore();
    EXPECT_EQ(bench.Stores(), 2) << "a flush writes a requested store at once";
    EXPECT_FALSE(bench.state.IsStoreRequested());
    // Taking the draft's window out drops its record, so the content is again that of the first
    // store. It is still written, because the comparison is with the last write and not with
    // earlier ones.
    bench.state.GetFrameWnd(draft.GetFrameNumber(), true);
    MsgStateBench::Turn();
    EXPECT_EQ(bench.Stores(), 3);

    // A new session's engine holds nothing of this one's writes.
    bench.state.SetSessionInfo({bench.harness.engine, bench.harness.waits});
    bench.state.Store();
    EXPECT_EQ(bench.Stores(), 4);
}

// The turn delivers calls queued on the application object, which outlives the state. A store
// still queued there must not reach back into a state that has been destroyed.
TEST(MsgState, AStoreAskedForByAStateGoneBeforeTheTurnWritesNothing)
{
    MsgStateBench bench;
    {
        CMsgState gone;
        gone.SetSessionInfo({bench.harness.engine, bench.harness.waits});
        FakeMessageWindow window(gone.TakeNextFrameNumber(), true, "Plan");
        gone.AddFrame(&window);
        // `window` is destroyed before `gone`, being declared after it, so it leaves the map
        // first. The removal also asks for a store, with the draft's content still unwritten.
        gone.GetFrameWnd(window.GetFrameNumber(), true);
    }
    MsgStateBench::Turn();
    EXPECT_EQ(bench.Stores(), 0);
}

// Registering, removing, the event loop's turn and a direct store are all tried in each case. A
// null-key question that fails counts like a null key.
TEST(MsgState, NothingIsStoredWhileClosingOrForANullKey)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the cases can only use lambdas without captures and get at
        // everything through the bench passed in.
        void (*arrange)(MsgStateBench&);
    };
    const Case cases[] = {
        {"closing", [](MsgStateBench& b) { b.state.SetClosing(true); }},
        {"null key",
         [](MsgStateBench& b) { b.harness.engine.script.user_answers["user_has_null_key"] = true; }},
        {"null-key question fails",
         [](MsgStateBench& b) { b.harness.engine.script.failing_calls.insert("user_has_null_key"); }},
    };
    for (const Case& c : cases) {
        // A new bench per case starts the frame numbers again at 0, the number the removal below
        // uses.
        MsgStateBench bench;
        c.arrange(bench);
        FakeMessageWindow window(bench.state.TakeNextFrameNumber(), true, "subject");
        bench.state.AddFrame(&window);
        bench.state.GetFrameWnd(0, true);
        MsgStateBench::Turn();
        bench.state.Store();
        EXPECT_EQ(bench.Stores(), 0) << c.what;
        // Skipping a store leaves nothing owed, unlike a store the engine refused, which is made
        // up for later.
        EXPECT_FALSE(bench.state.IsStoreOwed()) << c.what;
    }
}

TEST(MsgState, ARefusedStoreIsLoggedKeptInMemoryAndWrittenAtTheNextStore)
{
    MsgStateBench bench;
    bench.state.GetSavedComposeRecords().push_back(SavedRecord(ComposeMsgInfo::kForward, "Fwd: plan"));
    bench.state.SetCurrentFilter(205);
    // The hook still records the bytes of a refused store, so `written` holds the failed attempt
    // as well and its last entry is the retry.
    bench.store_succeeds = false;
    LogCapture log;
    bench.state.Store();
    EXPECT_TRUE(log.contains("CCentralInterface::StoreState - state object storage failed"));
    EXPECT_TRUE(bench.state.IsStoreOwed());
    EXPECT_EQ(Subjects(bench.state), std::vector<std::string>{"Fwd: plan"});
    EXPECT_EQ(bench.state.GetCurrentFilter(), 205u);

    bench.store_succeeds = true;
    // Nothing changed since the refused attempt, but that attempt does not count as a write, so
    // the same content goes out now.
    bench.state.Store();
    EXPECT_FALSE(bench.state.IsStoreOwed());
    const auto stored = ReadState(bench.written.back());
    ASSERT_TRUE(stored);
    EXPECT_EQ(Subjects(*stored), std::vector<std::string>{"Fwd: plan"});
    EXPECT_EQ(stored->GetCurrentFilter(), 205u);
}

// The map starts with 17 buckets and takes 4 windows for each, 68 in all. The 69th, at i = 68,
// makes it grow to 139.
TEST(MsgState, TheWindowMapRegrowsAboveFourWindowsPerBucket)
{
    CMsgState state; // no session: registering stores nothing
    std::vector<std::unique_ptr<FakeMessageWindow>> windows;
    for (int i = 0; i < 69; ++i) {
        windows.push_back(std::make_unique<FakeMessageWindow>(state.TakeNextFrameNumber(), false));
        state.AddFrame(windows.back().get());
        EXPECT_EQ(state.GetFrameBucketCount(), i < 68 ? 17u : 139u) << i;
    }
    // Frame numbers were handed out from 0 upwards, so the index is the number. Looking up all 69
    // shows that none was lost when the buckets were rebuilt.
    for (int i = 0; i < 69; ++i)
        EXPECT_EQ(state.GetFrameWnd(i, false), windows[static_cast<std::size_t>(i)].get());
}

// The stored fields after the class header: count, records, cache flag,
// (cache), filter.
std::vector<std::uint8_t> StoredState(const std::string& fields_hex)
{
    return envelope(from_hex("8b8004"
                             "03" +
                             fields_hex));
}

// Numbers are stored seven bits to a byte, lowest first, so "ffffffff0f" is 4294967295. As a kind
// it is -1 read without a sign, and as a record count it is far more than the bytes left. In the
// enable words case "020506" gives two message ids and "0103" only one word.
TEST(MsgState, StoredDataItCannotUseIsRefusedNotFatal)
{
    struct Case
    {
        const char* what;
        const char* fields;
        const char* logged; // empty: read
    };
    // One record: kind, id 0, no receipt, no recipients, "s", "", no chain.
    const Case cases[] = {
        {"kind 3",
         "01"
         "03"
         "00"
         "00"
         "00"
         "010173"
         "0100"
         "00"
         "00"
         "c901",
         ""},
        {"kind 4",
         "01"
         "04"
         "00"
         "00"
         "00"
         "010173"
         "0100"
         "00"
         "00"
         "c901",
         "CMsgState::bufferize: compose kind 4 is not 0 to 3"},
        {"kind -1",
         "01"
         "ffffffff0f"
         "00"
         "00"
         "00"
         "010173"
         "0100"
         "00"
         "00"
         "c901",
         "CMsgState::bufferize: compose kind 4294967295 is not 0 to 3"},
        {"more records than bytes", "ffffffff0f",
         "CMsgState::bufferize: more compose records than stored bytes"},
        {"enable words of another number",
         "00"
         "01"
         "00"
         "00"
         "00"
         "020506"
         "01"
         "03"
         "c901",
         "CMsgState::bufferize: enable words of another number than their message ids"},
        {"a cache with one filter",
         "00"
         "01"
         "0904"
         "01"
         "c901"
         "020506"
         "020506"
         "02031f"
         "cd01",
         ""},
    };
    for (const Case& c : cases) {
        // Captured anew for each case, so a message logged by an earlier case cannot satisfy this
        // one.
        LogCapture log;
        const auto read = ReadState(StoredState(c.fields));
        // The two sides must agree: a case with an expected message gives no object, and a case
        // without one must be read.
        EXPECT_EQ(read == nullptr, *c.logged != 0) << c.what;
        if (*c.logged != 0)
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
}

TEST(MsgState, TheEngineBuildsTheStateForStateKindTwo)
{
    // A state built this way is a fresh one: filter 201 is current and no compose records are
    // saved. The private data has a callback of its own, asked with the same number.
    const auto state = vc::shell::GetPersistentStateDefaultObjectCallback(2);
    const auto* built = dynamic_cast<const CMsgState*>(state.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetCurrentFilter(), 201u);
    EXPECT_TRUE(built->GetSavedComposeRecords().empty());
    const auto data = vc::shell::GetPrivateDataDefaultObjectCallback(2);
    const auto* defaults = dynamic_cast<const VellumcrestMessagePrivateData*>(data.get());
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->Unread);
}

} // namespace
} // namespace vc::test::msg_state_test
