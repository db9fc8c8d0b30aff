#pragma once
// A database whose current local user is alice, beside bob (a stored member
// with keys) and carol (stored, never logged in, so without keys), and a
// stand-in server: what a builder makes is numbered and stamped as the
// server would, then merged into the stored object and written, as the
// client engine does with the server's answer. Objects are created through
// the database's own create_object_change.
#include "database_test_support.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/object_action_test_support.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr std::uint32_t kObjectType = 3;
inline constexpr std::uint32_t kMetadataType = 7;

using audit_action = vellumcrest_audit_action;
using action_list = std::vector<audit_action>;

inline std::uint32_t header_class(std::uint32_t)
{
    return vellumcrest_global_values::kClassTag;
}

inline std::uint32_t activity_class(std::uint32_t)
{
    return vellumcrest_user_activity::kClassTag;
}

inline std::uint32_t version_metadata_class(std::uint32_t, std::uint32_t)
{
    return vellumcrest_user_activity::kClassTag;
}

inline vellumcrest_global_values header_object(const std::string& text)
{
    vellumcrest_global_values header;
    header.set_username(text);
    return header;
}

inline vellumcrest_user_activity activity_object(const std::string& text)
{
    vellumcrest_user_activity activity;
    activity.username = "alice";
    activity.status_text = text;
    return activity;
}

inline action_list actions_of(const vellumcrest_object& object)
{
    action_list out;
    for (const auto& audit : object.audits())
        out.push_back(static_cast<audit_action>(audit->get_action_code()));
    return out;
}

// Public, so that tables of cases can drive the fixture.
class ChangeBuildersTest : public ::testing::Test
{
public:
    using change_ptr = std::unique_ptr<vellumcrest_object>;

    void SetUp() override
    {
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
        add_person(kUser, true);
        add_person("bob", true);
        add_person("carol", false);
        act_as(kUser);
    }

    void TearDown() override { database_.set_current_local_user(nullptr); }

    vellumcrest_crypto_manager& crypto() { return session_.crypto; }
    vellumcrest_user& person(const std::string& name) { return *people_.at(name); }
    void act_as(const std::string& name) { database_.set_current_local_user(person(name).clone()); }

    vellumcrest_object_unique_id unique_id(const std::string& text)
    {
        vellumcrest_object_unique_id id;
        id.calculate(0, crypto(), {text});
        return id;
    }

    // alice manages, bob authors.
    static vellumcrest_object_share_list members()
    {
        return make_share_list(
            {{kUser, vc::share_permission::kManager}, {"bob", vc::share_permission::kAuthor}});
    }

    // A new object made by alice and merged as the server returns it.
    std::uint64_t create_object(const std::string& header_text = "header")
    {
        auto header = header_object(header_text);
        auto metadata = activity_object("metadata");
        change_ptr change;
        EXPECT_TRUE(IsOk(database_.create_object_change(crypto(), kKeyTimestamp, members(), kObjectType,
                                                        &header, &metadata, unique_id(header_text),
                                                        kMetadataType, nullptr, false, change)));
        const std::uint64_t object_id = next_object_id_++;
        change->set_object_id(object_id);
        server_returns(*change);
        return object_id;
    }

    // The change as the server sends it back: stamped, then merged into the
    // stored object (a new one for a Create) and written. to_requester
    // false: the same change as another client receives it (the lock token
    // belongs to the requesting client alone).
    void server_returns(vellumcrest_object& change, bool to_requester = true)
    {
        change.set_timestamp(++server_timestamp_);
        change.set_audit_timestamps(++server_time_);
        if (!to_requester)
            change.set_lock_token(0);
        const auto stored = database_.fetch_object(change.get_object_id());
        std::unique_ptr<vellumcrest_object> target =
            stored ? stored->clone() : std::make_unique<vellumcrest_object>();
        bool versions_removed = false;
        ASSERT_TRUE(
            IsOk(target->merge_change(crypto(), database_.users(), &database_.fetch_current_local_user(),
                                      change, false, versions_removed)));
        database_.begin_transaction();
        database_.write_object(*target);
        database_.commit_transaction();
        merge_into_bobs_replica(change);
    }

    // What every replica of the object must agree on: all but what is local
    // to one client (key records, local object key, lock token, synchronized
    // sizes).
    static std::string shared_state(const vellumcrest_object& object)
    {
        auto copy = object.clone();
        copy->object_keys().clear();
        copy->local_object_key() = ClearBuffer();
        copy->set_local_key_index(vellumcrest_object::kNoKeyIndex);
        copy->set_lock_token(0);
        for (auto& version : copy->versions())
            version->set_synchronized_datastream_size(0);
        return serialized(*copy);
    }

    // bob's client receives every change the server sends alice's, without
    // her lock token; its copy must end up as alice's stored one.
    void expect_replicas_agree(std::uint64_t object_id)
    {
        const auto record = database_.fetch_object(object_id);
        ASSERT_TRUE(record);
        ASSERT_EQ(bob_replicas_.count(object_id), 1u);
        EXPECT_TRUE(shared_state(*record) == shared_state(*bob_replicas_.at(object_id)))
            << "the replicas differ after merging the same changes";
    }

    // A builder's change sent and merged; fails the test when it refused.
    template <typename Builder> void apply(Builder&& builder)
    {
        change_ptr change;
        const vc::Status status = builder(change);
        ASSERT_TRUE(IsOk(status));
        ASSERT_NE(change, nullptr);
        server_returns(*change);
    }

    std::unique_ptr<vellumcrest_object> stored(std::uint64_t object_id)
    {
        const auto record = database_.fetch_object(object_id);
        return record ? record->clone() : nullptr;
    }

    // Locks held in each way the builders tell apart.
    void lock_by_this_client(std::uint64_t id)
    {
        apply([&](change_ptr& c) { return database_.lock_object_change(crypto(), id, c); });
    }
    void lock_by_other_client_of_alice(std::uint64_t id) { lock_as(kUser, id); }
    void lock_by_bob(std::uint64_t id) { lock_as("bob", id); }

    // A complete first version, uploaded in one chunk; the lock given back.
    std::uint32_t add_complete_version(std::uint64_t id, const std::string& text)
    {
        lock_by_this_client(id);
        auto metadata = activity_object(text);
        std::uint32_t version_id = 0;
        apply([&](change_ptr& c) {
            return database_.create_version_change(crypto(), id, kMetadataType, 0, &metadata, version_id,
                                                   true, c);
        });
        upload_last_chunk(id, version_id, false);
        return version_id;
    }

    // An object with a complete first version, locked here again, whose
    // second version is made and not yet uploaded; that version's id.
    std::uint32_t start_second_version(std::uint64_t id)
    {
        const std::uint32_t first = add_complete_version(id, "first");
        lock_by_this_client(id);
        auto metadata = activity_object("second");
        std::uint32_t second = 0;
        apply([&](change_ptr& c) {
            return database_.create_version_change(crypto(), id, kMetadataType, first, &metadata, second,
                                                   true, c);
        });
        return second;
    }

    void upload_last_chunk(std::uint64_t id, std::uint32_t version_id, bool keep_lock)
    {
        const ClearBuffer check_a(4, "chka");
        const ClearBuffer check_b(4, "chkb");
        apply([&](change_ptr& c) {
            return database_.upload_version_chunk_change(crypto(), id, version_id, check_a, check_b, 64, true,
                                                         45000.0, keep_lock, c);
        });
    }

    vc::Status info_of(std::uint64_t id, bool skip, std::uint32_t flags, vellumcrest_object_info& info,
                       std::int32_t key_lifetime = -1)
    {
        return database_.fetch_object_info(crypto(), key_lifetime, id, skip, flags, info,
                                           &vellumcrest_engine_serializer::object_builder, header_class,
                                           activity_class, version_metadata_class, activity_class);
    }

    KeySession session_;
    DatabaseFolder folder_;
    vellumcrest_database database_;

private:
    void add_person(const std::string& name, bool with_keys)
    {
        auto user = with_keys ? make_user_with_keys(session_.crypto, name, (name + " pass phrase").c_str())
                              : make_user(name);
        user->set_timestamp(kKeysStamped);
        user->set_enabled(true);
        auto stored = user->clone_public();
        database_.begin_transaction();
        database_.write_user(*stored);
        database_.commit_transaction();
        people_[name] = std::move(user);
    }

    void merge_into_bobs_replica(const vellumcrest_object& change)
    {
        auto copy = change.clone();
        copy->set_lock_token(0);
        auto& replica = bob_replicas_[change.get_object_id()];
        if (!replica)
            replica = std::make_unique<vellumcrest_object>();
        bool versions_removed = false;
        EXPECT_TRUE(IsOk(replica->merge_change(crypto(), database_.users(), &person("bob"), *copy, false,
                                               versions_removed)));
    }

    void lock_as(const std::string& name, std::uint64_t id)
    {
        act_as(name);
        change_ptr change;
        ASSERT_TRUE(IsOk(database_.lock_object_change(crypto(), id, change)));
        act_as(kUser);
        server_returns(*change, false);
    }

    std::map<std::string, std::unique_ptr<vellumcrest_user>> people_;
    std::map<std::uint64_t, std::unique_ptr<vellumcrest_object>> bob_replicas_;
    std::uint64_t next_object_id_ = 100;
    std::uint64_t server_timestamp_ = 10;
    std::int64_t server_time_ = 1700000000;
};

} // namespace vc::test
