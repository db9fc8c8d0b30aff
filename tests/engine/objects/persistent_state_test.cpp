// Persistent state records: application state kept under the local user's
// local-database key, with the key of its own datastream file. Only this
// client writes them, so what does not open is a fatal error of the program,
// except through the refusing reads for records that come back from disk.
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_test_support.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

using symmetric_key = vellumcrest_persistent_state::symmetric_key;

// Only the text differs from call to call, so comparing status_text after a read is enough to tell
// which object came back.
vellumcrest_user_activity state_object(const char* text)
{
    vellumcrest_user_activity object;
    object.username = "alice";
    object.status_text = text;
    return object;
}

// The key is made in the context of the user's current local-database key, so the user must
// already have a key set. A key made before a new set is added belongs to the older one.
symmetric_key fresh_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& user)
{
    symmetric_key key;
    crypto.make_symmetric_key(user.get_local_database_symmetric_key(crypto), key);
    return key;
}

// The record as the database stores and reads it.
std::unique_ptr<vellumcrest_persistent_state> stored(vellumcrest_persistent_state& state)
{
    // Stays null if the read fails. EXPECT rather than ASSERT is used below because GoogleTest's
    // ASSERT macros need a function returning void, so a caller has to check the result before
    // using it.
    std::unique_ptr<vellumcrest_persistent_state> read;
    // Going through the serialized bytes means later checks see only what a record really saves,
    // not values left over in the object in memory.
    EXPECT_TRUE(IsOk(read_object_bytes(object_bytes(state), read)));
    return read;
}

} // namespace

// Stores under key set 0, adds set 1, reads back what set 0 wrapped, then stores again to see the
// record move to set 1. The order matters: the read must come after the new set and before the
// second store.
TEST(PersistentState, StateAndDatastreamKeyReadBackUnderTheKeySetThatStoredThem)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto alice = make_user_with_keys(crypto, "alice", "alice pass phrase");
    vellumcrest_persistent_state state;
    // A datastream key and a datastream are separate things: a new record reports no stream, and
    // its size is the kNoStream marker rather than a length.
    EXPECT_FALSE(state.has_stream());
    EXPECT_EQ(state.get_stream_size(), vellumcrest_persistent_state::kNoStream);
    state.set_state_id(3);
    auto object = state_object("window layout");
    // The object is passed by address and stays with the test, which stores the same one again
    // further down.
    state.set_persistent_state(crypto, *alice, &object);
    const symmetric_key stream_key = fresh_key(crypto, *alice);
    state.set_datastream_key(crypto, *alice, stream_key);
    // The user has one key set so far, so the state and the datastream key both record index 0.
    // Each has an index of its own because they are stored by separate calls.
    EXPECT_EQ(state.get_key_index(), 0);
    EXPECT_EQ(state.get_stream_key_index(), 0);

    // With a second set in place, the newest key is no longer the one that wrapped the record. The
    // reads below succeed only by following the index 0 kept in the record.
    alice->make_key_set(crypto, -1);
    const auto read = stored(state);
    ASSERT_NE(read, nullptr);
    // The builder turns the decrypted bytes back into an object, and the class tag says which
    // class is acceptable. That check is what makes the static_cast below valid.
    const auto state_back = read->get_persistent_state(
        crypto, *alice, &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag);
    ASSERT_NE(state_back, nullptr);
    EXPECT_EQ(static_cast<const vellumcrest_user_activity&>(*state_back).status_text, "window layout");

    // The unwrapped key opens what the original encrypted.
    ClearBuffer package;
    // The keys are compared by use, not by content: the original encrypts and the one read back
    // decrypts, so equal text shows that both hold the same key.
    crypto.encrypt_buffer_with_symmetric_key(ClearBuffer("stream bytes"), stream_key, package);
    symmetric_key key_back;
    read->get_datastream_key(crypto, *alice, key_back);
    ClearBuffer opened;
    ASSERT_TRUE(IsOk(crypto.decrypt_buffer_with_symmetric_key(package, key_back, opened)));
    EXPECT_EQ(opened, ClearBuffer("stream bytes"));

    // A key to keep lives in the context of the newest local-database key.
    state.set_persistent_state(crypto, *alice, &object);
    // A new key is needed here, since stream_key was made while set 0 was the newest and so lives
    // in the context of the older local-database key.
    state.set_datastream_key(crypto, *alice, fresh_key(crypto, *alice));
    // Storing again replaces the old index: both go from 0 to 1, the set added above.
    EXPECT_EQ(state.get_key_index(), 1);
    EXPECT_EQ(state.get_stream_key_index(), 1);
}

// GoogleTest runs suites whose names end in DeathTest before the others. Each case builds its own
// session and users in a lambda without captures, so none depends on what another left behind.
TEST(PersistentStateDeathTest, MissingOrUnreadableStateIsFatal)
{
    static const FatalCase kCases[] = {
        {"storing no object",
         [] {
             KeySession session;
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             // Alice has keys, so the null object is the only thing left that can end the program.
             vellumcrest_persistent_state().set_persistent_state(session.crypto, *alice, nullptr);
         },
         "vellumcrest_persistent_state::set_persistent_state"},
        {"storing for a user without key sets",
         [] {
             KeySession session;
             auto object = state_object("x");
             // Here the object is valid and the user is what fails: make_user gives a user without
             // key sets, so there is no local-database key to encrypt under.
             vellumcrest_persistent_state().set_persistent_state(session.crypto, *make_user("alice"),
                                                                 &object);
         },
         "vellumcrest_persistent_state::set_persistent_state"},
        {"reading a record without state",
         [] {
             KeySession session;
             // The user could decrypt, but a newly built record holds no state to decrypt.
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             (void)vellumcrest_persistent_state().get_persistent_state(
                 session.crypto, *alice, &vellumcrest_engine_serializer::object_builder, 4);
         },
         "vellumcrest_persistent_state::get_persistent_state"},
        {"reading state under another user's keys",
         [] {
             KeySession session;
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             // Same user name, different pass phrase and separately made keys. The failure
             // therefore comes from the keys and not from a difference in name.
             auto other = make_user_with_keys(session.crypto, "alice", "other pass phrase");
             vellumcrest_persistent_state state;
             auto object = state_object("x");
             state.set_persistent_state(session.crypto, *alice, &object);
             (void)state.get_persistent_state(session.crypto, *other,
                                              &vellumcrest_engine_serializer::object_builder, 4);
         },
         "vellumcrest_persistent_state::get_persistent_state"},
        {"keeping a datastream key for a user without key sets",
         [] {
             KeySession session;
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             // Two users called alice are needed: the one with key sets lets fresh_key succeed,
             // and the one without makes set_datastream_key fail. With a single keyless user the
             // program would end before reaching the method under test.
             vellumcrest_persistent_state().set_datastream_key(session.crypto, *make_user("alice"),
                                                               fresh_key(session.crypto, *alice));
         },
         "vellumcrest_persistent_state::set_datastream_key"},
        {"reading a datastream key that was never kept",
         [] {
             KeySession session;
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             symmetric_key key;
             vellumcrest_persistent_state().get_datastream_key(session.crypto, *alice, key);
         },
         "vellumcrest_persistent_state::get_datastream_key"},
        {"reading a datastream key under another user's keys",
         [] {
             KeySession session;
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             auto other = make_user_with_keys(session.crypto, "alice", "other pass phrase");
             vellumcrest_persistent_state state;
             // Only the datastream key is stored, with no state, as the two can be kept
             // independently.
             state.set_datastream_key(session.crypto, *alice, fresh_key(session.crypto, *alice));
             symmetric_key key;
             state.get_datastream_key(session.crypto, *other, key);
         },
         "vellumcrest_persistent_state::get_datastream_key"},
    };
    expect_fatal_cases(kCases);
}

namespace {

// The refusing reads, for records that come back from disk: every case the
// fatal reads above end the program for is a refusal with its reason here,
// and the outputs stay as they were.
TEST(PersistentState, RefusingReadsGiveTheReasonAndLeaveTheOutputs)
{
    KeySession session;
    auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
    auto other = make_user_with_keys(session.crypto, "alice", "other pass phrase");
    vellumcrest_persistent_state kept;
    auto object = state_object("kept");
    kept.set_persistent_state(session.crypto, *alice, &object);
    kept.set_datastream_key(session.crypto, *alice, fresh_key(session.crypto, *alice));
    // Never given state or a key, so both reads must report that nothing is stored.
    vellumcrest_persistent_state empty;

    struct Case
    {
        const char* name;
        vellumcrest_persistent_state* record;
        vellumcrest_user* user;
        std::uint32_t class_tag;
        // Otherwise a piece of text the reason must contain. State and key have separate
        // expectations because the class tag matters only to the state: asking for another class
        // refuses the state while the key still reads.
        const char* state_reason; // empty: the read succeeds
        const char* key_reason;
    };
    const Case cases[] = {
        {"own keys", &kept, alice.get(), vellumcrest_user_activity::kClassTag, "", ""},
        {"nothing kept", &empty, alice.get(), vellumcrest_user_activity::kClassTag, "no state stored",
         "no stream key stored"},
        {"other keys", &kept, other.get(), vellumcrest_user_activity::kClassTag,
         "vellumcrest_crypto_manager::", "vellumcrest_crypto_manager::"},
        {"another class", &kept, alice.get(), vellumcrest_user::kClassTag, "invalid object", ""},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<vellumcrest_persistent_state> record = stored(*c.record);
        // Starts null, so finding it still null after a refusal shows that the read left it alone.
        std::unique_ptr<vellumcrest_serialized_object> state;
        const vc::Status read = record->read_persistent_state(
            session.crypto, *c.user, &vellumcrest_engine_serializer::object_builder, c.class_tag, state);
        symmetric_key key;
        const vc::Status unwrapped = record->read_datastream_key(session.crypto, *c.user, key);
        // Looks at the first character because comparing the pointer with "" would compare
        // addresses, not text.
        if (*c.state_reason == '\0') {
            EXPECT_TRUE(read.is_ok()) << c.name << ": " << read.reason();
            // ASSERT stops the test before the next line could dereference a null state.
            ASSERT_NE(state, nullptr) << c.name;
            EXPECT_EQ(static_cast<vellumcrest_user_activity&>(*state).status_text, "kept");
        } else {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // reason must open with the reading method, and the cause may follow anywhere: under
            // other keys, a crypto manager method name comes after that prefix.
            EXPECT_EQ(read.reason().rfind("vellumcrest_persistent_state::read_persistent_state: ", 0), 0u)
                << c.name << ": " << read.reason();
            EXPECT_NE(read.reason().find(c.state_reason), std::string::npos)
                << c.name << ": " << read.reason();
            EXPECT_EQ(state, nullptr) << c.name;
        }
        if (*c.key_reason == '\0') {
            EXPECT_TRUE(unwrapped.is_ok()) << c.name << ": " << unwrapped.reason();
        } else {
            EXPECT_EQ(unwrapped.reason().rfind("vellumcrest_persistent_state::read_datastream_key: ", 0), 0u)
                << c.name << ": " << unwrapped.reason();
            EXPECT_NE(unwrapped.reason().find(c.key_reason), std::string::npos) << c.name;
        }
    }
}

} // namespace
