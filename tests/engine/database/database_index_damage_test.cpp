// A saved index whose entries name the wrong records. The records themselves
// are whole, so no record may be handed out under another key: an index the
// open can tell is wrong is rebuilt, and a record found under another key is
// refused as damaged (logged, read as absent) and the index rebuilt at the
// next open.
#include "database_test_support.h"

#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vc::test::DatabaseFolder;
using vc::test::IsOk;
using vc::test::kOffice;
using vc::test::kType;
using vc::test::kUser;
using Index = vellumcrest_database_index;

// Objects 100 and 101 of type 1, 102 of type 2.
constexpr std::uint64_t kFirst = 100;
constexpr std::uint64_t kSameType = 101;
constexpr std::uint64_t kOtherType = 102;

std::uint32_t type_of(std::uint64_t id)
{
    return id == kOtherType ? 2 : 1;
}

void write_objects(const DatabaseFolder& folder)
{
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    database.begin_transaction();
    for (const std::uint64_t id : {kFirst, kSameType, kOtherType}) {
        vellumcrest_object object;
        object.set_object_id(id);
        object.set_object_type(type_of(id));
        object.set_timestamp(1'700'000'000 + id);
        object.unique_id().reset();
        database.write_object(object);
    }
    database.commit_transaction();
}

// Points the objects' entries at the given record numbers.
void repoint(Index& index, const std::vector<std::pair<std::uint64_t, std::uint32_t>>& moves)
{
    std::vector<std::pair<Index::object_entry, std::uint64_t>> old;
    for (const auto& [id, number] : moves) {
        const Index::object_entry entry = index.objects().at(id);
        old.emplace_back(entry, index.object_records().at(entry.record_number).timestamp);
    }
    for (const auto& move : moves)
        index.remove_object_index(move.first);
    for (std::size_t i = 0; i < moves.size(); ++i)
        index.update_object_index(moves[i].first, old[i].second, old[i].first.object_type, true, 0,
                                  moves[i].second);
}

void swap_records(Index& index, std::uint64_t first, std::uint64_t second)
{
    repoint(index, {{first, index.objects().at(second).record_number},
                    {second, index.objects().at(first).record_number}});
}

struct DamageCase
{
    const char* name;
    void (*damage)(Index&);
    // Whether the open can tell the index is wrong (and rebuilds it at once).
    bool rebuilt_at_open;
};

const DamageCase kDamages[] = {
    {"an entry at another record of the same type",
     [](Index& index) { swap_records(index, kFirst, kSameType); }, false},
    {"an entry at a record of another type", [](Index& index) { swap_records(index, kFirst, kOtherType); },
     false},
    {"an entry past the end",
     [](Index& index) {
         repoint(index, {{kFirst, 999}});
     },
     true},
    {"two entries at one record",
     [](Index& index) {
         repoint(index, {{kSameType, index.objects().at(kFirst).record_number}});
     },
     true},
};

void damage_saved_index(const DatabaseFolder& folder, void (*damage)(Index&))
{
    vellumcrest_datastore store;
    std::unique_ptr<vellumcrest_serialized_object> saved;
    ASSERT_TRUE(store.open(folder.data_file().string(), true, saved));
    ASSERT_TRUE(saved);
    damage(dynamic_cast<Index&>(*saved));
    store.close(saved.get());
}

// Every object reads as itself, or not at all.
void expect_no_object_under_another_id(vellumcrest_database& database, bool all_read)
{
    for (const std::uint64_t id : {kFirst, kSameType, kOtherType}) {
        const auto object = database.fetch_object(id);
        if (all_read)
            ASSERT_TRUE(object) << id;
        if (!object)
            continue;
        EXPECT_EQ(object->get_object_id(), id);
        EXPECT_EQ(object->get_object_type(), type_of(id));
    }
}

TEST(DatabaseIndexDamage, NoRecordIsHandedOutUnderAnotherIdAndTheNextOpenRebuilds)
{
    for (const DamageCase& test : kDamages) {
        SCOPED_TRACE(test.name);
        DatabaseFolder folder;
        write_objects(folder);
        damage_saved_index(folder, test.damage);
        {
            vellumcrest_database database;
            ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
            EXPECT_EQ(database.adopted_saved_index(), !test.rebuilt_at_open);
            vc::test::LogCapture log;
            expect_no_object_under_another_id(database, test.rebuilt_at_open);
            if (!test.rebuilt_at_open)
                EXPECT_TRUE(std::ranges::any_of(log.messages(), [](const std::string& message) {
                    return message.starts_with("vellumcrest_database::fetch_object: record ") &&
                           message.ends_with(" holds another object than its index entry names");
                }));
        }
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        // An index rebuilt at open was whole, and saved; one that misfiled a
        // record was not.
        EXPECT_EQ(database.adopted_saved_index(), test.rebuilt_at_open);
        expect_no_object_under_another_id(database, true);
    }
}

// Writing or removing an object whose entry named another's record leaves
// that record to its owner.
TEST(DatabaseIndexDamage, AWriteOrRemovalUnderAMisfiledEntryLeavesTheOtherRecord)
{
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "write");
        DatabaseFolder folder;
        write_objects(folder);
        damage_saved_index(folder, [](Index& index) { swap_records(index, kFirst, kOtherType); });
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        ASSERT_TRUE(database.adopted_saved_index());
        const std::uint32_t other_record = database.index().lookup_object_record(kFirst);
        ASSERT_FALSE(database.fetch_object(kFirst));
        database.begin_transaction();
        if (remove) {
            database.remove_object(kFirst);
        } else {
            vellumcrest_object object;
            object.set_object_id(kFirst);
            object.set_object_type(type_of(kFirst));
            object.unique_id().reset();
            database.write_object(object);
        }
        database.commit_transaction();
        EXPECT_NE(database.index().lookup_object_record(kFirst), other_record);

        std::unique_ptr<vellumcrest_object> other;
        ASSERT_TRUE(IsOk(vc::database::read_typed_record(database.datastore(), other_record, other)));
        EXPECT_EQ(other->get_object_id(), kOtherType);
    }
}

std::unique_ptr<vellumcrest_object> damage_test_object(std::uint64_t id, std::uint64_t timestamp)
{
    auto object = std::make_unique<vellumcrest_object>();
    object->set_object_id(id);
    object->set_object_type(type_of(id));
    object->set_timestamp(timestamp);
    object->unique_id().reset();
    return object;
}

// A deletion notice removes without a fetch first: the record its entry
// names is checked before it is freed, and the removal runs under the
// rebuilt index.
TEST(DatabaseIndexDamage, ARemovalWithoutAFetchLeavesTheOtherRecord)
{
    DatabaseFolder folder;
    write_objects(folder);
    damage_saved_index(folder, [](Index& index) { swap_records(index, kFirst, kOtherType); });
    {
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        ASSERT_TRUE(database.adopted_saved_index());
        database.remove_local_object(false, 1'700'000'500, {kFirst});
        EXPECT_FALSE(database.fetch_object(kFirst));
    }
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    const auto other = database.fetch_object(kOtherType);
    ASSERT_TRUE(other) << "the other object's record went with the removal";
    EXPECT_EQ(other->get_object_id(), kOtherType);
    EXPECT_FALSE(database.fetch_object(kFirst));
}

// A write in the transaction that found the damage is refused, its commit
// aborts, and the index is rebuilt: the database opens again, an abort after
// it ends nothing, and every object reads as itself.
TEST(DatabaseIndexDamage, AfterAWriteUnderAMisfiledEntryTheDatabaseStillOpens)
{
    for (const bool abort_after : {false, true}) {
        SCOPED_TRACE(abort_after ? "abort after" : "reopen");
        DatabaseFolder folder;
        write_objects(folder);
        damage_saved_index(folder, [](Index& index) { swap_records(index, kFirst, kOtherType); });
        {
            vellumcrest_database database;
            ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
            database.begin_transaction();
            ASSERT_FALSE(database.fetch_object(kFirst));
            auto object = damage_test_object(kFirst, 1'700'000'900);
            database.write_object(*object);
            EXPECT_FALSE(database.commit_transaction());
            if (abort_after) {
                database.begin_transaction();
                database.abort_transaction();
                EXPECT_FALSE(database.is_unusable());
            }
            expect_no_object_under_another_id(database, true);
        }
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        expect_no_object_under_another_id(database, true);
    }
}

std::unique_ptr<vellumcrest_user> damage_test_user(const std::string& name, std::int64_t timestamp)
{
    auto user = std::make_unique<vellumcrest_user>();
    user->set_username(name);
    user->set_officename(kOffice);
    user->set_enabled(true);
    user->set_timestamp(timestamp);
    return user;
}

vellumcrest_object_private_data damage_test_private_data(std::uint64_t id, std::uint64_t timestamp)
{
    vellumcrest_object_private_data record;
    record.set_username("alice");
    record.set_object_id(id);
    record.set_timestamp(timestamp);
    return record;
}

// Records of other kinds under swapped saved entries: a write of the first
// (without a fetch first, or after one that read absent) never overwrites
// the second's record.
struct KindCase
{
    const char* name;
    void (*write_both)(vellumcrest_database&);
    void (*swap)(Index&);
    std::uint32_t (*record_of_first)(const vellumcrest_database&);
    void (*write_first)(vellumcrest_database&);
    // What the second's record holds, as its key.
    std::string (*key_at)(vellumcrest_database&, std::uint32_t);
    std::string second_key;
};

template <typename T>
std::unique_ptr<T> damage_test_read(vellumcrest_database& database, std::uint32_t number)
{
    std::unique_ptr<T> stored;
    EXPECT_TRUE(IsOk(vc::database::read_typed_record(database.datastore(), number, stored)));
    return stored;
}

const KindCase kKinds[] = {
    {"users",
     [](vellumcrest_database& database) {
         database.write_user(*damage_test_user("alice", 1'700'000'000));
         database.write_user(*damage_test_user("bob", 1'700'000'001));
     },
     [](Index& index) {
         auto& users = const_cast<std::map<std::string, std::uint32_t>&>(index.users());
         std::swap(users.at("alice"), users.at("bob"));
     },
     [](const vellumcrest_database& database) { return database.index().lookup_user_record("alice"); },
     [](vellumcrest_database& database) { database.write_user(*damage_test_user("alice", 1'700'000'100)); },
     [](vellumcrest_database& database, std::uint32_t number) {
         const auto user = damage_test_read<vellumcrest_user>(database, number);
         return user ? user->get_username() : std::string();
     },
     "bob"},
    {"persistent states",
     [](vellumcrest_database& database) {
         for (const std::uint32_t id : {7u, 8u}) {
             vellumcrest_persistent_state state;
             state.set_state_id(id);
             database.write_persistent_state(state);
         }
     },
     [](Index& index) {
         auto& states = const_cast<std::map<std::uint32_t, std::uint32_t>&>(index.persistent_states());
         std::swap(states.at(7), states.at(8));
     },
     [](const vellumcrest_database& database) { return database.index().lookup_persistent_state_record(7); },
     [](vellumcrest_database& database) {
         vellumcrest_persistent_state state;
         state.set_state_id(7);
         database.write_persistent_state(state);
     },
     [](vellumcrest_database& database, std::uint32_t number) {
         const auto state = damage_test_read<vellumcrest_persistent_state>(database, number);
         return state ? std::to_string(state->get_state_id()) : std::string();
     },
     "8"},
    {"private data",
     [](vellumcrest_database& database) {
         for (const std::uint64_t id : {kFirst, kSameType}) {
             auto record = damage_test_private_data(id, 1'700'000'000 + id);
             database.write_object_private_data(record);
         }
     },
     [](Index& index) {
         auto& maps = const_cast<Index::private_data_maps&>(index.private_data().at("alice"));
         std::swap(maps.by_object_id.at(kFirst), maps.by_object_id.at(kSameType));
     },
     [](const vellumcrest_database& database) {
         return database.index().lookup_object_private_data_record("alice", kFirst);
     },
     [](vellumcrest_database& database) {
         auto record = damage_test_private_data(kFirst, 1'700'000'900);
         database.write_object_private_data(record);
     },
     [](vellumcrest_database& database, std::uint32_t number) {
         const auto record = damage_test_read<vellumcrest_object_private_data>(database, number);
         return record ? std::to_string(record->get_object_id()) : std::string();
     },
     std::to_string(kSameType)},
};

TEST(DatabaseIndexDamage, AWriteOfAnotherKindUnderAMisfiledEntryLeavesTheOtherRecord)
{
    for (const KindCase& test : kKinds) {
        SCOPED_TRACE(test.name);
        DatabaseFolder folder;
        {
            vellumcrest_database database;
            ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
            database.begin_transaction();
            test.write_both(database);
            database.commit_transaction();
        }
        damage_saved_index(folder, test.swap);
        vellumcrest_database database;
        ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
        ASSERT_TRUE(database.adopted_saved_index());
        const std::uint32_t other_record = test.record_of_first(database);
        database.begin_transaction();
        test.write_first(database);
        EXPECT_FALSE(database.commit_transaction());
        EXPECT_EQ(test.key_at(database, other_record), test.second_key);
        // The write made again goes under the rebuilt index.
        database.begin_transaction();
        test.write_first(database);
        EXPECT_TRUE(database.commit_transaction());
        EXPECT_EQ(test.key_at(database, other_record), test.second_key);
        EXPECT_NE(test.record_of_first(database), other_record);
    }
}

// The data file holds two records of one object (hidden by the adopted
// saved index, which names one of them as another object): no index can be
// rebuilt, so an abort leaves the database unusable instead of ending the
// process, and nothing is read or written through it any more.
TEST(DatabaseIndexDamage, AnAbortOverAHiddenDuplicateRecordLeavesTheDatabaseUnusable)
{
    DatabaseFolder folder;
    write_objects(folder);
    {
        vellumcrest_datastore store;
        std::unique_ptr<vellumcrest_serialized_object> saved;
        ASSERT_TRUE(store.open(folder.data_file().string(), true, saved));
        ASSERT_TRUE(saved);
        std::uint32_t number = dynamic_cast<Index&>(*saved).lookup_object_record(kSameType);
        auto copy = damage_test_object(kFirst, 1'700'000'000 + kFirst);
        store.begin_transaction();
        vc::database::write_object_record(store, *copy, number);
        store.commit_transaction(nullptr);
        store.close(saved.get());
    }
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    ASSERT_TRUE(database.adopted_saved_index());
    vc::test::LogCapture log;
    database.begin_transaction();
    database.abort_transaction();
    EXPECT_TRUE(database.is_unusable());
    EXPECT_TRUE(
        log.contains_prefix("vellumcrest_database::rebuild_index: the database is not usable any more"));
    EXPECT_FALSE(database.fetch_object(kOtherType));
    database.begin_transaction();
    auto object = damage_test_object(kOtherType, 1'700'000'900);
    database.write_object(*object);
    EXPECT_FALSE(database.commit_transaction());
}

// A caller that walks the index while it fetches (as a check of every record
// does) goes on over the entries it started with when a fetch finds the index
// damaged and rebuilds it; the fetches after the rebuild read the right records.
TEST(DatabaseIndexDamage, AWalkOfTheIndexOutlivesTheRebuildItsFetchesCause)
{
    DatabaseFolder folder;
    write_objects(folder);
    damage_saved_index(folder, [](Index& index) { swap_records(index, kFirst, kSameType); });
    vellumcrest_database database;
    ASSERT_TRUE(IsOk(database.open_database(folder.base(), kType, kOffice, kUser, false)));
    ASSERT_TRUE(database.adopted_saved_index());
    std::vector<std::uint64_t> read;
    for (const auto& [id, entry] : database.index().objects())
        if (const auto object = database.fetch_object(id)) {
            EXPECT_EQ(object->get_object_id(), id);
            read.push_back(id);
        }
    EXPECT_EQ(read, (std::vector<std::uint64_t>{kSameType, kOtherType}));
    expect_no_object_under_another_id(database, true);
}

} // namespace
