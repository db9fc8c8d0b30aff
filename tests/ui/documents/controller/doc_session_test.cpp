// The documents controller's session: the start with the work files secured
// at the last session end, the restoration of unfinished work and the
// session end, on the fake engine with its local state kept in memory, real
// local folders and the real local state dialog offscreen.
#include "doc_session_fixture.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "support/file_holder.h"
#include "support/ui/content_checksums.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/dialogs/local_state_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vc::test::doc_session_test {
namespace {

using doc_session_fixture::DocSessionFixture;
using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

// The session end shows this text word for word when the engine refuses to store the work files.
// It is compared as a whole, so any change of wording or line breaks in the program has to be made
// here too.
const QString kStorageFailedText =
    QStringLiteral("Work file storage failed. Work files will not be secured.\n\nIn order to fix this "
                   "problem, please ensure "
                   "that there is nothing wrong with the hard drive\n(such as being out of space), "
                   "re-connect to Vellumcrest "
                   "and try disconnecting again.\n\nNote that no data has been lost.");

// Looks the exact name up in the calls the engine recorded. The answer covers the whole life of
// the engine and says nothing about how often or in what order a call came, so it suits checks of
// whether a start got as far as loading or storing.
bool Called(const FakeEngine& engine, const std::string& name)
{
    const std::vector<std::string>& calls = engine.calls();
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// Clicks Skip on the store dialog once the engine is inside the store.
void SkipStoreWhenInside(const std::atomic<bool>& inside)
{
    // The store keeps the test's own code waiting inside SessionStateInit, so the click has to
    // come from the event loop. The timer must be running before the store begins. The flag is
    // captured by reference and has to outlive the timer.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &inside] {
        // Returning early leaves the timer running, and the next look follows 10 ms later. A click
        // before the engine is inside the store would not exercise the cancelling of work under
        // way.
        if (!inside.load())
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CLocalStateDialog*>(widget) == nullptr)
                continue;
            // Pushes whatever buttons the dialog has instead of searching for a label, so the
            // helper does not depend on the button's text.
            for (QPushButton* button : widget->findChildren<QPushButton*>())
                button->click();
            // One round of clicks is enough. The timer is still delivering its own timeout here,
            // so it is stopped first and deleted later from the event loop, not directly.
            timer->stop();
            timer->deleteLater();
            return;
        }
    });
    timer->start(10);
}

// --- the start ---

TEST(DocSessionStart, NullKeyRefusedLoadAndRefusedStore)
{
    // The cases follow the start step by step: without a key nothing is loaded, a refused load
    // ends it before the store, and a refused store comes after a load that worked. The stored
    // bytes must be the same afterwards in all three.
    struct Case
    {
        const char* name;
        // Either the marker "null key", which sets an answer about the user, or the name of the
        // engine call that is made to fail.
        const char* setting;
        bool started;
        // Whether the start gets as far as asking the engine for the stored state.
        bool loads;
        // The user hears why the session ended.
        bool told;
    };
    const Case cases[] = {
        {"a user without a key yet starts with a new state, nothing stored", "null key", true, false, false},
        {"a refused load ends the start", "get_local_persistent_state", false, true, false},
        {"a refused store ends the start, the stored state as it was", "store_local_persistent_state", false,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        CDocState stored;
        // Gives the stored state a content of its own, so that overwriting it with a new state
        // would show up in the byte comparison below.
        stored.SetCurrentFilter(105);
        f.local_state.SetStoredState(stored);
        const std::vector<std::uint8_t> before = f.local_state.state_bytes;
        if (std::string(c.setting) == "null key")
            f.harness.engine.script.user_answers["user_has_null_key"] = true;
        else
            f.harness.engine.script.failing_calls.insert(c.setting);
        // The answer is queued beforehand because the message comes up while Start is still
        // running.
        if (c.told)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_EQ(f.doc.Start({}), c.started);
        EXPECT_EQ(f.harness.prompter.asked().size(), c.told ? 1u : 0u);
        EXPECT_EQ(f.doc.HasStateObject(), c.started);
        EXPECT_EQ(f.doc.IsStarted(), c.started);
        EXPECT_EQ(Called(f.harness.engine, "get_local_persistent_state"), c.loads);
        EXPECT_EQ(f.local_state.state_bytes, before) << "nothing stored";
        // The state of a user without a key is a new one: it exists and can be used, but holds no
        // work entries.
        if (c.started) {
            EXPECT_EQ(f.doc.GetStateObject().GetWorkCount(), 0);
        }
    }
}

// Two sessions are needed. The first ends by a lost connection, which puts both copies into the
// stored stream. The second start writes them back to disk and then fails at its own store, so the
// restored files are left without a session and have to be treated by kind.
TEST(DocSessionStart, AStoreRefusedAfterTheRestoreTellsTheUserAndWipesTheReadOnlyCopies)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    ASSERT_TRUE(f.doc.Start({}));
    const QString edited = f.WorkFolder() + "edited.doc";
    const QString viewed = f.WorkFolder() + "Team/viewed.doc";
    WriteBytes(edited, "checked out, changed");
    // The viewing copy as the program wrote it: read-only, its list recorded.
    WriteBytes(viewed, "read only");
    ASSERT_TRUE(SetFileReadOnly(viewed.toStdString(), true));
    f.checker.CompareChecksums();
    f.KnowDocument(1, "edited.doc", true);
    f.KnowDocument(2, "viewed.doc", false, {"Team"});
    // The third argument marks a copy as checked out. Such a copy carries no checksum list, while
    // the viewing copy below gets the sums of exactly what was written, so it counts as unchanged.
    f.doc.GetStateObject().AddWork(1, 4, true, edited.toStdString(), {});
    f.doc.GetStateObject().AddWork(2, 2, false, viewed.toStdString(), ChecksumsOf("read only"));
    // A lost connection stores both copies with the state.
    f.doc.SessionStateInit(true);
    // Without a stored stream the next start would have nothing to bring back, and the checks on
    // the two files would prove nothing about a restore.
    ASSERT_TRUE(f.local_state.has_stream);
    f.doc.ResetSession();
    QFile::remove(edited);
    QFile::remove(viewed);
    // Drops the paths queued by the first session end, so that Wiped speaks for the second start
    // alone.
    f.harness.secure_deleter.queued.clear();

    // Scripted only now, because the first start stores its state as well and would have failed
    // with it.
    f.harness.engine.script.failing_calls.insert("store_local_persistent_state");
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.Start({}));
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_TRUE(f.harness.prompter.asked()[0].text.startsWith(
        "The session ended: the documents' state could not be stored."));
    // The read-only copy can go, since the document it was made from still holds its content. The
    // checked-out one must stay on disk with its changes.
    EXPECT_TRUE(f.Wiped(viewed));
    EXPECT_FALSE(f.Wiped(edited)) << "its changes may be found nowhere else";
    EXPECT_EQ(ReadBytes(edited), QByteArray("checked out, changed"));
}

// The session ends while the engine is still loading the local state. The load itself reports
// success, so it is the killed dialog that makes Start fail, and Start must neither keep a state
// object nor go on to its store.
TEST(DocSessionStart, ARestoreKilledByTheSessionEndEndsTheStart)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    std::atomic<bool> killed{false};
    f.harness.engine.script.local_state_work =
        [&killed](const std::atomic<bool>*, vellumcrest_notification_callback, std::uintptr_t, std::string&) {
            // The limit of ten seconds keeps a start that never opens its dialog, and so never
            // runs the event below, from hanging the test run.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!killed.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Success on purpose: a failure here would end the start by the way of a refused load,
            // which another test covers.
            return true;
        };
    // The worker goes on once the session end is under way; the dialog
    // waits for it before it answers.
    QTimer::singleShot(0, [&] {
        killed = true;
        f.harness.frame.popups.KillAllPopups();
    });
    EXPECT_FALSE(f.doc.Start({}));
    EXPECT_FALSE(f.doc.HasStateObject());
    // Storing after an interrupted restore could replace the secured files with a state that never
    // took them over.
    EXPECT_FALSE(Called(f.harness.engine, "store_local_persistent_state"));
}

// The session starts with the stamps 7 and 9. A cache stored with 7 and 9 is used; 7 and 8 fail on
// the second stamp, 6 and 9 on the first, and 0 and 0 on both. The filter is checked by itself:
// 110 and 1100 are kept, while 112 and 500 fall back to 101.
TEST(DocSessionStart, StoredFilterIsCheckedAndTheCacheUsedOnlyWithBothStamps)
{
    struct Case
    {
        std::uint32_t stored_filter;
        std::int64_t first_stamp;
        std::int64_t second_stamp;
        std::uint32_t expected_filter;
        bool cache_used;
    };
    const Case cases[] = {
        {110, 7, 9, 110, true},   {112, 7, 8, 101, false}, {500, 6, 9, 101, false},
        {1100, 7, 9, 1100, true}, {101, 0, 0, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored_filter);
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        CDocState stored;
        stored.SetCurrentFilter(c.stored_filter);
        stored.GetFilterCache().first_marker = c.first_stamp;
        stored.GetFilterCache().second_marker = c.second_stamp;
        // The cache is marked valid in each case, so that the stamps are what decides whether it
        // is used.
        stored.SetCacheValid(true);
        f.local_state.SetStoredState(stored);

        // The last two values are the stamps of the running session, which are held against the
        // two markers stored with the cache.
        ASSERT_TRUE(f.doc.Start({{}, 7, 9}));
        EXPECT_EQ(f.doc.GetCurrentFilter(), c.expected_filter);
        EXPECT_EQ(f.doc.InitialFilterCache() != nullptr, c.cache_used);
        // One start empties the pane once and fills the user choices once, whether or not a cache
        // was found.
        EXPECT_EQ(f.pane.emptied, 1);
        EXPECT_EQ(f.pane.user_choices_filled, 1);
        EXPECT_TRUE(Called(f.harness.engine, "store_local_persistent_state")) << "stored at once";
    }
}

// The first session secures the edit in the local state. Another content is then put at the same
// path, and the second start has to write the secured bytes over it.
TEST(DocSessionStart, AFileInTheWayOfARestoredOneIsWipedAndReplaced)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    const QString path = f.WorkFolder() + "Team/plan.txt";
    WriteBytes(path, "the checked-out edit");
    ASSERT_TRUE(f.doc.Start({}));
    f.doc.GetStateObject().AddWork(21, 3, true, path.toStdString(), {});
    // The engine must know the document before the session ends, because the session end drops the
    // entries of documents it finds gone.
    f.KnowDocument(21, "plan.txt", true);
    f.doc.SessionStateInit(false);
    f.doc.ResetSession();
    ASSERT_TRUE(f.local_state.has_stream);

    // A stale copy lies where the secured file goes back.
    WriteBytes(path, "stale");
    ASSERT_TRUE(f.doc.Start({}));
    // A start that left existing files alone would read "stale" here, and the edit secured at the
    // last session end would be lost.
    EXPECT_EQ(ReadBytes(path), QByteArray("the checked-out edit"));
}

// --- the session end and the next start ---

TEST(DocSessionEnd, OrderlyStopStoresCheckedOutFilesAndWipesReadOnlyOnesLostConnectionStoresBoth)
{
    // Both kinds of stop run with the same three copies: one checked out, one viewed and
    // unchanged, one viewed and changed by the user. What differs is the entries in the stored
    // state and whether the unchanged viewing copy comes back.
    for (const bool connection_lost : {false, true}) {
        SCOPED_TRACE(connection_lost ? "connection lost" : "orderly stop");
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        ASSERT_TRUE(f.doc.Start({}));
        const QString edited = f.WorkFolder() + "edited.doc";
        const QString viewed = f.WorkFolder() + "Team/viewed.doc";
        // The length is given because the content is not plain text: two control bytes, thirteen
        // characters with their spaces and one byte 0xff make 16. The bytes have to return from
        // the stream unchanged.
        const QByteArray content("\x01\x02 checked out \xff", 16);
        WriteBytes(edited, content);
        // Viewing copies as the program wrote them: read-only, their lists
        // recorded; the second one an editor saved and made read-only again.
        const QString resaved = f.WorkFolder() + "Team/resaved.doc";
        WriteBytes(viewed, "read only");
        WriteBytes(resaved, "the user's own edit");
        for (const QString& copy : {viewed, resaved})
            ASSERT_TRUE(SetFileReadOnly(copy.toStdString(), true));
        f.checker.CompareChecksums();
        f.KnowDocument(1, "edited.doc", true);
        f.KnowDocument(2, "viewed.doc", false, {"Team"});
        f.KnowDocument(3, "resaved.doc", false, {"Team"});
        f.doc.GetStateObject().AddWork(1, 4, true, edited.toStdString(), {});
        f.doc.GetStateObject().AddWork(2, 2, false, viewed.toStdString(), ChecksumsOf("read only"));
        // The recorded sums belong to another text than the one on disk. That mismatch is how the
        // session tells that the user changed this copy although it is read-only again.
        f.doc.GetStateObject().AddWork(3, 2, false, resaved.toStdString(), ChecksumsOf("as written"));

        f.doc.SessionStateInit(connection_lost);
        EXPECT_TRUE(f.harness.prompter.asked().empty());
        ASSERT_TRUE(f.local_state.has_stream);
        EXPECT_TRUE(f.doc.WipeList().contains(edited));
        EXPECT_TRUE(f.doc.WipeList().contains(viewed));
        // Wiped only once it is stored, whatever the stop.
        EXPECT_TRUE(f.doc.WipeList().contains(resaved));
        // The reset hands the wipe list to the secure deleter. Until then the paths are merely
        // listed, which is why WipeList is checked before it and Wiped after it.
        f.doc.ResetSession();
        EXPECT_TRUE(f.Wiped(edited));
        EXPECT_TRUE(f.Wiped(viewed));
        // Reads the state from the stored bytes, not from the controller, whose own state object
        // is gone after the reset.
        const std::unique_ptr<CDocState> stored = f.local_state.StoredState();
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(stored->HasWork(1));
        // An orderly stop gives up viewing copies, since they can be fetched again. After a lost
        // connection the entry is kept so that the next session can go on with the copy.
        EXPECT_EQ(stored->HasWork(2), connection_lost);
        // An orderly stop lets the changed copy go from its document: a file of the user's.
        EXPECT_EQ(stored->HasWork(3), connection_lost);

        // The wipe happened; the next start brings back what was stored.
        QFile::remove(edited);
        QFile::remove(viewed);
        QFile::remove(resaved);
        ASSERT_TRUE(f.doc.Start({}));
        EXPECT_EQ(ReadBytes(edited), content);
        EXPECT_EQ(QFile::exists(viewed), connection_lost);
        // This file comes back after either stop, even when its entry was dropped. The stream
        // therefore has to carry files that no work entry names any more.
        EXPECT_EQ(ReadBytes(resaved), QByteArray("the user's own edit"));
        EXPECT_TRUE(f.doc.GetStateObject().HasWork(1));
        std::vector<std::int64_t> changed;
        // The second step of a start: Start brought the files back, and this walk compares the
        // entries with the engine. Nothing happened to the documents in between, so no id is
        // reported and no question asked.
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));
        EXPECT_TRUE(changed.empty());
        EXPECT_EQ(ReadBytes(edited), content) << "a checked-out copy still locked stays";
        EXPECT_TRUE(f.harness.prompter.asked().empty());
    }
}

TEST(DocSessionEnd, SkipAndARefusedStoreLeaveTheFilesOnlyARefusalTellsTheUser)
{
    // Either way the files are not secured, so they must stay off the wipe list and on the disk. A
    // skip was the user's own choice and needs no message, whereas a refusal comes unexpectedly
    // and has to be told.
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "Skip" : "refused store");
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        ASSERT_TRUE(f.doc.Start({}));
        const QString edited = f.WorkFolder() + "edited.doc";
        WriteBytes(edited, "edit");
        f.KnowDocument(1, "edited.doc", true);
        f.doc.GetStateObject().AddWork(1, 4, true, edited.toStdString(), {});
        std::atomic<bool> inside{false};
        if (skip) {
            f.harness.frame.GetOfficeOptions().AllowSecureDeleteSkip = true;
            f.harness.engine.script.local_state_work = [&inside](const std::atomic<bool>* cancel,
                                                                 vellumcrest_notification_callback,
                                                                 std::uintptr_t, std::string&) {
                // Work without a cancel flag cannot be skipped, so it finishes at once. Blocking
                // it would only cost the ten seconds of the limit.
                if (cancel == nullptr)
                    return true;
                // Set before the waiting begins: the timer on the event loop watches this flag and
                // clicks once it is true, and the click in turn ends the loop below.
                inside = true;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!cancel->load() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // A cancelled store returns success as well, so that the skip does not reach the
                // session end looking like a refusal.
                return true;
            };
            // Has to be armed before SessionStateInit, which does not return until the store is
            // over.
            SkipStoreWhenInside(inside);
        } else {
            // Refuses set_local_persistent_state, the call on which the session end's store
            // depends. The tests of the start refuse store_local_persistent_state instead.
            f.harness.engine.script.failing_calls.insert("set_local_persistent_state");
            f.harness.prompter.Answer(PromptAnswer::Ok);
        }

        f.doc.SessionStateInit(false);
        EXPECT_FALSE(f.doc.WipeList().contains(edited));
        EXPECT_FALSE(f.local_state.has_stream);
        if (skip) {
            EXPECT_TRUE(f.harness.prompter.asked().empty());
        } else {
            ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
            EXPECT_EQ(f.harness.prompter.asked()[0].text, kStorageFailedText);
            EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Warning);
        }
        // The reset wipes what is on the list. With the file left off it, the edit must still be
        // on disk with its content after the session is gone.
        f.doc.ResetSession();
        EXPECT_FALSE(f.Wiped(edited));
        EXPECT_EQ(ReadBytes(edited), QByteArray("edit"));
    }
}

// Two checked-out copies are set up alike, and the lock on one of them is the only difference. A
// held file cannot be secured, so wiping it would destroy the only copy of the edit.
TEST(DocSessionEnd, AFileAnotherProgramHoldsIsNeitherStoredNorWiped)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    ASSERT_TRUE(f.doc.Start({}));
    const QString held = f.WorkFolder() + "held.doc";
    const QString free = f.WorkFolder() + "free.doc";
    WriteBytes(held, "held");
    WriteBytes(free, "free");
    f.KnowDocument(1, "held.doc", true);
    f.KnowDocument(2, "free.doc", true);
    f.doc.GetStateObject().AddWork(1, 1, true, held.toStdString(), {});
    f.doc.GetStateObject().AddWork(2, 1, true, free.toStdString(), {});
    FlockHolder holder(held);
    // If the lock had not been taken, both files would be treated as free and the test would check
    // nothing of its subject.
    ASSERT_TRUE(holder.holding());

    f.doc.SessionStateInit(false);
    EXPECT_TRUE(f.doc.WipeList().contains(free));
    EXPECT_FALSE(f.doc.WipeList().contains(held));
    f.doc.ResetSession();
    EXPECT_FALSE(f.Wiped(held));
    EXPECT_EQ(ReadBytes(held), QByteArray("held"));
    QFile::remove(free);
    // Only the free file travelled: the restore brings back that one.
    QFile::remove(held);
    // Both files were removed by hand, so whatever lies in the folder after this start came out of
    // the stored stream.
    ASSERT_TRUE(f.doc.Start({}));
    EXPECT_EQ(ReadBytes(free), QByteArray("free"));
    EXPECT_FALSE(QFile::exists(held));
}

TEST(DocSessionEnd, StrayCopyFolderFilesGoToTheWipeListAndCachesAreBuiltOnlyOnline)
{
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        DocSessionFixture f;
        // The conjunction binds tighter than the conditional, so the offline branch is the two
        // calls together: the harness goes offline and the central area is then started by itself.
        ASSERT_TRUE(online ? f.StartSession() : f.harness.StartOffline() && f.central->Start({}));
        ASSERT_TRUE(f.doc.Start({}));
        CDocState& state = f.doc.GetStateObject();
        // Marks the caches with values a rebuild would not produce. Online the session end builds
        // them anew, so 99 becomes 0 and the list with document 5 becomes empty. Offline there is
        // nothing to build from, and both must survive as they were.
        state.GetFilterCache().first_marker = 99;
        state.GetCachedEnableWords().document_ids = {5};
        state.GetCachedEnableWords().enable_words = {6};
        // No work entry names this file. It lies one folder deeper than the copy folder itself, so
        // the search for leftovers has to go into subfolders.
        const QString stray = f.CopyFolder() + "COPY0001/left.dat";
        WriteBytes(stray, "stray");

        f.doc.SessionStateInit(false);
        EXPECT_TRUE(f.doc.WipeList().contains(stray));
        const std::unique_ptr<CDocState> stored = f.local_state.StoredState();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetFilterCache().first_marker, online ? 0 : 99);
        EXPECT_EQ(stored->GetCachedEnableWords().document_ids.empty(), online);
        if (online) {
            EXPECT_EQ(stored->GetFilterCache().filters.size(), 9u) << "101 to 111 less search and transfer";
        }
        f.doc.ResetSession();
        EXPECT_TRUE(f.Wiped(stray));
    }
}

// --- the restoration ---

TEST(DocSessionRestore, ReadOnlyCopies)
{
    struct Case
    {
        // Each case sets up the same unchanged viewing copy of document 7, lets one thing happen
        // to it and then restores. The three flags say whether the entry stays, whether the id is
        // handed back as changed and whether the file is wiped.
        const char* name;
        // What happened while the client was away.
        std::function<void(DocSessionFixture&, const QString& path)> meanwhile;
        bool entry_kept;
        bool reported;
        bool wiped;
        // Null when the restoration must stay silent. Otherwise the start of the expected text,
        // which ends with the path of the copy.
        const char* message;
        // The entry's file afterwards, relative to the work folder.
        const char* new_name;
    };
    // A missing file just loses its entry without a report. A renamed document keeps its entry and
    // takes the file along to the new name, unless another file already has that name: then the
    // copy is given up and wiped.
    const Case cases[] = {
        {"the file is missing", [](DocSessionFixture&, const QString& path) { QFile::remove(path); }, false,
         false, false, nullptr, nullptr},
        {"the document is gone",
         [](DocSessionFixture& f, const QString&) { f.harness.engine.script.known_objects.erase(7); }, false,
         true, true, nullptr, nullptr},
        {"the document was checked out meanwhile",
         [](DocSessionFixture& f, const QString&) {
             // The document is now locked by this client, which no longer fits an entry for a
             // read-only copy, so the copy is dropped and the document reported.
             f.harness.engine.script.locally_locked_objects.insert(7);
         },
         false, true, true, nullptr, nullptr},
        {"the document was renamed",
         [](DocSessionFixture& f, const QString&) {
             f.harness.engine.script.header_objects[7] = doc_session_fixture::DocumentHeader("renamed.txt");
         },
         true, false, false, nullptr, "renamed.txt"},
        {"a file already has the new name",
         [](DocSessionFixture& f, const QString&) {
             f.harness.engine.script.header_objects[7] = doc_session_fixture::DocumentHeader("other.txt");
             WriteBytes(f.WorkFolder() + "other.txt", "another document's file");
         },
         false, true, true, "The following file could not be renamed:\n\n", nullptr},
        {"nothing changed", [](DocSessionFixture&, const QString&) {}, true, false, false, nullptr,
         "view.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        ASSERT_TRUE(f.doc.Start({}));
        const QString path = f.WorkFolder() + "view.txt";
        WriteBytes(path, "read-only copy");
        ASSERT_TRUE(SetFileReadOnly(path.toStdString(), true));
        f.checker.CompareChecksums();
        f.KnowDocument(7, "view.txt", false);
        f.doc.GetStateObject().AddWork(7, 1, false, path.toStdString(), ChecksumsOf("read-only copy"));
        // Runs after the entry is recorded and before the restoration, as a change made while the
        // client was away would.
        c.meanwhile(f, path);
        if (c.message != nullptr)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        std::vector<std::int64_t> changed;
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));
        EXPECT_EQ(f.doc.GetStateObject().HasWork(7), c.entry_kept);
        EXPECT_EQ(changed == std::vector<std::int64_t>{7}, c.reported);
        EXPECT_EQ(f.Wiped(path), c.wiped);
        if (c.message != nullptr) {
            ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
            EXPECT_EQ(f.harness.prompter.asked()[0].text, QString(c.message) + path);
            // The copy gives way to the file that was there first, which must not be overwritten
            // by the rename.
            EXPECT_EQ(ReadBytes(f.WorkFolder() + "other.txt"), QByteArray("another document's file"));
        } else {
            EXPECT_TRUE(f.harness.prompter.asked().empty());
        }
        if (c.new_name != nullptr) {
            std::string file;
            ASSERT_TRUE(f.doc.GetStateObject().GetWorkFilename(7, file));
            // The entry and the disk have to agree: the recorded path is the new one, and the
            // content is found under it.
            EXPECT_EQ(QString::fromStdString(file), f.WorkFolder() + c.new_name);
            EXPECT_EQ(ReadBytes(f.WorkFolder() + c.new_name), QByteArray("read-only copy"));
        }
    }
}

TEST(DocSessionRestore, CheckedOutCopiesWhoseFileDocumentOrLockWentAreDroppedWithTheirTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(DocSessionFixture&, const QString& path)> meanwhile;
        QString text;
        bool wiped;
    };
    // Added to the texts for a vanished document and a lost lock. A file missing from the disk has
    // nothing to do with the lock, so that text goes without it.
    const QString lock_lost = QStringLiteral("\n\nYour lock was probably overridden by another user.");
    const Case cases[] = {
        {"file missing", [](DocSessionFixture&, const QString& path) { QFile::remove(path); },
         "The following document, which you were editing in a previous session, no longer exists on "
         "disk:\n\nedit.txt",
         false},
        {"document gone",
         [](DocSessionFixture& f, const QString&) { f.harness.engine.script.known_objects.erase(8); },
         "The following document, which you were editing in a previous session, no longer "
         "exists:\n\nedit.txt" +
             lock_lost,
         true},
        {"lock lost",
         [](DocSessionFixture& f, const QString&) {
             // The document stays known to the engine and loses just its lock, which keeps this
             // case apart from the one before.
             f.harness.engine.script.locally_locked_objects.erase(8);
         },
         "The following document, which you were editing in a previous session, is no longer "
         "locked:\n\nedit.txt" +
             lock_lost,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        ASSERT_TRUE(f.doc.Start({}));
        const QString path = f.WorkFolder() + "edit.txt";
        WriteBytes(path, "my edit");
        f.KnowDocument(8, "edit.txt", true);
        f.doc.GetStateObject().AddWork(8, 1, true, path.toStdString(), {});
        c.meanwhile(f, path);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        // The user's own edits are wiped only after a confirmation.
        if (c.wiped)
            f.harness.secure_delete_dialogs.Then(0);

        std::vector<std::int64_t> changed;
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));
        // Unlike a read-only copy, a checked-out one is never dropped silently: the user hears
        // once which document is concerned and why.
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_EQ(f.harness.prompter.asked()[0].text, c.text);
        // The confirmation names the file only where there is still one to wipe. With the file
        // already missing, the dialog must not appear.
        EXPECT_EQ(f.harness.secure_delete_dialogs.confirmed_paths,
                  c.wiped ? QStringList{path} : QStringList{});
        EXPECT_FALSE(f.doc.GetStateObject().HasWork(8));
        EXPECT_EQ(changed, std::vector<std::int64_t>{8});
        EXPECT_EQ(f.Wiped(path), c.wiped);
    }
}

TEST(DocSessionRestore, AnsweringTheUploadAndDownloadQuestions)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "Yes" : "No");
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        ASSERT_TRUE(f.doc.Start({}));
        CDocState& state = f.doc.GetStateObject();
        f.KnowDocument(3, "upload.txt", true);
        // Keeps the upload unfinished in the engine's eyes. A locked document without this mark
        // counts as uploaded, and its record would be forgotten before any question is asked.
        f.harness.engine.script.incomplete_version_objects.insert(3);
        state.AddUpload(3, 2, (f.WorkFolder() + "upload.txt").toStdString(), false, false, false, 0, 0, 0);
        // The record starts out active so that the answer No has something visible to change.
        state.SetUploadActive(3, true);
        // Both still need their content: Yes resumes the walk with the first.
        f.KnowDocument(11, "eleven.txt", false);
        f.KnowDocument(12, "twelve.txt", false);
        f.harness.engine.script.unsynchronized_objects = {11, 12};
        state.AddDownloadIterator({11, 12});
        // Yes resumes the upload, whose source is gone: the user is told, and
        // cancels the chooser (the record stays for the next session).
        f.harness.prompter.Answer(answer);
        if (answer == PromptAnswer::Yes)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // Answers are used up in order. Yes needs three: the upload question, the message about
        // the missing source and the download question. No needs two, because an upload that is
        // not resumed never looks for its source.
        f.harness.prompter.Answer(answer);

        std::vector<std::int64_t> changed;
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));
        ASSERT_EQ(f.harness.prompter.asked().size(), answer == PromptAnswer::Yes ? 3u : 2u);
        EXPECT_EQ(f.harness.prompter.asked().front().text,
                  QStringLiteral("Do you wish to resume your uploads from the previous session?"));
        EXPECT_EQ(f.harness.prompter.asked().back().text,
                  QStringLiteral("Do you wish to resume your downloads from the previous session?"));
        EXPECT_EQ(f.dialogs.resume_file_requests.size(), answer == PromptAnswer::Yes ? 1u : 0u);
        // The record survives both answers. No merely makes it inactive, while cancelling the
        // chooser after Yes leaves it active.
        CDocState::UploadInfo upload;
        ASSERT_TRUE(state.GetUploadInfo(3, upload));
        EXPECT_EQ(upload.active, answer == PromptAnswer::Yes);
        EXPECT_EQ(state.GetDownloadIteratorCount(), answer == PromptAnswer::Yes ? 1 : 0);
        // Yes puts a single action for document 11 into the queue and keeps the iterator, which
        // still has 12 to come. No drops the iterator and queues nothing.
        const vc::shell::ActionQueue& queue = f.central->Pump().Queue();
        ASSERT_EQ(queue.Count(), answer == PromptAnswer::Yes ? 1u : 0u);
        if (answer == PromptAnswer::Yes) {
            EXPECT_EQ(queue.At(0).object_ids, std::vector<std::int64_t>{11});
        }
        if (answer == PromptAnswer::No) {
            // No changes the standing of the upload and of both downloads, so all three ids are
            // reported. After Yes the downloads go on and document 3 alone is reported.
            EXPECT_EQ(changed, (std::vector<std::int64_t>{3, 11, 12}));
        } else {
            EXPECT_EQ(changed, (std::vector<std::int64_t>{3}));
        }
    }
}

TEST(DocSessionRestore, UploadsThatFinishedOrLostTheirLockAreForgotten)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    ASSERT_TRUE(f.doc.Start({}));
    CDocState& state = f.doc.GetStateObject();
    // 4 finished before the lock went; 5 lost its lock mid-way; 6 finished under the lock.
    f.KnowDocument(4, "four.txt", false);
    // The upload recorded for document 4 is of version 2, and version 2 is complete, so the
    // missing lock does not matter any more. Document 5 has no such version and really lost its
    // upload.
    f.harness.engine.script.last_complete_versions[4] = 2;
    f.KnowDocument(5, "five.txt", false);
    f.KnowDocument(6, "six.txt", true);
    for (const std::int64_t id : {4, 5, 6})
        state.AddUpload(id, 2, "/nowhere/file.txt", false, false, false, 0, 0, 0);
    // One answer is enough for three uploads, since the two finished ones are forgotten without a
    // word.
    f.harness.prompter.Answer(PromptAnswer::Ok);

    std::vector<std::int64_t> changed;
    EXPECT_TRUE(f.doc.SessionStateRestore(changed));
    ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
    EXPECT_EQ(
        f.harness.prompter.asked()[0].text,
        QStringLiteral("The following document, which you were uploading in a previous session, is no "
                       "longer locked:\n\nfive.txt\n\nYour lock was probably overridden by another user."));
    EXPECT_EQ(state.GetUploadCount(), 0);
    // The ids are sorted because the test does not depend on the order in which the uploads are
    // visited.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::int64_t>{4, 5, 6}));
}

TEST(DocSessionRestore, AQuestionAnsweredAfterTheSessionEndedStopsTheRestoration)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    ASSERT_TRUE(f.doc.Start({}));
    const QString path = f.WorkFolder() + "edit.txt";
    // The engine does not know document 8 and no file was written for it, so the walk has a
    // message to show at once. The download iterator after it would bring a second question if the
    // walk went on.
    f.doc.GetStateObject().AddWork(8, 1, true, path.toStdString(), {});
    f.doc.GetStateObject().AddDownloadIterator({11});
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // The session is already over when the first message is answered. The restoration has to look
    // at the session state after the answer and stop with false, before it touches the entry.
    f.harness.frame.session_state = vc::shell::FrameSessionState::Disconnected;

    std::vector<std::int64_t> changed;
    EXPECT_FALSE(f.doc.SessionStateRestore(changed));
    EXPECT_EQ(f.harness.prompter.asked().size(), 1u) << "the download question is not asked";
    EXPECT_TRUE(f.doc.GetStateObject().HasWork(8)) << "left as it was";
}

// --- documents gone meanwhile ---

TEST(DocSessionVanished, TheRowsOfDocumentsFoundGoneLeaveTheListTogether)
{
    // A colleague's deletion may take thousands of the listed documents:
    // the walks over the copies remove the rows of those gone in one batch.
    struct Case
    {
        const char* name;
        // The copies' kind; a checked-out copy's file would go to the store.
        bool checked_out;
        // Runs one walk over the copies. The session end and the restoration each have their own
        // and are held to the same result.
        std::function<void(DocSessionFixture&)> walk;
    };
    const Case cases[] = {
        {"the session end", true, [](DocSessionFixture& f) { f.doc.SessionStateInit(true); }},
        {"the restore of read-only copies", false,
         [](DocSessionFixture& f) {
             std::vector<std::int64_t> changed;
             EXPECT_TRUE(f.doc.SessionStateRestore(changed));
         }},
    };
    // Documents 1 and 4 stay. With gaps between the vanished ones, a walk that removed rows per
    // run of neighbours would show more than one batch.
    const std::vector<std::int64_t> gone{2, 3, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocSessionFixture f;
        ASSERT_TRUE(f.StartSession());
        ASSERT_TRUE(f.doc.Start({}));
        f.checker.CompareChecksums();
        for (std::int64_t id = 1; id <= 5; ++id) {
            const std::string name = "copy" + std::to_string(id) + ".txt";
            const QString path = f.WorkFolder() + QString::fromStdString(name);
            // A viewing copy as the program wrote it: read-only, with its checksum list.
            if (!c.checked_out) {
                WriteBytes(path, "read-only copy");
                ASSERT_TRUE(SetFileReadOnly(path.toStdString(), true));
            }
            f.KnowDocument(id, name, c.checked_out);
            f.doc.GetStateObject().AddWork(id, 1, c.checked_out, path.toStdString(),
                                           c.checked_out ? std::vector<std::uint32_t>{}
                                                         : ChecksumsOf("read-only copy"));
        }
        for (const std::int64_t id : gone)
            f.harness.engine.script.known_objects.erase(id);
        // Forgets what the setup caused in the pane, so that the counts belong to the walk alone.
        f.pane.single_deletions = 0;
        f.pane.deleted_batches.clear();

        c.walk(f);
        EXPECT_EQ(f.pane.single_deletions, 0) << "no row alone";
        std::vector<std::vector<std::int64_t>> batches = f.pane.deleted_batches;
        // Sorts within each batch but leaves the number of batches as it is: the order of the ids
        // is free, whereas two batches instead of one must fail.
        for (std::vector<std::int64_t>& batch : batches)
            std::sort(batch.begin(), batch.end());
        EXPECT_EQ(batches, std::vector<std::vector<std::int64_t>>{gone});
        for (const std::int64_t id : gone)
            EXPECT_FALSE(f.doc.GetStateObject().HasWork(id)) << id;
        EXPECT_TRUE(f.doc.GetStateObject().HasWork(1));
    }
}

// --- the reset ---

TEST(DocSessionReset, TheStateGoesAndTheWipeListIsWiped)
{
    DocSessionFixture f;
    ASSERT_TRUE(f.StartSession());
    ASSERT_TRUE(f.doc.Start({}));
    // A leftover in the copy folder is the simplest way to get something on the wipe list without
    // any work entry.
    const QString stray = f.CopyFolder() + "left.dat";
    WriteBytes(stray, "stray");
    f.doc.SessionStateInit(false);
    f.doc.ResetSession();
    EXPECT_FALSE(f.doc.HasStateObject());
    EXPECT_FALSE(f.doc.IsStarted());
    // The list is emptied once its paths are handed over, so a later reset does not queue them
    // again.
    EXPECT_TRUE(f.doc.WipeList().isEmpty());
    EXPECT_TRUE(f.Wiped(stray));
    // A session end without a started session does nothing.
    f.doc.SessionStateInit(false);
    // With no state object left, the session end has to return without using it, and nothing may
    // hold up a disconnect.
    EXPECT_TRUE(f.doc.CanDisconnect());
}

} // namespace
} // namespace vc::test::doc_session_test
