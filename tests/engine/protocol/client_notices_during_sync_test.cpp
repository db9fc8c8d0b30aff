// Notices of other users' changes that come while alice's client
// synchronises its objects: each waits for the synchronisation's end, so
// that none is refused for an object or a state the synchronisation has yet
// to bring, and none moves the last-known timestamp past the objects it
// still brings. A change it already brought is passed over, not refused.
#include "client_office_members_support.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/log_capture.h"

namespace vc::test {
namespace {

class ClientNoticesDuringSync : public ClientWithOfficeMembers
{
protected:
    // The whole object after act, as the office serves it once the change
    // is stored.
    std::unique_ptr<vellumcrest_object> served_after(vellumcrest_object& full, std::uint64_t timestamp,
                                                     const std::function<void(vellumcrest_object&)>& act)
    {
        std::uint32_t base = 0;
        for (const auto& audit : full.audits())
            base = std::max(base, audit->get_sequence_number());
        auto copy = full.clone();
        act(*copy);
        copy->set_timestamp(timestamp);
        for (const auto& audit : copy->audits())
            if (audit->get_sequence_number() > base)
                audit->set_time(static_cast<std::int64_t>(timestamp));
        copy->set_lock_token(0);
        return copy;
    }

    std::string lock_holder(std::int64_t object_id)
    {
        vellumcrest_object_info info;
        if (!client_.get_object_info(object_id, vellumcrest_object_info::kLock, info))
            return "(not stored)";
        return info.get_lock_username();
    }
};

TEST_F(ClientNoticesDuringSync, NoticesDuringTheObjectSynchronisationAreMergedAfterItInsteadOfRefused)
{
    LogCapture log;
    const auto lock = [&](vellumcrest_object& o) { o.action_lock(keys_.crypto, *bob_); };
    auto seven = object_of("bob", 7, 3001);
    auto nine = object_of("bob", 9, 3002);
    // 9 is served with its lock (the office fetched it after the change), 7
    // without (fetched before); 5 is new after the listing.
    auto nine_locked = change_of(*nine, 3005, lock);
    auto seven_locked = change_of(*seven, 3010, lock);
    auto five = object_of("bob", 5, 3020);

    ASSERT_TRUE(log_in_up_to_objects());
    msg_sr_sync_objects listing;
    listing.success = true;
    listing.changed_object_ids = {7, 9};
    ASSERT_NE(office_->answer<msg_cr_sync_objects>(listing), nullptr);

    msg_sn_modify_objects nine_notice;
    nine_notice.user_name = "bob";
    nine_notice.objects.push_back(std::move(nine_locked));
    deliver(nine_notice, 61);
    msg_sn_modify_objects seven_notice;
    seven_notice.user_name = "bob";
    seven_notice.objects.push_back(std::move(seven_locked));
    deliver(seven_notice, 62);
    msg_sn_create_objects five_notice;
    five_notice.user_name = "bob";
    five_notice.objects.push_back(five->clone());
    deliver(five_notice, 63);
    // Nothing merged or reported yet.
    EXPECT_FALSE(posted(0x29, 61));
    EXPECT_FALSE(posted(0x29, 62));
    EXPECT_FALSE(posted(0x26, 63));

    msg_sr_get_changed_objects batch;
    batch.success = true;
    batch.complete = true;
    batch.objects.push_back(seven->clone());
    batch.objects.push_back(served_after(*nine, 3005, lock));
    batch.last_known_object_timestamp = 3005;
    ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(batch), nullptr);
    ASSERT_TRUE((answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>()));
    ASSERT_TRUE(target_.wait_for(0x0f));

    EXPECT_EQ(client_.refused_change_counts().total(), 0u);
    std::vector<std::int64_t> ids;
    ASSERT_TRUE(client_.get_object_ids(2, ids));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 7, 9}));
    EXPECT_EQ(lock_holder(7), "bob");
    EXPECT_EQ(lock_holder(9), "bob");
    std::uint64_t objects = 0, notes = 0;
    ASSERT_TRUE(client_.get_last_known_timestamps(objects, notes));
    EXPECT_EQ(objects, 3020u);
    // The held changes the synchronisation had not brought are reported as
    // they would have been; the one it brought is passed over.
    EXPECT_TRUE(posted(0x29, 62));
    EXPECT_TRUE(posted(0x26, 63));
    EXPECT_FALSE(posted(0x29, 61));
    EXPECT_TRUE(
        log.contains("vellumcrest_client::end_object_synchronisation: held change of object 9 already "
                     "brought by the synchronisation"));
}

TEST_F(ClientNoticesDuringSync, PastTheLimitTheHeldNoticesAreDroppedAndTheSynchronisationRunsOnceMore)
{
    LogCapture log;
    const auto lock = [&](vellumcrest_object& o) { o.action_lock(keys_.crypto, *bob_); };
    auto seven = object_of("bob", 7, 3001);
    auto seven_locked = change_of(*seven, 3010, lock);

    ASSERT_TRUE(log_in_up_to_objects());
    msg_sr_sync_objects listing;
    listing.success = true;
    listing.changed_object_ids = {7};
    ASSERT_NE(office_->answer<msg_cr_sync_objects>(listing), nullptr);
    // The limit's notices are held; one more drops them all.
    for (std::size_t i = 0; i < vellumcrest_client::kHeldObjectNoticeLimit; ++i) {
        msg_sn_modify_objects notice;
        notice.user_name = "bob";
        notice.request_id = static_cast<std::int32_t>(100 + i);
        notice.objects.push_back(seven_locked->clone());
        ASSERT_TRUE(office_->send(notice));
    }
    msg_sn_modify_objects last;
    last.user_name = "bob";
    last.objects.push_back(seven_locked->clone());
    deliver(last, 99);

    msg_sr_get_changed_objects batch;
    batch.success = true;
    batch.complete = true;
    batch.objects.push_back(seven->clone());
    batch.last_known_object_timestamp = 3001;
    ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(batch), nullptr);
    // The second round starts where the first ended and brings the change.
    listing.complete = false;
    const auto again = office_->answer<msg_cr_sync_objects>(listing);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->last_known_timestamp, 3001u);
    msg_sr_get_changed_objects second;
    second.success = true;
    second.complete = true;
    second.objects.push_back(served_after(*seven, 3010, lock));
    second.last_known_object_timestamp = 3010;
    ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(second), nullptr);
    ASSERT_TRUE((answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>()));
    ASSERT_TRUE(target_.wait_for(0x0f));

    EXPECT_EQ(client_.refused_change_counts().total(), 0u);
    EXPECT_EQ(lock_holder(7), "bob");
    EXPECT_FALSE(posted(0x29, 99));
}

} // namespace
} // namespace vc::test
