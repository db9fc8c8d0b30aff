// The download walk: which documents the Download commands take, the
// question, one download queued at a time with its position, the walk
// moved on by each finished download, and a stored walk that outlives the
// session.
#include "../controller/doc_list_fixture.h"
#include "../controller/doc_session_fixture.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

#include <QCoreApplication>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vc::test::download_walk_test {
namespace {

using doc_list_fixture::DocSpec;
using Ids = std::vector<std::int64_t>;

// Names the tree's filter that lists the documents still to be downloaded; the tests read its
// members directly through Members and In.
constexpr std::uint32_t kDownloadFilterOfTree = 109;
// A marker type for the follow-ups. The tests track a follow-up by its address and do not run it.
constexpr int kWalkFollowUpType = 40;

// Such a document counts as missing its content, which is what makes a walk stop at it and queue a
// download.
DocSpec Unsynchronized(const std::string& name)
{
    DocSpec spec;
    spec.name = name;
    spec.unsynchronized = true;
    return spec;
}

// The unsynchronized flag keeps its default, and the walk passes such a document over as already
// stored.
DocSpec Synchronized(const std::string& name)
{
    DocSpec spec;
    spec.name = name;
    return spec;
}

class WalkFixture : public doc_list_fixture::DocListFixture
{
public:
    // The walk's state is written to the engine like any user's.
    WalkFixture()
    {
        // With a null key the document state skips its stores without an engine write, and the
        // write counts measured below would all be 0.
        harness.engine.script.user_answers["user_has_null_key"] = false;
        local_state.Install(harness.engine);
    }
    ~WalkFixture()
    {
        // The body runs before the members are destroyed, and local_state goes before the base
        // class that holds the harness. Dropping the hooks here keeps a late store during teardown
        // from reaching a memory store that is already gone.
        harness.engine.script.store_local_state = nullptr;
        harness.engine.script.load_local_state = nullptr;
    }
    WalkFixture(const WalkFixture&) = delete;
    WalkFixture& operator=(const WalkFixture&) = delete;

    bool StartOfflineWith(const std::map<std::int64_t, DocSpec>& documents)
    {
        // The documents and the engine's ids must agree before the session starts, and the central
        // interface must be running before the doc interface. The first step that fails ends the
        // start with false.
        docs = documents;
        SyncEngineIds();
        if (!harness.StartOffline() || !central->Start({}))
            return false;
        doc.SetActive(true);
        return doc.Start({});
    }

    std::size_t PumpMessages()
    {
        // Pump messages are posted, so the loop must run before they show up among the window's
        // messages. The result counts those recorded since the fixture began; reading it does not
        // reset it.
        QCoreApplication::processEvents();
        std::size_t count = 0;
        for (const RecordedMessage& message : harness.window.messages())
            count += message.number == vc::shell::ActionPump::kPumpActionsMessage ? 1 : 0;
        return count;
    }

    // The queued download ends as the response handler ends it: the
    // document is stored (unless aborted) and the walk moves on with the
    // record's flags and follow-ups, which stay with the record when
    // nothing more was queued. Answers that record.
    std::unique_ptr<Action> EndHeadDownload(bool aborted)
    {
        // The queue must hold a download, since the record is used at once. Removing it first
        // means that whatever stands in the queue afterwards was put there by the walk.
        std::unique_ptr<Action> done = Queue().RemoveHead();
        // The document has to be marked stored before the walk moves on, as the walk looks at this
        // flag to decide what is still missing. For an abort the flag stays, and the aborted
        // argument tells the walk to pass the document over anyway.
        if (!aborted)
            docs[done->object_ids.front()].unsynchronized = false;
        // The follow-ups go by reference. When another download is queued they are moved into it
        // and done is left with none; when the walk is over they stay in done, which the caller
        // gets back.
        last_continued =
            doc.DownloadNextDocument(done->GetDownloadIteratorID(), done->GetDownloadTotal(),
                                     done->transfer_flag, done->force_busy, done->follow_ups, aborted);
        return done;
    }
    bool last_continued = false;
    doc_session_fixture::MemoryLocalState local_state;
    // The session's dialogs register as its pop-ups.
    ScopedPopupRegistry installed_popups{harness.frame.popups};
};

std::unique_ptr<Action> FollowUp()
{
    auto follow_up = std::make_unique<Action>();
    follow_up->type = kWalkFollowUpType;
    return follow_up;
}

TEST(DownloadWalk, DownloadAllWithNothingToDownloadDoesNothingAndSaysNothing)
{
    WalkFixture f;
    ASSERT_TRUE(f.StartWith({{1, Synchronized("a.txt")}}));
    // Confirms the starting point: the filter is empty, so the false below comes from having
    // nothing to download and not from a declined question.
    ASSERT_TRUE(f.Members(kDownloadFilterOfTree).empty());
    EXPECT_FALSE(f.doc.DownloadAll());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(f.doc.GetStateObject().GetDownloadIteratorCount(), 0);
    EXPECT_EQ(f.PumpMessages(), 0u);
}

TEST(DownloadWalk, DownloadAllAsksWithTheCountAndOnlyYesStartsTheWalk)
{
    struct Case
    {
        const char* name;
        std::map<std::int64_t, DocSpec> documents;
        PromptAnswer answer;
        QString question;
    };
    // The wording follows the count: three documents give "contents" and "documents", a single one
    // gives "content" and "document".
    const QString three = QStringLiteral("If you choose to continue, the contents of 3 documents will be "
                                         "downloaded.\n\nDo you wish to continue?");
    const QString one = QStringLiteral("If you choose to continue, the content of 1 document will be "
                                       "downloaded.\n\nDo you wish to continue?");
    const std::map<std::int64_t, DocSpec> trio = {
        {1, Unsynchronized("a.txt")}, {2, Unsynchronized("b.txt")}, {3, Unsynchronized("c.txt")}};
    const std::vector<Case> cases = {
        {"three, yes", trio, PromptAnswer::Yes, three},
        {"three, no", trio, PromptAnswer::No, three},
        {"one, yes", {{1, Unsynchronized("a.txt")}, {2, Synchronized("b.txt")}}, PromptAnswer::Yes, one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkFixture f;
        ASSERT_TRUE(f.StartWith(c.documents));
        f.harness.prompter.Answer(c.answer);
        const bool yes = c.answer == PromptAnswer::Yes;
        EXPECT_EQ(f.doc.DownloadAll(), yes);
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_EQ(f.harness.prompter.asked()[0].text, c.question);
        EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Question);
        // Yes to three documents still queues a single request. The other two wait in the stored
        // iterator, and one pump message is enough to get the first one going.
        EXPECT_EQ(f.Queue().Count(), yes ? 1u : 0u);
        EXPECT_EQ(f.doc.GetStateObject().GetDownloadIteratorCount(), yes ? 1 : 0);
        EXPECT_EQ(f.PumpMessages(), yes ? 1u : 0u);
    }
}

TEST(DownloadWalk, EachFinishedDownloadQueuesTheNextUntilTheWalkIsForgotten)
{
    WalkFixture f;
    ASSERT_TRUE(f.StartWith(
        {{1, Unsynchronized("a.txt")}, {2, Unsynchronized("b.txt")}, {3, Unsynchronized("c.txt")}}));
    CDocState& state = f.doc.GetStateObject();
    f.harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(f.doc.DownloadAll());

    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& first = f.Queue().At(0);
    EXPECT_EQ(first.type, 21);
    EXPECT_EQ(first.object_kind, 1);
    EXPECT_EQ(first.owner_id, 0u);
    EXPECT_EQ(first.object_ids, Ids{1});
    EXPECT_EQ(first.start_text, QStringLiteral("Beginning document download (1 of 3): a.txt..."));
    EXPECT_EQ(first.completion_text, QStringLiteral("Download complete: a.txt"));
    EXPECT_TRUE(first.transfer_flag);
    EXPECT_FALSE(first.force_busy);
    EXPECT_FALSE(first.single_download);
    EXPECT_EQ(first.GetDownloadTotal(), 3);
    const std::int64_t iterator = first.GetDownloadIteratorID();
    ASSERT_NE(iterator, 0);
    // The document being downloaded stays in the stored walk until its download has ended. A
    // session that stops halfway therefore still has document 1 on the list.
    EXPECT_EQ(state.GetDownloadIteratorInfo(iterator), (Ids{1, 2, 3}));

    struct Step
    {
        Ids left;
        QString start_text;
        bool last;
    };
    // The position fits total minus what is left plus one: with {2, 3} left of 3 it is 3 - 2 + 1 =
    // 2, and with {3} left it is 3. The last step expects single_download, because nothing follows
    // it in the walk.
    const std::vector<Step> steps = {
        {{2, 3}, QStringLiteral("Beginning document download (2 of 3): b.txt..."), false},
        {{3}, QStringLiteral("Beginning document download (3 of 3): c.txt..."), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.start_text.toStdString());
        f.EndHeadDownload(false);
        EXPECT_TRUE(f.last_continued);
        ASSERT_EQ(f.Queue().Count(), 1u);
        EXPECT_EQ(f.Queue().At(0).start_text, step.start_text);
        EXPECT_EQ(f.Queue().At(0).single_download, step.last);
        EXPECT_EQ(f.Queue().At(0).GetDownloadIteratorID(), iterator);
        EXPECT_EQ(state.GetDownloadIteratorInfo(iterator), step.left);
    }
    // Ending the third download leaves no id to go on with, so the walk reports false and its
    // iterator is removed from the state rather than kept empty.
    f.EndHeadDownload(false);
    EXPECT_FALSE(f.last_continued);
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(state.GetDownloadIteratorCount(), 0);
}

TEST(DownloadWalk, AdvancesStoreTheWalkAtMostOnceASecondAndItsStartAndEndAlways)
{
    std::map<std::int64_t, DocSpec> documents;
    for (std::int64_t id = 1; id <= 7; ++id)
        documents[id] = Unsynchronized("doc" + std::to_string(id) + ".txt");
    WalkFixture f;
    ASSERT_TRUE(f.StartWith(documents));
    CDocState& state = f.doc.GetStateObject();
    // The engine's writes of the state while the action runs, pending stores included.
    const auto writes_of = [&state](const std::function<void()>& action) {
        // Flushing first writes whatever was owed before, so it is not charged to the action. The
        // second flush brings out a store the action merely queued. An advance measured as 0 has
        // thus neither written nor left a store pending.
        state.FlushStore();
        const std::uint64_t before = state.GetWriteCount();
        action();
        state.FlushStore();
        return state.GetWriteCount() - before;
    };
    f.harness.prompter.Answer(PromptAnswer::Yes);
    // The ASSERT sits in a lambda, so a failure returns from the lambda and the test goes on to
    // the count.
    EXPECT_EQ(writes_of([&f] { ASSERT_TRUE(f.doc.DownloadAll()); }), 1u);

    struct Advance
    {
        const char* name;
        std::uint32_t elapsed_ms;
        std::uint64_t writes;
    };
    // The start stores at time 0. The advances at 300, 600 and 900 ms fall within the second and
    // write nothing; at 1100 ms one is written and the second starts again. The next, 0 ms later,
    // is skipped, and the one 1000 ms later is written, so exactly one second is enough. The
    // seventh ends the walk of seven documents and is written despite no time having passed.
    const std::vector<Advance> advances = {
        {"0.3 s after the start", 300, 0},        {"0.6 s after the start", 300, 0},
        {"0.9 s after the start", 300, 0},        {"1.1 s after the start", 200, 1},
        {"at once after that store", 0, 0},       {"a second after that store", 1000, 1},
        {"the end, at once after a store", 0, 1},
    };
    for (const Advance& advance : advances) {
        SCOPED_TRACE(advance.name);
        // The harness clock is moved by hand, so the intervals are exact and the test does not
        // sleep.
        f.harness.clock.Advance(advance.elapsed_ms);
        EXPECT_EQ(writes_of([&f] { f.EndHeadDownload(false); }), advance.writes);
    }
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(state.GetDownloadIteratorCount(), 0);
}

TEST(DownloadWalk, DownloadLeavesOutStoredDocumentsAndAsksNothing)
{
    WalkFixture f;
    ASSERT_TRUE(f.StartWith(
        {{1, Unsynchronized("a.txt")}, {2, Synchronized("b.txt")}, {3, Unsynchronized("c.txt")}}));
    // The selection includes the stored b.txt. The walk is built from documents 1 and 3, so the
    // texts count to 2 and the second download goes straight to c.txt. Unlike DownloadAll, this
    // command starts without a question.
    f.pane.selected = {1, 2, 3};
    EXPECT_TRUE(f.doc.DownloadCommand());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_EQ(f.StartTexts(),
              std::vector<QString>{QStringLiteral("Beginning document download (1 of 2): a.txt...")});
    EXPECT_EQ(f.PumpMessages(), 1u);
    f.EndHeadDownload(false);
    EXPECT_EQ(f.StartTexts(),
              std::vector<QString>{QStringLiteral("Beginning document download (2 of 2): c.txt...")});
    EXPECT_TRUE(f.Queue().At(0).single_download);
}

TEST(DownloadWalk, VanishedAbortedAndAlreadyStoredDocumentsArePassedOver)
{
    // After a.txt: b.txt vanished, and c.txt is stored by now. An aborted
    // download is passed over although its content is still missing.
    WalkFixture f;
    ASSERT_TRUE(f.StartWith({{1, Unsynchronized("a.txt")},
                             {2, Unsynchronized("b.txt")},
                             {3, Unsynchronized("c.txt")},
                             {4, Unsynchronized("d.txt")},
                             {5, Unsynchronized("e.txt")}}));
    f.harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(f.doc.DownloadAll());
    // Both changes come after the walk was built, so its list still names 2 and 3. The walk has to
    // look at each document again when its turn comes instead of relying on how it was at the
    // start.
    f.docs.erase(2);
    f.docs[3].unsynchronized = false;
    f.EndHeadDownload(false);
    // Documents that are passed over still use up their positions: after a.txt, numbers 2 and 3
    // are skipped, leaving {4, 5}, so d.txt is 4 of 5.
    EXPECT_EQ(f.StartTexts(),
              std::vector<QString>{QStringLiteral("Beginning document download (4 of 5): d.txt...")});
    EXPECT_FALSE(f.In(2, kDownloadFilterOfTree));

    f.EndHeadDownload(true);
    EXPECT_EQ(f.StartTexts(),
              std::vector<QString>{QStringLiteral("Beginning document download (5 of 5): e.txt...")});
    f.EndHeadDownload(true);
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(f.doc.GetStateObject().GetDownloadIteratorCount(), 0);
    // The last download was aborted too. The walk is forgotten although e.txt still has no
    // content, so an abort does not lead to endless retries.
    EXPECT_TRUE(f.docs[5].unsynchronized);
}

TEST(DownloadWalk, FollowUpsTravelWithTheWalkAndArriveWithTheLastDownload)
{
    WalkFixture f;
    ASSERT_TRUE(f.StartWith({{1, Unsynchronized("a.txt")}, {2, Unsynchronized("b.txt")}}));
    CDocInterface::FollowUps follow_ups;
    follow_ups.push_back(FollowUp());
    // The raw pointer identifies the follow-up while its ownership moves from request to request.
    // Comparing addresses shows that the same object travels and is not copied; it stays valid as
    // long as one of the records holds it.
    const Action* const carried = follow_ups.front().get();
    // Of the three flags just the last is set, and it shows in the queued request as force_busy.
    // The checks after the first download make sure the walk repeats these settings for the next
    // one.
    ASSERT_TRUE(f.doc.ConfirmDownloadContent({1, 2}, false, false, true, follow_ups));
    EXPECT_TRUE(follow_ups.empty());
    ASSERT_EQ(f.Queue().At(0).follow_ups.size(), 1u);
    EXPECT_EQ(f.Queue().At(0).follow_ups.front().get(), carried);
    EXPECT_TRUE(f.Queue().At(0).force_busy);
    EXPECT_FALSE(f.Queue().At(0).transfer_flag);

    const std::unique_ptr<Action> first = f.EndHeadDownload(false);
    // A follow-up must have one holder. The finished request has to be empty here, or the
    // follow-up would be carried out before the walk is complete.
    EXPECT_TRUE(first->follow_ups.empty());
    ASSERT_EQ(f.Queue().At(0).follow_ups.size(), 1u);
    EXPECT_EQ(f.Queue().At(0).follow_ups.front().get(), carried);
    EXPECT_TRUE(f.Queue().At(0).force_busy);
    EXPECT_FALSE(f.Queue().At(0).transfer_flag);

    // The last download's handler runs them.
    const std::unique_ptr<Action> last = f.EndHeadDownload(false);
    ASSERT_EQ(last->follow_ups.size(), 1u);
    EXPECT_EQ(last->follow_ups.front().get(), carried);
}

TEST(DownloadWalk, FollowUpsStayWithTheCallerWhenNothingNeedsADownload)
{
    WalkFixture f;
    ASSERT_TRUE(f.StartWith({{1, Synchronized("a.txt")}}));
    CDocInterface::FollowUps follow_ups;
    follow_ups.push_back(FollowUp());
    // Document 1 is already stored and 99 does not exist, so no walk is created. False together
    // with an untouched follow_ups tells the caller that the follow-ups are still its own to deal
    // with.
    EXPECT_FALSE(f.doc.ConfirmDownloadContent({1, 99}, true, true, false, follow_ups));
    EXPECT_EQ(follow_ups.size(), 1u);
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_EQ(f.doc.GetStateObject().GetDownloadIteratorCount(), 0);
}

TEST(DownloadWalk, AStoredWalkMovesOnOnlyInASettledSession)
{
    struct Case
    {
        const char* name;
        bool offline;
        bool shutting_down;
        bool forgotten;
    };
    const std::vector<Case> cases = {
        // Offline nothing can be downloaded: every document is passed over.
        {"offline", true, false, true},
        // Ending: the walk is kept for the next session to resume.
        {"shutting down", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkFixture f;
        const std::map<std::int64_t, DocSpec> documents = {{1, Unsynchronized("a.txt")},
                                                           {2, Unsynchronized("b.txt")}};
        ASSERT_TRUE(c.offline ? f.StartOfflineWith(documents) : f.StartWith(documents));
        CDocState& state = f.doc.GetStateObject();
        // The iterator is put into the state directly, as a walk left over from an earlier session
        // would be, with no command and no question before it.
        const std::int64_t iterator = state.AddDownloadIterator({1, 2});
        f.harness.frame.shutting_down = c.shutting_down;
        CDocInterface::FollowUps none;
        // Both cases return false and queue nothing, so the return value does not tell a finished
        // walk from a postponed one. The difference is in the state: the iterator count is 0
        // offline and still 1 during shutdown.
        EXPECT_FALSE(f.doc.DownloadNextDocument(iterator, 2, true, false, none, false));
        EXPECT_TRUE(f.Queue().IsEmpty());
        EXPECT_EQ(state.GetDownloadIteratorCount(), c.forgotten ? 0 : 1);
        if (!c.forgotten) {
            // Neither id may be taken off during shutdown, so that the kept walk still covers both
            // documents.
            EXPECT_EQ(state.GetDownloadIteratorInfo(iterator), (Ids{1, 2}));
        }
    }
}

TEST(DownloadWalk, IteratorZeroIsNoWalk)
{
    WalkFixture f;
    ASSERT_TRUE(f.StartWith({}));
    CDocInterface::FollowUps none;
    // Iterator id 0 stands for a download that belongs to no walk, so a request carrying it can be
    // passed through the same call and simply gets false.
    EXPECT_FALSE(f.doc.DownloadNextDocument(0, 1, true, false, none, false));
}

} // namespace
} // namespace vc::test::download_walk_test
