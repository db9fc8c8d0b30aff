// The lock and version summaries of many stored objects read together: each
// as the snapshot with the lock and the version summary shows it when no
// signature is checked, in the order asked, and stored false wherever that
// snapshot is refused.
#include "change_builders_support.h"

#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "support/log_capture.h"
#include "support/object_summary_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vc::test {
namespace {

// Objects are put through ChangeBuildersTest helpers, then read in one batch by
// fetch_unverified_object_summaries. The first test works out each expected answer through
// info_of, the single-object path, and compares the two as text. The other two close the database,
// alter its data file through a bare datastore and reopen it, so that the altered state reaches
// the batch read through the saved index. That order matters: the datastore is closed with the
// index before the database opens the same file again, and the user is set again before locks are
// judged.
constexpr std::uint32_t kSummaryFlags =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;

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
    // Flipping the lowest bit changes the byte whatever it held, 0x41 to 0x40 for instance, and
    // leaves the length alone, so the record still reads.
    tampered->encrypted_metadata().GetData()[0] ^= 0x01;
    // Its complete version's Create Version audit is gone.
    const std::uint64_t unpromised = create_object("unpromised");
    add_complete_version(unpromised, "first");
    auto stripped = stored(unpromised);
    // Taken by reference, so that the erase below acts on the object's own list and not on a copy.
    auto& audits = stripped->audits();
    for (auto audit = audits.begin(); audit != audits.end(); ++audit)
        if (static_cast<audit_action>((*audit)->get_action_code()) == audit_action::create_version) {
            // Erasing invalidates the iterator, so the loop must end here before it is advanced.
            // One removal is enough, since only one version was added.
            audits.erase(audit);
            break;
        }
    database_.begin_transaction();
    database_.write_object(*tampered);
    database_.write_object(*stripped);
    database_.commit_transaction();
    constexpr std::uint64_t kNotStored = 999;

    // The ids are out of creation order and name one object twice, at positions 2 and 7, so
    // sorting or merging them would show.
    const std::vector<std::uint64_t> ids = {versioned, kNotStored, mine,       plain,
                                            bobs,      forged,     unpromised, mine};
    LogCapture log;
    // Two leftover entries for eight ids: a call that appended would end with ten and fail the
    // size check.
    std::vector<vellumcrest_object_summary> summaries(2); // emptied first
    database_.fetch_unverified_object_summaries(crypto(), ids, summaries);
    ASSERT_EQ(summaries.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        vellumcrest_object_info info;
        vellumcrest_object_summary expected;
        // Set before the snapshot is tried: a refusal leaves a default summary carrying just the
        // id, while a success replaces the whole value.
        expected.object_id = static_cast<std::int64_t>(ids[i]);
        if (info_of(ids[i], true, kSummaryFlags, info).is_ok())
            expected = vellumcrest_object_summary::of(info);
        EXPECT_EQ(describe(summaries[i]), describe(expected));
    }
    // What the table stands on.
    EXPECT_TRUE(summaries[0].stored && summaries[0].last_complete_version_id != 0);
    // From here on the answers are fixed outright, because the comparison above would also pass if
    // both paths were wrong alike.
    EXPECT_FALSE(summaries[1].stored);
    EXPECT_TRUE(summaries[2].is_locked_locally && summaries[7].is_locked_locally);
    EXPECT_TRUE(summaries[4].is_locked_remotely && summaries[4].lock_user_name == "bob");
    EXPECT_TRUE(summaries[5].stored) << "not authentic, and not checked";
    vellumcrest_object_info checked;
    // Shows that the flipped bit really broke the object's authenticity; otherwise its stored
    // summary above would prove nothing.
    EXPECT_FALSE(info_of(forged, false, kSummaryFlags, checked).is_ok()) << "the checked snapshot refuses it";
    EXPECT_FALSE(summaries[6].stored) << "a version never created";
}

// An object whose record no longer reads (its bytes damaged behind the saved
// index the open adopted) is answered as not stored, with a log line, and
// the objects around it as before.
TEST_F(ChangeBuildersTest, AnObjectWhoseRecordDoesNotReadIsAnsweredAsNotStored)
{
    const std::uint64_t before = create_object("before");
    const std::uint64_t damaged = create_object("damaged");
    const std::uint64_t after = create_object("after");
    lock_by_this_client(after);
    database_.set_current_local_user(nullptr);
    database_.close();
    // Declared outside the block because the expected log line names this record after the
    // datastore is gone.
    std::uint32_t number = vellumcrest_datastore::kNoRecord;
    {
        vellumcrest_datastore store;
        std::unique_ptr<vellumcrest_serialized_object> saved;
        ASSERT_TRUE(store.open(folder_.data_file().string(), true, saved));
        ASSERT_TRUE(saved);
        number = dynamic_cast<vellumcrest_database_index&>(*saved).lookup_object_record(damaged);
        ASSERT_NE(number, vellumcrest_datastore::kNoRecord);
        const std::string garbage = "not an object record";
        store.begin_transaction();
        // The text goes in under the record number the index already holds, so the entry for the
        // damaged object still leads to it.
        store.write_record(&number, static_cast<std::uint32_t>(garbage.size()), garbage.data());
        store.commit_transaction(nullptr);
        store.close(saved.get());
    }
    ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    // An index built anew from the records need not lead to the damaged one, so the test means
    // something only if the saved one was taken over.
    ASSERT_TRUE(database_.adopted_saved_index());
    act_as(kUser);

    LogCapture log;
    std::vector<vellumcrest_object_summary> summaries;
    database_.fetch_unverified_object_summaries(crypto(), {before, damaged, after}, summaries);
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_TRUE(summaries[0].stored);
    EXPECT_FALSE(summaries[1].stored);
    EXPECT_EQ(summaries[1].object_id, static_cast<std::int64_t>(damaged));
    EXPECT_TRUE(summaries[2].stored && summaries[2].is_locked_locally);
    EXPECT_TRUE(log.contains("vellumcrest_database::fetch_unverified_object_summaries: record " +
                             std::to_string(number) + " does not read"));
}

// A saved index whose entries of two objects name each other's records: no
// summary is handed out under the other object's id.
TEST_F(ChangeBuildersTest, AnObjectWhoseEntryNamesAnotherObjectsRecordIsAnsweredAsNotStored)
{
    const std::uint64_t first = create_object("first");
    const std::uint64_t second = create_object("second");
    lock_by_this_client(second);
    database_.set_current_local_user(nullptr);
    database_.close();
    {
        vellumcrest_datastore store;
        std::unique_ptr<vellumcrest_serialized_object> saved;
        ASSERT_TRUE(store.open(folder_.data_file().string(), true, saved));
        ASSERT_TRUE(saved);
        auto& index = dynamic_cast<vellumcrest_database_index&>(*saved);
        // Returns copies of the entry and its record data, which stay usable after both objects
        // are removed from the index.
        const auto entry_of = [&index](std::uint64_t id) {
            const auto entry = index.objects().at(id);
            return std::make_pair(entry, index.object_records().at(entry.record_number));
        };
        const auto [first_entry, first_record] = entry_of(first);
        const auto [second_entry, second_record] = entry_of(second);
        // Both entries go before either is put back, so that neither record number is claimed by
        // two objects at once.
        index.remove_object_index(first);
        index.remove_object_index(second);
        // Only the record number crosses over; the other values stay the object's own. With first
        // at record 4 and second at 5, first now names 5 and second names 4.
        index.update_object_index(first, first_record.timestamp, first_entry.object_type,
                                  first_record.unique_id_null, first_record.approximation,
                                  second_entry.record_number);
        index.update_object_index(second, second_record.timestamp, second_entry.object_type,
                                  second_record.unique_id_null, second_record.approximation,
                                  first_entry.record_number);
        store.close(&index);
    }
    ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    ASSERT_TRUE(database_.adopted_saved_index());
    act_as(kUser);

    std::vector<vellumcrest_object_summary> summaries;
    database_.fetch_unverified_object_summaries(crypto(), {first, second}, summaries);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_FALSE(summaries[0].stored);
    EXPECT_EQ(summaries[0].object_id, static_cast<std::int64_t>(first));
    EXPECT_FALSE(summaries[1].stored);
    // The lock was put on second, whose entry now leads to first's record, so neither object's
    // lock state may be reported from a mismatched record.
    EXPECT_FALSE(summaries[1].is_locked);
    EXPECT_EQ(summaries[1].object_id, static_cast<std::int64_t>(second));
}

} // namespace
} // namespace vc::test
