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

// Each held notice may be a message of several megabytes: past a limit of
// bytes held the notices are dropped as past the limit of their count, and
// the synchronisation runs once more. The limit is lowered to two and a half
// notices of one small object.
TEST_F(ClientNoticesDuringSync, HeldNoticesAreCappedByTheirBytesAsWellAsTheirCount)
{
    LogCapture log;
    const auto lock = [&](vellumcrest_object& o) { o.action_lock(keys_.crypto, *bob_); };
    auto seven = object_of("bob", 7, 3001);
    auto seven_locked = change_of(*seven, 3010, lock);
    const auto notice_of = [&](std::int32_t id) {
        msg_sn_modify_objects notice;
        notice.user_name = "bob";
        notice.request_id = id;
        notice.objects.push_back(seven_locked->clone());
        return notice;
    };
    struct size_sink : msg_sink
    {
        void send_message(const std::uint8_t*, std::uint32_t length) override { bytes = length; }
        std::size_t bytes = 0;
    } sink;
    auto sized = notice_of(200);
    msg::send(sized, sink);
    ASSERT_GT(sink.bytes, 0u);
    client_.set_held_object_notice_byte_limit(sink.bytes * 5 / 2);

    ASSERT_TRUE(log_in_up_to_objects());
    msg_sr_sync_objects listing;
    listing.success = true;
    listing.changed_object_ids = {7};
    ASSERT_NE(office_->answer<msg_cr_sync_objects>(listing), nullptr);
    for (std::int32_t id = 200; id < 203; ++id) {
        auto notice = notice_of(id);
        deliver(notice, id);
    }
    std::size_t held = 0;
    for (const std::string& line : log.messages())
        held += line ==
                "vellumcrest_client::handle_modify_objects_notification: object notice held until the "
                "object synchronisation ends";
    EXPECT_EQ(held, 2u);
    EXPECT_TRUE(log.contains_prefix("vellumcrest_client::handle_modify_objects_notification: more than " +
                                    std::to_string(sink.bytes * 5 / 2) + " bytes of object notices"));

    msg_sr_get_changed_objects batch;
    batch.success = true;
    batch.complete = true;
    batch.objects.push_back(seven->clone());
    batch.last_known_object_timestamp = 3001;
    ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(batch), nullptr);
    // The dropped notices are not merged; a second round brings the change.
    listing.complete = false;
    const auto again = office_->answer<msg_cr_sync_objects>(listing);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->last_known_timestamp, 3001u);
    EXPECT_FALSE(posted(0x29, 200));
}

} // namespace
} // namespace vc::test
