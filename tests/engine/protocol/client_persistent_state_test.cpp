// The user interface's state objects and their streams through the engine
// facade, in offline sessions over a real local database: defaults, streams
// read once, cancelling, progress, the session ending mid-stream, and an
// unread stream that survives a new store that fails or a destination that
// refuses it, and a stream store refused while an earlier replace cannot be
// settled.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/state_stream_samples.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace client_persistent_state_test {

namespace {

using namespace vc::test;

// The office and owner names are given both to create_database in write_office and to the client's
// open, so they must agree or the client would not find what was just written.
constexpr const char* kOffice = "acme";
constexpr const char* kOwner = "alice";
constexpr const char* kPassphrase = "alice pass phrase";
// The tests that touch the disk look for the stream of this kind as 00000001.state, so a new
// number here needs new file names there too.
constexpr std::int32_t kDocuments = 1;
constexpr std::int32_t kProgressCode = 0x21;

// Progress reports of one call; the data word points here. The hook runs
// inside the report (with the client lock held, as the engine reports).
struct Progress
{
    // The reported values in order of arrival. Their number also tells how many reports came
    // before a cancel or the end of the session took effect.
    std::vector<std::int32_t> values;
    int wrong_calls = 0;
    // Null when nothing is to be cancelled. It is set to true again on later reports, which
    // changes nothing, since the first one already raised it.
    std::atomic<bool>* cancel_after_first = nullptr;
    // A plain function pointer, so it cannot carry a client along; end_session_now finds its
    // client through g_client instead.
    void (*hook)() = nullptr;
};

// The callback gets its context as an integer word, which is turned back into the Progress that
// word() was given. That object must therefore outlive the call that reports.
void record_progress(std::int32_t code, std::uintptr_t data, std::int32_t a, std::int32_t b)
{
    auto* progress = reinterpret_cast<Progress*>(data);
    // An unexpected code or last argument is counted rather than asserted here, and the value is
    // kept all the same. A test that cares compares wrong_calls with 0.
    if (code != kProgressCode || b != 0)
        ++progress->wrong_calls;
    progress->values.push_back(a);
    // The value is stored before the flag and the hook act, so a call that ends after its first
    // report still leaves exactly one value to check.
    if (progress->cancel_after_first != nullptr)
        progress->cancel_after_first->store(true);
    if (progress->hook != nullptr)
        progress->hook();
}

std::uintptr_t word(Progress& progress)
{
    return reinterpret_cast<std::uintptr_t>(&progress);
}

// A dynamic_cast of a null pointer gives null, so an empty result and an object of another class
// both end in the exception. The reference is valid only as long as the caller's unique_ptr holds
// the object.
const front::State& as_state(const std::unique_ptr<vellumcrest_serialized_object>& object)
{
    const auto* state = dynamic_cast<const front::State*>(object.get());
    if (state == nullptr)
        throw std::runtime_error("not a state object");
    return *state;
}

// The text is the mark by which a test recognises which store a state came from, for example "old"
// against "new".
front::State state_of(std::int32_t kind, const std::string& text)
{
    front::State state;
    state.kind = static_cast<std::uint32_t>(kind);
    state.text = text;
    return state;
}

// The owner, enabled with a pass phrase, written with the database functions.
void write_office(const std::string& base)
{
    KeySession session;
    vellumcrest_database database;
    if (!database.create_database(base, 1, kOffice, kOwner))
        throw std::runtime_error("create failed");
    auto owner = make_user_with_keys(session.crypto, kOwner, kPassphrase);
    if (!owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase)))
        throw std::runtime_error("pass phrase not set");
    // The owner's record has to be complete before write_user, because nothing here writes it a
    // second time.
    owner->set_timestamp(10);
    database.begin_transaction();
    database.write_user(*owner);
    database.commit_transaction();
    // Closed before returning, so that the client can then open the same folder as the only user
    // of the database.
    database.close();
}

// This only opens the database. The session begins with a separate start_offline, and the tests
// use the gap between the two to look at a client that is open but not ready.
bool open_client(vellumcrest_client& client, const std::string& base)
{
    return client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                       ObfuscatedString(kPassphrase));
}

// An offline session of the owner over the database below base.
bool start(vellumcrest_client& client, const std::string& base)
{
    // The callbacks are set once, before the first open. Tests that open the client again do not
    // set them again and rely on the client keeping them.
    client.set_callbacks(front::callbacks(nullptr));
    return open_client(client, base) && client.start_offline();
}

// Null except while a test wants end_session_now to act, so a hook that runs at another time does
// nothing.
vellumcrest_client* g_client = nullptr;
// Several reports may reach this hook in one call. Once the first has ended the session,
// is_offline gives false and the rest pass without effect.
void end_session_now()
{
    if (g_client != nullptr && g_client->is_offline())
        g_client->stop_offline();
}

// Each test gets a fresh fixture, and so its own folder, database and client. SetUp leaves an
// offline session running; a test that stops it must call open() and then start_offline to go on.
class ClientPersistentState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        write_office(base());
        ASSERT_TRUE(start(client_, base()));
    }
    void TearDown() override
    {
        // Cleared here as well as in the test that sets it, because a failed ASSERT leaves that
        // test early and the pointer would outlive the client it names.
        g_client = nullptr;
        // Some tests end with the session already stopped, so it is stopped only if one is still
        // running.
        if (client_.is_offline())
            client_.stop_offline();
    }
    std::string base() const { return temp_.path().string(); }
    bool open() { return open_client(client_, base()); }

    // A stream store; expects the call's result and stream-dropped flag.
    bool store(std::int32_t kind, const std::string& text, std::unique_ptr<ConstructorInputStream> source,
               bool& dropped, std::string& error, std::atomic<bool>* cancel = nullptr,
               Progress* progress = nullptr)
    {
        front::State state = state_of(kind, text);
        // The callback writes through its data word on every report, so there must be a live
        // Progress behind it even when the test did not pass one.
        Progress unused;
        Progress& p = progress != nullptr ? *progress : unused;
        return client_.set_local_persistent_state(kind, state, true, std::move(source), cancel,
                                                  &record_progress, word(p), dropped, error);
    }
    // For stores that must keep their stream. Both outputs start with wrong values, true and "x",
    // so the expectations also prove that the call resets them instead of leaving them alone.
    bool store(std::int32_t kind, const std::string& text, const Bytes& bytes)
    {
        bool dropped = true;
        std::string error = "x";
        const bool stored = store(kind, text, source_of(bytes), dropped, error);
        EXPECT_FALSE(dropped);
        EXPECT_EQ(error, "");
        return stored;
    }
    // With a null received no destination is passed at all. Otherwise the recording destination
    // notes in received what was written, whether it was ended and whether it was deleted, and can
    // be told to refuse data.
    bool read(std::int32_t kind, std::unique_ptr<vellumcrest_serialized_object>& state, Received* received,
              std::string& error, bool refuse_data = false, Progress* progress = nullptr)
    {
        // This local is destroyed only after the return expression has been evaluated, so the word
        // passed below stays valid for the whole call.
        Progress unused;
        return client_.get_local_persistent_state(
            kind, state, received ? destination(received, refuse_data) : nullptr, &record_progress,
            word(progress ? *progress : unused), error);
    }
    // Reads and expects the object alone, the destination deleted unused.
    void expect_object_alone(std::int32_t kind, const std::string& text)
    {
        Received received;
        std::unique_ptr<vellumcrest_serialized_object> state;
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps the lines
        // below from looking into a state that was not delivered.
        ASSERT_TRUE(read(kind, state, &received, error)) << text;
        EXPECT_EQ(as_state(state).text, text);
        EXPECT_TRUE(received.deleted);
        EXPECT_TRUE(received.bytes.empty());
        // The end mark is what tells an unused destination from one that received an empty stream:
        // both hold no bytes, but a stream of length 0 is still ended.
        EXPECT_FALSE(received.ended);
    }
    // Reads and expects the object with the stream's bytes.
    void expect_object_with_stream(std::int32_t kind, const std::string& text, const Bytes& bytes)
    {
        Received received;
        std::unique_ptr<vellumcrest_serialized_object> state;
        std::string error;
        ASSERT_TRUE(read(kind, state, &received, error)) << error;
        EXPECT_EQ(as_state(state).text, text);
        // Compared inside EXPECT_TRUE, so a mismatch prints the two sizes, such as 1000 of 5000,
        // instead of hundreds of kilobytes of content.
        EXPECT_TRUE(received.bytes == bytes) << received.bytes.size() << " of " << bytes.size();
        EXPECT_TRUE(received.ended);
        EXPECT_TRUE(received.deleted);
        EXPECT_EQ(error, "");
    }

    // Declared before client_ and therefore destroyed after it, so the folder still exists while
    // the client shuts down.
    TempDir temp_;
    vellumcrest_client client_;
};

// A kind without a record is not a failure: the read gives true and a state of the asked kind with
// an empty text. The old error text must be cleared as well.
TEST_F(ClientPersistentState, AKindNeverStoredGivesTheDefaultAndDeletesTheDestinationUnused)
{
    for (const std::int32_t kind : {1, 2, 3, 5}) {
        Received received;
        std::unique_ptr<vellumcrest_serialized_object> state;
        std::string error = "stale";
        ASSERT_TRUE(read(kind, state, &received, error)) << kind;
        EXPECT_EQ(as_state(state).kind, static_cast<std::uint32_t>(kind));
        EXPECT_EQ(as_state(state).text, "");
        EXPECT_EQ(error, "");
        EXPECT_TRUE(received.deleted);
        EXPECT_TRUE(received.bytes.empty());
    }
}

TEST_F(ClientPersistentState, AStreamIsReadOnceThenTheObjectComesAlone)
{
    // Empty, below one chunk, and several chunks with a ragged end.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{700 * 1024 + 7}}) {
        // The size doubles as the seed, so the content also differs from round to round and bytes
        // left over from an earlier one would show.
        const Bytes bytes = noise(size, static_cast<std::uint32_t>(size));
        ASSERT_TRUE(store(kDocuments, "with stream", bytes)) << size;
        // The first read delivers the stream and uses it up; the second finds the same object
        // without it. This holds for size 0 too, where the first read still ends the destination.
        // The next round then stores over a state whose stream is gone.
        expect_object_with_stream(kDocuments, "with stream", bytes);
        expect_object_alone(kDocuments, "with stream");
    }
}

TEST_F(ClientPersistentState, StoringWithoutAStreamRemovesTheStoredStream)
{
    ASSERT_TRUE(store(kDocuments, "first", noise(5000, 1)));
    front::State plain = state_of(kDocuments, "second");
    // The 5000 bytes of the first store are still unread here. If they stayed, the next read would
    // deliver them together with "second", an object they do not belong to.
    ASSERT_TRUE(client_.store_local_persistent_state(kDocuments, plain));
    expect_object_alone(kDocuments, "second");
}

TEST_F(ClientPersistentState, KindsKeepTheirOwnRecordsAndStreams)
{
    const Bytes documents = noise(3000, 2);
    const Bytes chat = noise(4000, 3);
    ASSERT_TRUE(store(kDocuments, "documents", documents));
    ASSERT_TRUE(store(5, "chat", chat));
    front::State messages = state_of(2, "messages");
    ASSERT_TRUE(client_.store_local_persistent_state(2, messages));
    // The reads come in another order than the stores. Reading kind 5 uses up its stream and must
    // leave the one of kind 1 in place, which is read last.
    expect_object_with_stream(5, "chat", chat);
    expect_object_alone(2, "messages");
    expect_object_with_stream(kDocuments, "documents", documents);
}

TEST_F(ClientPersistentState, CancellingWithNoStreamStoredKeepsTheObjectAlone)
{
    std::atomic<bool> cancel{false};
    Progress progress;
    // The first report raises the very flag that the store is given, so the cancel falls between
    // the first and the second chunk.
    progress.cancel_after_first = &cancel;
    bool dropped = false;
    std::string error = "stale";
    // True although the stream was given up: there was no unread stream to protect, so the object
    // is stored alone. A cancel is not an error, hence the empty text beside the dropped flag.
    EXPECT_TRUE(
        store(kDocuments, "cancelled", source_of(noise(1024 * 1024, 4)), dropped, error, &cancel, &progress));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(error, "");
    EXPECT_EQ(progress.values.size(), 1u); // the flag is read before every chunk
    expect_object_alone(kDocuments, "cancelled");
}

TEST_F(ClientPersistentState, ProgressStaysWithinThousandthsAndReachesTheEnd)
{
    // 900 KiB is enough for more than two reports in each direction, which the checks below need
    // to compare neighbouring values.
    const Bytes bytes = noise(900 * 1024, 5);
    Progress stored;
    bool dropped = false;
    std::string error;
    ASSERT_TRUE(store(kDocuments, "progress", source_of(bytes), dropped, error, nullptr, &stored));
    Progress read_back;
    Received received;
    std::unique_ptr<vellumcrest_serialized_object> state;
    ASSERT_TRUE(read(kDocuments, state, &received, error, false, &read_back));
    for (const Progress* p : {&stored, &read_back}) {
        // An ASSERT, because back() further down must not be called on an empty vector.
        ASSERT_GT(p->values.size(), 2u);
        EXPECT_EQ(p->wrong_calls, 0);
        for (std::size_t i = 0; i < p->values.size(); ++i) {
            EXPECT_GE(p->values[i], 0);
            EXPECT_LE(p->values[i], 1000);
            if (i > 0) {
                // Equal neighbours are allowed, since two reports may fall on the same thousandth;
                // only a step backwards is wrong.
                EXPECT_GE(p->values[i], p->values[i - 1]);
            }
        }
        EXPECT_EQ(p->values.back(), 1000);
    }
}

// A new stream that does not complete leaves an unread stored one, with its
// record, as it was.
TEST_F(ClientPersistentState, AnUnreadStreamSurvivesANewStoreThatDoesNotComplete)
{
    // The ways a new stream can stay incomplete. All of them must give the same result and differ
    // only in the error text, which is empty for a cancel because nothing went wrong.
    struct Case
    {
        const char* name;
        bool cancel;
        int good_chunks; // of the failing source; -1: a source that does not fail
        const char* error;
    };
    const Case cases[] = {
        {"cancelled", true, -1, ""},
        {"failing at once", false, 0, "FailingSource: read error"},
        {"failing later", false, 2, "FailingSource: read error"},
    };
    const Bytes old_bytes = noise(300 * 1024, 6);
    const Bytes new_bytes = noise(1024 * 1024, 7);
    for (const Case& c : cases) {
        // Stored anew in each round, because the check at the end of the round before has read the
        // stream and used it up. Without an unread stream the new object would be accepted and the
        // store would give true.
        ASSERT_TRUE(store(kDocuments, "old", old_bytes)) << c.name;
        std::atomic<bool> cancel{false};
        Progress progress;
        // The flag itself is passed to the store in every case, but only the first case raises it;
        // in the failing ones it stays false and the source alone stops the store.
        progress.cancel_after_first = c.cancel ? &cancel : nullptr;
        // The value -1 picks a source that delivers everything, while 0 and 2 are the numbers of
        // chunks read before the error.
        std::unique_ptr<ConstructorInputStream> source =
            c.good_chunks < 0 ? source_of(new_bytes)
                              : std::make_unique<FailingSource>(new_bytes, c.good_chunks);
        bool dropped = false;
        std::string error;
        LogCapture log;
        EXPECT_FALSE(store(kDocuments, "new", std::move(source), dropped, error, &cancel, &progress))
            << c.name;
        // The flag speaks of the new stream that was offered, not of the old one, which the read
        // below still finds whole.
        EXPECT_TRUE(dropped) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // The old text proves that the record was not replaced either. A new object beside the old
        // stream would be a mixture of two stores.
        expect_object_with_stream(kDocuments, "old", old_bytes);
    }
}

TEST_F(ClientPersistentState, AFailingSourceWithNoStreamStoredStoresTheObjectWithTheReason)
{
    bool dropped = false;
    std::string error;
    LogCapture log;
    // The source fails after one good chunk. As no older stream is at stake, the object is kept
    // and the call gives true; only dropped and the error tell that its stream is missing.
    EXPECT_TRUE(store(kDocuments, "object", std::make_unique<FailingSource>(noise(600 * 1024, 8), 1), dropped,
                      error));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(error, "FailingSource: read error");
    expect_object_alone(kDocuments, "object");
}

TEST_F(ClientPersistentState, ADestinationThatRefusesDataKeepsTheStoredStream)
{
    const Bytes bytes = noise(400 * 1024, 9);
    ASSERT_TRUE(store(kDocuments, "kept", bytes));
    Received refused;
    std::unique_ptr<vellumcrest_serialized_object> state;
    std::string error;
    LogCapture log;
    // The read fails as a whole: although the object itself could be read, no state is handed out,
    // and the destination's own message becomes the error.
    EXPECT_FALSE(read(kDocuments, state, &refused, error, true));
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(error, "RecordingDestination: disk full");
    EXPECT_TRUE(refused.deleted);
    // A stream counts as read only when it was delivered completely, so a second read with a
    // working destination gets all of it.
    expect_object_with_stream(kDocuments, "kept", bytes);
}

TEST_F(ClientPersistentState, NothingHappensOutsideAReadySession)
{
    ASSERT_TRUE(store(kDocuments, "stored", noise(2000, 10)));
    client_.stop_offline();
    // The database is available again at this point but no session runs, and that must be enough
    // for all three calls to refuse.
    ASSERT_TRUE(open()); // open, not yet started
    front::State state = state_of(kDocuments, "ignored");
    EXPECT_FALSE(client_.store_local_persistent_state(kDocuments, state));
    bool dropped = true;
    std::string error = "stale";
    EXPECT_FALSE(store(kDocuments, "ignored", source_of(noise(100, 11)), dropped, error));
    // A refusal is not a dropped stream: the flag goes from true to false, and the stale error is
    // cleared without a new reason.
    EXPECT_FALSE(dropped);
    EXPECT_EQ(error, "");
    Received received;
    std::unique_ptr<vellumcrest_serialized_object> out;
    EXPECT_FALSE(read(kDocuments, out, &received, error));
    EXPECT_EQ(out, nullptr);
    // The destination was handed over to the call, which deletes it even when it refuses at once.
    EXPECT_TRUE(received.deleted);
    ASSERT_TRUE(client_.start_offline());
    // The bytes are not kept from above but made again; the same size and seed give the same
    // noise.
    expect_object_with_stream(kDocuments, "stored", noise(2000, 10));
}

TEST_F(ClientPersistentState, NoStateKindReachesTheEnginesOwnRecord)
{
    // This id belongs to a record the database keeps for itself under the same numbering as the
    // state kinds. Plain store, stream store and read must all refuse it, or a state could
    // overwrite that record.
    const auto reserved = static_cast<std::int32_t>(vellumcrest_database::kVerifiedSignaturesStateId);
    front::State state = state_of(reserved, "over the engine's record");
    EXPECT_FALSE(client_.store_local_persistent_state(reserved, state));
    bool dropped = true;
    std::string error;
    EXPECT_FALSE(store(reserved, "over the engine's record", source_of(noise(100, 12)), dropped, error));
    Received received;
    std::unique_ptr<vellumcrest_serialized_object> out;
    EXPECT_FALSE(read(reserved, out, &received, error));
    EXPECT_EQ(out, nullptr);
}

// The session ends between two chunks (the progress report ends it, as
// another thread would while the lock is free): both calls give false.
TEST_F(ClientPersistentState, TheSessionEndingMidStreamGivesFalse)
{
    const Bytes bytes = noise(800 * 1024, 12);
    ASSERT_TRUE(store(kDocuments, "before", bytes));
    // Set only after the first store, which has to complete. From here on a Progress with the hook
    // can end the session of this client.
    g_client = &client_;

    Progress reading;
    reading.hook = &end_session_now;
    Received received;
    std::unique_ptr<vellumcrest_serialized_object> state;
    std::string error;
    EXPECT_FALSE(read(kDocuments, state, &received, error, false, &reading));
    EXPECT_EQ(state, nullptr);
    // The session ended inside the first report, so no second chunk may follow although 800 KiB
    // were to be read.
    EXPECT_EQ(reading.values.size(), 1u);
    EXPECT_TRUE(received.deleted);

    // A stopped session also leaves the client closed, so it is opened again before the next one
    // can start.
    ASSERT_TRUE(open());
    ASSERT_TRUE(client_.start_offline());
    Progress storing;
    storing.hook = &end_session_now;
    bool dropped = false;
    EXPECT_FALSE(
        store(kDocuments, "after", source_of(noise(800 * 1024, 13)), dropped, error, nullptr, &storing));
    EXPECT_EQ(storing.values.size(), 1u);
    g_client = nullptr;

    // Neither call changed what was stored.
    ASSERT_TRUE(open());
    ASSERT_TRUE(client_.start_offline());
    // The interrupted read must not have used up the stream, and the interrupted store must not
    // have replaced it.
    expect_object_with_stream(kDocuments, "before", bytes);
}

// What the user's own files on disk can hold after damage or a change of keys:
// the read refuses with a reason (never a fatal error) and keeps the stream.
TEST_F(ClientPersistentState, AStoredStreamThatDoesNotVerifyIsRefusedAndStaysStored)
{
    const Bytes bytes = noise(300 * 1024, 14);
    ASSERT_TRUE(store(kDocuments, "damaged", bytes));
    // The search relies on this kind being the only one stored and on its file name, not on the
    // folder it lies in.
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base()))
        if (entry.path().filename() == "00000001.state")
            file = entry.path();
    ASSERT_FALSE(file.empty());
    {
        // The inner block closes the file at its end, so the changed byte is on disk before the
        // client reads it.
        std::fstream damaged(file, std::ios::in | std::ios::out | std::ios::binary);
        damaged.seekg(100 * 1024);
        // Flipping the lowest bit changes the byte whatever it was, for example 0x40 to 0x41;
        // writing a fixed value might change nothing.
        const char byte = static_cast<char>(damaged.get() ^ 0x01);
        // Reading moved the position on by one, so it is set back to the same offset. A file
        // stream also needs a reposition between reading and writing.
        damaged.seekp(100 * 1024);
        damaged.put(byte);
    }
    // The second attempt shows that the first refusal neither removed the file nor left anything
    // behind that would let the stream through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Received received;
        std::unique_ptr<vellumcrest_serialized_object> state;
        std::string error;
        LogCapture log;
        EXPECT_FALSE(read(kDocuments, state, &received, error)) << attempt;
        EXPECT_EQ(state, nullptr);
        EXPECT_NE(error, "") << attempt;
        EXPECT_TRUE(received.deleted);
        // The bytes received so far are not checked, but the destination must not be ended:
        // without the end mark its content does not count as a complete stream.
        EXPECT_FALSE(received.ended);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

TEST_F(ClientPersistentState, AStreamFileBesideARecordWithoutStreamIsRefused)
{
    ASSERT_TRUE(store(kDocuments, "with stream", noise(2000, 15)));
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base()))
        if (entry.path().filename() == "00000001.state")
            file = entry.path();
    ASSERT_FALSE(file.empty());
    const std::filesystem::path aside = file.string() + ".aside";
    // The copy is taken while the record still names a stream. The plain store then replaces the
    // record and removes the file, and moving the copy back makes the pair that does not match.
    std::filesystem::copy_file(file, aside);
    front::State plain = state_of(kDocuments, "alone");
    ASSERT_TRUE(client_.store_local_persistent_state(kDocuments, plain));
    ASSERT_FALSE(std::filesystem::exists(file));
    std::filesystem::rename(aside, file);

    Received received;
    std::unique_ptr<vellumcrest_serialized_object> state;
    std::string error;
    LogCapture log;
    // The object "alone" could be read, but the leftover bytes cannot be assigned to it, so
    // nothing is delivered and the file stays where it is.
    EXPECT_FALSE(read(kDocuments, state, &received, error));
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(error, "vellumcrest_client::get_local_persistent_state: stream without a record");
    EXPECT_TRUE(received.deleted);
    EXPECT_TRUE(std::filesystem::exists(file));
}

// A note of an earlier replace that cannot be removed (here a folder in its
// place) leaves that replace unsettled: a stream store is refused with a
// reason and writes nothing, and the stored state reads back whole once the
// note can go.
TEST_F(ClientPersistentState, AStreamStoreIsRefusedWhileAnEarlierReplaceCannotBeSettled)
{
    const Bytes bytes = noise(3000, 16);
    ASSERT_TRUE(store(kDocuments, "before", bytes));
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base()))
        if (entry.path().filename() == "00000001.state")
            file = entry.path();
    ASSERT_FALSE(file.empty());
    const std::filesystem::path note = file.parent_path() / "00000001.state_replace";
    // The inner folder makes the note a folder that is not empty, which an ordinary remove cannot
    // delete. The note therefore stays for as long as the test wants.
    std::filesystem::create_directories(note / "kept");

    {
        bool dropped = true;
        std::string error;
        LogCapture log;
        EXPECT_FALSE(store(kDocuments, "after", source_of(noise(5000, 17)), dropped, error));
        // The store is refused before it touches the new stream, so nothing was dropped; the
        // initial true shows that the call sets the flag.
        EXPECT_FALSE(dropped);
        EXPECT_EQ(error, "vellumcrest_client::set_local_persistent_state: an earlier replace of the stream "
                         "could not be settled");
    }
    // A file under this name would mean that the refused store had begun to write its stream.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "00000001.state_transaction"));
    std::filesystem::remove_all(note);
    // Once the note is gone, the next call is no longer held up and the earlier state is delivered
    // whole; the store after it goes through as usual.
    expect_object_with_stream(kDocuments, "before", bytes);
    const Bytes next = noise(4000, 18);
    ASSERT_TRUE(store(kDocuments, "after", next));
    expect_object_with_stream(kDocuments, "after", next);
}

TEST_F(ClientPersistentState, AStoredStateThatDoesNotOpenOrReadIsRefused)
{
    struct Case
    {
        const char* name;
        // Works on the database files while the client has them closed, and must close its own
        // database before it returns. An ASSERT in it leaves only the function itself.
        void (*damage)(const std::string& base);
        const char* reason; // what went wrong, below the record's own prefix
    };
    const Case cases[] = {
        // Another class than callback 8 names for the kind.
        {"another class",
         [](const std::string& base) {
             KeySession session;
             std::unique_ptr<vellumcrest_database> database;
             ASSERT_TRUE(vellumcrest_database::open(database, base, 1, kOffice, kOwner).is_ok());
             ASSERT_TRUE(
                 database->set_current_local_user(kOwner, session.crypto, ObfuscatedString(kPassphrase))
                     .is_ok());
             // The record is written with alice's own keys, so it opens without trouble. What
             // fails is the class of the object found inside.
             front::Header header("not a state");
             ASSERT_TRUE(database->store_persistent_state_record(session.crypto, kDocuments, &header));
             database->close();
         },
         "invalid object"},
        // Encrypted under keys the user does not hold (same name, other keys).
        {"other keys",
         [](const std::string& base) {
             KeySession session;
             std::unique_ptr<vellumcrest_database> database;
             ASSERT_TRUE(vellumcrest_database::open(database, base, 1, kOffice, kOwner).is_ok());
             // The stranger has the owner's name, so the record seems to belong to alice, but it
             // is wrapped for a key pair she does not have.
             auto stranger = make_user_with_keys(session.crypto, kOwner, "other pass phrase");
             front::State state = state_of(kDocuments, "foreign");
             // Put together by hand, because it has to be encrypted for the stranger, who is not a
             // user of this database.
             vellumcrest_persistent_state record;
             record.set_state_id(kDocuments);
             record.set_persistent_state(session.crypto, *stranger, &state);
             database->begin_transaction();
             database->write_persistent_state(record);
             database->commit_transaction();
             database->close();
         },
         "can't unwrap key"},
    };
    for (const Case& c : cases) {
        // A good record first replaces the one the case before has damaged, so each case starts
        // from a state that can be read.
        front::State plain = state_of(kDocuments, "good");
        ASSERT_TRUE(client_.store_local_persistent_state(kDocuments, plain)) << c.name;
        client_.stop_offline();
        c.damage(base());
        ASSERT_TRUE(open()) << c.name;
        ASSERT_TRUE(client_.start_offline()) << c.name;
        Received received;
        std::unique_ptr<vellumcrest_serialized_object> state;
        std::string error;
        LogCapture log;
        EXPECT_FALSE(read(kDocuments, state, &received, error)) << c.name;
        EXPECT_EQ(state, nullptr) << c.name;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // error begins with the prefix.
        EXPECT_EQ(error.rfind("vellumcrest_persistent_state::read_persistent_state: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(received.deleted) << c.name;
    }
}

// Misuse by the program itself: a stream store without its source, and a
// stored stream read with nowhere to write it.
TEST(ClientPersistentStateMisuse, IsFatal)
{
    // If the setup of a case fails it returns early, without the fatal error that the case names.
    // A setup problem is therefore not mistaken for the expected result.
    static const FatalCase cases[] = {
        {"a stream store without a source",
         [] {
             TempDir temp;
             write_office(temp.path().string());
             vellumcrest_client client;
             if (!start(client, temp.path().string()))
                 return;
             front::State state = state_of(kDocuments, "x");
             bool dropped = false;
             std::string error;
             // The flag says that a stream comes with the object while the source is null, a
             // contradiction that only the calling program can cause.
             client.set_local_persistent_state(kDocuments, state, true, nullptr, nullptr, nullptr, 0, dropped,
                                               error);
         },
         "vellumcrest_client::set_local_persistent_state"},
        {"a stored stream read without a destination",
         [] {
             TempDir temp;
             write_office(temp.path().string());
             vellumcrest_client client;
             if (!start(client, temp.path().string()))
                 return;
             front::State state = state_of(kDocuments, "x");
             const Bytes bytes = noise(100, 1);
             bool dropped = false;
             std::string error;
             if (!client.set_local_persistent_state(kDocuments, state, true, source_of(bytes), nullptr,
                                                    nullptr, 0, dropped, error))
                 return;
             std::unique_ptr<vellumcrest_serialized_object> out;
             // The store above left an unread stream of 100 bytes, so there is something to
             // deliver when the null destination is passed.
             client.get_local_persistent_state(kDocuments, out, nullptr, nullptr, 0, error);
         },
         "vellumcrest_client::get_local_persistent_state"},
    };
    expect_fatal_cases(cases);
}

} // namespace

} // namespace client_persistent_state_test
