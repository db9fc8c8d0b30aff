// Seeds of object keys, office data, share groups, deleted objects, private
// data and persistent state (object_seed_files.h). The signed and encrypted
// ones are made with fresh users' keys, so only their clear fields are known
// answers.
#include "engine/objects/keys/vellumcrest_object_key.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_seed_files.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

// Users with keys, made only when seeds are written.
struct SeedUsers
{
    // Declared first because members are initialised in declaration order: the initialisers of
    // officer and bob below take session.crypto, which must already exist.
    KeySession session;
    std::unique_ptr<vellumcrest_user> officer =
        make_user_with_keys(session.crypto, "officer", "officer pass");
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(session.crypto, "bob", "bob pass");
};

// Returns an unsigned group; signing is left to the caller, either on the group itself or through
// the collection that holds it. The covered flag decides whether the collection's signing gives
// the group a signature of its own.
std::unique_ptr<vellumcrest_share_group> make_group(const char* name, bool covered)
{
    auto group = std::make_unique<vellumcrest_share_group>();
    group->set_name(name);
    group->set_covered(covered);
    // The tests compare this list in its described form, "ann 4095, bob 1", so a change here needs
    // the expected texts changed and the seeds written again.
    group->get_members() = make_share_list(1, {{"ann", 4095}, {"bob", 1}});
    return group;
}

} // namespace

TEST(KeyAndStoredSeeds, ShareGroupSignedOnItsOwn)
{
    // Only a seed-writing run makes users and keys. In any other run the checks below meet the
    // seed as it was stored earlier, so a change of the format shows up as a failed read or a
    // differing field.
    if (writing_seeds()) {
        SeedUsers users;
        auto group = make_group("readers", false);
        // Signed last, once name, flag and members are set, so that the officer signs the group in
        // the state that is stored.
        group->sign(users.session.crypto, *users.officer);
        write_seed("share_group", *group);
    }
    const auto group = read_back_seed<vellumcrest_share_group>("share_group");
    // An assertion and not an expectation, because the lines below dereference the pointer and
    // must not run when the seed could not be read.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->get_name(), "readers");
    EXPECT_FALSE(group->is_covered());
    EXPECT_EQ(describe(group->get_members()), "ann 4095, bob 1");
    EXPECT_EQ(group->get_signature().signer_user_name, "officer");
}

TEST(KeyAndStoredSeeds, ShareGroupsWithACoveredAndAnOwnSignedGroup)
{
    if (writing_seeds()) {
        SeedUsers users;
        vellumcrest_share_groups groups;
        groups.set_valid(true);
        groups.add_share_group(make_group("everyone", true));
        groups.add_share_group(make_group("readers", false));
        // The one call signs the collection and also the group that is not covered. No line here
        // signs "readers" directly, yet it is expected to come back with a signature.
        groups.sign(users.session.crypto, *users.officer);
        write_seed("share_groups", groups);
    }
    const auto groups = read_back_seed<vellumcrest_share_groups>("share_groups");
    ASSERT_NE(groups, nullptr);
    EXPECT_TRUE(groups->is_valid());
    ASSERT_EQ(groups->get_share_group_count(), 2);
    // Groups keep the order in which they were added: index 0 is the covered "everyone", which
    // stays without its own signature, and index 1 is "readers".
    EXPECT_FALSE(groups->get_share_groups()[0]->get_signature().is_set);
    EXPECT_TRUE(groups->get_share_groups()[1]->get_signature().is_set);
    EXPECT_EQ(groups->get_signature().signer_user_name, "officer");
}

TEST(KeyAndStoredSeeds, ObjectKeySharedForAReader)
{
    if (writing_seeds()) {
        SeedUsers users;
        auto& crypto = users.session.crypto;
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data> object_key;
        // The fresh object key is made under the officer's local database key; sharing it below
        // then wraps it for bob's public key.
        crypto.make_symmetric_key(users.officer->get_local_database_symmetric_key(crypto), object_key);
        vellumcrest_object_key key;
        key.set_sharer_name("officer");
        key.set_recipient_name("bob");
        // Both indices are recorded by hand. The recipient's must name the same key set as the
        // public key picked below, here 0, or the record would point bob to the wrong key.
        key.set_sharer_key_index(0);
        key.set_recipient_key_index(0);
        // The wrapped key is written straight into the record. On failure the assertion leaves the
        // test before the seed is written, so no record without a key is stored.
        ASSERT_TRUE(IsOk(crypto.share_symmetric_key(object_key, users.bob->get_encryption_public_key(0),
                                                    key.get_shared_key())));
        write_seed("object_key", key);
    }
    const auto key = read_back_seed<vellumcrest_object_key>("object_key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->get_sharer_name(), "officer");
    EXPECT_EQ(key->get_recipient_name(), "bob");
    EXPECT_EQ(key->get_sharer_key_index(), 0);
    EXPECT_EQ(key->get_recipient_key_index(), 0);
    // The wrapped bytes differ each time the seed is written, so only their presence can be
    // checked.
    EXPECT_NE(key->get_shared_key().wrapped_key.GetSize(), 0u);
}

TEST(KeyAndStoredSeeds, DeletedObjectWithItsShareList)
{
    // No users are needed here: nothing is signed or encrypted, so each field set below is a known
    // answer.
    if (writing_seeds()) {
        vellumcrest_deleted_object deleted;
        deleted.set_object_id(42);
        // Timestamp and time differ by one, so a reader or writer that swaps the two fields fails
        // the checks.
        deleted.set_timestamp(1700000400);
        deleted.set_username("ann");
        deleted.set_time(1700000399);
        deleted.get_share_list() = make_share_list(3, {{"ann", 4095}, {"bob", 1}});
        write_seed("deleted_object", deleted);
    }
    const auto deleted = read_back_seed<vellumcrest_deleted_object>("deleted_object");
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->get_object_id(), 42u);
    EXPECT_EQ(deleted->get_timestamp(), 1700000400u);
    EXPECT_EQ(deleted->get_username(), "ann");
    EXPECT_EQ(deleted->get_time(), 1700000399);
    EXPECT_EQ(describe(deleted->get_share_list()), "ann 4095, bob 1");
}

TEST(KeyAndStoredSeeds, ObjectPrivateDataStoredByTheServer)
{
    if (writing_seeds()) {
        SeedUsers users;
        vellumcrest_object_private_data data;
        data.set_object_id(42);
        data.set_timestamp(1700000500);
        data.set_username("officer");
        data.set_time(1700000499);
        // The activity object merely serves as a payload that can be serialized; its text is
        // encrypted and not compared after reading.
        vellumcrest_user_activity notes;
        notes.status_text = "read later";
        // This call also records which of the officer's keys was used: the key index checked below
        // is not set anywhere else in the test.
        data.set_private_data(users.session.crypto, *users.officer, &notes);
        write_seed("object_private_data", data);
    }
    const auto data = read_back_seed<vellumcrest_object_private_data>("object_private_data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->get_object_id(), 42u);
    EXPECT_EQ(data->get_timestamp(), 1700000500u);
    EXPECT_EQ(data->get_username(), "officer");
    EXPECT_EQ(data->get_key_index(), 0);
    EXPECT_NE(data->get_encrypted_data().GetSize(), 0u);
}

TEST(KeyAndStoredSeeds, PersistentStateWithADatastream)
{
    if (writing_seeds()) {
        SeedUsers users;
        auto& crypto = users.session.crypto;
        vellumcrest_persistent_state state;
        state.set_state_id(3);
        vellumcrest_user_activity layout;
        layout.status_text = "window layout";
        // The state and the datastream key are stored separately for the officer, each with its
        // own key index; both indices are checked below.
        state.set_persistent_state(crypto, *users.officer, &layout);
        vellumcrest_persistent_state::symmetric_key stream_key;
        crypto.make_symmetric_key(users.officer->get_local_database_symmetric_key(crypto), stream_key);
        state.set_datastream_key(crypto, *users.officer, stream_key);
        ClearBuffer iv;
        crypto.make_iv(iv);
        state.set_stream_iv(iv);
        // Check value and size are plain fields set by hand. No stream of 4096 bytes exists in
        // this test, so they prove storage only, not agreement with data.
        state.set_stream_check_value(ClearBuffer("check"));
        state.set_stream_size(4096);
        write_seed("persistent_state", state);
    }
    const auto state = read_back_seed<vellumcrest_persistent_state>("persistent_state");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->get_state_id(), 3u);
    EXPECT_EQ(state->get_key_index(), 0);
    EXPECT_EQ(state->get_stream_key_index(), 0);
    // The vector is drawn anew at each writing, so its length is the only known answer.
    EXPECT_EQ(state->get_stream_iv().GetSize(), 16u);
    EXPECT_EQ(state->get_stream_check_value(), ClearBuffer("check"));
    EXPECT_EQ(state->get_stream_size(), 4096u);
}

TEST(KeyAndStoredSeeds, OfficeDataSignedByTheOfficer)
{
    if (writing_seeds()) {
        SeedUsers users;
        vellumcrest_office_data data;
        // The policy is stored as given bytes under its number; the text need not be a real
        // policy, since the test compares it only byte for byte.
        data.set_policy(12, ClearBuffer("serialized policy"));
        data.sign(users.session.crypto, *users.officer);
        write_seed("office_data", data);
    }
    const auto data = read_back_seed<vellumcrest_office_data>("office_data");
    ASSERT_NE(data, nullptr);
    // The writing code sets no presence flag itself, so this checks that office data holding a
    // signed policy reports itself as present.
    EXPECT_TRUE(data->is_present());
    EXPECT_EQ(data->get_policy_number(), 12);
    EXPECT_EQ(data->get_policy(), ClearBuffer("serialized policy"));
    EXPECT_EQ(data->get_signature().signer_user_name, "officer");
}
