// Stored state and pass phrases on a client logged in to the stand-in
// office: a state stream stored and read twice, a stop of the online session
// during a stream store or read giving false and leaving the stored stream,
// and the pass phrase operations in a one-user office provisioned as an
// administrator would, its user synchronised at the first login.
#include "end_to_end_support.h"

#include "server/store/office_provisioning.h"
#include "support/state_stream_samples.h"

#include <sstream>

namespace {

using namespace vc::test;

// Runs stored-state and pass phrase calls against a live office and checks what the client gives
// back. The state tests go through store and read, which pass the client a progress callback with
// the address of an engine pointer, so a test can have the session stopped from inside a transfer.
// The session-end test leaves its inputs in globals, because its callback receives only a bool.
// The pass phrase tests use an office of their own, which must be started before login takes its
// port from solo_.
constexpr std::int32_t kDocuments = 1;

front::State state_of(const std::string& text)
{
    front::State state;
    state.kind = kDocuments;
    state.text = text;
    return state;
}

// A null object and an object of another class both give "(no state)", since dynamic_cast of a
// null pointer is null, so callers can compare text without a null check.
std::string text_of(const std::unique_ptr<vellumcrest_serialized_object>& object)
{
    const auto* state = dynamic_cast<const front::State*>(object.get());
    return state != nullptr ? state->text : "(no state)";
}

// The progress callback's data word: the engine whose session the first
// report stops, when set.
void stop_at_first_report(std::int32_t, std::uintptr_t data, std::int32_t, std::int32_t)
{
    auto** engine = reinterpret_cast<Engine**>(data);
    // The pointer is cleared after the stop, and that writes to the caller's own variable, so
    // later reports of the same transfer do nothing.
    if (*engine != nullptr) {
        (*engine)->client.stop_online();
        *engine = nullptr;
    }
}

bool store(Engine& engine, const std::string& text, const Bytes& bytes, bool stop, bool& dropped)
{
    front::State state = state_of(text);
    // The callback writes to this local through its address, which is good only while the call
    // below runs.
    Engine* stopping = stop ? &engine : nullptr;
    std::string error;
    return engine.client.set_local_persistent_state(
        kDocuments, state, true, source_of(bytes), nullptr, &stop_at_first_report,
        reinterpret_cast<std::uintptr_t>(&stopping), dropped, error);
}

bool read(Engine& engine, Received& received, std::string& text, bool stop)
{
    std::unique_ptr<vellumcrest_serialized_object> state;
    Engine* stopping = stop ? &engine : nullptr;
    std::string error;
    const bool read = engine.client.get_local_persistent_state(
        kDocuments, state, destination(&received), &stop_at_first_report,
        reinterpret_cast<std::uintptr_t>(&stopping), error);
    // Taken whether or not the read succeeded, so a test can also check that a failed read handed
    // over no object.
    text = text_of(state);
    return read;
}

TEST_F(EndToEnd, AStateStreamIsStoredOnlineAndReadOnceThenTheObjectComesAlone)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    const Bytes bytes = noise(300 * 1024, 3);
    // Starts as true so that the check for false proves the store wrote it.
    bool dropped = true;
    ASSERT_TRUE(store(alice, "layout", bytes, false, dropped));
    EXPECT_FALSE(dropped);
    const struct
    {
        const char* what;
        bool with_stream;
    } reads[] = {{"the stream", true}, {"the object alone", false}};
    // The order of the rows matters: the first read uses up the stream, and the second finds only
    // the object, with the same text.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.what);
        Received received;
        std::string text;
        ASSERT_TRUE(read(alice, received, text, false));
        EXPECT_EQ(text, "layout");
        EXPECT_EQ(received.bytes == bytes, r.with_stream);
        EXPECT_EQ(received.ended, r.with_stream);
        EXPECT_TRUE(received.deleted);
    }
}

TEST_F(EndToEnd, StoppingTheOnlineSessionDuringAStreamGivesFalseAndKeepsTheStoredStream)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    const Bytes before = noise(800 * 1024, 4);
    bool dropped = true;
    ASSERT_TRUE(store(alice, "before", before, false, dropped));
    // Both steps act on the one stream stored above, and neither may use it up: the read at the
    // end is the first to run to completion.
    const char* steps[] = {"a read", "a store"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        if (std::string(step) == "a read") {
            Received received;
            std::string text;
            EXPECT_FALSE(read(alice, received, text, true));
            EXPECT_EQ(text, "(no state)");
            EXPECT_FALSE(received.ended);
        } else {
            // Text and bytes both differ from the stored ones, so the last read would show a store
            // that had replaced them even in part.
            EXPECT_FALSE(store(alice, "after", noise(800 * 1024, 5), true, dropped));
        }
        // The stop comes from inside a transfer, so the session's end is awaited before the same
        // engine logs in again.
        ASSERT_TRUE(alice.wait_for_end());
        ASSERT_TRUE(alice.login(port(), "alice"));
    }
    Received received;
    std::string text;
    ASSERT_TRUE(read(alice, received, text, false));
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(received.bytes == before);
}

// The session's end, when the user stops the online session: the user
// interface packs its work files into the stored state from the session-end
// callback, after the stop.
Engine* g_storing_at_end = nullptr;
// Points at a local of the test, so the callback may stay installed only while that test runs.
const Bytes* g_bytes_at_end = nullptr;
bool g_stored_at_end = false;

void store_at_session_end(bool)
{
    bool dropped = true;
    // The store must run before dropped is read, which the left-to-right order of && ensures. The
    // flag stays false if the callback never runs.
    g_stored_at_end = store(*g_storing_at_end, "at the end", *g_bytes_at_end, false, dropped) && !dropped;
}

TEST_F(EndToEnd, AStreamStoredFromTheSessionEndOfAStoppedOnlineSessionIsKept)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    const Bytes bytes = noise(800 * 1024, 6);
    g_storing_at_end = &alice;
    g_bytes_at_end = &bytes;
    g_stored_at_end = false;
    front::set_session_end_work(&store_at_session_end);
    alice.client.stop_online();
    const bool ended = alice.wait_for_end();
    // Removed before the assertion on ended, because a failed ASSERT_TRUE leaves the test at once
    // and later sessions would call back into a dead buffer.
    front::set_session_end_work(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(g_stored_at_end) << "the stop is done; the end's store runs to its end";

    ASSERT_TRUE(alice.login(port(), "alice"));
    Received received;
    std::string text;
    ASSERT_TRUE(read(alice, received, text, false));
    EXPECT_EQ(text, "at the end");
    EXPECT_TRUE(received.bytes == bytes);
}

// Offices with alice alone: one provisioned as an administrator does it
// (her record without keys yet), one whose alice holds a key set; either way
// her record reaches the client by the synchronisation of her first login.
class OneUserOffice : public EndToEnd
{
protected:
    void TearDown() override
    {
        // The clients go before the office they talk to. solo_ is still null if no start function
        // got as far as making it.
        engines_.clear();
        if (solo_)
            solo_->stop();
        EndToEnd::TearDown();
    }

    void start_provisioned()
    {
        // The two commands and the server share this folder: what init and add-user write here is
        // what the server starts on.
        const std::string store = (folder_.path() / "solo").string();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"init", "--store", store, "--office", "solo"},
              std::vector<std::string>{"add-user", "--store", store, "--user", "alice"}}) {
            // New streams for each command, so each reads the pass phrase line from its start and
            // a failure shows only its own error text.
            std::istringstream in(passphrase_of("alice") + "\n");
            std::ostringstream out;
            std::ostringstream err;
            ASSERT_EQ(vc::office::run_office_command(args, {in, out, err}, &keys_.crypto), 0) << err.str();
        }
        ASSERT_TRUE(IsOk(vc::office::office_server::start_on_folder(store, {}, solo_)));
        allow_plain_transport();
    }
    void start_with_keys()
    {
        ASSERT_TRUE(IsOk(vc::office::office_server::start_in_memory("solo", {}, solo_)));
        allow_plain_transport();
        ASSERT_TRUE(IsOk(solo_->store().add_user(*records_.at("alice"))));
    }
    // Logs alice in; her record is the only one synchronised.
    Engine& login()
    {
        Engine& alice = engine();
        EXPECT_TRUE(alice.start(solo_->port(), "alice", "solo"));
        // The names are asked for only after this event, since alice's record arrives with the
        // synchronisation.
        EXPECT_TRUE(alice.target.wait_for(0x0f));
        std::vector<std::string> names;
        EXPECT_TRUE(alice.client.get_usernames(names));
        EXPECT_EQ(names, (std::vector<std::string>{"alice"}));
        return alice;
    }

    // Declared before solo_ and so destroyed after it: the folder outlives the server that works
    // in it.
    TempDir folder_;
    std::unique_ptr<vc::office::office_server> solo_;

private:
    void allow_plain_transport()
    {
        // The settings are read, changed in one field and set back whole, which keeps the server's
        // other values.
        vc::office::office_session_settings settings = solo_->settings();
        settings.greeting.transport_security_level = 0;
        ASSERT_TRUE(IsOk(solo_->set_settings(settings)));
    }
};

TEST_F(OneUserOffice, ANewPassPhraseTravelsInTheRecordAndTheSessionKeepsItsOwn)
{
    start_provisioned();
    Engine& alice = login();
    const struct
    {
        const char* given;
        bool equal;
    } cases[] = {{"alice pass phrase", true}, {"Alice pass phrase", false}, {"alice pass phrase ", false}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that succeeds without writing it
        // fails the check.
        bool equal = !c.equal;
        ASSERT_TRUE(alice.client.check_current_user_passphrase(ObfuscatedString(c.given), equal)) << c.given;
        EXPECT_EQ(equal, c.equal) << c.given;
    }

    std::unique_ptr<vellumcrest_user> record;
    ASSERT_TRUE(alice.client.get_current_user(record));
    const ObfuscatedString fresh("a brand new pass phrase");
    // Changes only the record in hand. No request sends it, so the session still answers with the
    // old pass phrase below, while the record carries the new one.
    ASSERT_TRUE(alice.client.set_user_passphrase(*record, 90, ClearBuffer("policy"), fresh));
    ObfuscatedString current;
    ASSERT_TRUE(alice.client.get_current_user_passphrase(current));
    EXPECT_EQ(current.Compare(passphrase_of("alice").c_str()), 0);
    bool equal = true;
    ASSERT_TRUE(alice.client.check_current_user_passphrase(fresh, equal));
    EXPECT_FALSE(equal);
    ObfuscatedString carried;
    ASSERT_TRUE(record->get_protected_passphrase(carried));
    EXPECT_EQ(carried.Compare(fresh), 0);
}

TEST_F(OneUserOffice, WithNobodyElseThereIsNoCoordinatorToBringInLine)
{
    start_with_keys();
    Engine& alice = login();
    std::unique_ptr<vellumcrest_user> record;
    ASSERT_TRUE(alice.client.get_current_user(record));
    std::vector<ObfuscatedString> questions;
    std::vector<ObfuscatedString> answers;
    for (const char* q : {"first pet", "first street", "first teacher"})
        questions.emplace_back(q);
    for (const char* a : {"rex", "elm", "moore"})
        answers.emplace_back(a);
    ASSERT_TRUE(
        alice.client.split_user_encryption_master_key_for_password_reset(*record, questions, answers));
    // Makes sure there is reset data to redistribute, so that the false below does not merely come
    // from a record without any.
    ASSERT_TRUE(record->is_enrolled_in_password_reset());
    bool changed = true;
    ASSERT_TRUE(alice.client.redistribute_password_reset_data(*record, changed));
    EXPECT_FALSE(changed);
}

} // namespace
