// The office tells a client its office data and share groups only when the
// hashes the client sends differ from the stored ones: a client's fresh
// database and a fresh office hash their empty records alike, so an office
// without office data sends none in a users round.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/database_test_support.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "office_session_harness.h"

#include <gtest/gtest.h>

namespace {

using vc::test::IsOk;

class OfficeHashes : public vc::test::OfficeSessionTest
{
};

TEST_F(OfficeHashes, AFreshDatabaseAndAFreshOfficeAgreeAndNothingIsSent)
{
    vc::test::DatabaseFolder folder;
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(
        database.open_database(folder.base(), vc::test::kType, vc::test::kOffice, vc::test::kUser, false)));
    msg_cr_sync_users request;
    database.get_local_office_data_hash(keys_.crypto, request.office_data_hash);
    database.get_local_share_groups_hash(keys_.crypto, request.share_groups_hash);

    vellumcrest_office_data data;
    std::unique_ptr<vellumcrest_share_groups> groups;
    ClearBuffer office_hash, groups_hash;
    ASSERT_TRUE(IsOk(store_->get_office_data(data, office_hash)));
    ASSERT_TRUE(IsOk(store_->get_share_groups(groups, groups_hash)));
    EXPECT_EQ(request.office_data_hash, office_hash);
    EXPECT_EQ(request.share_groups_hash, groups_hash);

    connection c = logged_in();
    for (int round = 0; round < 2; ++round) {
        request.request_id = c.client->next_request_id();
        ASSERT_TRUE(c.client->send(request));
        auto response = c.client->receive_as<msg_sr_sync_users>();
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->office_data_included) << round;
        EXPECT_FALSE(response->share_groups_included) << round;
        request.last_known_user_timestamp = store_->newest_timestamp();
    }
}

} // namespace
