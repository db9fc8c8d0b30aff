// Storing the document state on the fake engine: one write per event-loop
// turn, suspended batches, the list form of RemoveWork, a refused store kept
// owed and told once, the session end, and the request queue writing a
// pending store before it sends.
#include "../../shell/actions/action_pump_bench.h"
#include "doc_state_fixture.h"
#include "support/log_capture.h"
#include "support/ui/front_end_objects.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <thread>

namespace vc::test::doc_state_store_test {
namespace {

using doc_state_fixture::DocStateBench;

// Each call makes one work record: id 7 becomes version 1, locked, at /home/x/work/a7.doc, with an
// empty checksum list. The path is merely recorded, and no test here creates the file. Distinct
// ids count as separate changes, each of which leaves the state owing a store.
void Change(CDocState& state, std::int64_t id)
{
    state.AddWork(id, 1, true, "/home/x/work/a" + std::to_string(id) + ".doc", {});
}

// Lets the event loop run the queued write (generous: a busy machine).
bool WaitForStores(const DocStateBench& bench, int count)
{
    // The comparison is >= so that an extra write ends the wait instead of running into the
    // timeout; tests that need an exact count assert it afterwards. qWaitFor keeps processing
    // events while it waits, which is what lets a queued write run at all.
    return QTest::qWaitFor([&] { return bench.Stores() >= count; }, 10000);
}

TEST(DocStateStore, ChangesOfOneTurnAreWrittenOnceWhenTheLoopResumes)
{
    DocStateBench bench;
    for (int id = 1; id <= 100; ++id)
        Change(bench.state, id);
    // No event has been processed since the first change, so a write that waits for the loop
    // cannot have run yet. The debt shows in IsWritePending instead.
    EXPECT_EQ(bench.Stores(), 0) << "nothing written within the turn";
    EXPECT_TRUE(bench.state.IsWritePending());
    ASSERT_TRUE(WaitForStores(bench, 1));
    // One more pass over the event queue gives a second queued write the chance to run. Without it
    // the exact count below could pass just because the wait stopped at the first write.
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.Stores(), 1);
    EXPECT_FALSE(bench.state.IsWritePending());

    // Without coalescing, every change is written as it is made.
    bench.state.SetStoreCoalescing(false);
    // No event loop runs between this change and its expectation, so the count can rise from 1 to
    // 2 only if AddWork writes before it returns. The upload record below takes it to 3 in the
    // same way.
    Change(bench.state, 101);
    EXPECT_EQ(bench.Stores(), 2);
    bench.state.AddUpload(101, 2, "/home/x/temp/up.doc", false, false, false, 0, 0, 0);
    EXPECT_EQ(bench.Stores(), 3);
    bench.state.SetUploadProgress(101, 0.5);
    EXPECT_EQ(bench.Stores(), 3) << "progress is never stored";
}

TEST(DocStateStore, AStateReadOnAnotherThreadStillGathersItsStoresOnThisOne)
{
    DocStateBench bench;
    // The state travels as bytes, so the object under test is constructed on the worker, not here.
    const std::vector<std::uint8_t> stored = write_front_end_object(bench.state);
    std::unique_ptr<CDocState> read;
    // The session start reads the state on the local-state dialog's worker.
    std::thread reader([&] { read = read_front_end_object<CDocState>(stored); });
    // The lambda holds references to both locals, and the join makes the worker's assignment to
    // read visible here. Nothing may touch read before it.
    reader.join();
    ASSERT_TRUE(read);
    read->SetSessionInfo({bench.harness.engine, bench.folders, bench.checker, bench.harness.prompter});
    Change(*read, 1);
    Change(*read, 2);
    // The thread that built the state has ended by now. A write queued to that thread's event loop
    // would never run and this wait would time out, so the write has to be queued to the thread
    // that makes the change.
    ASSERT_TRUE(WaitForStores(bench, 1));
    EXPECT_FALSE(read->IsWritePending());
}

TEST(DocStateStore, ANullKeyStoresNothing)
{
    DocStateBench bench;
    // With a null key the store is dropped rather than postponed: the flush makes no engine call
    // and also clears the pending mark, unlike a refused store, which stays owed.
    bench.harness.engine.script.user_answers["user_has_null_key"] = true;
    Change(bench.state, 1);
    bench.state.FlushStore();
    EXPECT_EQ(bench.Stores(), 0);
    EXPECT_FALSE(bench.state.IsWritePending());
}

TEST(DocStateStore, ASuspendedBatchIsWrittenOnceWhenItEnds)
{
    DocStateBench bench;
    bench.state.SetStoringSuspended(true);
    for (int id = 1; id <= 10; ++id)
        Change(bench.state, id);
    // Suspension outranks both ways of writing, the explicit flush and the event loop. What is
    // owed is remembered in IsStorePending, which the end of the batch consults.
    bench.state.FlushStore();
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.Stores(), 0);
    EXPECT_TRUE(bench.state.IsStorePending());
    bench.state.SetStoringSuspended(false);
    // Whoever lifts a suspension looks at what the batch left owed and asks for a single store.
    // Stores are coalesced here, so the write may come with the next turn of the loop, hence the
    // wait.
    if (bench.state.IsStorePending())
        bench.state.Store();
    ASSERT_TRUE(WaitForStores(bench, 1));
    EXPECT_FALSE(bench.state.IsStorePending());
}

TEST(DocStateStore, RemovingAListStoresAsItsOwnBatchAndOnceMore)
{
    struct Case
    {
        const char* what;
        bool outer_suspension;
        // On its own the call makes two writes for three removals, not three or four, because the
        // removals run inside a suspension of their own. Inside an outer batch both stores are
        // held back, giving 0 writes and a store left pending for the outer batch to make.
        int writes;
        bool pending_after;
    };
    // Written as each store is asked: the batch's one store, then one more.
    const Case cases[] = {
        {"on its own", false, 2, false},
        {"inside an outer batch", true, 0, true},
    };
    for (const Case& c : cases) {
        DocStateBench bench;
        bench.state.SetStoreCoalescing(false);
        for (int id = 1; id <= 3; ++id)
            Change(bench.state, id);
        // With coalescing off, the three additions above have each written already. Clearing the
        // calls restarts the count, so the figures in the table belong to RemoveWork alone.
        bench.harness.engine.ClearCalls();
        bench.state.SetStoringSuspended(c.outer_suspension);
        bench.state.RemoveWork(std::vector<std::int64_t>{1, 2, 3});
        EXPECT_EQ(bench.Stores(), c.writes) << c.what;
        EXPECT_EQ(bench.state.IsStorePending(), c.pending_after) << c.what;
        // RemoveWork has to put back the suspension it found. Simply switching it off at the end
        // would break an outer batch open halfway.
        EXPECT_EQ(bench.state.IsStoringSuspended(), c.outer_suspension) << c.what;
        EXPECT_EQ(bench.state.GetWorkCount(), 0) << c.what;
    }
}

TEST(DocStateStore, ARefusedStoreIsKeptToldOnceAndRetriedByTheNextChange)
{
    DocStateBench bench;
    FakeEngineScript& script = bench.harness.engine.script;
    script.failing_calls.insert("store_local_persistent_state");
    bench.harness.prompter.Answer(PromptAnswer::Ok);
    LogCapture log;
    Change(bench.state, 1);
    bench.state.FlushStore();
    // Stores() counts the attempts made on the engine, including refused ones, so the failed flush
    // already shows as 1.
    EXPECT_EQ(bench.Stores(), 1);
    EXPECT_TRUE(bench.state.IsWritePending());
    EXPECT_TRUE(log.contains("CCentralInterface::StoreState: state object storage failed"));
    ASSERT_EQ(bench.harness.prompter.asked().size(), 1u);
    EXPECT_TRUE(bench.harness.prompter.asked()[0].text.contains("document state could not be saved"));

    // The engine still refuses, so this change leads to a second attempt that fails as well. The
    // count rises to 2 while the prompter has still been asked once.
    Change(bench.state, 2);
    ASSERT_TRUE(WaitForStores(bench, 2));
    EXPECT_EQ(bench.harness.prompter.asked().size(), 1u) << "told once";

    // Once the engine accepts again, the next change is enough to clear the debt: attempt 3
    // succeeds and nothing stays pending.
    script.failing_calls.clear();
    Change(bench.state, 3);
    ASSERT_TRUE(WaitForStores(bench, 3));
    EXPECT_FALSE(bench.state.IsWritePending());
}

TEST(DocStateStore, AfterTheSessionEndStoresAreSkipped)
{
    DocStateBench bench;
    Change(bench.state, 1);
    bench.harness.engine.stop_offline();
    LogCapture log;
    bench.state.FlushStore();
    // Change 1 was owed before the session ended, change 2 is made after it. Neither reaches the
    // engine, and neither leaves a pending mark that would be retried.
    Change(bench.state, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.Stores(), 0);
    EXPECT_FALSE(bench.state.IsWritePending());
    EXPECT_TRUE(log.contains("CDocState::Store: the session is no longer ready; store skipped"));
}

TEST(DocStateStore, APendingStoreIsWrittenBeforeTheNextRequestIsSent)
{
    ActionPumpBench pump;
    doc_state_fixture::FakeDocStateFolders folders;
    doc_state_fixture::FakeWorkFileChecker checker;
    CDocState state;
    state.SetSessionInfo({pump.harness.engine, folders, checker, pump.harness.prompter});
    pump.pump.AddPendingStoreWriter(state);
    pump.harness.engine.ClearCalls();

    const std::int64_t walk = state.AddDownloadIterator({5, 6});
    // The walk goes from {5, 6} to {6} through the reference the state hands out. Such an edit
    // passes by the state's own methods, so the store has to be asked for explicitly on the next
    // line.
    state.GetDownloadIteratorInfo(walk).erase(state.GetDownloadIteratorInfo(walk).begin());
    state.Store();
    ASSERT_TRUE(pump.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true));
    pump.pump.PumpActionsMessageHandler();
    const std::vector<std::string>& calls = pump.harness.engine.calls();
    // No event-loop turn is run between Store and the pump call, so a write found ahead of the
    // request was made by the pump handling its registered writer. The positions in the engine's
    // call list give the order.
    const auto stored = std::find(calls.begin(), calls.end(), "store_local_persistent_state");
    const auto sent = std::find(calls.begin(), calls.end(), "request_change_user_status");
    ASSERT_NE(stored, calls.end());
    ASSERT_NE(sent, calls.end());
    EXPECT_LT(stored - calls.begin(), sent - calls.begin());
    EXPECT_FALSE(state.IsWritePending());
    // Locals are destroyed in reverse order, so state goes before pump. The registration is taken
    // back first, so that the pump is not left with a writer that no longer exists.
    pump.pump.RemovePendingStoreWriter(state);
}

TEST(DocStateStore, TheDestructorWritesWhatIsOwed)
{
    DocStateBench bench;
    {
        // The inner scope destroys the state before any event is processed, so the write counted
        // right after it comes from the destructor. The bench sits in the outer scope because that
        // last write still goes through its engine.
        CDocState state;
        state.SetSessionInfo({bench.harness.engine, bench.folders, bench.checker, bench.harness.prompter});
        Change(state, 1);
    }
    EXPECT_EQ(bench.Stores(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.Stores(), 1) << "the write queued for the state that is gone is dropped";
}

} // namespace
} // namespace vc::test::doc_state_store_test
