// The summary read straight from a record's bytes against the full read (the
// record deserialized into an object, the snapshot with the lock and the
// version summary taken of it): the same records accepted, the same answers
// of them. Beside records of every lock and version state, each record is
// damaged byte by byte and cut short at every length, with its checksum
// made right again, so that a step of the reader that leaves the stored
// layout shows as a record one read takes and the other refuses.
#include "change_builders_support.h"

#include "engine/database/changes/vellumcrest_snapshot_needs.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object_summary_reader.h"
#include "support/log_capture.h"
#include "support/object_summary_text.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vc::test {
namespace object_summary_reader_test {

constexpr std::uint32_t kSummaryFlags =
    vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;
constexpr const char* kFunction = "object_summary_reader_test";

using bytes = std::vector<std::uint8_t>;

bytes record_of(vellumcrest_serialized_object& object)
{
    ClearBuffer serialized;
    serialize_object_to_array(&object, serialized);
    return bytes(serialized.GetData(), serialized.GetData() + serialized.GetSize());
}

// The envelope's checksum made right for the bytes after it, as a record
// written that way would carry.
void reseal(bytes& record)
{
    if (record.size() < 5)
        return;
    store_le32(record.data() + 1,
               static_cast<std::uint32_t>(adler32_z(1, record.data() + 5, record.size() - 5)));
}

class ObjectSummaryReaderTest : public ChangeBuildersTest
{
protected:
    std::string full_read(const bytes& record)
    {
        std::unique_ptr<vellumcrest_serialized_object> object;
        try {
            vellumcrest_serialization_buffer buffer;
            buffer.append(record.data(), static_cast<std::uint32_t>(record.size()));
            vellumcrest_serializer serializer(&buffer, &vellumcrest_engine_serializer::object_builder);
            serializer.deserialize();
            serializer.dynamic_debufferize(object);
        } catch (const vellumcrest_serialization_exception&) {
            return "does not read";
        }
        if (!object || object->get_class_tag() != vellumcrest_object::kClassTag)
            return "does not read";
        const auto& stored = static_cast<const vellumcrest_object&>(*object);
        if (!vc::database::check_snapshot_needs(kFunction, stored, kSummaryFlags))
            return "lacks what the summary needs";
        vellumcrest_object_info info;
        stored.get_info(crypto(), database_.fetch_current_local_user(), nullptr, kSummaryFlags, info, nullptr,
                        nullptr, nullptr, nullptr, nullptr);
        return describe(vellumcrest_object_summary::of(info));
    }

    std::string partial_read(const bytes& record)
    {
        if (!reader_.read(record.data(), static_cast<std::uint32_t>(record.size())))
            return "does not read";
        vellumcrest_object_summary summary;
        if (!reader_.summarise(kFunction, summary))
            return "lacks what the summary needs";
        return describe(summary);
    }

    // Records of every state the summary tells apart, and one of another kind.
    std::vector<std::pair<std::string, bytes>> sample_records()
    {
        std::vector<std::pair<std::string, bytes>> records;
        const auto add = [&](const std::string& name, std::uint64_t id) {
            records.emplace_back(name, record_of(*stored(id)));
        };
        add("plain", create_object("plain"));
        const std::uint64_t mine = create_object("mine");
        lock_by_this_client(mine);
        // A share list change to step over, and in the change as sent, the
        // object keys of the members.
        const auto readers = make_share_list(
            {{kUser, vc::share_permission::kManager}, {"bob", vc::share_permission::kReader}});
        change_ptr sharing;
        EXPECT_TRUE(IsOk(database_.modify_share_list_change(crypto(), mine, kKeyTimestamp, readers, false,
                                                            true, sharing)));
        EXPECT_FALSE(sharing->object_keys().empty());
        records.emplace_back("a change with object keys", record_of(*sharing));
        server_returns(*sharing);
        add("locked here, shared with bob", mine);
        const std::uint64_t bobs = create_object("bobs");
        lock_by_bob(bobs);
        add("locked by bob", bobs);
        const std::uint64_t versioned = create_object("versioned");
        add_complete_version(versioned, "first");
        add("complete version, lock released", versioned);
        const std::uint64_t uploading = create_object("uploading");
        add_complete_version(uploading, "first");
        lock_by_this_client(uploading);
        auto metadata = activity_object("second");
        std::uint32_t second = 0;
        apply([&](change_ptr& c) {
            return database_.create_version_change(crypto(), uploading, kMetadataType, 1, &metadata, second,
                                                   true, c);
        });
        add("a second version still uploading", uploading);
        const std::uint64_t overridden = create_object("overridden");
        lock_by_bob(overridden);
        apply([&](change_ptr& c) { return database_.unlock_object_change(crypto(), overridden, c); });
        add("bob's lock overridden", overridden);
        // Its complete version's Create Version audit is gone.
        auto stripped = stored(versioned);
        auto& audits = stripped->audits();
        for (auto audit = audits.begin(); audit != audits.end(); ++audit)
            if (static_cast<audit_action>((*audit)->get_action_code()) == audit_action::create_version) {
                audits.erase(audit);
                break;
            }
        records.emplace_back("a version never created", record_of(*stripped));
        vellumcrest_deleted_object deleted;
        records.emplace_back("a deleted object", record_of(deleted));
        return records;
    }

    vellumcrest_object_summary_reader reader_;
};

TEST_F(ObjectSummaryReaderTest, ReadsWhatTheFullReadAnswersForEveryState)
{
    LogCapture log;
    for (const auto& [name, record] : sample_records()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(partial_read(record), full_read(record));
    }
    // What the table stands on.
    const auto records = sample_records();
    EXPECT_NE(partial_read(records[2].second).find("lock 110 alice"), std::string::npos);
    EXPECT_NE(partial_read(records[3].second).find("lock 101 bob"), std::string::npos);
    EXPECT_EQ(partial_read(records[7].second), "lacks what the summary needs");
    EXPECT_EQ(partial_read(records[8].second), "does not read");
}

TEST_F(ObjectSummaryReaderTest, AcceptsExactlyTheDamagedRecordsTheFullReadAccepts)
{
    LogCapture log; // the refusals' lines
    const auto records = sample_records();
    // The richest records: object keys, a lock and a share list change, two
    // versions, an override.
    for (const std::size_t sample : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{6}}) {
        const auto& [name, record] = records[sample];
        SCOPED_TRACE(name);
        int accepted = 0;
        int mismatches = 0;
        const auto compare = [&](const bytes& damaged, const std::string& what) {
            const std::string expected = full_read(damaged);
            const std::string actual = partial_read(damaged);
            if (expected != "does not read")
                ++accepted;
            if (actual != expected && ++mismatches <= 5)
                ADD_FAILURE() << what << ": partial read " << actual << ", full read " << expected;
        };
        for (std::size_t at = 5; at < record.size(); ++at)
            for (const int change : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF, record[at] ^ 0x01, record[at] + 1}) {
                bytes damaged = record;
                damaged[at] = static_cast<std::uint8_t>(change);
                reseal(damaged);
                compare(damaged, "byte " + std::to_string(at) + " = " + std::to_string(change));
            }
        // Five continuation bytes put before a byte: a one-byte number made
        // as wide as a 64-bit field may be stored and wider than a 32-bit
        // one may, which tells the two kinds of field apart.
        for (std::size_t at = 5; at < record.size(); ++at) {
            bytes widened = record;
            widened.insert(widened.begin() + static_cast<std::ptrdiff_t>(at), 5, std::uint8_t{0x80});
            reseal(widened);
            compare(widened, "five continuation bytes before byte " + std::to_string(at));
        }
        for (std::size_t length = 0; length < record.size(); ++length) {
            bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
            reseal(cut);
            compare(cut, "cut to " + std::to_string(length) + " bytes");
        }
        bytes unsealed = record;
        unsealed.back() ^= 0x01;
        compare(unsealed, "checksum left wrong");
        EXPECT_EQ(partial_read(unsealed), "does not read");
        EXPECT_EQ(mismatches, 0);
        // Many damaged records still read (a changed time, size or name):
        // the comparison covers answers, not only refusals.
        EXPECT_GT(accepted, 100);
    }
}

} // namespace object_summary_reader_test
} // namespace vc::test
