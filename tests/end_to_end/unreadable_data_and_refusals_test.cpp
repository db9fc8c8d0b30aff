// Outside data the client cannot read, and refusals the user must read,
// between engines and the stand-in office: private data that does not open
// leaves its object answered without it, office data whose policy does not
// read is refused on arrival, a stored copy that no longer reads ends the
// session (never the process), and a share-list change that cannot be built
// reaches the callback with its reason.
#include "end_to_end_support.h"

#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "support/share_list_samples.h"

#include <algorithm>
#include <thread>

namespace vc::test {
namespace {

class UnreadableDataEndToEnd : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        // olga, the office's security officer, signs its office data.
        olga_ = make_user_with_keys(keys_.crypto, "olga", passphrase_of("olga").c_str());
        olga_->set_enabled(true);
        olga_->set_security_officer(true);
        ASSERT_TRUE(IsOk(server_->store().add_user(*olga_)));
        // newbie has never logged in: no key set to receive an object key.
        auto newbie = make_user("newbie");
        newbie->set_enabled(true);
        ASSERT_TRUE(IsOk(newbie->change_passphrase(keys_.crypto, -1, 0,
                                                   ObfuscatedString(passphrase_of("newbie").c_str()))));
        ASSERT_TRUE(IsOk(server_->store().add_user(*newbie)));
    }

    // Office data signed by olga whose policy is the bytes given.
    void put_office_policy(const ClearBuffer& policy)
    {
        vellumcrest_office_data data;
        data.set_policy(0, policy);
        data.sign(keys_.crypto, *olga_);
        ASSERT_TRUE(IsOk(server_->store().put_office_data(data)));
    }
    static ClearBuffer readable_policy(std::int32_t key_expiry_months)
    {
        front::OfficePolicy policy;
        policy.key_expiry_months = key_expiry_months;
        ClearBuffer bytes;
        serialize_object_to_array(&policy, bytes);
        return bytes;
    }
    static std::int32_t stored_key_expiry(Engine& engine)
    {
        std::int32_t level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        vellumcrest_digital_signature signature;
        if (!engine.client.get_local_office_data(level, policy, signature))
            return -100;
        const auto* office = dynamic_cast<const front::OfficePolicy*>(policy.get());
        return office != nullptr ? office->key_expiry_months : -200;
    }

    std::unique_ptr<vellumcrest_user> olga_;
};

TEST_F(UnreadableDataEndToEnd, PrivateDataThatDoesNotOpenLeavesTheObjectAnsweredWithoutIt)
{
    const std::int64_t id = put_objects(1).front();
    // A record under alice's name that only carol's keys open.
    auto note = make_office_private_data(keys_.crypto, *records_.at("carol"), static_cast<std::uint64_t>(id),
                                         0, "carol's note");
    note->set_username("alice");
    ASSERT_TRUE(IsOk(server_->store().put_private_data(*note)));

    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    vellumcrest_object_info info;
    ASSERT_TRUE(alice.client.get_object_info(
        id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kPrivateData, info));
    EXPECT_TRUE(info.has(vellumcrest_object_info::kHeaderObject));
    EXPECT_FALSE(info.has(vellumcrest_object_info::kPrivateData));
    EXPECT_EQ(info.private_data_object, nullptr);
    EXPECT_TRUE(alice.client.is_online()) << "the session goes on";
}

TEST_F(UnreadableDataEndToEnd, APolicyThatDoesNotReadIsRefusedAndAStoredOneThatNoLongerReadsEndsTheSession)
{
    put_office_policy(readable_policy(7));
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    EXPECT_EQ(stored_key_expiry(alice), 7);
    alice.end();

    // Well signed, but no policy this program reads: refused, the stored one kept.
    put_office_policy(ClearBuffer("not a policy object"));
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    EXPECT_EQ(stored_key_expiry(alice), 7);
    alice.end();

    // A program whose policy class changed meanwhile cannot read the stored
    // copy: the login ends with the reason and the process goes on.
    vellumcrest_client_callbacks callbacks = alice.client.get_callbacks();
    callbacks.office_options_class = [] { return front::UserOptions::kClassTag; };
    alice.client.set_callbacks(callbacks);
    ASSERT_TRUE(alice.start(port(), "alice"));
    ASSERT_TRUE(alice.wait_for_end());
    const std::vector<std::int32_t> codes = alice.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0f), 0) << "the login never completed";
    EXPECT_EQ(alice.client.get_session_end_reason().rfind("the stored office data does not read: ", 0), 0u)
        << alice.client.get_session_end_reason();
}

TEST_F(UnreadableDataEndToEnd, AShareListChangeThatCannotBeBuiltReachesTheCallbackWithItsReason)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    front::Header header("plans");
    front::Metadata metadata("metadata");
    vellumcrest_client::create_parameters creation(1);
    creation[0].user_directory_timestamp = kOfficeKeyTimestamp;
    creation[0].object_kind = 2;
    creation[0].lock_after_creation = true;
    creation[0].header = &header;
    creation[0].metadata = &metadata;
    creation[0].unique_id.reset(); // messages have none
    creation[0].share_list = make_share_list({{"alice", share_permission::kManager}});
    creation[0].first_version_value = 2;
    std::int32_t request_id = -1;
    ASSERT_TRUE(alice.client.enqueue_create_objects(creation, request_id));
    const front::Event created = answer_to(alice, request_id);
    ASSERT_EQ(created.code, 0x11);
    std::unique_ptr<vellumcrest_client_request_data> data;
    ASSERT_TRUE(alice.client.pop_request_data(created.b, data));
    ASSERT_EQ(data->object_ids.size(), 1u);
    const std::int64_t id = data->object_ids.front();

    vellumcrest_client::share_list_parameters sharing(1);
    sharing[0].user_directory_timestamp = kOfficeKeyTimestamp;
    sharing[0].object_id = id;
    sharing[0].share_list =
        make_share_list({{"alice", share_permission::kManager}, {"newbie", share_permission::kReader}});
    ASSERT_TRUE(alice.client.enqueue_modify_object_share_lists(sharing, request_id));
    const front::Event refused = answer_to(alice, request_id);
    ASSERT_EQ(refused.code, 0x12);
    ASSERT_NE(refused.b, -1) << "the refusal carries its reason";
    ASSERT_TRUE(alice.client.pop_request_data(refused.b, data));
    EXPECT_EQ(data->text,
              "vellumcrest_object::check_readers_can_receive_key: \"newbie\" has not logged in yet "
              "and cannot receive the object");

    // Nothing reached the office: its copy is shared with alice alone.
    std::unique_ptr<vellumcrest_object> at_office;
    ASSERT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), at_office)));
    ASSERT_NE(at_office, nullptr);
    EXPECT_EQ(at_office->share_list().get_entry_count(), 1);
}

} // namespace
} // namespace vc::test
