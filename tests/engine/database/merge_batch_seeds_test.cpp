// The batch merge fuzz target's seeds (fuzz/corpus/merge_batch), made from
// the merge scenarios: new objects with private data, loss of access, server
// deletions, a rollback, a forged object, a cancelled batch and a
// private-data array of the wrong length. Each seed carries the user records
// of ann and bob, made with the seeds' pass phrase. Every seed's batch is first merged
// here into a database of the users that made it, so the seeds hold batches
// that do merge. With VC_WRITE_OBJECT_SEEDS=1 the seeds are written again.
#include "merge_test_support.h"

#include "engine/objects/object_model_test_support.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace merge_batch_seeds_test {

using namespace vc::test;

namespace {

bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

// A batch as the fuzz target reads it.
class SeedBatch
{
public:
    // Every seed begins with the user records of ann and bob.
    explicit SeedBatch(ActionUsers& users)
    {
        section(5, serialize_to_bytes(*users.ann->clone()));
        section(5, serialize_to_bytes(*users.bob->clone()));
    }

    SeedBatch& object(const vellumcrest_object& change)
    {
        auto copy = change.clone();
        section(1, serialize_to_bytes(*copy));
        return *this;
    }
    SeedBatch& private_data(vellumcrest_object_private_data* record)
    {
        section(2, record == nullptr ? Bytes{} : serialize_to_bytes(*record));
        return *this;
    }
    SeedBatch& deleted(std::uint64_t id)
    {
        Bytes bytes;
        put_u64(bytes, id);
        section(3, bytes);
        return *this;
    }
    SeedBatch& options(bool skip_signatures, bool cancel, std::uint64_t server_time)
    {
        Bytes bytes{static_cast<std::uint8_t>((skip_signatures ? 1 : 0) | (cancel ? 2 : 0))};
        put_u64(bytes, server_time);
        section(4, bytes);
        return *this;
    }

    void write(const std::string& name) const
    {
        if (!writing_seeds())
            return;
        const auto path = source_dir() / "fuzz/corpus/merge_batch" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        ASSERT_TRUE(out.good()) << path;
    }

private:
    static void put_u64(Bytes& bytes, std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void section(std::uint8_t kind, const Bytes& payload)
    {
        bytes_.push_back(kind);
        const auto length = static_cast<std::uint32_t>(payload.size());
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    }

    Bytes bytes_;
};

TEST(MergeBatchSeeds, ScenariosMergeAndBecomeSeeds)
{
    ActionUsers users;
    use_seed_users(users);
    MergeDatabase database(users);
    std::int64_t clock = 10000;
    ServedObject first(users, 41, clock);
    ServedObject second(users, 42, clock);

    // New objects, the second with private data; its metadata changed later.
    auto created_first = first.create("first", true);
    auto created_second = second.create("second");
    auto note = private_data_of(users, 42, 777, "note");
    {
        object_list objects = batch(created_first->clone(), created_second->clone());
        private_data_list private_data;
        private_data.push_back(nullptr);
        private_data.push_back(note->clone());
        auto request = database.request(objects, 5000);
        request.private_data = &private_data;
        vellumcrest_object_merge_outcome outcome;
        ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
        ASSERT_TRUE(outcome.refused_object_ids.empty());
    }
    SeedBatch(users)
        .options(false, false, 5000)
        .object(*created_first)
        .object(*created_second)
        .private_data(nullptr)
        .private_data(note.get())
        .write("new_objects_with_private_data");
    SeedBatch(users).options(false, true, 5000).object(*created_first).write("cancelled");
    SeedBatch(users)
        .object(*created_first)
        .private_data(nullptr)
        .private_data(nullptr)
        .write("private_data_length");

    // A version uploaded and rolled back, then bob loses access to it.
    auto upload = first.step("ann", [&](vellumcrest_object& o) { upload_newest(users, o, *users.ann, 2); });
    auto rollback = first.step("ann", [&](vellumcrest_object& o) {
        auto metadata = object_metadata("second version");
        std::uint32_t id = 0;
        ASSERT_TRUE(IsOk(o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, id)));
        o.action_rollback_version(users.crypto, *users.ann, id);
    });
    auto unshare =
        first.step("bob", [&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
    const auto outcome = database.merge(batch(upload->clone(), rollback->clone(), unshare->clone()));
    ASSERT_TRUE(outcome.refused_object_ids.empty());
    ASSERT_EQ(outcome.removed_object_ids, std::vector<std::uint64_t>{41});
    SeedBatch(users)
        .options(true, false, 0)
        .object(*created_first)
        .object(*upload)
        .object(*rollback)
        .object(*unshare)
        .write("rollback_then_loss_of_access");

    // A forged object between good ones, and a server deletion.
    ServedObject forged(users, 43, clock);
    auto forged_change = forged.create("forged");
    forged_change->encrypted_metadata().GetData()[0] ^= 0x40;
    auto renamed = second.step("ann", [&](vellumcrest_object& o) {
        auto header = object_header("renamed");
        auto metadata = object_metadata("renamed");
        ASSERT_TRUE(IsOk(o.action_modify_metadata(users.crypto, *users.ann, &header, &metadata,
                                                  users.unique_id("renamed"))));
    });
    const auto forged_outcome = database.merge(batch(forged_change->clone(), renamed->clone()));
    ASSERT_EQ(forged_outcome.refused_object_ids, std::vector<std::uint64_t>{43});
    SeedBatch(users).object(*created_second).object(*forged_change).object(*renamed).write("forged_object");
    SeedBatch(users)
        .object(*created_second)
        .deleted(42)
        .deleted(41)
        .object(*renamed)
        .write("deleted_then_changed");
}

} // namespace

} // namespace merge_batch_seeds_test
