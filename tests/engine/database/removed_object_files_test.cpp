// Files of removed objects: a removal deletes them after its commit, and an
// open deletes those that a process stopped in between left behind - and
// nothing else: not the files of held objects or cached versions, not state
// streams, not foreign names, links or files outside the object folders.
#include "merge_test_support.h"

#include "engine/objects/object_model_test_support.h"
#include "support/fault_file_system.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace vc::test;
namespace fs = std::filesystem;

namespace {

// All in the folders 00/09.
constexpr std::uint64_t kKept = 0x901;
// The first test counts up from this id before each use, so its first removed object is 0x903.
constexpr std::uint64_t kRemoved = 0x902;
constexpr std::uint32_t kStateId = 5;

// The two checks are not opposites: with just one of the files left, both are false. A
// half-finished deletion therefore fails whichever of them a test expects.
struct ObjectFiles
{
    fs::path version;
    fs::path cached;

    bool all_exist() const { return fs::exists(version) && fs::exists(cached); }
    bool none_exists() const { return !fs::exists(version) && !fs::exists(cached); }
};

// Stores the object's version file and a complete cached rebuild of version 1.
ObjectFiles write_object_files(vellumcrest_database& database, ActionUsers& users, std::uint64_t id)
{
    // The calls below are checked with EXPECT because ASSERT needs a function returning void. A
    // failure is reported, but the function still goes on and returns its paths.
    const Bytes bytes(40, 0x3c);
    EXPECT_TRUE(database.append_version_datastream_chunk(id, 0, bytes.data(), 40));
    vellumcrest_database::symmetric_key key;
    ClearBuffer iv;
    EXPECT_TRUE(database.store_cached_reconstructed_version(id, 1, users.crypto, key, iv));
    const std::uint8_t closing[] = {1, 2};
    EXPECT_TRUE(
        database.store_cached_reconstructed_version_chunk(id, 1, 0, bytes.data(), 40, true, closing, 2));
    ObjectFiles files;
    std::string path;
    EXPECT_TRUE(database.make_version_datastream_file_path(id, path));
    files.version = path;
    EXPECT_TRUE(database.make_cached_reconstructed_version_file_path(id, 1, path));
    files.cached = path;
    return files;
}

fs::path write_state_stream(vellumcrest_database& database)
{
    const Bytes state(16, 0x21);
    EXPECT_TRUE(database.append_local_persistent_state_stream_chunk(kStateId, 0, state.data(), 16));
    EXPECT_TRUE(database.commit_local_persistent_state_stream(kStateId));
    std::string path;
    EXPECT_TRUE(database.make_persistent_state_stream_file_path(kStateId, false, path));
    return path;
}

// Each run removes a new object with a fault at the nth changing file operation, then opens the
// database again on the real file system. n grows until a run ends without meeting its fault, so
// the last run also checks an undisturbed removal.
TEST(RemovedObjectFiles, TheNextOpenDeletesWhatARemovalStoppedAfterItsCommitLeft)
{
    // One database throughout: each run removes an object of its own, so
    // objects that earlier runs left stored (a fault before the commit) and
    // their files stay beside it.
    ActionUsers users;
    std::int64_t clock = 10000;
    MergeDatabase database(users);
    ServedObject kept(users, kKept, clock);
    ASSERT_TRUE(database.merge(batch(kept.create("kept"))).refused_object_ids.empty());
    const ObjectFiles kept_files = write_object_files(*database, users, kKept);
    const fs::path state = write_state_stream(*database);
    std::uint64_t removed_id = kRemoved;
    for (const FaultAction action : {FaultAction::stop, FaultAction::crash}) {
        // Counts the runs that stopped with the record gone but both files still there. Without it
        // the test could pass and never have met the case it is named for.
        int left_for_the_open = 0;
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(std::string(action == FaultAction::stop ? "stop" : "power loss") + " at operation " +
                         std::to_string(n));
            ServedObject removed(users, ++removed_id, clock);
            ASSERT_TRUE(database.merge(batch(removed.create("removed " + std::to_string(removed_id))))
                            .refused_object_ids.empty());
            const ObjectFiles removed_files = write_object_files(*database, users, removed_id);

            FaultFileSystem faults(database.folder());
            database.reopen(faults);
            // Set after the reopen, so that the open itself runs undisturbed and the fault falls
            // in what follows.
            faults.fail_at(n, kOpMutating, action);
            bool files_found_by_the_open = false;
            try {
                database->remove_local_object(false, static_cast<std::uint64_t>(++clock), {removed_id});
                // Every way out of this block leaves the database on the real file system, because
                // faults is destroyed at the end of the run.
                database.reopen(vc::platform::real_file_system());
            } catch (const SimulatedStop&) {
                // Has to be looked at before the recovery, whose open deletes the leftovers.
                // Afterwards nothing would tell which of the two removed them.
                files_found_by_the_open = removed_files.all_exist();
                database.recover(vc::platform::real_file_system());
            } catch (const SimulatedCrash&) {
                files_found_by_the_open = removed_files.all_exist();
                database.recover(vc::platform::real_file_system());
            }

            ASSERT_TRUE(database->fetch_object(kKept));
            EXPECT_TRUE(kept_files.all_exist());
            EXPECT_TRUE(database->fetch_cached_reconstructed_version(kKept, 1));
            EXPECT_TRUE(fs::exists(state));
            // Both outcomes are right: a fault before the commit leaves the object with both files
            // and its cached version, a later one leaves none of them. A mixture is the error.
            if (database->fetch_object(removed_id)) {
                EXPECT_TRUE(removed_files.all_exist());
                EXPECT_TRUE(database->fetch_cached_reconstructed_version(removed_id, 1));
            } else {
                EXPECT_TRUE(removed_files.none_exists());
                EXPECT_FALSE(database->fetch_cached_reconstructed_version(removed_id, 1));
                left_for_the_open += files_found_by_the_open ? 1 : 0;
            }
            if (!faults.triggered())
                break;
            // Bounds a loop that otherwise ends only when a run meets no fault.
            ASSERT_LT(n, 400u) << "the removal never ends";
        }
        EXPECT_GT(left_for_the_open, 0) << "no fault fell between the commit and the deletions";
    }
}

TEST(RemovedObjectFiles, TheOpenDeletesOnlyObjectFilesNoHeldRecordOwns)
{
    ActionUsers users;
    std::int64_t clock = 10000;
    MergeDatabase database(users);
    ServedObject kept(users, kKept, clock);
    ASSERT_TRUE(database.merge(batch(kept.create("kept"))).refused_object_ids.empty());
    const ObjectFiles kept_files = write_object_files(*database, users, kKept);
    // Of an object that is gone, and a cached rebuild whose record is held
    // without its object.
    const ObjectFiles leftover = write_object_files(*database, users, kRemoved);
    // Takes away the records only, so the files stay behind for the open to find. The cached
    // version's record has to go as well, since a held one keeps its file, as cached_only shows
    // below.
    database->begin_transaction();
    database->remove_object(kRemoved);
    database->remove_cached_reconstructed_version(kRemoved, 1);
    database->commit_transaction();
    const ObjectFiles cached_only = write_object_files(*database, users, 0x950);
    // No object 0x950 is held, so its version file would itself be a leftover. Only the cached
    // file, whose record remains, is meant to survive.
    fs::remove(cached_only.version);
    const fs::path state = write_state_stream(*database);

    const fs::path streams = database.folder() / vellumcrest_database::kDatastreamsFolder;
    const fs::path outside = database.folder().parent_path() / "00000903.dat";
    std::ofstream(outside) << "outside";
    // Near misses, mostly of 00/09/00000902.dat, whose object is not held: lower-case hex, nine
    // digits, the wrong folder, a one-digit folder, or outside the datastreams. Sixteen digits are
    // an id followed by a version, so 0000000000000902 reads as object 0, version 0x902, which
    // does not belong in 00/09.
    const std::vector<fs::path> foreign{
        streams / "00" / "09" / "notes.txt",     streams / "00" / "09" / "0000090a.dat",
        streams / "00" / "09" / "000009020.dat", streams / "00" / "09" / "0000000000000902.dat",
        streams / "00" / "00" / "00000902.dat",  streams / "00000902.dat",
        streams / "0" / "09" / "00000902.dat",   database.folder() / "00000902.dat",
    };
    for (const fs::path& path : foreign) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "not the database's";
    }
    // Links where a file or a folder of objects not held would be: the walk
    // must not follow them out of the datastream folder.
    const fs::path link = streams / "00" / "09" / "00000903.dat";
    fs::create_symlink(outside, link);
    const fs::path elsewhere = database.folder().parent_path() / "elsewhere";
    // The folders come from the id's digits: 0xB0900 belongs in 0B/09 and 0xC00 in 00/0C. With 0B
    // and 00/0C linked to elsewhere, these two files lie exactly where a walk that followed the
    // links would find a file to delete.
    const fs::path behind_outer_link = elsewhere / "09" / "000B0900.dat";
    const fs::path behind_inner_link = elsewhere / "00000C00.dat";
    fs::create_directories(behind_outer_link.parent_path());
    std::ofstream(behind_outer_link) << "outside";
    std::ofstream(behind_inner_link) << "outside";
    fs::create_directory_symlink(elsewhere, streams / "0B");
    fs::create_directory_symlink(elsewhere, streams / "00" / "0C");

    // Starts before the reopen, so that the messages of the open are caught.
    LogCapture log;
    database.reopen();

    EXPECT_TRUE(leftover.none_exists());
    const auto messages = log.messages();
    // The object's version file, then its cached rebuild, named by id 00000902 and version
    // 00000001. Each deletion must be logged exactly once.
    for (const char* name : {"00/09/00000902.dat", "00/09/0000090200000001.dat"})
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [&](const std::string& line) {
                                    return line.find(name) != std::string::npos &&
                                           line.find("no longer holds") != std::string::npos;
                                }),
                  1)
            << name;
    EXPECT_TRUE(kept_files.all_exist());
    EXPECT_TRUE(fs::exists(cached_only.cached));
    EXPECT_TRUE(fs::exists(state));
    for (const fs::path& path : foreign)
        EXPECT_TRUE(fs::exists(path)) << path;
    // exists() follows a link to its target, so the link itself needs this check and the file it
    // points to gets its own.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(behind_outer_link));
    EXPECT_TRUE(fs::exists(behind_inner_link));
}

} // namespace
