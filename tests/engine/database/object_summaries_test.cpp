// The lock and version summaries of many stored objects read together: each
// as the snapshot with the lock and the version summary shows it when no
// signature is checked, in the order asked, and stored false wherever that
// snapshot is refused.
#include "change_builders_support.h"

#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vc::test {
namespace {

constexpr std::uint32_t kSummaryFlags =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;

std::string describe(const vellumcrest_object_summary& s)
{
    std::ostringstream out;
    out << s.object_id << (s.stored ? " stored" : " absent") << " type " << s.object_type << " ts "
        << s.timestamp << " lock " << s.is_locked << s.is_locked_locally << s.is_locked_remotely << " "
        << s.lock_user_name << " " << s.lock_time << " versions " << s.last_complete_version_id << " "
        << s.last_complete_version_creator_name << " " << s.last_complete_version_create_time << " "
        << s.current_version_id << " " << s.has_incomplete_version << " " << s.current_version_time << " "
        << s.is_uploading << " " << s.last_synchronized_version_id << " " << s.is_unsynchronized << " "
        << s.transfer_fraction << " " << s.is_synchronizing << " " << s.versions_size << " "
        << s.unsynchronized_versions_size;
    return out.str();
}

TEST_F(ChangeBuildersTest, SummariesOfManyObjectsAnswerAsTheirUncheckedSnapshotsDo)
{
    const std::uint64_t plain = create_object("plain");
    const std::uint64_t versioned = create_object("versioned");
    add_complete_version(versioned, "first");
    const std::uint64_t mine = create_object("mine");
    lock_by_this_client(mine);
    const std::uint64_t bobs = create_object("bobs");
    lock_by_bob(bobs);
    // Not authentic: a byte of its metadata changed.
    const std::uint64_t forged = create_object("forged");
    auto tampered = stored(forged);
    tampered->encrypted_metadata().GetData()[0] ^= 0x01;
    // Its complete version's Create Version audit is gone.
    const std::uint64_t unpromised = create_object("unpromised");
    add_complete_version(unpromised, "first");
    auto stripped = stored(unpromised);
    auto& audits = stripped->audits();
    for (auto audit = audits.begin(); audit != audits.end(); ++audit)
        if (static_cast<audit_action>((*audit)->get_action_code()) == audit_action::create_version) {
            audits.erase(audit);
            break;
        }
    database_.begin_transaction();
    database_.write_object(*tampered);
    database_.write_object(*stripped);
    database_.commit_transaction();
    constexpr std::uint64_t kNotStored = 999;

    const std::vector<std::uint64_t> ids = {versioned, kNotStored, mine,       plain,
                                            bobs,      forged,     unpromised, mine};
    LogCapture log;
    std::vector<vellumcrest_object_summary> summaries(2); // emptied first
    database_.fetch_unverified_object_summaries(crypto(), ids, summaries);
    ASSERT_EQ(summaries.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        vellumcrest_object_info info;
        vellumcrest_object_summary expected;
        expected.object_id = static_cast<std::int64_t>(ids[i]);
        if (info_of(ids[i], true, kSummaryFlags, info).is_ok())
            expected = vellumcrest_object_summary::of(info);
        EXPECT_EQ(describe(summaries[i]), describe(expected));
    }
    // What the table stands on.
    EXPECT_TRUE(summaries[0].stored && summaries[0].last_complete_version_id != 0);
    EXPECT_FALSE(summaries[1].stored);
    EXPECT_TRUE(summaries[2].is_locked_locally && summaries[7].is_locked_locally);
    EXPECT_TRUE(summaries[4].is_locked_remotely && summaries[4].lock_user_name == "bob");
    EXPECT_TRUE(summaries[5].stored) << "not authentic, and not checked";
    vellumcrest_object_info checked;
    EXPECT_FALSE(info_of(forged, false, kSummaryFlags, checked).is_ok()) << "the checked snapshot refuses it";
    EXPECT_FALSE(summaries[6].stored) << "a version never created";
}

} // namespace
} // namespace vc::test
