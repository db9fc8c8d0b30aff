// Typed records and user lookups of an open database.
#include "database_test_support.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/status_assertions.h"
#include "support/test_crypto_session.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vc::test::IsOk;
using vc::test::kOffice;
using vc::test::kType;
using vc::test::kUser;

class DatabaseRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    }

    void store_user(const std::string& name, bool enabled)
    {
        auto user = vc::test::make_user(name);
        user->set_enabled(enabled);
        database_.begin_transaction();
        database_.write_user(*user);
        database_.commit_transaction();
    }

    vc::test::DatabaseFolder folder_;
    vellumcrest_database database_;
};

TEST_F(DatabaseRecords, UsersAreClonesAndUnknownNamesAreReportedNotFatal)
{
    store_user("bob", true);
    store_user("carol", false);
    EXPECT_EQ(database_.fetch_user("dave"), nullptr);
    auto bob = database_.fetch_user("bob");
    ASSERT_NE(bob, nullptr);
    bob->set_enabled(false);
    EXPECT_TRUE(database_.fetch_user("bob")->is_enabled()) << "a clone's change reached the stored user";

    bool exists = true;
    bool enabled = true;
    database_.is_user_enabled("dave", exists, enabled);
    EXPECT_FALSE(exists);
    EXPECT_FALSE(enabled);
    database_.is_user_enabled("bob", exists, enabled);
    EXPECT_TRUE(exists);
    EXPECT_TRUE(enabled);
    database_.is_user_enabled("carol", exists, enabled);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(enabled);

    const auto safe = database_.get_safe_user("bob");
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(safe->get_username(), "bob");
    {
        vc::test::LogCapture log;
        EXPECT_EQ(database_.find_safe_user("dave"), nullptr);
        const auto messages = log.messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(),
                            "vellumcrest_database::find_safe_user: user not found"),
                  messages.end());
    }
    EXPECT_NE(database_.find_safe_user("carol"), nullptr);
    EXPECT_EQ(database_.users().fetch_user("dave"), nullptr);
    const auto through_source = database_.users().fetch_user("bob");
    ASSERT_NE(through_source, nullptr);
    EXPECT_EQ(through_source->get_username(), "bob");
    EXPECT_EXIT(
        {
            vc::test::log_to_stderr();
            database_.get_safe_user("dave");
        },
        ::testing::ExitedWithCode(255), "user not found");
}

TEST_F(DatabaseRecords, UserNamesComeInByteOrderAndCaseMakesTwoUsers)
{
    for (const char* name : {"bob", "Bob", "alice2", "\xC3\xA9mile"})
        store_user(name, true);
    std::vector<std::string> names;
    database_.fetch_usernames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Bob", "alice2", "bob", "\xC3\xA9mile"}));

    const auto upper = vc::test::make_user("Bob");
    const auto lower = vc::test::make_user("bob");
    const auto accent = vc::test::make_user("\xC3\xA9mile");
    const vellumcrest_user* a = upper.get();
    const vellumcrest_user* b = lower.get();
    const vellumcrest_user* c = accent.get();
    EXPECT_LT(CompareUsersByName(&a, &b), 0);
    EXPECT_GT(CompareUsersByName(&c, &b), 0);
    EXPECT_EQ(CompareUsersByName(&b, &b), 0);
}

TEST_F(DatabaseRecords, OfficeDataKeepsItsRecordNumber)
{
    const std::uint32_t before = database_.index().office_data_record();
    auto data = database_.fetch_office_data();
    database_.begin_transaction();
    database_.write_office_data(*data);
    database_.commit_transaction();
    EXPECT_EQ(database_.index().office_data_record(), before);
}

TEST_F(DatabaseRecords, ObjectsMatchByTheirWholeUniqueId)
{
    vc::test::CryptoSession session;
    vellumcrest_object first;
    first.set_object_id(11);
    first.unique_id().calculate(0, session.crypto(), {"acme", "a.txt"});
    vellumcrest_object second;
    second.set_object_id(12);
    second.unique_id().calculate(0, session.crypto(), {"acme", "b.txt"});
    vellumcrest_object nameless;
    nameless.set_object_id(13);
    nameless.unique_id().reset();
    database_.begin_transaction();
    database_.write_object(first);
    database_.write_object(second);
    database_.write_object(nameless);
    database_.commit_transaction();

    vellumcrest_object_unique_id wanted;
    wanted.calculate(0, session.crypto(), {"acme", "b.txt"});
    EXPECT_EQ(database_.fetch_matching_object_unique_id(wanted), 12u);
    wanted.calculate(0, session.crypto(), {"acme", "c.txt"});
    EXPECT_EQ(database_.fetch_matching_object_unique_id(wanted), 0u);
    wanted.reset();
    EXPECT_EQ(database_.fetch_matching_object_unique_id(wanted), 0u);
    EXPECT_EQ(database_.index().approximations().size(), 2u) << "a null unique id is not indexed";

    database_.begin_transaction();
    database_.remove_object(12);
    database_.remove_object(99); // not stored: nothing changes
    database_.commit_transaction();
    EXPECT_FALSE(database_.fetch_object(12));
    ASSERT_TRUE(database_.fetch_object(11));
    EXPECT_EQ(database_.fetch_object(11)->get_object_id(), 11u);
}

TEST_F(DatabaseRecords, RemovingCachedVersionsKeepsTheKeptOne)
{
    database_.begin_transaction();
    for (std::uint32_t version = 1; version <= 3; ++version) {
        vellumcrest_cached_reconstructed_version record;
        record.object_id = 7;
        record.version_id = version;
        database_.write_cached_reconstructed_version(record);
    }
    std::vector<std::uint32_t> removed;
    database_.remove_cached_reconstructed_versions(7, 2, removed);
    database_.commit_transaction();
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_FALSE(database_.fetch_cached_reconstructed_version(7, 1));
    EXPECT_TRUE(database_.fetch_cached_reconstructed_version(7, 2));
    EXPECT_FALSE(database_.fetch_cached_reconstructed_version(7, 3));
}

TEST_F(DatabaseRecords, PersistentStateIsReplacedUnderItsNumber)
{
    vellumcrest_persistent_state state;
    state.set_state_id(4);
    database_.begin_transaction();
    database_.write_persistent_state(state);
    database_.commit_transaction();
    const std::uint32_t number = database_.index().lookup_persistent_state_record(4);
    database_.begin_transaction();
    database_.write_persistent_state(state);
    database_.commit_transaction();
    EXPECT_EQ(database_.index().lookup_persistent_state_record(4), number);
    ASSERT_NE(database_.fetch_persistent_state(4), nullptr);
    EXPECT_EQ(database_.fetch_persistent_state(5), nullptr);
}

} // namespace

namespace {

TEST_F(DatabaseRecords, ApplicationStateReadsBackForTheCurrentLocalUser)
{
    vc::test::KeySession session;
    auto& crypto = session.crypto;
    database_.set_current_local_user(vc::test::make_user_with_keys(crypto, kUser, "alice pass phrase"));
    vellumcrest_user& alice = database_.fetch_current_local_user();
    vellumcrest_user_activity layout;
    layout.username = kUser;
    layout.status_text = "window layout";

    using key = vellumcrest_database::symmetric_key;
    std::unique_ptr<vellumcrest_serialized_object> state;
    ClearBuffer check("untouched");
    ClearBuffer iv;
    key stream_key;
    std::uint64_t size = 0;
    EXPECT_FALSE(database_.get_local_persistent_state_object(
        crypto, 1, &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag,
        state, check, stream_key, iv, size));
    EXPECT_EQ(check, ClearBuffer("untouched"));

    ASSERT_TRUE(database_.store_persistent_state_record(crypto, 1, &layout));
    ASSERT_TRUE(database_.get_local_persistent_state_object(
        crypto, 1, &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag,
        state, check, stream_key, iv, size));
    EXPECT_EQ(size, vellumcrest_persistent_state::kNoStream);
    EXPECT_EQ(check.GetSize(), 0u);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(static_cast<vellumcrest_user_activity&>(*state).status_text, "window layout");

    key original;
    crypto.make_symmetric_key(alice.get_local_database_symmetric_key(crypto), original);
    const std::uint32_t number = database_.index().lookup_persistent_state_record(1);
    ASSERT_TRUE(database_.set_local_persistent_state(ClearBuffer("check"), crypto, 1, &layout, original,
                                                     ClearBuffer("0123456789abcdef"), 4096));
    EXPECT_EQ(database_.index().lookup_persistent_state_record(1), number)
        << "replaced under the same number";
    ASSERT_TRUE(database_.get_local_persistent_state_object(
        crypto, 1, &vellumcrest_engine_serializer::object_builder, vellumcrest_user_activity::kClassTag,
        state, check, stream_key, iv, size));
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(check, ClearBuffer("check"));
    EXPECT_EQ(iv, ClearBuffer("0123456789abcdef"));
    ClearBuffer package;
    crypto.encrypt_buffer_with_symmetric_key(ClearBuffer("stream bytes"), original, package);
    ClearBuffer opened;
    ASSERT_TRUE(IsOk(crypto.decrypt_buffer_with_symmetric_key(package, stream_key, opened)));
    EXPECT_EQ(opened, ClearBuffer("stream bytes"));
    // The user's keys refer to the session, which ends first.
    database_.set_current_local_user(nullptr);
}

} // namespace
