// A rollback merged from the server under a process stop or a power loss at
// every file operation: the datastream file is cut only after the commit, so
// after recovery the object record never counts bytes its file lacks.
#include "merge_test_support.h"

#include "engine/objects/object_model_test_support.h"
#include "support/fault_file_system.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vc::test;

namespace {

TEST(MergeCrash, ARollbackNeverLeavesTheRecordCountingMissingBytes)
{
    ActionUsers users;
    std::int64_t clock = 10000;
    ServedObject object(users, 801, clock);
    object_list history;
    history.push_back(object.create("versions", true));
    history.push_back(
        object.step("ann", [&](vellumcrest_object& o) { upload_newest(users, o, *users.ann, 2); }));
    history.push_back(object.step("ann", [&](vellumcrest_object& o) {
        auto metadata = object_metadata("second version");
        std::uint32_t id = 0;
        ASSERT_TRUE(IsOk(o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, id)));
        upload_newest(users, o, *users.ann, 3);
    }));
    const std::uint32_t newest = object.of("ann").versions().back()->get_version_id();
    const auto rollback = object.step(
        "ann", [&](vellumcrest_object& o) { o.action_rollback_version(users.crypto, *users.ann, newest); });

    for (const FaultAction action : {FaultAction::stop, FaultAction::crash}) {
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string(action == FaultAction::stop ? "stop" : "power loss") + " at operation " +
                         std::to_string(n));
            MergeDatabase database(users);
            ASSERT_TRUE(database.merge(history).refused_object_ids.empty());
            // bob has downloaded both versions.
            auto downloaded = database->fetch_object(801)->clone();
            for (auto& version : downloaded->versions())
                version->set_synchronized_datastream_size(version->get_datastream_size());
            database->begin_transaction();
            database->write_object(*downloaded);
            database->commit_transaction();
            const auto total = static_cast<std::uint32_t>(downloaded->get_total_versions_size());
            const Bytes bytes(total, 0x33);
            std::string path;
            ASSERT_TRUE(database->make_version_datastream_file_path(801, path));
            ASSERT_TRUE(database->append_version_datastream_chunk(801, 0, bytes.data(), total));

            FaultFileSystem fs(database.folder());
            database.reopen(fs);
            fs.fail_at(n, kOpMutating, action);
            try {
                database.merge(batch(rollback->clone()));
                database.reopen(vc::platform::real_file_system());
            } catch (const SimulatedStop&) {
                database.recover(vc::platform::real_file_system());
            } catch (const SimulatedCrash&) {
                database.recover(vc::platform::real_file_system());
            }

            const auto stored = database->fetch_object(801);
            ASSERT_TRUE(stored);
            const auto file_size = std::filesystem::exists(path)
                                       ? static_cast<std::int64_t>(std::filesystem::file_size(path))
                                       : 0;
            for (const auto& version : stored->versions())
                EXPECT_LE(version->get_datastream_offset() + version->get_synchronized_datastream_size(),
                          file_size)
                    << "version " << version->get_version_id();
            if (!fs.triggered()) {
                EXPECT_EQ(stored->versions().size(), 1u);
                EXPECT_EQ(file_size, stored->get_total_versions_size());
                break;
            }
            ASSERT_LT(n, 400u) << "the merge never ends";
        }
    }
}

} // namespace
