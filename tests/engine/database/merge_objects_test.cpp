// Batches of server objects merged into bob's database: new objects and
// their private data, loss of access, server deletions (with the objects'
// files and cached rebuilds), cancellation, progress, rollbacks that cut the
// datastream file, objects refused one by one while the rest of the batch
// is merged, a batch naming one object twice, and a batch refused whole
// while no current user is set.
#include "merge_test_support.h"

#include "engine/objects/object_model_test_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

using namespace vc::test;
namespace permission = vc::share_permission;

namespace {

void expect_ok(const vc::Status& status)
{
    EXPECT_TRUE(IsOk(status));
}

// Each case merged with signatures checked, then as a synchronisation merges
// it (signatures skipped for speed).
template <typename Case, std::size_t N>
std::vector<std::pair<const Case&, bool>> cases_in_both_modes(const Case (&cases)[N])
{
    std::vector<std::pair<const Case&, bool>> out;
    for (const bool skip : {false, true})
        for (const Case& c : cases)
            out.emplace_back(c, skip);
    return out;
}

struct MergeTest : ::testing::Test
{
    ActionUsers users;
    MergeDatabase database{users};
    std::int64_t clock = 10000;

    ServedObject served(std::uint64_t id) { return ServedObject(users, id, clock); }

    bool stored(std::uint64_t id) { return static_cast<bool>(database->fetch_object(id)); }

    // The batch merged as a synchronisation merges it when skip is set:
    // without checking signatures for speed.
    vellumcrest_object_merge_outcome merge(const object_list& objects, bool skip)
    {
        auto request = database.request(objects);
        request.skip_signature_check = skip;
        vellumcrest_object_merge_outcome outcome;
        EXPECT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
        return outcome;
    }

    std::filesystem::path version_file(std::uint64_t id)
    {
        std::string path;
        EXPECT_TRUE(database->make_version_datastream_file_path(id, path));
        return path;
    }

    void write_file(std::uint64_t id, std::uint32_t size)
    {
        const Bytes bytes(size, 0x5a);
        ASSERT_TRUE(database->append_version_datastream_chunk(id, 0, bytes.data(), size));
    }

    // A complete cached rebuild of the version; returns its file.
    std::filesystem::path write_cached_version(std::uint64_t id, std::uint32_t version)
    {
        vellumcrest_database::symmetric_key key;
        ClearBuffer iv;
        EXPECT_TRUE(database->store_cached_reconstructed_version(id, version, users.crypto, key, iv));
        const Bytes bytes(24, 0x6b);
        const std::uint8_t closing[] = {4, 5, 6};
        EXPECT_TRUE(database->store_cached_reconstructed_version_chunk(id, version, 0, bytes.data(), 24, true,
                                                                       closing, 3));
        std::string path;
        EXPECT_TRUE(database->make_cached_reconstructed_version_file_path(id, version, path));
        return path;
    }

    void store_private_data(std::uint64_t id, std::uint64_t timestamp, const std::string& note)
    {
        private_data_list records;
        records.push_back(private_data_of(users, id, timestamp, note));
        std::vector<std::uint64_t> refused;
        database->merge_local_object_private_data(records, refused);
        ASSERT_TRUE(refused.empty());
    }
};

TEST_F(MergeTest, NewObjectsArriveWithTheirPrivateDataAndMoveTheTimestamps)
{
    auto first = served(41);
    auto second = served(42);
    object_list objects = batch(first.create("first"), second.create("second"));
    private_data_list private_data;
    private_data.push_back(nullptr);
    private_data.push_back(private_data_of(users, 42, 777, "note on second"));

    auto request = database.request(objects, 5000);
    request.private_data = &private_data;
    vellumcrest_object_merge_outcome outcome;
    ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));

    EXPECT_TRUE(outcome.refused_object_ids.empty());
    EXPECT_TRUE(outcome.refused_private_data_ids.empty());
    EXPECT_TRUE(stored(41));
    EXPECT_TRUE(stored(42));
    EXPECT_EQ(stored_note(*database, users, 41), "");
    EXPECT_EQ(stored_note(*database, users, 42), "note on second");
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), static_cast<std::uint64_t>(clock));
    EXPECT_EQ(database->fetch_last_known_object_private_data_timestamp(), 777u);

    // A server time later than every object moves the timestamp further.
    database.merge({}, 90000);
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), 90000u);

    database.reopen();
    EXPECT_TRUE(stored(41));
    EXPECT_EQ(stored_note(*database, users, 42), "note on second");

    std::vector<std::uint32_t> sequences;
    database->get_object_audit_timestamps({41, 99, 42}, sequences);
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{
                             database->fetch_object(41)->audits().back()->get_sequence_number(), 0,
                             database->fetch_object(42)->audits().back()->get_sequence_number()}));
    std::uint64_t holder = 7;
    EXPECT_TRUE(database->object_unique_id_exists(users.unique_id("second"), holder));
    EXPECT_EQ(holder, 42u);
    EXPECT_FALSE(database->object_unique_id_exists(users.unique_id("third"), holder));
    EXPECT_EQ(holder, 0u);
    vellumcrest_object_unique_id none;
    none.reset();
    EXPECT_FALSE(database->object_unique_id_exists(none, holder));
}

TEST_F(MergeTest, LossOfAccessRemovesObjectPrivateDataAndFileAndLaterChangesArePassedOver)
{
    struct Case
    {
        const char* name;
        const char* actor;
        std::function<void(ActionUsers&, vellumcrest_object&)> action;
    };
    const Case cases[] = {
        {"dropped from the list", "ann",
         [](ActionUsers& u, vellumcrest_object& o) {
             expect_ok(o.action_modify_share_list(u.crypto, *u.ann, kKeyTimestamp, u.users,
                                                  make_share_list({{"ann", permission::kManager}}), false));
         }},
        {"unshared itself", "bob",
         [](ActionUsers& u, vellumcrest_object& o) { o.action_unshare(u.crypto, *u.bob); }},
        {"read bit taken away", "ann",
         [](ActionUsers& u, vellumcrest_object& o) {
             expect_ok(o.action_modify_share_list(u.crypto, *u.ann, kKeyTimestamp, u.users,
                                                  ActionUsers::two_members(permission::kLock), false));
         }},
    };
    std::uint64_t id = 100;
    for (const auto& run : cases_in_both_modes(cases)) {
        const Case& c = run.first;
        const bool skip = run.second;
        SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures skipped" : ""));
        ++id;
        auto object = served(id);
        database.merge(batch(object.create(c.name)));
        store_private_data(id, 50, "mine");
        write_file(id, 64);
        ASSERT_TRUE(stored(id));
        ASSERT_EQ(stored_note(*database, users, id), "mine");

        auto change = object.step(c.actor, [&](vellumcrest_object& o) { c.action(users, o); });
        const auto outcome = merge(batch(std::move(change)), skip);
        EXPECT_EQ(outcome.removed_object_ids, std::vector<std::uint64_t>{id});
        EXPECT_TRUE(outcome.refused_object_ids.empty());
        EXPECT_FALSE(stored(id));
        EXPECT_EQ(stored_note(*database, users, id), "");
        EXPECT_FALSE(std::filesystem::exists(version_file(id)));
        EXPECT_TRUE(database->is_object_removed(id));
        EXPECT_EQ(database->fetch_last_known_object_timestamp(), static_cast<std::uint64_t>(clock));

        // ann goes on changing the object: bob's database passes it over.
        auto later = object.step("ann", [&](vellumcrest_object& o) {
            auto header = object_header("renamed");
            auto metadata = object_metadata("renamed");
            expect_ok(o.action_modify_metadata(users.crypto, *users.ann, &header, &metadata,
                                               users.unique_id("renamed")));
        });
        const std::uint64_t removed_at = database->fetch_last_known_object_timestamp();
        const auto passed = database.merge(batch(std::move(later)));
        EXPECT_TRUE(passed.refused_object_ids.empty());
        EXPECT_TRUE(passed.removed_object_ids.empty());
        EXPECT_FALSE(stored(id));
        EXPECT_EQ(database->fetch_last_known_object_timestamp(), removed_at);
    }
}

// A change that would cost bob the object is merged and checked first, its
// signatures too even in a synchronisation that skips them otherwise: a
// forged one is refused, and the object, its private data and its file stay.
TEST_F(MergeTest, AForgedLossOfAccessIsRefusedAndKeepsTheObject)
{
    using forge = std::function<void(vellumcrest_object&)>;
    const auto ann_leaves = [](ActionUsers& u, vellumcrest_object& o) { o.action_unshare(u.crypto, *u.ann); };
    struct Case
    {
        const char* name;
        std::function<void(ActionUsers&, vellumcrest_object&)> action;
        forge tamper;
        const char* reason; // in the refusal's trace-log line
    };
    const Case cases[] = {
        {"ann's unshare takes bob's read bit", ann_leaves,
         [](vellumcrest_object& c) { c.share_list().set_share("bob", permission::kLock); },
         "an unshare changes the entry of \"bob\", who did not leave"},
        {"ann's unshare drops bob", ann_leaves, [](vellumcrest_object& c) { c.share_list().remove("bob"); },
         "an unshare drops \"bob\" from the share list"},
        {"ann's unshare marks bob removed", ann_leaves,
         [](vellumcrest_object& c) {
             c.share_list().set_share("bob", permission::kAuthor | permission::kRemoved);
         },
         "\"bob\" is marked removed without leaving"},
        {"bob's unshare without bob's signature", ann_leaves,
         [](vellumcrest_object& c) {
             auto& audit = *c.audits().back();
             audit.set(vellumcrest_audit_action::modify_unshare_list, "bob", -1, audit.get_sequence_number());
             c.share_list().set_share("ann", permission::kManager);
             c.share_list().set_share("bob", permission::kAuthor | permission::kRemoved);
         },
         "invalid signature"},
        {"a list change dropping bob whose list signature fails",
         [](ActionUsers& u, vellumcrest_object& o) {
             expect_ok(o.action_modify_share_list(u.crypto, *u.ann, kKeyTimestamp, u.users,
                                                  make_share_list({{"ann", permission::kManager}}), false));
         },
         [](vellumcrest_object& c) {
             c.share_list().set_share_list_timestamp(c.share_list().get_share_list_timestamp() + 1);
         },
         "invalid signature"},
    };
    std::uint64_t id = 150;
    for (const auto& run : cases_in_both_modes(cases)) {
        const Case& c = run.first;
        const bool skip = run.second;
        SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures skipped" : ""));
        ++id;
        auto object = served(id);
        database.merge(batch(object.create(c.name)));
        store_private_data(id, 50, "mine");
        write_file(id, 64);
        const auto audits_before = database->fetch_object(id)->audits().size();

        auto change = object.step("ann", [&](vellumcrest_object& o) { c.action(users, o); });
        c.tamper(*change);
        const LogCapture log;
        const auto outcome = merge(batch(std::move(change)), skip);
        const std::string refused = "object " + std::to_string(id) + " refused: ";
        const auto messages = log.messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find(refused) != std::string::npos && m.find(c.reason) != std::string::npos;
        }));
        EXPECT_EQ(outcome.refused_object_ids, std::vector<std::uint64_t>{id});
        EXPECT_TRUE(outcome.removed_object_ids.empty());
        ASSERT_TRUE(stored(id));
        EXPECT_EQ(database->fetch_object(id)->audits().size(), audits_before);
        EXPECT_TRUE(database->fetch_object(id)->share_list().can_read("bob"));
        EXPECT_EQ(stored_note(*database, users, id), "mine");
        EXPECT_EQ(std::filesystem::file_size(version_file(id)), 64u);
        EXPECT_FALSE(database->is_object_removed(id));
    }
}

TEST_F(MergeTest, ServerDeletionsRemoveObjectsInsideAndOutsideABatch)
{
    for (const bool in_batch : {true, false}) {
        SCOPED_TRACE(in_batch ? "in a batch" : "alone");
        const std::uint64_t id = in_batch ? 201 : 202;
        auto object = served(id);
        database.merge(batch(object.create("deleted")));
        store_private_data(id, 60, "mine");
        write_file(id, 32);
        const std::vector<std::filesystem::path> cached{write_cached_version(id, 0),
                                                        write_cached_version(id, 3)};

        const std::vector<std::uint64_t> deleted{id};
        if (in_batch) {
            object_list none;
            auto request = database.request(none);
            request.deleted_ids = &deleted;
            request.deleted_timestamp = static_cast<std::uint64_t>(clock + 1000);
            vellumcrest_object_merge_outcome outcome;
            ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
        } else {
            database->remove_local_object(false, static_cast<std::uint64_t>(clock + 1000), deleted);
        }
        EXPECT_FALSE(stored(id));
        EXPECT_EQ(stored_note(*database, users, id), "");
        EXPECT_FALSE(std::filesystem::exists(version_file(id)));
        for (const std::uint32_t version : {0u, 3u})
            EXPECT_FALSE(database->fetch_cached_reconstructed_version(id, version)) << "version " << version;
        for (const auto& path : cached)
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        EXPECT_TRUE(database->is_object_removed(id));
        EXPECT_EQ(database->fetch_last_known_object_timestamp(), static_cast<std::uint64_t>(clock + 1000));
        clock += 2000;
    }
}

TEST_F(MergeTest, CancelBeforeTheCallChangesNothingOnDisk)
{
    auto kept = served(301);
    database.merge(batch(kept.create("kept")));
    const auto before = tree_snapshot(database.folder());
    const std::uint64_t timestamp = database->fetch_last_known_object_timestamp();

    auto first = served(302);
    auto second = served(303);
    object_list objects = batch(first.create("first"), second.create("second"));
    std::atomic<bool> cancel{true};
    int progress_calls = 0;
    auto request = database.request(objects, 99999);
    request.cancel = &cancel;
    request.progress = [&](std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t) { ++progress_calls; };
    vellumcrest_object_merge_outcome outcome;
    ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));

    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(progress_calls, 0);
    EXPECT_FALSE(stored(302));
    EXPECT_FALSE(stored(303));
    EXPECT_TRUE(stored(301));
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), timestamp);
    EXPECT_EQ(tree_snapshot(database.folder()), before);

    // The same batch merges once it is no longer cancelled.
    cancel = false;
    ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(stored(302));
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), 99999u);
}

TEST_F(MergeTest, WithoutACurrentUserTheBatchIsRefusedUntilOneIsSet)
{
    // A notice may reach a session between its authentication and its user list.
    database->set_current_local_user(nullptr);
    auto early = served(351);
    object_list objects = batch(early.create("early"));
    const std::uint64_t timestamp = database->fetch_last_known_object_timestamp();
    vellumcrest_object_merge_outcome outcome;
    EXPECT_TRUE(
        IsRefused(database->merge_local_objects(database.request(objects, 5000), outcome),
                  "vellumcrest_database::merge_local_objects: no current user to merge the objects for"));
    EXPECT_FALSE(stored(351));
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), timestamp);

    database->set_current_local_user(users.bob->clone());
    database.merge(objects, 5000);
    EXPECT_TRUE(stored(351));
}

TEST_F(MergeTest, ProgressCountsPerMilleThenEndsAtZero)
{
    object_list objects;
    for (std::uint64_t id = 401; id <= 404; ++id)
        objects.push_back(served(id).create("object " + std::to_string(id)));
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t>> calls;
    auto request = database.request(objects);
    request.progress_a = 11;
    request.progress_b = 22;
    request.progress = [&](std::uint64_t b, std::uint64_t a, std::uint32_t per_mille, std::uint32_t zero) {
        calls.emplace_back(b, a, per_mille, zero);
    };
    vellumcrest_object_merge_outcome outcome;
    ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
    using call = std::tuple<std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t>;
    EXPECT_EQ(calls,
              (std::vector<call>{
                  {22, 11, 0, 0}, {22, 11, 250, 0}, {22, 11, 500, 0}, {22, 11, 750, 0}, {22, 11, 0, 0}}));
}

TEST_F(MergeTest, RollingBackTheNewestVersionCutsTheFileAfterTheCommit)
{
    auto object = served(501);
    object_list history;
    history.push_back(object.create("versions", true));
    history.push_back(
        object.step("ann", [&](vellumcrest_object& o) { upload_newest(users, o, *users.ann, 2); }));
    history.push_back(object.step("ann", [&](vellumcrest_object& o) {
        auto metadata = object_metadata("second version");
        std::uint32_t id = 0;
        expect_ok(o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, id));
        upload_newest(users, o, *users.ann, 3);
    }));
    const auto first_outcome = database.merge(history);
    ASSERT_TRUE(first_outcome.refused_object_ids.empty());
    const auto stored_object = database->fetch_object(501);
    ASSERT_EQ(stored_object->versions().size(), 2u);
    const std::int64_t first_size = stored_object->versions().front()->get_datastream_size();
    const auto total = static_cast<std::uint32_t>(stored_object->get_total_versions_size());
    write_file(501, total);
    ASSERT_EQ(std::filesystem::file_size(version_file(501)), total);

    const std::uint32_t newest = stored_object->versions().back()->get_version_id();
    auto rollback = object.step(
        "ann", [&](vellumcrest_object& o) { o.action_rollback_version(users.crypto, *users.ann, newest); });
    const auto outcome = database.merge(batch(std::move(rollback)));
    ASSERT_TRUE(outcome.refused_object_ids.empty());
    EXPECT_EQ(database->fetch_object(501)->versions().size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(version_file(501)), static_cast<std::uintmax_t>(first_size));
}

// A batch of three where the middle object is bad: the bad one alone is
// refused and named, the others are merged, and the server time still
// becomes the last-known object timestamp.
TEST_F(MergeTest, OneBadObjectIsRefusedAloneAndTheOthersMerge)
{
    struct Case
    {
        const char* name;
        // Makes the bad change (storing what it needs first).
        std::function<std::unique_ptr<vellumcrest_object>(MergeTest&, ServedObject&)> make;
        bool merged_without_signature_check;
    };
    const auto rename = [](MergeTest& t, vellumcrest_object& o) {
        auto header = object_header("renamed");
        auto metadata = object_metadata("renamed");
        expect_ok(o.action_modify_metadata(t.users.crypto, *t.users.ann, &header, &metadata,
                                           t.users.unique_id("renamed")));
    };
    const Case cases[] = {
        {"older than the last-known timestamp",
         [](MergeTest&, ServedObject& o) {
             auto change = o.create("old");
             change->set_timestamp(100);
             return change;
         },
         false},
        {"change to an unknown object",
         [&](MergeTest& t, ServedObject& o) {
             o.create("never merged");
             return o.step("ann", [&](vellumcrest_object& x) { rename(t, x); });
         },
         false},
        {"unique id not matching the header",
         [](MergeTest&, ServedObject& o) { return o.create("header", false, "other"); }, false},
        {"forged metadata (failed signature)",
         [](MergeTest&, ServedObject& o) {
             auto change = o.create("forged");
             change->encrypted_metadata().GetData()[0] ^= 0x40;
             return change;
         },
         true},
        {"change the object refuses (a version missing from it)",
         [](MergeTest& t, ServedObject& o) {
             t.database.merge(batch(o.create("stored", true)));
             auto change = o.step("ann", [&](vellumcrest_object& x) {
                 auto metadata = object_metadata("new version metadata");
                 expect_ok(x.action_modify_version_metadata(t.users.crypto, *t.users.ann, {1}, {&metadata}));
             });
             change->versions().clear();
             return change;
         },
         false},
    };
    database.merge({}, 5000);
    std::uint64_t bad_id = 600;
    for (const Case& c : cases) {
        for (const bool skip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures not checked" : ""));
            bad_id += 10;
            auto bad_server = served(bad_id);
            auto bad = c.make(*this, bad_server);
            const auto stored_before = stored(bad_id) ? database->fetch_object(bad_id)->audits().size() : 0;
            auto good_first = served(bad_id + 1);
            auto good_last = served(bad_id + 2);
            object_list objects =
                batch(good_first.create("good first"), std::move(bad), good_last.create("good last"));

            auto request = database.request(objects, 8000);
            request.skip_signature_check = skip;
            vellumcrest_object_merge_outcome outcome;
            ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
            const bool refused = !(skip && c.merged_without_signature_check);
            EXPECT_EQ(outcome.refused_object_ids,
                      refused ? std::vector<std::uint64_t>{bad_id} : std::vector<std::uint64_t>{});
            EXPECT_TRUE(stored(bad_id + 1));
            EXPECT_TRUE(stored(bad_id + 2));
            if (refused) {
                EXPECT_EQ(stored(bad_id) ? database->fetch_object(bad_id)->audits().size() : 0,
                          stored_before);
            }
            EXPECT_EQ(database->fetch_last_known_object_timestamp(), static_cast<std::uint64_t>(clock));
        }
    }
}

// A batch that names one object again after more new objects than the
// database keeps in its cache: the same copy sent again, or a later change.
// Merging the second reads the object the batch's own transaction wrote; the
// whole batch merges, and the object is stored as its last naming left it.
TEST_F(MergeTest, ABatchNamingAnObjectAgainAfterMoreObjectsThanTheCacheKeepsMergesIt)
{
    constexpr std::uint64_t kMoreThanACacheHolds = 65;
    struct Case
    {
        const char* name;
        bool changed;
    };
    const Case cases[] = {{"the same copy again", false}, {"a later change", true}};
    std::uint64_t id = 800;
    for (const auto& [c, skip] : cases_in_both_modes(cases)) {
        SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures skipped" : ""));
        id += 100;
        const std::string name = "named twice " + std::to_string(id);
        auto twice = served(id);
        object_list objects;
        objects.push_back(twice.create(name));
        for (std::uint64_t other = id + 1; other <= id + kMoreThanACacheHolds; ++other)
            objects.push_back(served(other).create("other " + std::to_string(other)));
        if (c.changed) {
            objects.push_back(twice.step("ann", [&](vellumcrest_object& o) {
                auto header = object_header(name + " renamed");
                auto metadata = object_metadata(name + " renamed");
                expect_ok(o.action_modify_metadata(users.crypto, *users.ann, &header, &metadata,
                                                   users.unique_id(name + " renamed")));
            }));
        } else {
            auto again = objects.front()->clone();
            again->set_object_id(id);
            again->set_timestamp(objects.front()->get_timestamp());
            objects.push_back(std::move(again));
        }
        const std::uint64_t last_timestamp = objects.back()->get_timestamp();

        EXPECT_TRUE(merge(objects, skip).refused_object_ids.empty());
        for (const bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "after a reopen" : "after the merge");
            if (reopened)
                database.reopen();
            for (std::uint64_t other = id + 1; other <= id + kMoreThanACacheHolds; ++other)
                EXPECT_TRUE(stored(other)) << "object " << other;
            const auto stored_twice = database->fetch_object(id);
            ASSERT_TRUE(stored_twice);
            EXPECT_EQ(stored_twice->audits().size(), c.changed ? 2u : 1u);
            EXPECT_EQ(stored_twice->get_timestamp(), last_timestamp);
        }
    }
}

TEST_F(MergeTest, PrivateDataIsRefusedRecordByRecord)
{
    auto object = served(701);
    database.merge(batch(object.create("with notes")));
    database.merge({}, 5000);

    struct Case
    {
        const char* name;
        std::uint64_t object_id;
        std::uint64_t timestamp;
        const char* owner;
        bool taken;
    };
    const Case cases[] = {
        {"bob's record of a stored object", 701, 900, "bob", true},
        {"another user's record", 701, 950, "ann", false},
        {"record of an unknown object", 799, 960, "bob", false},
        {"record without a server timestamp", 701, 0, "bob", false},
    };
    private_data_list records;
    std::vector<std::uint64_t> expected_refused;
    for (const Case& c : cases) {
        records.push_back(private_data_of(users, c.object_id, c.timestamp, c.name, c.owner));
        if (!c.taken)
            expected_refused.push_back(c.object_id);
    }
    std::vector<std::uint64_t> refused;
    database->merge_local_object_private_data(records, refused);
    EXPECT_EQ(refused, expected_refused);
    EXPECT_EQ(stored_note(*database, users, 701), "bob's record of a stored object");
    EXPECT_EQ(database->fetch_last_known_object_private_data_timestamp(), 900u);
    std::unique_ptr<vellumcrest_serialized_object> none;
    EXPECT_FALSE(database->fetch_object_private_data(799, users.crypto,
                                                     &vellumcrest_engine_serializer::object_builder,
                                                     vellumcrest_user_activity::kClassTag, none));
    EXPECT_EQ(none, nullptr);

    // Inside a batch: a record that came with another object is refused, and
    // a private-data array of another length refuses the whole batch.
    auto next = served(702);
    object_list objects = batch(next.create("second"));
    private_data_list mismatched;
    mismatched.push_back(private_data_of(users, 701, 990, "wrong object"));
    auto request = database.request(objects);
    request.private_data = &mismatched;
    vellumcrest_object_merge_outcome outcome;
    ASSERT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
    EXPECT_EQ(outcome.refused_private_data_ids, std::vector<std::uint64_t>{701});
    EXPECT_TRUE(stored(702));
    EXPECT_EQ(stored_note(*database, users, 701), "bob's record of a stored object");

    auto third = served(703);
    object_list three = batch(third.create("third"));
    private_data_list two;
    two.push_back(nullptr);
    two.push_back(nullptr);
    auto whole = database.request(three);
    whole.private_data = &two;
    const auto before = tree_snapshot(database.folder());
    EXPECT_TRUE(IsRefused(database->merge_local_objects(whole, outcome)));
    EXPECT_FALSE(stored(703));
    EXPECT_EQ(tree_snapshot(database.folder()), before);
}

// A merge that finds the saved index damaged (ann's and bob's user entries
// name each other's records) stores nothing of its batch, the last-known
// timestamp neither, and says so; the index is rebuilt from the records, so
// the same batch merges next time.
TEST_F(MergeTest, AMergeThatFindsTheIndexDamagedKeepsNothingAndTheNextOneMerges)
{
    database->close();
    {
        vellumcrest_datastore store;
        std::unique_ptr<vellumcrest_serialized_object> saved;
        ASSERT_TRUE(
            store.open((database.folder() / vellumcrest_database::kDataFileName).string(), true, saved));
        ASSERT_TRUE(saved);
        auto& users_map = const_cast<std::map<std::string, std::uint32_t>&>(
            dynamic_cast<vellumcrest_database_index&>(*saved).users());
        std::swap(users_map.at("ann"), users_map.at("bob"));
        store.close(saved.get());
    }
    database.open();
    ASSERT_TRUE(database->adopted_saved_index());

    auto first = served(41);
    const object_list objects = batch(first.create("first"));
    vellumcrest_object_merge_outcome outcome;
    EXPECT_FALSE(IsOk(database->merge_local_objects(database.request(objects, 5000), outcome)));
    EXPECT_FALSE(stored(41));
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), 0u);

    database.merge(objects, 5000);
    EXPECT_TRUE(stored(41));
    EXPECT_EQ(database->fetch_last_known_object_timestamp(), static_cast<std::uint64_t>(clock));
}

} // namespace
