// A saved index whose entries name the wrong records. The records themselves
// are whole, so no record may be handed out under another key: an index the
// open can tell is wrong is rebuilt, and a record found under another key is
// refused as damaged (logged, read as absent) and the index rebuilt at the
// next open.
#include "database_test_support.h"

#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
