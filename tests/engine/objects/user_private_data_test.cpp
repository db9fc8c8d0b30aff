// The user's private data: stored encrypted under a key set's private-data
// key, and read back as null (never stored, or damaged on its way back from
// the server, with a trace-log line) instead of ending the process.
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/test_users.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

// Asks for the stored object by class tag. The default is the class that options() builds; a test
// passes another tag to ask for the wrong class. The caller owns the result, which is null when
// nothing could be read.
std::unique_ptr<vellumcrest_serialized_object>
private_data_of(vellumcrest_user& user, vellumcrest_crypto_manager& crypto,
                std::uint32_t tag = vellumcrest_user_activity::kClassTag)
{
    return user.get_private_data(crypto, &vellumcrest_engine_serializer::object_builder, tag);
}

// The status text is what tells one stored object from another when it is read back.
vellumcrest_user_activity options(const char* status)
{
    vellumcrest_user_activity object;
    object.username = "alice";
    object.status_text = status;
    return object;
}

} // namespace

// Covers a user with key sets and one without. Since neither may log, a null result with an empty
// log means that nothing was stored, while damaged data gives null with a line.
TEST(UserPrivateData, AUserThatNeverStoredPrivateDataHasNoneAndLogsNothing)
{
    KeySession session;
    auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
    LogCapture log;
    EXPECT_EQ(private_data_of(*alice, session.crypto), nullptr);
    EXPECT_EQ(private_data_of(*make_user("bob"), session.crypto), nullptr);
    EXPECT_TRUE(log.messages().empty());
}

TEST(UserPrivateData, StoredPrivateDataReadsBackUnderTheKeySetThatStoredIt)
{
    KeySession session;
    auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
    auto stored = options("busy");
    alice->set_private_data(session.crypto, &stored);
    // The number is set by a separate call. It counts as a sign that data exists: a number on its
    // own is reported below as inconsistent.
    alice->set_private_data_number(1);
    // The user has one key set so far, so the data belongs to index 0.
    EXPECT_EQ(alice->get_private_data_key_index(), 0);

    // Still read with the key set that stored it once a newer one exists,
    // also from a copy read back and given the open master keys.
    alice->make_key_set(session.crypto, -1);
    auto read_back = round_trip<vellumcrest_user>(*alice);
    ASSERT_NE(read_back, nullptr);
    // Shares the opened master keys directly, so the copy needs no unlock with the pass phrase.
    read_back->master_keys() = alice->master_keys();
    for (vellumcrest_user* user : {alice.get(), read_back.get()}) {
        const auto read = private_data_of(*user, session.crypto);
        ASSERT_NE(read, nullptr);
        // The cast relies on the class tag passed by private_data_of.
        EXPECT_EQ(static_cast<const vellumcrest_user_activity&>(*read).status_text, "busy");
        EXPECT_EQ(user->get_private_data_key_index(), 0);
    }

    auto newer = options("away");
    // Storing again uses the newest key set, so the index moves from 0 to 1. Making the key set
    // alone left it at 0.
    alice->set_private_data(session.crypto, &newer);
    EXPECT_EQ(alice->get_private_data_key_index(), 1);
    const auto read = private_data_of(*alice, session.crypto);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<const vellumcrest_user_activity&>(*read).status_text, "away");
}

// Builds one user for each way the data can fail, then reads them all in one loop. The cases
// follow the stages of a read: the parts must belong together, the key index must exist, the data
// must open, and the result must be an object of the class asked for.
TEST(UserPrivateData, DamagedPrivateDataReadsAsNullWithALogLine)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto alice = make_user_with_keys(crypto, "alice", "alice pass phrase");
    auto stored = options("busy");
    alice->set_private_data(crypto, &stored);
    alice->set_private_data_number(1);
    // Has the name alice as well, because copy_private_data is fatal between different users. Its
    // own key set 0 exists, so the index passes and the failure comes on opening Alice's data.
    auto other_keys = make_user_with_keys(crypto, "alice", "other pass phrase");
    other_keys->copy_private_data(*alice);
    // Receives key index 0 with the data but has no key set at that index.
    auto no_key_sets = make_user("alice");
    no_key_sets->copy_private_data(*alice);
    auto number_only = make_user("alice");
    number_only->set_private_data_number(4);
    UserLayout layout;
    layout.private_data_number = 1;
    layout.private_data = ClearBuffer("data without its key");
    auto data_only = read_user(layout);
    ASSERT_NE(data_only, nullptr);
    // Bytes that open under Alice's key but are no serialized object.
    UserLayout unreadable_layout;
    unreadable_layout.security_level = 0;
    unreadable_layout.private_data_number = 1;
    unreadable_layout.private_data_key_index = 0;
    // A copy of Alice's key set, so index 0 in this record names the key used for the encryption
    // below.
    unreadable_layout.key_sets.push_back(std::make_unique<vellumcrest_key_set>(alice->get_key_set(0)));
    crypto.indirect_encrypt_buffer_with_symmetric_key(
        alice->get_private_data_symmetric_key(crypto, 0), ClearBuffer("not an envelope"),
        unreadable_layout.private_data_key, unreadable_layout.private_data);
    auto unreadable = read_user(unreadable_layout);
    ASSERT_NE(unreadable, nullptr);
    // With the master keys open the data can be decrypted, so this case gets as far as reading the
    // object.
    unreadable->master_keys() = alice->master_keys();

    // The user pointers are borrowed from the unique_ptr variables above, which live until the end
    // of the test.
    struct Case
    {
        const char* what;
        vellumcrest_user* user;
        std::uint32_t tag;
        const char* logged;
    };
    const Case cases[] = {
        {"a number without data", number_only.get(), vellumcrest_user_activity::kClassTag,
         "vellumcrest_user::get_private_data: inconsistent private data"},
        {"data without its key", data_only.get(), vellumcrest_user_activity::kClassTag,
         "vellumcrest_user::get_private_data: inconsistent private data"},
        {"a key index the user lacks", no_key_sets.get(), vellumcrest_user_activity::kClassTag,
         "vellumcrest_user::get_private_data: invalid key index"},
        {"data under another key", other_keys.get(), vellumcrest_user_activity::kClassTag,
         "vellumcrest_user::get_private_data: private data does not open"},
        {"data of another class", alice.get(), vellumcrest_user::kClassTag,
         "vellumcrest_user::get_private_data: private data does not read"},
        {"bytes that are no object", unreadable.get(), vellumcrest_user_activity::kClassTag,
         "vellumcrest_user::get_private_data: private data does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_EQ(private_data_of(*c.user, crypto, c.tag), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
}
